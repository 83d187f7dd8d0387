// The property-list format of the list and dictionary settings files.
#include <gtest/gtest.h>

#include "PlistFixtures.h"
#include "support/QtPrint.h"
#include "settings/PropertyList.h"

using namespace settings;
using plistfixture::kHead;
using Status = settings::format::PropertyList::Status;

namespace {

// Joins two pieces of UTF-8 text with a U+0000 between them. The zero goes in as a QChar because
// fromUtf8 on a const char* stops at the first zero byte: a literal "a\0b" would arrive as just
// "a".
QString withNul(const char* before, const char* after)
{
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}

}  // namespace

TEST(PropertyList, ArrayBytesAsThePlatformWritesThem)
{
    const QByteArray expected = kHead + "<array>\n"
                                        "\t<string>拍摄条码</string>\n"
                                        "\t<string>TAB</string>\n"
                                        "\t<string>a&lt;b&gt;&amp;\"c'</string>\n"
                                        "\t<string></string>\n"
                                        "</array>\n"
                                        "</plist>\n";
    // The members pin down the escaping: `<`, `>` and `&` become entities, while both kinds of
    // quote mark stay as they are. An empty text still gets an opening and a closing tag.
    EXPECT_EQ(stringArrayToXml({"拍摄条码", "TAB", "a<b>&\"c'", ""}), expected);
    // An empty list is one self-closing element, so the reader has to accept that form too.
    EXPECT_EQ(stringArrayToXml({}), kHead + "<array/>\n</plist>\n");
    // U+0000 cannot stand in XML as it is: a character reference.
    EXPECT_EQ(stringArrayToXml({withNul("a", "b")}),
              kHead + "<array>\n\t<string>a&#0;b</string>\n</array>\n</plist>\n");
}

TEST(PropertyList, DictionaryBytesWithSortedKeys)
{
    // QMap orders its keys as text, not as numbers. Inserted as 2, 1, 10 they come out as 1, 10,
    // 2, because "10" and "2" already differ in their first character. The bytes therefore do not
    // depend on the order of insertion.
    QMap<QString, QString> dict;
    dict.insert("2", "第二");
    dict.insert("1", "one");
    dict.insert("10", "");
    const QByteArray expected = kHead + "<dict>\n"
                                        "\t<key>1</key>\n"
                                        "\t<string>one</string>\n"
                                        "\t<key>10</key>\n"
                                        "\t<string></string>\n"
                                        "\t<key>2</key>\n"
                                        "\t<string>第二</string>\n"
                                        "</dict>\n"
                                        "</plist>\n";
    EXPECT_EQ(stringDictionaryToXml(dict), expected);
    EXPECT_EQ(stringDictionaryToXml({}), kHead + "<dict/>\n</plist>\n");
}

TEST(PropertyList, RoundTripKeepsEveryText)
{
    // Each text is one that XML handling could alter. A parser turns CR LF into LF unless the CR
    // is escaped, "&#65;" has to return as five characters and not as "A", and control characters
    // such as U+0001 have no place in plain XML 1.0. The leading U+FEFF must not be taken for a
    // byte-order mark.
    const QStringList texts{"",
                            " lead and trail ",
                            "tab\there\nline two\r\nthree",
                            "<![CDATA[x]]>",
                            "&#65;",
                            "&#0;",
                            "中文 😀 ①",
                            QString(300, QChar('x')),
                            withNul("", ""),
                            withNul("before ", " after"),
                            QString::fromUtf8("\x01\x1f control"),
                            QChar(0xfeff) + QStringLiteral("a leading U+FEFF")};
    // The parser's result can also be no value, which compares unequal to a list. One comparison
    // thus checks that the bytes were accepted and that no text changed.
    EXPECT_EQ(parseStringArray(stringArrayToXml(texts)), texts);

    QMap<QString, QString> dict;
    // The twelve texts get the keys "1" to "12", so the dictionary also goes through the text
    // ordering of keys.
    for (int i = 0; i < texts.size(); ++i) {
        dict.insert(QString::number(i + 1), texts[i]);
    }
    // Here the zero stands in the key, so keys need the same escaping as values.
    dict.insert(withNul("key", ""), "a key with U+0000");
    EXPECT_EQ(parseStringDictionary(stringDictionaryToXml(dict)), dict);
}

