// The pure parts of the exchange: port text, pass-phrase line, reply codes,
// and the cutting of the byte stream into replies.
#include <gtest/gtest.h>

#include "delivery/ReceiverProtocol.h"
#include "settings/PassPhrase.h"

using receiver::ReplyVerdict;

// The text goes through a leading-number reading first, then only the low 16 bits are kept, so a
// number out of port range wraps instead of being refused.
TEST(ReceiverProtocol, PortTextIsLeadingNumberModulo65536)
{
    struct Case {
        std::optional<QString> text;
        uint16_t port;
    };
    // 70000 - 65536 = 4464, and 65536 itself wraps to 0. Absent, empty and digitless texts give 0
    // as well, so a result of 0 doesn't tell which of these was stored. Blanks and a plus sign
    // before the digits are skipped, but a blank between sign and digits ends the reading with no
    // number.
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
        // An absent text is named in the failure message, since reading an empty optional would be
        // undefined.
        EXPECT_EQ(receiver::portFromText(c.text), c.port) << (c.text ? c.text->toStdString() : "(absent)");
    }
}

TEST(ReceiverProtocol, LeadingNumberSaturatesAtInt32Limits)
{
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("2147483648")), 2147483647);
    // The lower limit is written as a subtraction because 2147483648 doesn't fit an int, so its
    // negation would have a wider type.
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("-2147483648")), -2147483647 - 1);
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("-99999999999999999999")), -2147483647 - 1);
    EXPECT_EQ(receiver::leadingNumber(QStringLiteral("007")), 7);
}

TEST(ReceiverProtocol, PassPhraseLineIsOneLineOf26Bytes)
{
    // 9 bytes of "PASSWORD:", 15 of the phrase and 2 of CR LF make the 26 checked below. A phrase
    // of another length needs another total.
    const QString phrase = QStringLiteral("Ab3!xY9#qW2$eR7");
    ASSERT_TRUE(settings::isValidPassPhrase(phrase));
    const QByteArray line = receiver::passPhraseLine(phrase);
    EXPECT_EQ(line, QByteArray("PASSWORD:Ab3!xY9#qW2$eR7\r\n"));
    EXPECT_EQ(line.size(), 26);
}

TEST(ReceiverProtocol, ReplyCodeIsTheFirstThreeBytes)
{
    struct Case {
        QByteArray bytes;
        int32_t code;
    };
    // The three bytes are read as a leading number: "1010" loses its fourth byte, " 12" skips the
    // blank, "1a2" stops at the letter, and "OK!" has no digit and gives 0. The literal after \xa0
    // is split because a hex escape takes in the hex digits that follow it, so "\xa010" would be
    // one escape.
    const Case cases[] = {
        {"101", 101},
        {"1010", 101},
        {"1021\r\n", 102},
        {" 12", 12},
        {"1a2", 1},
        {"OK!", 0},
        {QByteArray("102\xff\xfe", 5), 102},  // what follows is not decoded
        {QByteArray("\xa0"
                    "10",
                    3),
         0},                                 // a byte beyond ASCII is no blank
        {QByteArray("\xef\xbc\x91", 3), 0},  // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        // Shown as hex, since some of the cases aren't printable text.
        EXPECT_EQ(receiver::replyCode(c.bytes), c.code) << c.bytes.toHex().toStdString();
    }
}

TEST(ReceiverProtocol, VerdictDependsOnVerification)
{
    struct Case {
        QByteArray code;
        bool verified;
        ReplyVerdict verdict;
    };
    // The same code changes its meaning with the state: 101 is accepted only before verification
    // and 102 only after it. Unknown codes and bytes that are no number are refused in both
    // states.
    const Case cases[] = {
        {"101", false, ReplyVerdict::Accepted}, {"102", false, ReplyVerdict::Refused},
        {"abc", false, ReplyVerdict::Refused},  {QByteArray("\xff\xfe\xfd", 3), false, ReplyVerdict::Refused},
        {"102", true, ReplyVerdict::Accepted},  {"101", true, ReplyVerdict::Refused},
        {"500", true, ReplyVerdict::Refused},   {QByteArray("\xff\xfe\xfd", 3), true, ReplyVerdict::Refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiver::judgeReply(c.code, c.verified), c.verdict)
            << c.code.toHex().toStdString() << (c.verified ? " verified" : " unverified");
    }
}

