// De-interleaving of a symbol's codewords into its Reed-Solomon blocks.
#include "qrcode/decoder/Blocks.h"

namespace qr {

size_t interleavedIndex(const BlockLayout& layout, int block, int index)
{
    const int blocks = layout.blockCount();
    const int data = layout.dataInBlock(block);
    if (index < data) {
        // Every block has a codeword in the columns before shortData; after
        // that only the long blocks, which come last.
        if (index < layout.shortData)
            return size_t(index) * size_t(blocks) + size_t(block);
        return size_t(layout.shortData) * size_t(blocks) + size_t(block - layout.shortBlocks);
    }
    const int ec = index - data;
    return size_t(layout.dataCodewords()) + size_t(ec) * size_t(blocks) + size_t(block);
}

std::vector<std::vector<uint8_t>> splitBlocks(const std::vector<uint8_t>& codewords, const BlockLayout& layout)
{
    std::vector<std::vector<uint8_t>> blocks;
    if (layout.totalCodewords <= 0 || codewords.size() < size_t(layout.totalCodewords))
        return blocks;
    blocks.resize(size_t(layout.blockCount()));
    for (int b = 0; b < layout.blockCount(); ++b) {
        const int length = layout.dataInBlock(b) + layout.ecPerBlock;
        blocks[size_t(b)].resize(size_t(length));
        for (int i = 0; i < length; ++i)
            blocks[size_t(b)][size_t(i)] = codewords[interleavedIndex(layout, b, i)];
    }
    return blocks;
}

}  // namespace qr
