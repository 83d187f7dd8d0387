// The table of parameter kinds: the receiver's key codes, and the pass-phrase
// rule the config file is read against.
#include <gtest/gtest.h>

#include "settings/ParameterKinds.h"
#include "settings/PassPhrase.h"

using settings::keyCode;

// Names are matched whole and exactly, and an unknown name gives 0, so 0 means that there is no
// key code.
TEST(ParameterKinds, KeyCodeTable)
{
    const struct {
        const char* name;
        unsigned code;
    } expected[] = {
        {"ESC", 27},      {"BACKSPASE", 8}, {"TAB", 9},      {"SPACE", 32},   {"ENTER", 13},
        {"INSERT", 45},   {"DELETE", 46},   {"HOME", 36},    {"END", 35},     {"PAGEUP", 33},
        {"PAGEDOWN", 34}, {"UP", 38},       {"DOWN", 40},    {"LEFT", 37},    {"RIGHT", 39},
        {"CTRL+C", 301},  {"CTRL+V", 302},  {"ALT+F4", 304}, {"CTRL+A", 308}, {"CTRL+Z", 309},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(keyCode(e.name), e.code) << e.name;
    }
    // BACKSPACE is unknown because the table spells it BACKSPASE. Case and surrounding blanks
    // count too.
    for (const char* other : {"BACKSPACE", "tab", "Enter", "", " TAB", "TAB ", "拍摄条码", "CTRL+X"}) {
        EXPECT_EQ(keyCode(other), 0u) << other;
    }
}

// The two accepted phrases use ! and ~, the first and last printable ASCII characters after the
// blank, which is itself refused.
TEST(PassPhrase, Is15PrintableAsciiCharacters)
{
    EXPECT_TRUE(settings::isValidPassPhrase(QStringLiteral("!!!!!!!!!!!!!!!")));
    EXPECT_TRUE(settings::isValidPassPhrase(QStringLiteral("~~~~~~~~~~~~~~~")));
    EXPECT_FALSE(settings::isValidPassPhrase(QStringLiteral("abcdefghijklmn")));    // 14
    EXPECT_FALSE(settings::isValidPassPhrase(QStringLiteral("abcdefghijklmnop")));  // 16
    EXPECT_FALSE(settings::isValidPassPhrase(QStringLiteral("abcdefg ijklmno")));   // blank
    EXPECT_FALSE(settings::isValidPassPhrase(QStringLiteral("abcdefg\tijklmno")));  // control
    // Still 15 characters long, so only the character range can refuse it.
    EXPECT_FALSE(settings::isValidPassPhrase(QStringLiteral("abcdefgéijklmno")));   // not ASCII
    // 0x7f comes right after ~. The escape ends there because i is not a hexadecimal digit.
    EXPECT_FALSE(settings::isValidPassPhrase(QStringLiteral("abcdefg\x7fijklmno")));
    EXPECT_FALSE(settings::isValidPassPhrase(QString()));
}
