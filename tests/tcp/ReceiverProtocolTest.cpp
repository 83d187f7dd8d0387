// The pure parts of the exchange: port text, pass-phrase line, reply codes.
#include <gtest/gtest.h>

#include "delivery/ReceiverProtocol.h"

using receiver::ReplyVerdict;

// The port is the leading number cut to 16 bits: 70000 - 65536 = 4464, and 65536 itself becomes 0.
// A result of 0 therefore does not tell a missing number from a multiple of 65536.
TEST(ReceiverProtocol, PortTextIsLeadingNumberModulo65536)
{
    struct Case {
        // Optional, because absent text and empty text are separate inputs; both must give port 0.
        std::optional<QString> text;
        uint16_t port;
    };
    const Case cases[] = {
        {QStringLiteral("9000"), 9000},
        {QStringLiteral("70000"), 4464},
        {QStringLiteral("9000abc"), 9000},
        {QStringLiteral("abc"), 0},
        {QStringLiteral(""), 0},
        {std::nullopt, 0},
        {QStringLiteral("  8080"), 8080},
        {QStringLiteral("\t+81"), 81},
        {QStringLiteral("65536"), 0},
        {QStringLiteral("65535"), 65535},
        {QStringLiteral("-1"), 65535},           // -1 as 32 bits, low 16 bits
        {QStringLiteral("99999999999"), 65535},  // saturates at 2147483647
        {QStringLiteral("12 34"), 12},
        {QStringLiteral("- 5"), 0},
        {QStringLiteral("９０００"), 0},  // full-width digits are no digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiver::portFromText(c.text), c.port) << (c.text ? c.text->toStdString() : "(absent)");
    }
}

// Values outside the 32-bit range stop at the nearest limit instead of wrapping. The port table
// relies on this: 99999999999 becomes 2147483647, whose low 16 bits are 65535.
TEST(ReceiverProtocol, LeadingNumberSaturatesAtInt32Limits)
{
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("2147483648")), 2147483647);
    // The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int, so it
    // cannot be negated as an int literal.
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("-2147483648")), -2147483647 - 1);
    // Twenty digits exceed 64 bits as well, so the limit must hold while the digits are being
    // read, not just when the result is narrowed.
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("-99999999999999999999")), -2147483647 - 1);
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("007")), 7);
}

// The length is 9 bytes for the prefix with its colon, 15 for the phrase and 2 for the line end,
// 26 in total.
TEST(ReceiverProtocol, PassPhraseLineIsOneLineOf26Bytes)
{
    const QString phrase = QStringLiteral("Ab3!xY9#qW2$eR7");
    ASSERT_TRUE(receiver::isValidPassPhrase(phrase));
    const QByteArray line = receiver::passPhraseLine(phrase);
    EXPECT_EQ(line, QByteArray("PASSWORD:Ab3!xY9#qW2$eR7\r\n"));
    EXPECT_EQ(line.size(), 26);
}

TEST(ReceiverProtocol, PassPhraseMustBe15PrintableAsciiCharacters)
{
    // The exclamation mark and the tilde are the first and last printable ASCII characters after
    // the blank, so these two lines pin both ends of the accepted range.
    EXPECT_TRUE(receiver::isValidPassPhrase(QStringLiteral("!!!!!!!!!!!!!!!")));
    EXPECT_TRUE(receiver::isValidPassPhrase(QStringLiteral("~~~~~~~~~~~~~~~")));
    EXPECT_FALSE(receiver::isValidPassPhrase(QStringLiteral("abcdefghijklmn")));    // 14
    EXPECT_FALSE(receiver::isValidPassPhrase(QStringLiteral("abcdefghijklmnop")));  // 16
    // From here to the DEL case each text is 15 characters long, so the one odd character must be
    // what causes the refusal, not the length.
    EXPECT_FALSE(receiver::isValidPassPhrase(QStringLiteral("abcdefg ijklmno")));   // blank
    EXPECT_FALSE(receiver::isValidPassPhrase(QStringLiteral("abcdefg\tijklmno")));  // control
    EXPECT_FALSE(receiver::isValidPassPhrase(QStringLiteral("abcdefgéijklmno")));   // not ASCII
    // The hex escape ends before the i, which is no hex digit, so DEL is a single character and
    // the length stays 15.
    EXPECT_FALSE(receiver::isValidPassPhrase(QStringLiteral("abcdefg\x7fijklmno")));
    EXPECT_FALSE(receiver::isValidPassPhrase(QString()));
}

