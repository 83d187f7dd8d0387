// One code without a structured-append header: the result symbol's fields.
#include <gtest/gtest.h>

#include "QrTextFixtures.h"

using namespace std::literals;
using namespace qrtest;
using qr::Point;
using qr::SymbolKind;

// Each test builds one code from segments with the fixture helpers, hands it to convert as a list
// of one and checks the symbol that comes back. Text, corners, orientation and modifiers are all
// read from that one symbol, and nothing is carried from one test to the next. The list size is
// asserted before the first element is used, because indexing an empty result would be undefined.
// The orientation and FNC1 tests run tables of cases and print the case name on failure.
TEST(QrTextSingleCode, ResultCarriesTextCornersAndNoComponents)
{
    // The corners go in as top-left, top-right, bottom-left, bottom-right, while the symbol lists
    // them going round the code, so input positions 0, 2, 3, 1 are expected. All four points
    // differ, so a swapped pair shows.
    qr::DecodedCode code =
        single({numeric("0123"), bytes("ab")}, {Point{10, 12}, Point{50, 11}, Point{9, 52}, Point{51, 53}});
    auto results = convert({code});
    ASSERT_EQ(results->size(), 1u);
    const qr::Symbol& sym = (*results)[0];
    EXPECT_EQ(sym.kind(), SymbolKind::QrCode);
    EXPECT_STREQ(sym.kindName(), "QR-Code");
    EXPECT_EQ(sym.text(), "0123ab"sv);
    EXPECT_EQ(sym.textLength(), 6u);
    // One more than the length: 6 characters give 7, and the empty text further down gives 1.
    EXPECT_EQ(sym.textAllocation(), 7u);
    // top-left, bottom-left, bottom-right, top-right
    EXPECT_EQ(sym.points(), (std::vector<Point>{{10, 12}, {9, 52}, {51, 53}, {50, 11}}));
    EXPECT_EQ(sym.orientation(), 0);
    EXPECT_EQ(sym.modifiers(), 0u);
    EXPECT_EQ(sym.components(), nullptr);
}

// A header that says "first of one" must not produce a composite symbol: the kind, the four
// corners and the missing component list match those of a code without a header.
TEST(QrTextSingleCode, CountOneIsAGroupOfOneCode)
{
    auto results = convert({member(0, 1, 0x5A, {bytes("x")})});
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].kind(), SymbolKind::QrCode);
    EXPECT_EQ((*results)[0].text(), "x"sv);
    EXPECT_EQ((*results)[0].points().size(), 4u);
    EXPECT_EQ((*results)[0].components(), nullptr);
}

TEST(QrTextSingleCode, CodeWithoutTextSegmentsGivesAnEmptyText)
{
    qr::Segment structuredAppend;
    structuredAppend.mode = qr::SegmentMode::StructuredAppend;
    qr::Segment unknown;
    unknown.mode = static_cast<qr::SegmentMode>(6);
    // These bytes must not reach the text. If a segment of an unhandled mode were copied, the
    // length would be 2 instead of 0.
    unknown.data = {'z', 'z'};
    // Both an empty segment list and a list with no text in it still give one symbol, with its
    // corners and orientation.
    for (const auto& segments : {std::vector<qr::Segment>{}, std::vector<qr::Segment>{structuredAppend, unknown}}) {
        auto results = convert({single(segments, square(100, 200))});
        ASSERT_EQ(results->size(), 1u);
        const qr::Symbol& sym = (*results)[0];
        EXPECT_EQ(sym.kind(), SymbolKind::QrCode);
        EXPECT_EQ(sym.textLength(), 0u);
        EXPECT_EQ(sym.textAllocation(), 1u);
        EXPECT_EQ(sym.points().size(), 4u);
        EXPECT_EQ(sym.orientation(), 0);
    }
}

struct OrientationCase {
    const char* name;
    std::array<Point, 4> corners;  // TL, TR, BL, BR
    int orientation;
};

