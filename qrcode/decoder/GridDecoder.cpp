// decodeGrid: format information, codewords, blocks, Reed-Solomon and the
// bit-stream parser, tried on the grid and then on its transpose.
//
// Which version: the grid's size fixes the module layout, so the grid is
// always decoded as the version of its size. Version information (versions 7
// and above) never overrides that: when it reads as another version, or as
// nothing, decoding still goes ahead and Reed-Solomon decides whether the
// grid holds a code. readVersionInfo lets a sampler find the size to use.
//
// Which format: both copies are read and each is taken to its nearest valid
// word within distance 3. The nearer one is tried first; when the copies
// name different levels or masks, the other is tried if the first does not
// decode.
#include "qrcode/decoder/GridDecoder.h"

#include <algorithm>

#include "qrcode/decoder/Blocks.h"
#include "qrcode/decoder/Codewords.h"
#include "qrcode/decoder/FormatInfo.h"
#include "qrcode/decoder/ReedSolomon.h"
#include "qrcode/decoder/VersionTable.h"

namespace qr {
namespace {

std::optional<GridDecodeResult> decodeWithFormat(const BitMatrix& grid, int version, const FormatInfo& format)
{
    const auto level = levelOfLetter(format.level);
    if (!level)
        return std::nullopt;
    const BlockLayout layout = blockLayout(version, *level);
    std::vector<std::vector<uint8_t>> blocks = splitBlocks(readCodewords(grid, version, format.mask), layout);
    if (blocks.empty())
        return std::nullopt;

    std::vector<uint8_t> data;
    data.reserve(size_t(layout.dataCodewords()));
    int corrected = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto errors = rs::correct(blocks[b], layout.ecPerBlock);
        if (!errors)
            return std::nullopt;
        corrected += *errors;
        const auto dataEnd = blocks[b].begin() + layout.dataInBlock(int(b));
        data.insert(data.end(), blocks[b].begin(), dataEnd);
    }

    GridDecodeResult result;
    if (!parseBitstream(data.data(), data.size(), version, result))
        return std::nullopt;
    result.version = version;
    result.level = format.level;
    result.mask = format.mask;
    result.correctedErrors = corrected;
    return result;
}

std::optional<GridDecodeResult> decodeOriented(const BitMatrix& grid, int version)
{
    const auto copies = readFormatCopies(grid);
    std::vector<FormatMatch> candidates;
    for (uint32_t bits : copies) {
        if (auto match = nearestFormat(bits))
            candidates.push_back(*match);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const FormatMatch& a, const FormatMatch& b) { return a.distance < b.distance; });
    for (size_t i = 0; i < candidates.size(); ++i) {
        const FormatInfo& f = candidates[i].info;
        if (i > 0 && f.level == candidates[0].info.level && f.mask == candidates[0].info.mask)
            continue;
        if (auto result = decodeWithFormat(grid, version, f))
            return result;
    }
    return std::nullopt;
}

BitMatrix transposed(const BitMatrix& grid)
{
    BitMatrix t(grid.height(), grid.width());
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            t.set(y, x, grid.get(x, y));
    return t;
}

}  // namespace

std::optional<int> readVersionInfo(const BitMatrix& modules)
{
    const int size = modules.width();
    if (size != modules.height() || size < sizeOfVersion(7) || size > sizeOfVersion(kMaxVersion))
        return std::nullopt;
    std::optional<VersionMatch> best;
    for (uint32_t bits : readVersionCopies(modules)) {
        const auto match = nearestVersion(bits);
        if (match && (!best || match->distance < best->distance))
            best = match;
    }
    if (!best)
        return std::nullopt;
    return best->version;
}

std::optional<GridDecodeResult> decodeGrid(const BitMatrix& modules)
{
    if (modules.width() != modules.height())
        return std::nullopt;
    const auto version = versionOfSize(modules.width());
    if (!version)
        return std::nullopt;
    if (auto result = decodeOriented(modules, *version))
        return result;
    if (auto result = decodeOriented(transposed(modules), *version)) {
        result->mirrored = true;
        return result;
    }
    return std::nullopt;
}

}  // namespace qr
