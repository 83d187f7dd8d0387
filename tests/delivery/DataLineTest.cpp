// The data line: escape tokens and the line built from a parameter list and
// its captured values (the key codes are the parameter kinds', tests/settings).
#include <gtest/gtest.h>

#include "delivery/DataLineFormat.h"

using dataline::buildDataLine;
using dataline::escapeDataText;

namespace {

// One row of the table test: parameters and values pair up by index, and expectedUtf8 holds the
// whole line as bytes, its closing CR LF included.
struct LineCase {
    const char* name;
    QStringList parameters;
    QStringList values;
    QByteArray expectedUtf8;
};

}  // namespace

TEST(DataLine, BuildsItemsInListOrder)
{
    const LineCase cases[] = {
        {"scan, key, manual, key",
         {"拍摄条码", "TAB", "手动数据", "ENTER"},
         {"42", "TAB", "A{1}", "ENTER"},
         "{42}[9]{A/*LB*/1/*RB*/}[13]\r\n"},
        {"empty captured text", {"手动数据"}, {""}, "{}\r\n"},
        {"CR LF pair", {"手动数据"}, {"a\r\nb"}, "{a/*RT*//*NL*/b}\r\n"},
        {"] and } share a token", {"手动数据", "固定数据"}, {"x]y", "x}y"}, "{x/*RB*/y}{x/*RB*/y}\r\n"},
        {"an escape token already in the text passes", {"拍摄条码"}, {"/*LB*/"}, "{/*LB*/}\r\n"},
        {"Chinese passes as UTF-8",
         {"固定数据"},
         {"条码数据"},
         QByteArray("{") + QString("条码数据").toUtf8() + "}\r\n"},
        {"unknown key name gives 0", {"tab"}, {"tab"}, "[0]\r\n"},
        {"key code comes from the captured text", {"TAB"}, {"CTRL+Z"}, "[309]\r\n"},
        {"slash, star, tab and blank pass", {"手动数据"}, {"/* \t*/"}, "{/* \t*/}\r\n"},
        {"empty list is the line end alone", {}, {}, "\r\n"},
    };
    for (const LineCase& c : cases) {
        const std::optional<QString> line = buildDataLine(c.parameters, c.values);
        // Stops the test before the optional is dereferenced, which needs a value in it.
        ASSERT_TRUE(line.has_value()) << c.name;
        EXPECT_EQ(line->toUtf8(), c.expectedUtf8) << c.name;
    }
}

TEST(DataLine, RefusesValuesOutOfStep)
{
    // One value too few and one too many both give no line at all, not a shortened one.
    EXPECT_FALSE(buildDataLine({"拍摄条码", "TAB"}, {"42"}).has_value());
    EXPECT_FALSE(buildDataLine({"拍摄条码"}, {"42", "TAB"}).has_value());
}

TEST(DataLine, EscapeTokens)
{
    EXPECT_EQ(escapeDataText("{}[]\n\r"), "/*LB*//*RB*//*LM*//*RB*//*NL*//*RT*/");
    EXPECT_EQ(escapeDataText("[[x]]"), "/*LM*//*LM*/x/*RB*//*RB*/");
    EXPECT_EQ(escapeDataText(""), "");
}