TEST(ReceiverProtocol, ReplyReaderCutsTheStreamIntoReplies)
{
    // One step: bytes that came unasked (dropped before a line is written),
    // or a piece of an awaited reply and the code it completes (if any).
    struct Step {
        bool unasked;
        QByteArray bytes;
        std::optional<QByteArray> code;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::optional<QByteArray> none;
    // A code is handed out with its third byte, without waiting for the line end; what follows is
    // the tail of that line. In these cases a piece that starts with a blank, CR or LF continues
    // the tail, while one that starts with a digit right after an unfinished line begins a new
    // reply. A line feed among the first three bytes counts as part of the code, as in "1\nx".
    const Case cases[] = {
        {"whole replies", {{false, "101\r\n", "101"}, {false, "102\r\n", "102"}}},
        {"10, then 2 CR LF", {{false, "10", none}, {false, "2\r\n", "102"}, {false, "103\r\n", "103"}}},
        {"a byte at a time",
         {{false, "1", none},
          {false, "0", none},
          {false, "2", "102"},
          {false, "\r", none},
          {false, "\n", none},
          {false, "1", none},
          {false, "0", none},
          {false, "1", "101"}}},
        {"the line end comes with the next reply", {{false, "101", "101"}, {false, "\r\n102\r\n", "102"}}},
        {"a long tail in pieces",
         {{false, "101 hello", "101"},
          {false, " there", none},
          {false, "\r", none},
          {false, "\n10", none},
          {false, "2", "102"}}},
        {"the line end came unasked", {{false, "102", "102"}, {true, "\r\n", none}, {false, "103", "103"}}},
        {"unasked bytes without a line end", {{false, "102", "102"}, {true, "xyz", none}, {false, "\n104", "104"}}},
        {"a second reply in the same piece is dropped",
         {{false, "102\r\n102\r\n", "102"}, {false, "10", none}, {false, "3", "103"}}},
        {"a line end within the code", {{false, "1\n", none}, {false, "x", "1\nx"}, {false, "102", "102"}}},
        {"bytes that are no text",
         {{false, QByteArray("102\xff\xfe", 5), "102"}, {false, "\n", none}, {false, "102", "102"}}},
        {"replies without line ends",
         {{false, QByteArray("102 \xe2\x9c", 6), "102"},
          {false, QByteArray("102 \xe2\x9c", 6), "102"},
          {false, "101", "101"}}},
        {"a late tail, then a reply without line end",
         {{false, "102", "102"}, {false, " ok", none}, {false, QByteArray(" \xc3", 2), none}, {false, "103", "103"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One reader serves all steps of a case, because the unfinished line carries over from
        // piece to piece.
        receiver::ReplyReader reader;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            if (step.unasked) {
                // Dropped bytes yield no code but may hold the line end of the reply before them,
                // so they still have to pass through the reader.
                reader.dropUnasked(step.bytes);
                continue;
            }
            EXPECT_EQ(reader.take(step.bytes), step.code);
        }
    }
}

TEST(ReceiverProtocol, ANewConnectionForgetsTheUnfinishedLine)
{
    receiver::ReplyReader reader;
    EXPECT_EQ(reader.take("101"), QByteArray("101"));
    // The code is out, but no line feed has come yet, so the reader still counts the line as open.
    EXPECT_TRUE(reader.finishingLine());
    EXPECT_EQ(reader.take("1"), std::nullopt);
    // Both the open line and the kept "1" must go. If that byte stayed, the next connection's
    // "101" would be read as "110".
    reader.reset();
    EXPECT_FALSE(reader.finishingLine());
    EXPECT_EQ(reader.keptBytes(), 0);
    EXPECT_EQ(reader.take("101\r\n"), QByteArray("101"));
    // Here the line feed came in the same piece as the code, so nothing is left to finish.
    EXPECT_FALSE(reader.finishingLine());
}
