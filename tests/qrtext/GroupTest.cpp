// Structured-append groups: which codes join, the group text with its break
// bytes, the components and the box, failing groups.
#include <gtest/gtest.h>

#include <string>

#include "QrTextFixtures.h"

using namespace std::literals;
using namespace qrtest;
using qr::Point;
using qr::SymbolKind;

namespace {

// Kinds and texts of a result's components, e.g. "QR-Code:A Partial: QR-Code:B".
std::string describeComponents(const qr::Symbol& sym)
{
    std::string out;
    if (!sym.components())
        return "<none>";
    for (const auto& part : *sym.components()) {
        // The separator is added on top of whatever the text ends with: "hello " followed by a
        // second part shows two blanks.
        if (!out.empty())
            out += ' ';
        out += part->kindName();
        out += ':';
        out += part->text();
    }
    return out;
}

// Each component's text lies inside the owner's buffer and owns nothing.
void expectComponentsShareTheText(const qr::Symbol& sym)
{
    // A fatal assertion returns from this helper only. It keeps the loop from dereferencing null,
    // but the calling test runs on.
    ASSERT_NE(sym.components(), nullptr);
    const char* begin = sym.text().data();
    for (const auto& part : *sym.components()) {
        EXPECT_EQ(part->textAllocation(), 0u);
        EXPECT_GE(part->text().data(), begin);
        // At most, not strictly less: a placeholder behind the last text starts at the terminator,
        // so its begin and its end both equal begin + textLength().
        EXPECT_LE(part->text().data() + part->textLength(), begin + sym.textLength());
    }
}

}  // namespace

TEST(QrTextGroups, SeriesFoundOutOfOrderIsJoinedInIndexOrder)
{
    qr::DecodedCode second = member(1, 2, 0x33, {bytes("world")}, square(50, 20));
    qr::DecodedCode first = member(0, 2, 0x33, {bytes("hello ")}, square(10, 20));
    // The code with index 1 comes first in the list, so the joined text can only be right if the
    // slots are filled by index and not by position.
    auto results = convert({second, first}, {100, 100});
    ASSERT_EQ(results->size(), 1u);
    const qr::Symbol& sym = (*results)[0];
    EXPECT_EQ(sym.kind(), SymbolKind::QrCode);
    EXPECT_EQ(sym.text(), "hello world"sv);
    // One byte beyond the text is for the terminator: 11 bytes of "hello world" in an allocation
    // of 12.
    EXPECT_EQ(sym.textAllocation(), sym.textLength() + 1);
    // The joined symbol reports no direction of its own, although both codes are upright and the
    // component checked below reports 0.
    EXPECT_EQ(sym.orientation(), -1);
    EXPECT_EQ(describeComponents(sym), "QR-Code:hello  QR-Code:world");
    expectComponentsShareTheText(sym);

    // The box around every corner: x 10..70, y 20..40, widened by one.
    EXPECT_EQ(sym.points(), (std::vector<Point>{{9, 19}, {9, 41}, {71, 41}, {71, 19}}));
    const qr::Symbol& part = (*sym.components())[1];
    // The corners go in as (50,20), (70,20), (50,40), (70,40) and come out in the order 0, 2, 3,
    // 1, which runs around the square. A component keeps its exact corners; only the group's box
    // is widened.
    EXPECT_EQ(part.points(), (std::vector<Point>{{50, 20}, {50, 40}, {70, 40}, {70, 20}}));
    EXPECT_EQ(part.orientation(), 0);
    EXPECT_EQ(part.components(), nullptr);
}

// One series of two codes with its expected box. An empty box means that the result carries no
// points at all.
struct BoxCase {
    const char* name;
    std::array<Point, 4> first, second;  // corners of the two codes
    qr::ImageSize image;
    std::vector<Point> box;
};

