// Property-list bytes for the settings tests: the head the writer puts
// before every list, UTF-16 copies of a text, and binary property lists built
// object by object (so a test can make shapes no writer makes: nesting,
// references to the root, one string shared by many members).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace plistfixture {

inline const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n";

inline QByteArray bigEndian(uint64_t value, int size)
{
    QByteArray out;
    for (int i = size - 1; i >= 0; --i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
    return out;
}

// A marker with its count: in the low four bits, or as an integer after it.
inline QByteArray marker(unsigned type, uint64_t count)
{
    if (count < 15) {
        return QByteArray(1, static_cast<char>(type << 4 | count));
    }
    QByteArray out(1, static_cast<char>(type << 4 | 0xf));
    out.append(static_cast<char>(0x12));  // a four-byte integer
    return out + bigEndian(count, 4);
}

inline QByteArray ascii(const QByteArray& text)
{
    return marker(0x5, static_cast<uint64_t>(text.size())) + text;
}

inline QByteArray integer(uint8_t value)
{
    return QByteArray(1, '\x10') + QByteArray(1, static_cast<char>(value));
}

inline QByteArray array(const std::vector<uint64_t>& refs, int refSize)
{
    QByteArray out = marker(0xa, refs.size());
    for (uint64_t ref : refs) {
        out += bigEndian(ref, refSize);
    }
    return out;
}

inline QByteArray dictionary(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values, int refSize)
{
    QByteArray out = marker(0xd, keys.size());
    for (uint64_t ref : keys) {
        out += bigEndian(ref, refSize);
    }
    for (uint64_t ref : values) {
        out += bigEndian(ref, refSize);
    }
    return out;
}

// "bplist00", the objects, their offset table and the trailer.
inline QByteArray binary(const std::vector<QByteArray>& objects, uint64_t top, int refSize)
{
    QByteArray out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const QByteArray& object : objects) {
        offsets.push_back(static_cast<uint64_t>(out.size()));
        out += object;
    }
    const auto table = static_cast<uint64_t>(out.size());
    const int offsetSize = table < 0x100 ? 1 : table < 0x10000 ? 2 : table < 0x1000000 ? 3 : 4;
    for (uint64_t offset : offsets) {
        out += bigEndian(offset, offsetSize);
    }
    out += QByteArray(6, '\0');
    out.append(static_cast<char>(offsetSize));
    out.append(static_cast<char>(refSize));
    out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return out;
}

// depth arrays, each the only member of the one before.
inline QByteArray deepBinary(int depth)
{
    std::vector<QByteArray> objects;
    for (int i = 0; i + 1 < depth; ++i) {
        objects.push_back(array({static_cast<uint64_t>(i + 1)}, 3));
    }
    objects.push_back(array({}, 3));
    return binary(objects, 0, 3);
}

inline QByteArray deepXml(int depth)
{
    return kHead + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>\n";
}

inline QByteArray utf16(const QByteArray& utf8, bool bigEndian, bool bom)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    if (bom) {
        out += bigEndian ? QByteArray("\xfe\xff", 2) : QByteArray("\xff\xfe", 2);
    }
    for (QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xff);
        out.append(bigEndian ? high : low);
        out.append(bigEndian ? low : high);
    }
    return out;
}

}  // namespace plistfixture
