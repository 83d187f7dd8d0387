// The escaping of addresses: what may not stand in an address becomes %XX of
// its UTF-8 bytes, everything with a meaning in addresses stays.
#include <gtest/gtest.h>

#include "support/QtPrint.h"

#include "platform/foundation/PercentEscape.h"

namespace {

// One row of the table: the text given, the escaped text expected, and a name that is printed when
// the two differ.
struct EscapeCase {
    const char* name;
    QString in;
    QString out;
};

TEST(PercentEscape, EscapesWhatMayNotStandInAnAddress)
{
    // Each UTF-8 byte becomes its own %XX, so 条 (U+6761) gives %E6%9D%A1. A surrogate without its
    // partner has no UTF-8 form and is replaced by U+FFFD, hence %EF%BF%BD. A percent sign is
    // escaped even where it already starts an escape: 100%25 becomes 100%2525, so a text must pass
    // through only once.
    const EscapeCase cases[] = {
        {"space", QStringLiteral("A1B 2"), QStringLiteral("A1B%202")},
        {"quote and angles", QStringLiteral("\"<a>\""), QStringLiteral("%22%3Ca%3E%22")},
        {"braces and bar", QStringLiteral("{x|y}"), QStringLiteral("%7Bx%7Cy%7D")},
        {"backslash caret backtick", QStringLiteral("\\^`"), QStringLiteral("%5C%5E%60")},
        {"percent itself", QStringLiteral("100%25"), QStringLiteral("100%2525")},
        {"controls", QStringLiteral("a\tb\nc\rd") + QChar(0x7f), QStringLiteral("a%09b%0Ac%0Dd%7F")},
        {"nul", QString(QChar(0)), QStringLiteral("%00")},
        {"chinese as utf-8", QStringLiteral("条码"), QStringLiteral("%E6%9D%A1%E7%A0%81")},
        {"latin-1 letter", QStringLiteral("é"), QStringLiteral("%C3%A9")},
        {"outside the BMP", QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("%F0%9F%98%80")},
        {"lone surrogate", QString(QChar(0xD800)), QStringLiteral("%EF%BF%BD")},
        {"lone low surrogate inside", QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b"),
         QStringLiteral("a%EF%BF%BDb")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::addPercentEscapes(c.in), c.out) << c.name;
    }
}

TEST(PercentEscape, KeepsEveryCharacterWithAMeaningInAddresses)
{
    // Brackets, # and the other separators must come back unchanged, as the function is given
    // whole addresses and not single values.
    const QString kept = QStringLiteral("http://user@host:80/p/a;b,c?q=1&r=+$!'()*~[x]#frag"
                                        "ABCXYZabcxyz0123456789-._");
    EXPECT_EQ(foundation::addPercentEscapes(kept), kept);
}

TEST(PercentEscape, WholeAddressWithCapturedTexts)
{
    // The space and the Chinese text are escaped, but & and = inside the inserted text stay, so
    // "条码 A&b=c" reads as the value of wd followed by a parameter b.
    EXPECT_EQ(foundation::addPercentEscapes(QStringLiteral("http://127.0.0.1/s?wd=条码 A&b=c")),
              QStringLiteral("http://127.0.0.1/s?wd=%E6%9D%A1%E7%A0%81%20A&b=c"));
}

}  // namespace
