#include "delivery/ReceiverProtocol.h"

#include <QStringDecoder>

#include <limits>

namespace receiver {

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
    return uint16_t(uint32_t(leadingNumber(*portText)) & 0xFFFFu);
}

bool isValidPassPhrase(const QString& passPhrase)
{
    if (passPhrase.size() != kPassPhraseLength) {
        return false;
    }
    for (const QChar c : passPhrase) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

QByteArray passPhraseLine(const QString& passPhrase)
{
    return QByteArrayLiteral("PASSWORD:") + passPhrase.toLatin1() + QByteArrayLiteral("\r\n");
}

std::optional<QString> replyText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

int32_t replyCode(const QString& text)
{
    return leadingNumber(text.left(3));
}

ReplyVerdict judgeReply(const QByteArray& bytes, bool verified)
{
    const std::optional<QString> text = replyText(bytes);
    if (verified) {
        if (text && text->size() < 3) {
            return ReplyVerdict::Ignored;
        }
        const int32_t code = text ? replyCode(*text) : 0;
        return code == kDataLineAccepted ? ReplyVerdict::Accepted : ReplyVerdict::Refused;
    }
    if (!text || text->size() < 3) {
        return ReplyVerdict::Ignored;
    }
    return replyCode(*text) == kPassPhraseAccepted ? ReplyVerdict::Accepted : ReplyVerdict::Refused;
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
    g_exchangeTimeout = seconds > 0 ? seconds : kDefaultExchangeTimeout;
}

}  // namespace receiver
