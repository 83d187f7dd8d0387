// Fuzzes the QR text conversion with decoded code lists built from arbitrary
// bytes: any segment modes (invalid ones too), lengths, structured-append
// headers with counts beyond 16 and indices beyond the count, ECI
// designators, FNC1 marks, extreme corners. Checks the invariants of the
// results that hold whatever the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qrcode/qrdectxt.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Six of the eight selector values give -50 to 700, so ordinary corners dominate. Selector 0 gives
// any 32-bit value and selector 1 an extreme or a small negative, so corner arithmetic also meets
// values one step from overflow.
int32_t coordinate(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return in.ConsumeIntegral<int32_t>();
    case 1:
        return in.PickValueInArray({INT32_MIN, INT32_MIN + 1, -3, -2, -1, INT32_MAX - 1, INT32_MAX});
    default:
        return in.ConsumeIntegralInRange<int32_t>(-50, 700);
    }
}

qr::Segment segment(FuzzedDataProvider& in)
{
    static constexpr uint8_t kModes[] = {1, 2, 3, 4, 5, 7, 8, 9};
    qr::Segment seg;
    // One side of the draw takes a listed mode and the other takes any byte, so the cast can give
    // a mode that has no enumerator.
    const uint8_t mode = in.ConsumeBool() ? in.PickValueInArray(kModes) : in.ConsumeIntegral<uint8_t>();
    seg.mode = static_cast<qr::SegmentMode>(mode);
    if (in.ConsumeBool()) {
        seg.value = in.PickValueInArray<uint32_t>(
            {0, 1, 2, 3, 4, 13, 14, 15, 18, 19, 20, 21, 25, 26, 27, 29, 99, 100, 164, 165, 190, 197, 222, 255, 999999});
    } else {
        seg.value = in.ConsumeIntegral<uint32_t>();
    }
    // Byte-order marks and percent signs are worth meeting often.
    std::string bytes;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        bytes = "\xEF\xBB\xBF";
        break;
    case 1:
        bytes = "%";
        break;
    default:
        break;
    }
    // The inner draw picks the upper bound, 8 or 300, so short payloads stay frequent. With the
    // three-byte mark in front, data holds at most 303 bytes; when the input runs dry,
    // ConsumeBytesAsString returns what is left.
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, in.ConsumeBool() ? 8 : 300);
    bytes += in.ConsumeBytesAsString(length);
    seg.data.assign(bytes.begin(), bytes.end());
    return seg;
}

qr::DecodedCode code(FuzzedDataProvider& in)
{
    qr::DecodedCode c;
    // The count is 0, any byte, or 1 to 17, where 17 is the first value past the limit of 16. The
    // index is drawn without regard to it, so index 5 in a group of 3 can occur.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        c.count = 0;
        break;
    case 1:
        c.count = in.ConsumeIntegral<uint8_t>();
        break;
    default:
        c.count = in.ConsumeIntegralInRange<uint8_t>(1, 17);
        break;
    }
    c.index = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint8_t>(0, 17) : in.ConsumeIntegral<uint8_t>();
    c.parity = in.ConsumeIntegralInRange<uint8_t>(0, 2);
    for (qr::Point& p : c.corners)
        p = {coordinate(in), coordinate(in)};
    const int segments = in.ConsumeIntegralInRange<int>(0, 8);
    // A drained provider goes on returning minimum values, so the loop stops with the input
    // instead of adding empty segments. A code may end up with no segment at all.
    for (int i = 0; i < segments && in.remaining_bytes(); ++i)
        c.segments.push_back(segment(in));
    return c;
}