TEST(PropertyList, ReadsWhatOtherWritersWrite)
{
    const QByteArray xml = kHead + "<array><string>甲</string><string>b</string></array></plist>";
    const QStringList texts{"甲", "b"};
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList expected;
    };
    // In the binary case object 0 is the root array and its numbers are indexes of other objects:
    // 1 is "a", 2 is "b". The references 1, 2, 2 therefore read as a, b, b.
    const Case cases[] = {
        {"no DOCTYPE, no indentation",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>甲</string>\n  "
         "<string>b</string></array></plist>",
         texts},
        {"a UTF-8 byte-order mark", "\xef\xbb\xbf" + xml, texts},
        {"UTF-16 LE with a byte-order mark", plistfixture::utf16(xml, false, true), texts},
        {"UTF-16 BE with a byte-order mark", plistfixture::utf16(xml, true, true), texts},
        {"UTF-16 LE without one", plistfixture::utf16(xml, false, false), texts},
        {"UTF-16 BE without one", plistfixture::utf16(xml, true, false), texts},
        // "b" stored once and referred to twice, as a binary writer does.
        {"the binary form",
         plistfixture::binary({plistfixture::array({1, 2, 2}, 1), plistfixture::ascii("a"), plistfixture::ascii("b")},
                              0, 1),
         {"a", "b", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseStringArray(c.bytes), c.expected) << c.what;
    }

    // Keys out of order, and a zero character written by hand in several ways.
    const auto dict = parseStringDictionary("<plist version=\"1.0\"><dict>  <key>2</key> <string>b&#x00;</string>\n"
                                            "<key>1</key><string>a&#00;a</string></dict></plist>");
    // The result is dereferenced on the next line, so a refused input has to end the test here.
    ASSERT_TRUE(dict);
    EXPECT_EQ(*dict, (QMap<QString, QString>{{"1", withNul("a", "a")}, {"2", withNul("b", "")}}));
    // Adding '\0' as a single char puts a raw zero byte into the XML. It is read like the
    // character references above, although the writer never produces it.
    EXPECT_EQ(parseStringArray(kHead + "<array><string>a" + '\0' + "b</string></array></plist>"),
              QStringList{withNul("a", "b")});
}

TEST(PropertyList, KeepsTheTextMembersAndNamesTheOthers)
{
    // Member numbers start at 1 and count the kept members too. Of these six, the first and fifth
    // are text, so the dropped ones are 2, 3, 4 and 6. Bytes FF FE cannot be UTF-8, yet they cost
    // only their own member and not the list.
    const StringListRead list = readStringArray(kHead + "<array><string>a</string><integer>3</integer>"
                                                        "<string>\xff\xfe</string><true/><string>b</string>"
                                                        "<data>AAE=</data></array></plist>");
    // Dropping members leaves the list readable. That sets plain values of another type apart from
    // nested lists, which make the reader refuse the whole input.
    ASSERT_TRUE(list.readable());
    EXPECT_EQ(list.array, QStringList({"a", "b"}));
    EXPECT_EQ(list.droppedCount, 4);
    EXPECT_EQ(list.dropped, QStringList({"member 2 (integer)", "member 3 (text that is not UTF-8)",
                                         "member 4 (boolean)", "member 6 (data)"}));

    const StringListRead dict = readStringDictionary(kHead + "<dict><key>1</key><string>a</string>"
                                                             "<key>2</key><real>1.5</real></dict></plist>");
    ASSERT_TRUE(dict.readable());
    EXPECT_EQ(dict.dictionary, (QMap<QString, QString>{{"1", "a"}}));
    // A dictionary has no positions to report, so a dropped entry is named by its key.
    EXPECT_EQ(dict.dropped, QStringList{"key \"2\" (real)"});

    // Only a few are named, all are counted.
    const StringListRead many =
        readStringArray(kHead + "<array>" + QByteArray("<integer>1</integer>").repeated(20) + "</array></plist>");
    EXPECT_TRUE(many.array.isEmpty());
    EXPECT_EQ(many.droppedCount, 20);
    EXPECT_EQ(many.dropped.size(), 8);
}