TEST(QrTextGroups, BoxOfASeries)
{
    // The first row traced on x: the first code spans 10..30 and puts the edges at 9 and 31. The
    // second spans 9..31, meets both edges exactly and pushes them to 8 and 32; a strict
    // comparison would leave 9 and 31. In the second row left and top stay at 40, while the
    // largest coordinate 80 gives 81. In the last row the edges stop at the int32 limits, where
    // widening by one would overflow.
    const BoxCase cases[] = {
        // A point at the edge reached so far moves that edge once more.
        {"overlapping codes", square(10, 10, 20), square(9, 9, 22), {100, 100}, {{8, 8}, {8, 32}, {32, 32}, {32, 8}}},
        // Left and top start at the image size and move only for points at or before it.
        {"codes beyond the image", square(50, 50), square(60, 60), {40, 40}, {{40, 40}, {40, 81}, {81, 81}, {81, 40}}},
        // Every x below -2: the right edge never moves, so the result has no box.
        {"codes left of the image", square(-60, 5), square(-40, 5), {100, 100}, {}},
        {"extreme coordinates",
         {Point{INT32_MIN, INT32_MIN}, Point{INT32_MAX, INT32_MIN}, Point{INT32_MIN, INT32_MAX},
          Point{INT32_MAX, INT32_MAX}},
         square(0, 0),
         {100, 100},
         {{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MIN}}},
    };
    for (const auto& c : cases) {
        auto results =
            convert({member(0, 2, 1, {bytes("a")}, c.first), member(1, 2, 1, {bytes("b")}, c.second)}, c.image);
        ASSERT_EQ(results->size(), 1u) << c.name;
        EXPECT_EQ((*results)[0].points(), c.box) << c.name;
        // The text does not depend on the box: the series without a box is still joined and
        // reported.
        EXPECT_EQ((*results)[0].text(), "ab"sv) << c.name;
    }
}

// The three expectation vectors run in parallel and are indexed by the size of texts, so a new
// case needs the same number of entries in each.
struct GroupCase {
    const char* name;
    qr::DecodedCodeList codes;
    // The cases use sv literals because a break byte is a NUL: "\0B"sv has length 2, whereas a
    // view made from a plain literal would end before it.
    std::vector<std::string_view> texts;  // one per result, in order
    std::vector<SymbolKind> kinds;        // one per result
    std::vector<std::string> components;  // describeComponents per result
};

