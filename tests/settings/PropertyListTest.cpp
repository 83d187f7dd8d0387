// The property-list format of the list and dictionary settings files.
#include <gtest/gtest.h>

#include "settings/PropertyList.h"
#include "screens/QtPrint.h"

using namespace settings;

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n";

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
    EXPECT_EQ(stringArrayToXml({"拍摄条码", "TAB", "a<b>&\"c'", ""}), expected);
    EXPECT_EQ(stringArrayToXml({}), kHead + "<array/>\n</plist>\n");
}

TEST(PropertyList, DictionaryBytesWithSortedKeys)
{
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
    const QStringList texts{"", " lead and trail ", "tab\there\nline two\r\nthree", "<![CDATA[x]]>", "&#65;",
                            "中文 😀 ①", QString(300, QChar('x'))};
    EXPECT_EQ(parseStringArray(stringArrayToXml(texts)), texts);

    QMap<QString, QString> dict;
    for (int i = 0; i < texts.size(); ++i) {
        dict.insert(QString::number(i + 1), texts[i]);
    }
    EXPECT_EQ(parseStringDictionary(stringDictionaryToXml(dict)), dict);
}

TEST(PropertyList, ReadsAnotherWritersLayout)
{
    // No DOCTYPE, other indentation, keys out of order.
    const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                           "  <key>2</key> <string>b</string>\n<key>1</key><string>a</string></dict></plist>";
    const auto dict = parseStringDictionary(xml);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->value("1"), "a");
    EXPECT_EQ(dict->value("2"), "b");
    EXPECT_EQ(dict->size(), 2);
}

TEST(PropertyList, RefusesWhatIsNotAListOfStrings)
{
    const QByteArray array = stringArrayToXml({"a"});
    const QByteArray dict = stringDictionaryToXml({{"1", "a"}});
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"garbage", "not a property list at all"},
        {"cut short", array.left(array.size() / 2)},
        {"a number inside", kHead + "<array><string>a</string><integer>3</integer></array></plist>"},
        {"a nested array", kHead + "<array><array/></array></plist>"},
        {"not UTF-8 inside", kHead + "<array><string>\xff\xfe</string></array></plist>"},
        {"a string root", kHead + "<string>a</string></plist>"},
        {"a dictionary root", dict},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(parseStringArray(c.bytes)) << c.what;
    }
    EXPECT_FALSE(parseStringDictionary(array)) << "an array root";
    EXPECT_FALSE(parseStringDictionary(kHead + "<dict><key>1</key><integer>1</integer></dict></plist>"))
        << "a number value";
    EXPECT_FALSE(parseStringDictionary("")) << "empty file";
}