void checkResult(const qr::Symbol& sym)
{
    check(sym.kind() == qr::SymbolKind::QrCode || sym.kind() == qr::SymbolKind::Partial, "kind");
    check(sym.text().size() == sym.textLength(), "text length");
    // The extra byte is the terminator. It is checked before the next line reads one place past
    // the end of the view, which is in bounds only because of that byte.
    check(sym.textAllocation() == sym.textLength() + 1, "allocation of the whole text");
    check(sym.text().data()[sym.textLength()] == '\0', "terminator");
    check(sym.modifiers() <= 2, "modifiers");

    const qr::SymbolSet* parts = sym.components();
    if (!parts) {
        // One code: its own symbol.
        check(sym.kind() == qr::SymbolKind::QrCode, "single code kind");
        check(sym.points().size() == 4, "single code points");
        check(sym.orientation() >= 0 && sym.orientation() <= 3, "single code orientation");
        return;
    }

    check(!parts->empty(), "components of a group");
    check(sym.points().size() == 0 || sym.points().size() == 4, "box");
    check(sym.orientation() == -1, "group orientation");
    // The whole text is the prefix, then each code's text, with one break
    // byte for each run of missing codes that a code follows.
    std::string rebuilt;
    bool missing = false;
    bool placeholderBefore = false;
    for (std::size_t i = 0; i < parts->size(); ++i) {
        const qr::Symbol& part = (*parts)[i];
        check(part.textAllocation() == 0, "component owns nothing");
        check(part.components() == nullptr, "components of a component");
        check(part.modifiers() == 0, "component modifiers");
        const char* begin = sym.text().data();
        // Components own no text, so each view must lie within the parent's buffer. The end bound
        // is inclusive, so an empty view at the very end passes.
        check(part.text().data() >= begin && part.text().data() + part.textLength() <= begin + sym.textLength(),
              "component text inside the whole text");
        if (part.kind() == qr::SymbolKind::Partial) {
            check(!placeholderBefore, "one placeholder per run");
            check(part.points().empty() && part.orientation() == -1 && part.textLength() == 0, "placeholder");
            // A trailing gap adds no break byte. Codes "ab", gap, "cd" rebuild to five bytes (ab,
            // NUL, cd), while "ab", gap rebuilds to just ab.
            if (i + 1 < parts->size())
                rebuilt.push_back('\0');
            missing = true;
            placeholderBefore = true;
        } else {
            check(part.points().size() == 4, "component points");
            check(part.orientation() >= 0 && part.orientation() <= 3, "component orientation");
            rebuilt.append(part.text());
            placeholderBefore = false;
        }
    }
    check((sym.kind() == qr::SymbolKind::Partial) == missing, "partial exactly when codes are missing");
    const std::string_view whole = sym.text();
    // The rebuilt text is matched against the tail, because a prefix may stand in front. The size
    // test comes first so that the subtraction cannot wrap.
    check(whole.size() >= rebuilt.size() && whole.substr(whole.size() - rebuilt.size()) == rebuilt,
          "whole text made of the components");
    const std::size_t prefix = whole.size() - rebuilt.size();
    // With 7 bytes in the whole text and 5 rebuilt, the prefix is 2, which passes only when
    // modifiers() is 2.
    check(sym.modifiers() == 2 ? (prefix == 1 || prefix == 2) : prefix == 0, "application indicator prefix");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const qr::ImageSize image{in.ConsumeIntegralInRange<int>(-10, 5000), in.ConsumeIntegralInRange<int>(-10, 5000)};
    // One scanner serves both rounds, so the second runs on whatever state the first left in it.
    qr::Scanner scanner;
    for (int round = 0; round < 2 && in.remaining_bytes(); ++round) {
        qr::DecodedCodeList codes;
        const int n = in.ConsumeIntegralInRange<int>(1, 24);
        for (int i = 0; i < n && in.remaining_bytes(); ++i)
            codes.push_back(code(in));
        if (codes.empty())
            break;
        const int added = qr::qr_code_data_list_extract_text(codes, scanner, image);
        auto results = scanner.takeResults();
        check(added >= 0 && static_cast<std::size_t>(added) == results->size(), "results counted");
        check(results->size() <= codes.size(), "at most one result per code");
        // A single result counts as one code, and a group counts its QrCode components but not its
        // placeholders. One single code plus a group of two codes and a gap makes 3, so the list
        // must have held at least 3.
        std::size_t presentCodes = 0;
        for (const auto& sym : *results) {
            checkResult(*sym);
            if (!sym->components()) {
                ++presentCodes;
                continue;
            }
            for (const auto& part : *sym->components())
                presentCodes += part->kind() == qr::SymbolKind::QrCode;
        }
        check(presentCodes <= codes.size(), "each code in at most one result");
    }
    return 0;
}
