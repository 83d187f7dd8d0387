// Decoded codes built by hand for the QR text conversion tests.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qrcode/DecodedCode.h"
#include "qrcode/qrdectxt.h"

namespace qrtest {

inline qr::Segment textSegment(qr::SegmentMode mode, std::string_view text)
{
    qr::Segment seg;
    seg.mode = mode;
    seg.data.assign(text.begin(), text.end());
    return seg;
}
inline qr::Segment numeric(std::string_view digits)
{
    return textSegment(qr::SegmentMode::Numeric, digits);
}
inline qr::Segment alnum(std::string_view chars)
{
    return textSegment(qr::SegmentMode::Alphanumeric, chars);
}
// Raw bytes, given as a string literal ("\xC3\xA9").
inline qr::Segment bytes(std::string_view raw)
{
    return textSegment(qr::SegmentMode::Byte, raw);
}
// Shift JIS byte pairs.
inline qr::Segment kanji(std::string_view pairs)
{
    return textSegment(qr::SegmentMode::Kanji, pairs);
}

inline qr::Segment valueSegment(qr::SegmentMode mode, uint32_t value)
{
    qr::Segment seg;
    seg.mode = mode;
    seg.value = value;
    return seg;
}
inline qr::Segment eci(uint32_t designator)
{
    return valueSegment(qr::SegmentMode::Eci, designator);
}
inline qr::Segment fnc1First()
{
    return valueSegment(qr::SegmentMode::Fnc1First, 0);
}
inline qr::Segment fnc1Second(uint32_t indicator)
{
    return valueSegment(qr::SegmentMode::Fnc1Second, indicator);
}

// An upright square code at (x, y) with the given side.
inline std::array<qr::Point, 4> square(int32_t x, int32_t y, int32_t side = 20)
{
    return {qr::Point{x, y}, qr::Point{x + side, y}, qr::Point{x, y + side}, qr::Point{x + side, y + side}};
}

// A code without a structured-append header.
inline qr::DecodedCode single(std::vector<qr::Segment> segments, std::array<qr::Point, 4> corners = square(10, 10))
{
    qr::DecodedCode code;
    code.segments = std::move(segments);
    code.corners = corners;
    return code;
}

// A code of a structured-append series.
inline qr::DecodedCode member(uint8_t index, uint8_t count, uint8_t parity, std::vector<qr::Segment> segments,
                              std::array<qr::Point, 4> corners = square(10, 10))
{
    qr::DecodedCode code = single(std::move(segments), corners);
    code.index = index;
    code.count = count;
    code.parity = parity;
    return code;
}

// Runs the conversion on a fresh scanner and hands back its results.
inline std::shared_ptr<const qr::SymbolSet> convert(const qr::DecodedCodeList& codes, qr::ImageSize image = {640, 480})
{
    qr::Scanner scanner;
    qr::qr_code_data_list_extract_text(codes, scanner, image);
    return scanner.takeResults();
}

// The text of a frame with one code of these segments; "<none>" when the
// frame yields no result.
inline std::string textOf(std::vector<qr::Segment> segments)
{
    auto results = convert({single(std::move(segments))});
    if (results->empty())
        return "<none>";
    return std::string((*results)[0].text());
}

}  // namespace qrtest
