// The bytes between the phone and the receiver program, as pure functions:
// the port text, the pass-phrase line and the meaning of a reply.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace receiver {

// The leading-number parse of a text: white space skipped, an optional sign,
// then decimal digits up to the first other character; 0 when there is no
// number. The value saturates at the limits of a 32-bit signed integer.
int32_t leadingNumber(const QString& text);

// The port to connect to: the port text read as a leading number, of which
// the low 16 bits are taken ("70000" -> 4464, "9000abc" -> 9000, "abc" -> 0).
// An absent text gives 0.
uint16_t portFromText(const std::optional<QString>& portText);

// The receiver pass phrase is 15 printable ASCII characters: letters, digits
// and punctuation (0x21 to 0x7E; no blank, no control character).
constexpr int kPassPhraseLength = 15;
bool isValidPassPhrase(const QString& passPhrase);

// "PASSWORD:", the pass phrase, CR LF: 26 bytes for a valid pass phrase.
QByteArray passPhraseLine(const QString& passPhrase);

// The bytes of one read as text; nullopt when they are not valid UTF-8.
std::optional<QString> replyText(const QByteArray& bytes);

// The reply code of a text: its first three characters read as a leading
// number. Whatever follows the third character is ignored.
int32_t replyCode(const QString& text);

// The reply codes the receiver gives.
constexpr int32_t kPassPhraseAccepted = 101;
constexpr int32_t kDataLineAccepted = 102;

// What one read means, given whether the connection is verified (the
// receiver has accepted the pass phrase on it).
enum class ReplyVerdict {
    Ignored,   // fewer than three characters (unverified: also bytes that are no UTF-8)
    Accepted,  // 101 to the pass-phrase line, 102 to the data line
    Refused,   // any other code (verified: also bytes that are no UTF-8, as code 0)
};
ReplyVerdict judgeReply(const QByteArray& bytes, bool verified);

// Time-out of every connect, write and read of the exchange, in seconds.
// 5.0 unless changed (tests shorten it).
constexpr double kDefaultExchangeTimeout = 5.0;
double exchangeTimeout();
void setExchangeTimeout(double seconds);

}  // namespace receiver
