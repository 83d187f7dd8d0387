// Choice of character set for byte and kanji segments: the candidate list
// (SJIS, GB18030, UTF-8 and its reorderings) and the ECI designators.
//
// Byte strings used below, with what the platform's converters make of them:
//   B1 B2        SJIS "ｱｲ"  GB18030 "辈"  UTF-8 -         (no byte in 80..9F)
//   C3 A9        SJIS "ﾃｩ"  GB18030 "茅"  UTF-8 "é"       (no byte in 80..9F)
//   C2 A9        SJIS "ﾂｩ"  GB18030 "漏"  UTF-8 "©"
//   C2 A0        SJIS -     GB18030 "聽"  UTF-8 NBSP
//   C4 80        SJIS -     GB18030 "膧"  UTF-8 "Ā"       (byte 0x80)
//   82 9F        SJIS "ぁ"  GB18030 "偀"  UTF-8 -         (byte 0x82)
//   B0 FE        SJIS -     GB18030 "剥"  UTF-8 -
//   5C 7E        SJIS "¥‾"  the others "\~"
//   E9           no standard converter takes it
#include <gtest/gtest.h>

#include <string>

#include "QrTextFixtures.h"
#include "qrcode/qrdectxt_iconv.h"

using namespace std::literals;
using namespace qrtest;

namespace {

const std::string kSjisB1B2 = "\xEF\xBD\xB1\xEF\xBD\xB2";
const std::string kGbB1B2 = "\xE8\xBE\x88";
const std::string kLatin1B1B2 = "\xC2\xB1\xC2\xB2";
const std::string kSjisC3A9 = "\xEF\xBE\x83\xEF\xBD\xA9";
const std::string kGbB0FE = "\xE5\x89\xA5";
const std::string kSjis829F = "\xE3\x81\x81";
const std::string kSjis889F = "\xE4\xBA\x9C";  // kanji pair 88 9F
const std::string kNone = "<none>";

struct TextCase {
    const char* name;
    std::vector<qr::Segment> segments;
    std::string text;  // kNone: the frame yields no result
};

void expectTexts(const std::vector<TextCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.segments), c.text) << c.name;
}

}  // namespace

TEST(QrTextCandidates, ByteSegmentsWithoutDesignator)
{
    expectTexts({
        {"ASCII bytes as they are", {bytes("Hi {x}\r\n")}, "Hi {x}\r\n"},
        {"empty byte segment", {numeric("1"), bytes(""), numeric("2")}, "12"},
        {"fresh group reads SJIS first", {bytes("\xB1\xB2")}, kSjisB1B2},
        {"ASCII reads as UTF-8, not SJIS", {bytes("\x5C\x7E")}, "\x5C\x7E"},
        {"well-formed UTF-8 reads as UTF-8", {bytes("\xC3\xA9")}, "\xC3\xA9"},
        {"UTF-8 first after ASCII", {bytes("A"), bytes("\xC3\xA9")}, "A\xC3\xA9"},
        {"byte 0x80..0x9F: GB18030 behind UTF-8", {bytes("\xC4\x80")}, "\xC4\x80"},
        {"SJIS first takes 0x80..0x9F", {bytes("\x82\x9F"), bytes("\xB1\xB2")}, kSjis829F + kSjisB1B2},
        {"GB18030 first after it succeeded", {bytes("\xB0\xFE"), bytes("\xB1\xB2")}, kGbB0FE + kGbB1B2},
        {"well-formed UTF-8 before GB18030 after it succeeded",
         {bytes("\xB0\xFE"), bytes("\xC2\xA9")},
         kGbB0FE + "\xC2\xA9"},
        {"GB18030 to the end before any attempt",
         {bytes("\xB0\xFE"), bytes("\x82\x9F"), bytes("\xC2\xA0")},
         kGbB0FE + kSjis829F + "\xC2\xA0"},
        {"byte-order mark with UTF-8 behind it",
         {bytes("\xEF\xBB\xBF\xC3\xA9"), bytes("\xC3\xA9")},
         "\xC3\xA9\xC3\xA9"},
        {"byte-order mark alone", {bytes("\xEF\xBB\xBF")}, ""},
        {"byte-order mark with invalid UTF-8: whole segment through the list",
         {bytes("\xEF\xBB\xBF\xA1")},
         "\xE9\x94\x98\xE4\xBF\x8A"},
        {"no converter takes it: no result", {bytes("ok"), bytes("\xE9")}, kNone},
    });
}