TEST(ReceiverProtocol, ReplyTextRejectsInvalidUtf8)
{
    EXPECT_EQ(receiver::replyText("102\r\n"), QStringLiteral("102\r\n"));
    EXPECT_EQ(receiver::replyText(QStringLiteral("102 好").toUtf8()), QStringLiteral("102 好"));
    // An optional without a value never equals a QString, so this also proves that empty input
    // counts as valid, empty text and not as a decoding failure.
    EXPECT_EQ(receiver::replyText(""), QString());
    const QByteArray invalid[] = {
        QByteArray("\xff\xfe\xfd", 3),      // no UTF-8 lead bytes
        QByteArray("102\x80", 4),           // stray continuation byte
        QByteArray("10\xe5\xa5", 4),        // sequence cut short
        QByteArray("\xc0\xb1\x30\x32", 4),  // overlong "1"
        QByteArray("\xed\xa0\x80", 3),      // encoded surrogate
    };
    for (const QByteArray& bytes : invalid) {
        EXPECT_FALSE(receiver::replyText(bytes).has_value()) << bytes.toHex().toStdString();
    }
}

// The code is the leading number of the first three characters. A leading blank uses up one of
// them, a letter ends the number ("1a2" gives 1), and text without a number gives 0.
TEST(ReceiverProtocol, ReplyCodeReadsFirstThreeCharacters)
{
    EXPECT_EQ(receiver::replyCode(QStringLiteral("101")), 101);
    EXPECT_EQ(receiver::replyCode(QStringLiteral("1010")), 101);
    EXPECT_EQ(receiver::replyCode(QStringLiteral("1021\r\n")), 102);
    EXPECT_EQ(receiver::replyCode(QStringLiteral(" 12")), 12);
    EXPECT_EQ(receiver::replyCode(QStringLiteral("1a2")), 1);
    EXPECT_EQ(receiver::replyCode(QStringLiteral("OK!")), 0);
}

// The same bytes can get opposite verdicts: "101" is accepted before verification and refused
// after it. Valid text shorter than three characters is ignored in both states, while bytes that
// are not UTF-8 are ignored before verification and refused after it, even a single byte.
TEST(ReceiverProtocol, VerdictDependsOnVerification)
{
    struct Case {
        QByteArray bytes;
        bool verified;
        ReplyVerdict verdict;
    };
    const Case cases[] = {
        // Not yet verified: 101 accepts the pass phrase.
        {"101\r\n", false, ReplyVerdict::Accepted},
        {"1010", false, ReplyVerdict::Accepted},
        {"101", false, ReplyVerdict::Accepted},
        {"102\r\n", false, ReplyVerdict::Refused},
        {"abc", false, ReplyVerdict::Refused},
        {"10", false, ReplyVerdict::Ignored},
        {"", false, ReplyVerdict::Ignored},
        {QByteArray("\xff\xfe\xfd\xfc", 4), false, ReplyVerdict::Ignored},
        // Verified: 102 accepts the data line.
        {"102\r\n", true, ReplyVerdict::Accepted},
        {"1021", true, ReplyVerdict::Accepted},
        {"101\r\n", true, ReplyVerdict::Refused},
        {"500", true, ReplyVerdict::Refused},
        {"10", true, ReplyVerdict::Ignored},
        {"\r\n", true, ReplyVerdict::Ignored},
        {QByteArray("\xff\xfe\xfd\xfc", 4), true, ReplyVerdict::Refused},  // no text: code 0
        {QByteArray("\xff", 1), true, ReplyVerdict::Refused},
    };
    for (const Case& c : cases) {
        // The bytes are printed as hex because some cases are not valid text.
        EXPECT_EQ(receiver::judgeReply(c.bytes, c.verified), c.verdict)
            << c.bytes.toHex().toStdString() << (c.verified ? " verified" : " unverified");
    }
}