// The expected number follows the direction from the bottom edge to the top edge: 0 up, 1 right, 2
// down, 3 left. In "mostly turned right" the top lies 10 to the right and 1 up, which gives 1; in
// "slightly turned right" it lies 4 to the right and 10 up, which stays 0. In "far-out corners"
// the edges are 4294967295 apart in x, more than a 32-bit difference can hold.
TEST(QrTextSingleCode, OrientationFollowsTheTopEdge)
{
    const OrientationCase cases[] = {
        {"upright", {Point{0, 0}, Point{10, 0}, Point{0, 10}, Point{10, 10}}, 0},
        {"top facing right", {Point{10, 0}, Point{10, 10}, Point{0, 0}, Point{0, 10}}, 1},
        {"upside down", {Point{10, 10}, Point{0, 10}, Point{10, 0}, Point{0, 0}}, 2},
        {"top facing left", {Point{0, 10}, Point{0, 0}, Point{10, 10}, Point{10, 0}}, 3},
        // |dx| == |dy|: decided by the sign of dy
        {"tie, dy positive", {Point{5, 0}, Point{5, 0}, Point{0, 5}, Point{0, 5}}, 0},
        {"tie, dy negative", {Point{5, 5}, Point{5, 5}, Point{0, 0}, Point{0, 0}}, 2},
        {"tie, dx negative", {Point{0, 0}, Point{0, 0}, Point{5, 5}, Point{5, 5}}, 0},
        {"slightly turned right", {Point{12, 0}, Point{22, 4}, Point{8, 10}, Point{18, 14}}, 0},
        {"mostly turned right", {Point{22, 0}, Point{22, 10}, Point{12, 1}, Point{12, 11}}, 1},
        {"far-out corners",
         {Point{INT32_MAX, 0}, Point{INT32_MAX, INT32_MAX}, Point{INT32_MIN, 0}, Point{INT32_MIN, INT32_MAX}},
         1},
    };
    for (const auto& c : cases) {
        auto results = convert({single({bytes("o")}, c.corners)});
        ASSERT_EQ(results->size(), 1u) << c.name;
        EXPECT_EQ((*results)[0].orientation(), c.orientation) << c.name;
    }
}

struct Fnc1Case {
    const char* name;
    std::vector<qr::Segment> segments;
    std::string_view text;
    unsigned modifiers;
};

// Modifiers are 1 for a first-position mark, 2 for second position and 0 without a mark. With a
// mark, alphanumeric text is read from the left: "%%" becomes "%" and a single "%" becomes 0x1D,
// so "%%%" gives "%" and then 0x1D. A second-position indicator is put before the text, as two
// digits (5 gives "05") or as a letter whose code is the value less 100 (165 gives 65, "A").
TEST(QrTextSingleCode, Fnc1MarksAndPercentSigns)
{
    // Some expected texts are split into two literals because a \x escape takes every hex digit
    // after it: "\x1DB" would be read as one escape, not as 0x1D and "B".
    const Fnc1Case cases[] = {
        {"first position: % is a group separator",
         {fnc1First(), alnum("A%B")},
         "A\x1D"
         "B"sv,
         1},
        {"first position: %% is a percent sign", {fnc1First(), alnum("A%%B")}, "A%B"sv, 1},
        {"first position: trailing %", {fnc1First(), alnum("AB%")}, "AB\x1D"sv, 1},
        {"first position: %%%", {fnc1First(), alnum("%%%")}, "%\x1D"sv, 1},
        {"first position: numeric untouched",
         {fnc1First(), numeric("10"), alnum("%1")},
         "10\x1D"
         "1"sv,
         1},
        {"first position: bytes untouched", {fnc1First(), bytes("a%b")}, "a%b"sv, 1},
        {"no FNC1: % stays", {alnum("A%B")}, "A%B"sv, 0},
        {"second position, indicator 5",
         {fnc1Second(5), alnum("A%B")},
         "05A\x1D"
         "B"sv,
         2},
        {"second position, indicator 37", {fnc1Second(37), numeric("1")}, "371"sv, 2},
        {"second position, letter A", {fnc1Second(165), numeric("12")}, "A12"sv, 2},
        {"second position, letter z", {fnc1Second(222)}, "z"sv, 2},
        {"only the first mark counts", {fnc1First(), fnc1Second(5), alnum("1%")}, "1\x1D"sv, 1},
        {"only the first mark counts (second)", {fnc1Second(7), fnc1First(), fnc1Second(8)}, "07"sv, 2},
    };
    for (const auto& c : cases) {
        auto results = convert({single(c.segments)});
        ASSERT_EQ(results->size(), 1u) << c.name;
        EXPECT_EQ((*results)[0].text(), c.text) << c.name;
        EXPECT_EQ((*results)[0].modifiers(), c.modifiers) << c.name;
        EXPECT_EQ((*results)[0].textAllocation(), c.text.size() + 1) << c.name;
    }
}