TEST(QrTextCandidates, KanjiAnywhereInTheGroupPutsSjisFirst)
{
    expectTexts({
        {"kanji segment alone", {kanji("\x88\x9F")}, kSjis889F},
        {"ASCII not detected", {bytes("\x5C\x7E"), kanji("\x88\x9F")}, "\xC2\xA5\xE2\x80\xBE" + kSjis889F},
        {"after ASCII, still SJIS", {bytes("A"), bytes("\xC3\xA9"), kanji("\x88\x9F")}, "A" + kSjisC3A9 + kSjis889F},
        {"byte-order mark kept",
         {bytes("\xEF\xBB\xBF\xC3\xA9"), kanji("\x88\x9F")},
         "\xEF\xBB\xBF\xC3\xA9" + kSjis889F},
        {"SJIS back to the front after GB18030",
         {bytes("\xB0\xFE"), bytes("\xC3\xA9"), kanji("\x88\x9F")},
         kGbB0FE + kSjisC3A9 + kSjis889F},
    });
}

TEST(QrTextDesignators, EciSelectsTheEncoding)
{
    expectTexts({
        {"ECI 0 is CP437", {eci(0), bytes("\x82")}, "\xC3\xA9"},
        {"ECI 2 is CP437", {eci(2), bytes("\x82")}, "\xC3\xA9"},
        {"ECI 1 is ISO8859-1", {eci(1), bytes("\x82\xE9")}, "\xC2\x82\xC3\xA9"},
        {"ECI 3 is ISO8859-1", {eci(3), bytes("\xE9")}, "\xC3\xA9"},
        {"ECI 4 is ISO8859-2", {eci(4), bytes("\xA1")}, "\xC4\x84"},
        {"ECI 20 is SJIS", {eci(20), bytes("\x82\xA0")}, "\xE3\x81\x82"},
        {"ECI 26 is UTF-8", {eci(26), bytes("\xC3\xA9")}, "\xC3\xA9"},
        {"ECI 26 with invalid UTF-8 fails, no candidates", {eci(26), bytes("\x82\xA0")}, kNone},
        {"kanji under ECI 26 fails", {eci(26), kanji("\x88\x9F")}, kNone},
        {"kanji under ECI 20", {eci(20), kanji("\x88\x9F")}, kSjis889F},
        {"ECI 29 passed over: designator before it stands", {eci(3), eci(29), bytes("\xE9")}, "\xC3\xA9"},
        {"ECI 29 passed over: candidate list", {eci(29), bytes("\xB1\xB2")}, kSjisB1B2},
        {"ECI 14 passed over", {eci(14), bytes("\xB1\xB2")}, kSjisB1B2},
        {"a later designator replaces the first",
         {eci(3), bytes("\xE9"), eci(26), bytes("\xC3\xA9")},
         "\xC3\xA9\xC3\xA9"},
        {"numeric text is not converted", {eci(26), numeric("42")}, "42"},
        {"byte-order mark not removed under a designator",
         {eci(26), bytes("\xEF\xBB\xBF"
                         "A")},
         "\xEF\xBB\xBF"
         "A"},
        {"ASCII under a designator leaves the list", {eci(3), bytes("A")}, "A"},
    });
}

TEST(QrTextDesignators, Eci1LapsesAtTheEndOfItsCodeEci3Stays)
{
    auto twoCodes = [](uint32_t designator) {
        return convert({member(0, 2, 9, {eci(designator), bytes("\xE9")}), member(1, 2, 9, {bytes("\xB1\xB2")})});
    };
    auto lapsed = twoCodes(1);
    ASSERT_EQ(lapsed->size(), 1u);
    EXPECT_EQ((*lapsed)[0].text(), "\xC3\xA9" + kSjisB1B2);

    auto kept = twoCodes(3);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0].text(), "\xC3\xA9" + kLatin1B1B2);

    // ECI 0 lapses too; a byte that only CP437 reads then fails the group.
    EXPECT_TRUE(convert({member(0, 2, 9, {eci(0), bytes("\x82")}), member(1, 2, 9, {bytes("\x82")})})->empty());
}

TEST(QrTextDesignators, NothingCarriesIntoTheNextGroup)
{
    // First group: ECI 3 in force and GB18030 moved to the front. The next
    // code starts again from SJIS, GB18030, UTF-8 with no designator.
    auto results = convert({single({eci(3), bytes("\xE9")}), single({bytes("\xB0\xFE")}), single({bytes("\xB1\xB2")})});
    ASSERT_EQ(results->size(), 3u);
    EXPECT_EQ((*results)[0].text(), "\xC3\xA9"sv);
    EXPECT_EQ((*results)[1].text(), kGbB0FE);
    EXPECT_EQ((*results)[2].text(), kSjisB1B2);
}

// Converters opened through a test opener: some refused, all recorded.
class QrTextConverters : public ::testing::Test {
protected:
    std::vector<std::string> refused;
    std::vector<std::string> opened;

