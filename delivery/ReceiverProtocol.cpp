/*
 * Holds the receiver's text rules apart from the socket. ReplyReader cuts reply codes out of a
 * byte stream that may split or join lines, and judgeReply turns a code into a verdict through
 * replyCode and leadingNumber. The reader keeps state between calls, so it has to be reset for
 * each connection.
 */
#include "delivery/ReceiverProtocol.h"

#include <limits>

namespace receiver {

// Leading blanks, one sign, then digits up to the first other character: " -12ab" gives -12, and
// text without digits gives 0.
int32_t leadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing past the 32-bit range.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9') {
        // The last growth starts from at most 2147483647, so value stays below 21474836480 and
        // cannot overflow; further digits are skipped and the result is clamped below.
        if (value < limit) {
            value = value * 10 + (text.at(i).unicode() - u'0');
        }
        ++i;
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(value);
}

uint16_t portFromText(const std::optional<QString>& portText)
{
    if (!portText) {
        return 0;
    }
    // Keeps the low 16 bits: "8080" stays 8080, while "70000" becomes 4464.
    return uint16_t(uint32_t(leadingNumber(*portText)) & 0xFFFFu);
}

QByteArray passPhraseLine(const QString& passPhrase)
{
    return QByteArrayLiteral("PASSWORD:") + passPhrase.toLatin1() + QByteArrayLiteral("\r\n");
}

int32_t replyCode(const QByteArray& codeBytes)
{
    // Bytes beyond ASCII are no digits and no blanks either.
    QString text;
    for (const char c : codeBytes.left(kReplyCodeLength)) {
        text += static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar(u'?');
    }
    return leadingNumber(text);
}

ReplyVerdict judgeReply(const QByteArray& codeBytes, bool verified)
{
    const int32_t expected = verified ? kDataLineAccepted : kPassPhraseAccepted;
    return replyCode(codeBytes) == expected ? ReplyVerdict::Accepted : ReplyVerdict::Refused;
}

void ReplyReader::reset()
{
    code_.clear();
    finishingLine_ = false;
}

void ReplyReader::dropUnasked(const QByteArray& bytes)
{
    // An LF among the dropped bytes ends the earlier line, so the next take must not skip anything
    // on its account.
    if (bytes.contains('\n')) {
        finishingLine_ = false;
    }
}

std::optional<QByteArray> ReplyReader::take(const QByteArray& bytes)
{
    qsizetype from = 0;
    if (finishingLine_) {
        // The rest of the line before: through its LF, or up to a digit.
        while (from < bytes.size() && finishingLine_) {
            const char c = bytes.at(from);
            if (c == '\n') {
                finishingLine_ = false;
                ++from;
            } else if (c >= '0' && c <= '9') {
                // The digit is not consumed, because it is the first byte of the next code.
                finishingLine_ = false;
            } else {
                ++from;
            }
        }
        if (finishingLine_) {
            return std::nullopt;
        }
    }
    // Asks only for the bytes still lacking: after "1", a piece "01\r\n" supplies two and
    // completes "101".
    const qsizetype wanted = kReplyCodeLength - code_.size();
    code_ += bytes.mid(from, wanted);
    if (code_.size() < kReplyCodeLength) {
        return std::nullopt;
    }
    QByteArray code;
    code.swap(code_);
    // If no LF has come in with the code, the next take first skips the rest of this line.
    finishingLine_ = !code.contains('\n') && bytes.indexOf('\n', from + wanted) < 0;
    return code;
}

namespace {
double g_exchangeTimeout = kDefaultExchangeTimeout;
}

double exchangeTimeout()
{
    return g_exchangeTimeout;
}

void setExchangeTimeout(double seconds)
{
    // Zero, negative and NaN values all fail the comparison and restore the default.
    g_exchangeTimeout = seconds > 0 ? seconds : kDefaultExchangeTimeout;
}

}  // namespace receiver
