// Real texts as generators write them into byte segments, in UTF-8, Shift JIS
// and GB18030, with and without a designator, in one code and across the
// codes of a series. The encoded bytes come from the platform's iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "QrTextFixtures.h"
#include "qrcode/qrdectxt_iconv.h"

using namespace qrtest;

namespace {

const std::string kNone = "<none>";

// `text` (UTF-8) converted from one encoding into another by iconv.
std::string recode(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter " << from << " -> " << to;
        return {};
    }
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << "iconv " << from << " -> " << to << " refused " << text;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}
std::string encoded(const std::string& text, const char* encoding)
{
    return recode(text, "UTF-8", encoding);
}
std::string readAs(const std::string& raw, const char* encoding)
{
    return recode(raw, encoding, "UTF-8");
}

std::string textOfGroup(const qr::DecodedCodeList& codes)
{
    auto results = convert(codes);
    return results->empty() ? kNone : std::string((*results)[0].text());
}

struct RealText {
    const char* text;
    const char* encoding;  // written in
    const char* misread;   // null: reads back as written; else the encoding it is read in
};

}  // namespace

TEST(QrTextRealTexts, OneByteSegmentWithoutDesignator)
{
    const RealText cases[] = {
        // UTF-8 with multi-byte characters reads as UTF-8, also where Shift
        // JIS or GB18030 would take the bytes.
        {"HELLO 世界", "UTF-8", nullptr},
        {"MECARD:N:測試;;", "UTF-8", nullptr},
        {"MECARD:N:测试;TEL:13800138000;;", "UTF-8", nullptr},
        {"こんにちは", "UTF-8", nullptr},
        {"東京都港区", "UTF-8", nullptr},
        {"価格 ¥1,200", "UTF-8", nullptr},
        {"Grüße, é café", "UTF-8", nullptr},
        {"二维码扫描", "UTF-8", nullptr},
        {"emoji 😀 4 bytes", "UTF-8", nullptr},
        // Shift JIS text is not well-formed UTF-8 and keeps reading as Shift JIS.
        {"HELLO 世界", "SJIS", nullptr},
        {"こんにちは", "SJIS", nullptr},
        {"日本語テキスト", "SJIS", nullptr},
        {"北京市海淀区", "SJIS", nullptr},
        {"価格 ¥1,200", "SJIS", nullptr},
        // GB18030 keeps its place: read as GB18030 where Shift JIS refuses
        // the bytes, and as Shift JIS where Shift JIS takes them.
        {"你好世界", "GB18030", nullptr},
        {"二维码扫描", "GB18030", nullptr},
        {"北京市海淀区", "GB18030", nullptr},
        {"価格 ¥1,200", "GB18030", nullptr},
        {"中文", "GB18030", "SJIS"},
        {"MECARD:N:测试;;", "GB18030", "SJIS"},
    };
    for (const auto& c : cases) {
        const std::string raw = encoded(c.text, c.encoding);
        const std::string expected = c.misread ? readAs(raw, c.misread) : std::string(c.text);
        EXPECT_EQ(textOf({bytes(raw)}), expected) << c.text << " in " << c.encoding;
    }
}

TEST(QrTextRealTexts, SeriesMixingEncodings)
{
    struct Part {
        const char* text;
        const char* encoding;
    };
    struct SeriesCase {
        const char* name;
        Part first, second;
    };
    const SeriesCase cases[] = {
        {"Shift JIS then UTF-8", {"こんにちは", "SJIS"}, {"HELLO 世界", "UTF-8"}},
        {"UTF-8 then Shift JIS", {"東京都港区", "UTF-8"}, {"東京都港区", "SJIS"}},
        {"GB18030 then UTF-8", {"北京市海淀区", "GB18030"}, {"HELLO 世界", "UTF-8"}},
        {"UTF-8 then GB18030", {"HELLO 世界", "UTF-8"}, {"你好世界", "GB18030"}},
        {"ASCII then UTF-8", {"MECARD:N:", "UTF-8"}, {"測試;;", "UTF-8"}},
    };
    for (const auto& c : cases) {
        const std::string a = encoded(c.first.text, c.first.encoding);
        const std::string b = encoded(c.second.text, c.second.encoding);
        EXPECT_EQ(textOfGroup({member(1, 2, 7, {bytes(b)}), member(0, 2, 7, {bytes(a)})}),
                  std::string(c.first.text) + c.second.text)
            << c.name;
    }
}

TEST(QrTextRealTexts, KanjiAndDesignatorsDecideAsBefore)
{
    const std::string utf8 = encoded("HELLO 世界", "UTF-8");
    const std::string sjis = encoded("こんにちは", "SJIS");
    // A kanji segment anywhere in the group: Shift JIS first, UTF-8 bytes too.
    EXPECT_EQ(textOfGroup({member(0, 2, 7, {bytes(utf8)}), member(1, 2, 7, {kanji("\x88\x9F")})}),
              readAs(utf8, "SJIS") + "\xE4\xBA\x9C");
    // A designator in force converts with its encoding alone.
    EXPECT_EQ(textOf({eci(3), bytes(utf8)}), readAs(utf8, "ISO8859-1"));
    EXPECT_EQ(textOf({eci(20), bytes(utf8)}), readAs(utf8, "SJIS"));
    EXPECT_EQ(textOf({eci(26), bytes(utf8)}), "HELLO 世界");
    EXPECT_EQ(textOf({eci(26), bytes(sjis)}), kNone);
    // ECI 1 lapses at the end of its code: the next code's UTF-8 reads as UTF-8.
    EXPECT_EQ(textOfGroup({member(0, 2, 7, {eci(1), bytes("\xE9")}), member(1, 2, 7, {bytes(utf8)})}), "\xC3\xA9"
                                                                                                       "HELLO 世界");
}

TEST(QrTextHelpers, WellFormedUtf8)
{
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xC2\x80 \xDF\xBF", true},
        {"\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF", true},
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
        {"\xC0\x80", false},          // long form of U+0000
        {"\xC1\xBF", false},          // long form
        {"\xE0\x9F\xBF", false},      // long form
        {"\xF0\x8F\xBF\xBF", false},  // long form
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},       // lone continuation byte
        {"\xE4\xB8", false},   // cut off at the end
        {"\xE4\xB8 ", false},  // cut off inside
        {"\xC3\xA9\xFF", false},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(qr::text_is_utf8(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), expected)
            << testing::PrintToString(raw);
}