    std::shared_ptr<const qr::SymbolSet> run(const qr::DecodedCodeList& codes)
    {
        qr::Scanner scanner;
        qr::qr_code_data_list_extract_text(codes, scanner, {640, 480}, [this](const char* name) {
            opened.push_back(name);
            for (const auto& r : refused)
                if (r == name)
                    return qr::TextConverter();
            return qr::TextConverter::open(name);
        });
        return scanner.takeResults();
    }
    std::string text(std::vector<qr::Segment> segments)
    {
        auto results = run({single(std::move(segments))});
        return results->empty() ? kNone : std::string((*results)[0].text());
    }
};

TEST_F(QrTextConverters, StandardConvertersOpenOncePerCall)
{
    run({single({bytes("\xC3\xA9")}), single({bytes("\xB0\xFE")})});
    EXPECT_EQ(opened, (std::vector<std::string>{"GB18030", "SJIS", "UTF-8"}));
}

TEST_F(QrTextConverters, EciDesignatorNames)
{
    const std::pair<uint32_t, const char*> table[] = {
        {0, "CP437"},  {1, "ISO8859-1"},   {2, "CP437"},       {3, "ISO8859-1"}, {4, "ISO8859-2"}, {13, "ISO8859-11"},
        {14, nullptr}, {15, "ISO8859-13"}, {18, "ISO8859-16"}, {19, nullptr},    {20, "SJIS"},     {21, nullptr},
        {25, nullptr}, {26, "UTF-8"},      {27, nullptr},      {29, nullptr},    {170, nullptr},   {999999, nullptr},
    };
    for (const auto& [designator, name] : table) {
        opened.clear();
        run({single({eci(designator), numeric("1")})});
        std::vector<std::string> expected{"GB18030", "SJIS", "UTF-8"};
        if (name)
            expected.push_back(name);
        EXPECT_EQ(opened, expected) << "ECI " << designator;
    }
}

TEST_F(QrTextConverters, AbsentStandardConvertersArePassedOver)
{
    refused = {"SJIS"};
    EXPECT_EQ(text({bytes("\xB1\xB2")}), kGbB1B2);
    refused = {"GB18030"};
    EXPECT_EQ(text({bytes("\xB0\xFE")}), kNone);
    EXPECT_EQ(text({bytes("\xC4\x80")}), "\xC4\x80");
    refused = {"UTF-8"};
    // The byte-order mark attempt fails for want of UTF-8; the whole segment
    // then goes through the list.
    EXPECT_EQ(text({bytes("\xEF\xBB\xBF\xA1")}), "\xE9\x94\x98\xE4\xBF\x8A");
    EXPECT_EQ(text({bytes("AB")}), "AB");
}

TEST_F(QrTextConverters, NoStandardConverterAtAll)
{
    refused = {"GB18030", "SJIS", "UTF-8"};
    // No attempt is made: the segment adds nothing, the group goes on.
    EXPECT_EQ(text({numeric("12"), bytes("\xC3\xA9"), kanji("\x88\x9F"), numeric("3")}), "123");
    // A byte-order mark is an attempt, and it failed.
    EXPECT_EQ(text({numeric("12"), bytes("\xEF\xBB\xBF"
                                         "A")}),
              kNone);
    // Designators do not need the standard converters.
    EXPECT_EQ(text({eci(3), bytes("\xE9")}), "\xC3\xA9");
}

TEST_F(QrTextConverters, AbsentDesignatorConverter)
{
    refused = {"CP437"};
    EXPECT_EQ(text({eci(0), numeric("7")}), "7");
    EXPECT_EQ(text({eci(0), bytes("A")}), kNone);
    // A designator that selects no name leaves the absent one in force.
    EXPECT_EQ(text({eci(0), eci(29), bytes("A")}), kNone);
    // A later designator with a name replaces it.
    EXPECT_EQ(text({eci(0), eci(3), bytes("\xE9")}), "\xC3\xA9");
}

TEST(QrTextHelpers, MoveToFront)
{
    qr::TextConverter a, b, c, other;
    qr::EncodingList list{&a, &b, &c};
    qr::enc_list_mtf(list, &c);
    EXPECT_EQ(list, (qr::EncodingList{&c, &a, &b}));
    qr::enc_list_mtf(list, &c);
    EXPECT_EQ(list, (qr::EncodingList{&c, &a, &b}));
    qr::enc_list_mtf(list, &a);
    EXPECT_EQ(list, (qr::EncodingList{&a, &c, &b}));
    qr::enc_list_mtf(list, &other);
    EXPECT_EQ(list, (qr::EncodingList{&a, &c, &b}));
}
