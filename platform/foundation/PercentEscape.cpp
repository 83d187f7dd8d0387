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
    // A lone surrogate has no UTF-8 form; toUtf8 gives the replacement
    // character for it, which is escaped like any other.
    const QByteArray bytes = text.toUtf8();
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
