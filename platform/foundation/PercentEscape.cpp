#include "platform/foundation/PercentEscape.h"

#include <QByteArray>

namespace foundation {

namespace {

bool standsInAddress(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7f) {  // controls, space, DEL, every byte of a non-ASCII character
        return false;
    }
    switch (byte) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
    case '%':
        return false;
    default:
        return true;
    }
}

}  // namespace

QString addPercentEscapes(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    // A lone surrogate has no UTF-8 form: it goes as the replacement
    // character (never as the '?' the plain conversion would make of it, which
    // would start a query).
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            clean[i] = QChar::ReplacementCharacter;
        }
    }
    const QByteArray bytes = clean.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (standsInAddress(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return QString::fromLatin1(out);
}

}  // namespace foundation
