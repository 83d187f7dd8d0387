// The bytes between the app and the receiver program, as pure functions:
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

// "PASSWORD:", the pass phrase, CR LF: 26 bytes for a valid pass phrase
// (settings/PassPhrase.h).
QByteArray passPhraseLine(const QString& passPhrase);

// The reply code: the first three bytes of a reply read as a leading number
// (bytes that are no ASCII digit, sign or blank end the number). What
// follows them is not looked at, so it need not be text at all.
constexpr int kReplyCodeLength = 3;
int32_t replyCode(const QByteArray& codeBytes);

// The reply codes the receiver gives.
constexpr int32_t kPassPhraseAccepted = 101;
constexpr int32_t kDataLineAccepted = 102;

// What a reply means, given whether the connection is verified (the receiver
// has accepted the pass phrase on it): 101 accepts the pass-phrase line, 102
// the data line, any other code refuses.
enum class ReplyVerdict { Accepted, Refused };
ReplyVerdict judgeReply(const QByteArray& codeBytes, bool verified);

// Cuts the receiver's byte stream, which knows no message boundaries, into
// replies: one reply to each line written. A reply is complete once its first
// three bytes are in, however they were split. The rest of its line is no
// part of the next reply: what arrives before the next line goes out is
// dropped, and after that, bytes up to the line's LF, or up to the first
// ASCII digit, whichever comes first (the codes that accept begin with a
// digit; so a receiver that ends its replies with no line end is understood
// as well).
class ReplyReader {
public:
    // A new connection: nothing kept, no line to finish.
    void reset();
    // A line is about to be written; bytes is what arrived unasked since the
    // last reply. They are dropped; an LF among them ends that reply's line.
    void dropUnasked(const QByteArray& bytes);
    // Bytes that came while a reply is awaited. The reply's code bytes once
    // all three are in (the rest of the piece is dropped); before that
    // nullopt, and what came so far is kept.
    std::optional<QByteArray> take(const QByteArray& bytes);
    // The line of the last reply has not ended yet: its rest may still come.
    bool finishingLine() const { return finishingLine_; }
    qsizetype keptBytes() const { return code_.size(); }

private:
    QByteArray code_;
    bool finishingLine_ = false;
};

// The most bytes kept of what the receiver sends while no reply is awaited;
// a receiver that sends more unasked is cut off.
constexpr qint64 kWaitingBytesLimit = 4096;

// Time-out of every connect, write and read of the exchange, in seconds.
// 5.0 unless changed (tests shorten it).
constexpr double kDefaultExchangeTimeout = 5.0;
double exchangeTimeout();
void setExchangeTimeout(double seconds);

}  // namespace receiver