TEST(QrTextGroups, MissingCodesAndSeparateSeries)
{
    // The break byte marks a gap only when text follows it. With codes 0 and 3 of 5, slots 1 and 2
    // form one run and give one NUL and one placeholder, while slot 4 at the end gives a
    // placeholder but no byte: "A\0D" with four components.
    const GroupCase cases[] = {
        {"only the second of two",
         {member(1, 2, 7, {bytes("B")})},
         {"\0B"sv},
         {SymbolKind::Partial},
         {"Partial: QR-Code:B"}},
        {"only the first of two",
         {member(0, 2, 7, {bytes("A")})},
         {"A"sv},
         {SymbolKind::Partial},
         {"QR-Code:A Partial:"}},
        {"middle one missing",
         {member(2, 3, 7, {bytes("C")}), member(0, 3, 7, {bytes("A")})},
         {"A\0C"sv},
         {SymbolKind::Partial},
         {"QR-Code:A Partial: QR-Code:C"}},
        {"one placeholder per run",
         {member(0, 5, 7, {bytes("A")}), member(3, 5, 7, {bytes("D")})},
         {"A\0D"sv},
         {SymbolKind::Partial},
         {"QR-Code:A Partial: QR-Code:D Partial:"}},
        {"different parity: two groups",
         {member(0, 2, 1, {bytes("A")}), member(1, 2, 2, {bytes("B")})},
         {"A"sv, "\0B"sv},
         {SymbolKind::Partial, SymbolKind::Partial},
         {"QR-Code:A Partial:", "Partial: QR-Code:B"}},
        {"different count: two groups",
         {member(0, 2, 1, {bytes("A")}), member(1, 3, 1, {bytes("B")})},
         {"A"sv, "\0B"sv},
         {SymbolKind::Partial, SymbolKind::Partial},
         {"QR-Code:A Partial:", "Partial: QR-Code:B Partial:"}},
        {"the same code twice: the second leads a later group",
         {member(0, 2, 4, {bytes("A")}), member(0, 2, 4, {bytes("A")}), member(1, 2, 4, {bytes("B")})},
         {"AB"sv, "A"sv},
         {SymbolKind::QrCode, SymbolKind::Partial},
         {"QR-Code:A QR-Code:B", "QR-Code:A Partial:"}},
        {"a code without text segments",
         {member(0, 2, 4, {}), member(1, 2, 4, {bytes("B")})},
         {"B"sv},
         {SymbolKind::QrCode},
         {"QR-Code: QR-Code:B"}},
        {"singles and a series keep the order of their leading codes",
         {single({bytes("s1")}), member(1, 2, 4, {bytes("b")}), single({bytes("s2")}), member(0, 2, 4, {bytes("a")})},
         {"s1"sv, "ab"sv, "s2"sv},
         {SymbolKind::QrCode, SymbolKind::QrCode, SymbolKind::QrCode},
         {"<none>", "QR-Code:a QR-Code:b", "<none>"}},
        {"index beyond the count takes no slot and leads no group", {member(2, 2, 4, {bytes("Z")})}, {}, {}, {}},
        {"index beyond the count beside a full series",
         {member(5, 2, 4, {bytes("Z")}), member(0, 2, 4, {bytes("A")}), member(1, 2, 4, {bytes("B")})},
         {"AB"sv},
         {SymbolKind::QrCode},
         {"QR-Code:A QR-Code:B"}},
        {"index beyond the count after the lead",
         {member(0, 2, 4, {bytes("A")}), member(9, 2, 4, {bytes("Z")})},
         {"A"sv},
         {SymbolKind::Partial},
         {"QR-Code:A Partial:"}},
    };
    for (const auto& c : cases) {
        auto results = convert(c.codes);
        // Fatal, because the loop below subscripts the results; a failure here also skips the
        // remaining cases.
        ASSERT_EQ(results->size(), c.texts.size()) << c.name;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const qr::Symbol& sym = (*results)[i];
            EXPECT_EQ(sym.text(), c.texts[i]) << c.name << " #" << i;
            EXPECT_EQ(sym.kind(), c.kinds[i]) << c.name << " #" << i;
            EXPECT_EQ(describeComponents(sym), c.components[i]) << c.name << " #" << i;
            EXPECT_EQ(sym.textAllocation(), sym.textLength() + 1) << c.name << " #" << i;
            // A code outside a series has null components, which the helper would report as a
            // failure.
            if (sym.components())
                expectComponentsShareTheText(sym);
        }
    }
}

TEST(QrTextGroups, PlaceholdersStandAtTheirBreakByteOrTheTerminator)
{
    // Slots 0 and 2 are missing around "B". The buffer holds NUL at 0, 'B' at 1 and the terminator
    // at 2, so the three components start at offsets 0, 1 and 2.
    auto results = convert({member(1, 3, 0, {bytes("B")})});
    ASSERT_EQ(results->size(), 1u);
    const qr::Symbol& sym = (*results)[0];
    ASSERT_EQ(sym.text(), "\0B"sv);
    const qr::SymbolSet& parts = *sym.components();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].text().data(), sym.text().data());      // at the break byte
    EXPECT_EQ(parts[1].text().data(), sym.text().data() + 1);  // behind it
    EXPECT_EQ(parts[2].text().data(), sym.text().data() + 2);  // at the terminator
    // Reading one byte past the text stays inside the buffer, since the terminator is part of the
    // allocation.
    EXPECT_EQ(*parts[2].text().data(), '\0');
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(parts[i].kind(), SymbolKind::Partial);
        EXPECT_TRUE(parts[i].points().empty());
        EXPECT_EQ(parts[i].orientation(), -1);
        EXPECT_EQ(parts[i].textLength(), 0u);
    }
}