TEST(PropertyList, RefusesWhatIsNotAFlatListOfTheRightKind)
{
    namespace fx = plistfixture;
    // The inputs of the wrong kind come from the writers themselves, so they are well formed and
    // only the kind of root can be the reason for a refusal.
    const QByteArray array = stringArrayToXml({"a"});
    const QByteArray dict = stringDictionaryToXml({{"1", "a"}});
    struct Case {
        const char* what;
        QByteArray bytes;
        Status status;
    };
    // Some inputs depend on exact bytes. The surrogate case needs its explicit length of 6 because
    // it contains zero bytes: a little-endian mark, `<`, then D800 with no partner. The case with
    // the overlong string announces 1,000,000 characters and supplies five. In the shared-string
    // case the file is only a little over 1 MB, so the size limit has to count the text as
    // expanded, 100 times 1 MB, and not just the bytes of the file.
    const Case cases[] = {
        {"empty file", "", Status::NotAPropertyList},
        {"garbage", "not a property list at all", Status::NotAPropertyList},
        {"cut short", array.left(array.size() / 2), Status::NotAPropertyList},
        {"a string root", kHead + "<string>a</string></plist>", Status::WrongRoot},
        {"a dictionary root", dict, Status::WrongRoot},
        {"UTF-16 with an unpaired surrogate", QByteArray("\xff\xfe<\0\x00\xd8", 6), Status::NotAPropertyList},
        {"a nested array", kHead + "<array><string>a</string><array/></array></plist>", Status::Nested},
        {"a dictionary inside", kHead + "<array><dict><key>1</key><string>a</string></dict></array></plist>",
         Status::Nested},
        {"a second plist", kHead + "<plist><array/></plist></plist>", Status::Nested},
        {"200,000 nested arrays", fx::deepXml(200000), Status::Nested},
        {"more than 8 MB", kHead + "<array><string>" + QByteArray(8 * 1024 * 1024, 'x') + "</string></array></plist>",
         Status::TooLarge},
        {"binary: 100,000 nested arrays", fx::deepBinary(100000), Status::Nested},
        {"binary: an array inside", fx::binary({fx::array({1}, 1), fx::array({}, 1)}, 0, 1), Status::Nested},
        {"binary: the root inside itself", fx::binary({fx::array({0}, 1)}, 0, 1), Status::Nested},
        {"binary: a reference past the objects", fx::binary({fx::array({5}, 1)}, 0, 1), Status::NotAPropertyList},
        {"binary: no trailer", "bplist00\xa0", Status::NotAPropertyList},
        {"binary: a string root", fx::binary({fx::ascii("a")}, 0, 1), Status::WrongRoot},
        {"binary: a string longer than the file",
         fx::binary({fx::array({1}, 1), fx::marker(0x5, 1000000) + "short"}, 0, 1), Status::NotAPropertyList},
        // One 1 MB string, the only member a hundred times over: 100 MB once read.
        {"binary: one large string shared by many members",
         fx::binary({fx::array(std::vector<uint64_t>(100, 1), 1), fx::ascii(QByteArray(1024 * 1024, 's'))}, 0, 1),
         Status::TooLarge},
    };
    for (const Case& c : cases) {
        // Both entry points get the same bytes: one has to give the exact reason, the other has to
        // return no value for each of these reasons.
        const StringListRead read = readStringArray(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.what;
        EXPECT_FALSE(parseStringArray(c.bytes)) << c.what;
    }
    EXPECT_EQ(readStringDictionary(array).status, Status::WrongRoot) << "an array root";
    // This input is wrong in two ways, as its root is an array and it is nested. Nested is the
    // status reported, whereas the flat array on the line before gives WrongRoot.
    EXPECT_EQ(readStringDictionary(fx::deepBinary(1000)).status, Status::Nested) << "nested, read as a dictionary";
    // The dictionary is object 0. Its first list refers to keys and its second to values, so key
    // object 1 ("1") is paired with value object 2 ("a").
    const QByteArray binaryDict = fx::binary({fx::dictionary({1}, {2}, 1), fx::ascii("1"), fx::ascii("a")}, 0, 1);
    EXPECT_EQ(parseStringDictionary(binaryDict), (QMap<QString, QString>{{"1", "a"}})) << "a binary dictionary";
}