TEST(QrTextGroups, ExactEstimateLeavesNoRoomForTheBreakByte)
{
    // Numeric and alphanumeric text takes exactly its estimate: the break byte
    // in front of the second code uses one byte of it, and the last segment
    // no longer fits.
    EXPECT_TRUE(convert({member(1, 2, 3, {numeric("123")})})->empty());
    // The estimate is 1 + 2 = 3 bytes. "1" and the break byte for slot 1 use two of them, which
    // leaves one for the two characters of "AB".
    EXPECT_TRUE(convert({member(2, 3, 3, {alnum("AB")}), member(0, 3, 3, {numeric("1")})})->empty());
    // Byte text has room to spare.
    auto results = convert({member(1, 2, 3, {bytes("123")})});
    ASSERT_EQ(results->size(), 1u);
    // The literal is split because "\0123" would be read as the octal escape \012 followed by '3'.
    EXPECT_EQ((*results)[0].text(), "\0"
                                    "123"sv);
    // Nothing follows the missing code: no break byte is needed.
    results = convert({member(0, 2, 3, {numeric("123")})});
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].text(), "123"sv);
}

TEST(QrTextGroups, FailingGroupLeavesTheOthers)
{
    // These five codes form four groups, and two of them fail. The series is dropped as a whole: a
    // code that is present but cannot be converted is not treated like a missing one, so "A" does
    // not come back as a Partial result.
    auto results = convert({
        single({bytes("first")}),
        member(0, 2, 8, {bytes("A")}),
        single({eci(26), bytes("\xFF")}),
        member(1, 2, 8, {bytes("\xE9")}),  // no standard converter takes it
        single({bytes("last")}),
    });
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ((*results)[0].text(), "first"sv);
    EXPECT_EQ((*results)[1].text(), "last"sv);
}

TEST(QrTextGroups, ApplicationIndicatorOnlyInTheWholeText)
{
    // The FNC1 segment stands in the first code only, yet the '%' in the second turns into byte
    // 1D: the mode holds for the whole group.
    auto results = convert({member(0, 2, 1, {fnc1Second(37), numeric("12")}), member(1, 2, 1, {alnum("A%B")})});
    ASSERT_EQ(results->size(), 1u);
    const qr::Symbol& sym = (*results)[0];
    // The literal is split before "B", which is a hex digit and would otherwise be taken into the
    // \x1D escape.
    EXPECT_EQ(sym.text(), "3712A\x1D"
                          "B"sv);
    EXPECT_EQ(sym.modifiers(), 2u);
    // The first component starts behind the indicator, at offset 2 of the group text, so "37"
    // belongs to no component.
    EXPECT_EQ(describeComponents(sym), "QR-Code:12 QR-Code:A\x1D"
                                       "B");
    for (const auto& part : *sym.components())
        EXPECT_EQ(part->modifiers(), 0u);
}

TEST(QrTextGroups, EncodingOrderCarriesAcrossTheCodesOfAGroup)
{
    // GB18030 succeeds in the first code and is tried first in the second.
    auto results = convert(
        {member(0, 2, 1, {bytes("\xB0\xFE")}), member(1, 2, 1, {bytes("\xB1\xB2")}), single({bytes("\xB1\xB2")})});
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ((*results)[0].text(), "\xE5\x89\xA5\xE8\xBE\x88"sv);
    EXPECT_EQ((*results)[1].text(), "\xEF\xBD\xB1\xEF\xBD\xB2"sv);  // fresh group: SJIS
    // A kanji segment in the second code puts SJIS first for the first one too.
    results = convert({member(0, 2, 1, {bytes("A"), bytes("\xC3\xA9")}), member(1, 2, 1, {kanji("\x88\x9F")})});
    ASSERT_EQ(results->size(), 1u);
    // Without the kanji segment, C3 A9 after ASCII would read as UTF-8 "é". Here a segment of the
    // second code changes the text of the first, so the group has to be searched for kanji before
    // its first segment is converted.
    EXPECT_EQ(describeComponents((*results)[0]), "QR-Code:A\xEF\xBE\x83\xEF\xBD\xA9 QR-Code:\xE4\xBA\x9C");
}

TEST(QrTextGroups, SixteenCodes)
{
    qr::DecodedCodeList codes;
    std::string expected;
    // Sixteen is the most codes a structured-append series can have. They are added from 15 down
    // to 0, so list order and index order are exact opposites.
    for (int i = 15; i >= 0; --i)
        codes.push_back(member(static_cast<uint8_t>(i), 16, 0xAB, {numeric(std::to_string(i))}, square(i * 30, 0)));
    for (int i = 0; i < 16; ++i)
        expected += std::to_string(i);
    auto results = convert(codes);
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].kind(), SymbolKind::QrCode);
    EXPECT_EQ((*results)[0].text(), expected);
    ASSERT_EQ((*results)[0].components()->size(), 16u);
    // The one-digit texts 0 to 9 fill the first ten bytes, so component 10 begins at offset 10 and
    // is the first one with two digits.
    EXPECT_EQ((*results)[0].components()->operator[](10).text(), "10"sv);
}

TEST(QrTextResults, ComponentOutlivesItsResult)
{
    // Declared outside the block so that it is the only thing still held once the result set, and
    // the scanner inside convert, are gone.
    std::shared_ptr<const qr::Symbol> part;
    {
        auto results = convert({member(0, 2, 1, {bytes("left-")}), member(1, 2, 1, {bytes("right")})});
        ASSERT_EQ(results->size(), 1u);
        // Iterating hands out the shared pointer, which is needed to keep the component; the
        // subscript gives the symbol itself.
        part = *((*results)[0].components()->begin() + 1);
    }
    // The component owns no text of its own, so this read relies on it keeping the buffer of its
    // former owner alive.
    EXPECT_EQ(part->text(), "right"sv);
    EXPECT_EQ(part->textAllocation(), 0u);
}

TEST(QrTextResults, RecycledSymbolsComeBackClean)
{
    qr::Scanner scanner;
    // A failing series: its symbols (with points) go back to the scanner.
    qr::qr_code_data_list_extract_text(
        {member(0, 3, 1, {bytes("A")}, square(5, 5)), member(2, 3, 1, {fnc1First(), bytes("\xE9")})}, scanner,
        {640, 480});
    ASSERT_TRUE(scanner.results().empty());
    // The same scanner is used again on purpose. This run needs four symbols: the group, its one
    // code, the placeholder and the single code, and any of them may be one handed back by the
    // failed run.
    qr::qr_code_data_list_extract_text({member(0, 2, 1, {bytes("x")}), single({bytes("y")})}, scanner, {640, 480});
    ASSERT_EQ(scanner.results().size(), 2u);
    const qr::Symbol& group = scanner.results()[0];
    EXPECT_EQ(group.kind(), SymbolKind::Partial);
    // The failed series contained an FNC1 segment; no trace of it may show here.
    EXPECT_EQ(group.modifiers(), 0u);
    EXPECT_EQ(group.points().size(), 4u);
    EXPECT_EQ(describeComponents(group), "QR-Code:x Partial:");
    EXPECT_EQ((*group.components())[0].points().size(), 4u);
    // A placeholder has no corners to overwrite old ones with, so points left in a reused symbol
    // would show up here.
    EXPECT_EQ((*group.components())[1].points().size(), 0u);
    EXPECT_EQ((*group.components())[1].orientation(), -1);
    const qr::Symbol& one = scanner.results()[1];
    EXPECT_EQ(one.text(), "y"sv);
    EXPECT_EQ(one.points().size(), 4u);
    // A symbol that once headed a series must have dropped its components before it serves as a
    // single code.
    EXPECT_EQ(one.components(), nullptr);
}
