#include "settings/FileFormat.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace settings::format {

namespace {

// ---- UTF-8 and UTF-16

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0) {
            low = 0xa0;  // no overlong forms
        } else if (c == 0xed) {
            high = 0x9f;  // no surrogates
        }
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0) {
            low = 0x90;
        } else if (c == 0xf4) {
            high = 0x8f;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    if (s.size() - i < length) {
        return 0;
    }
    if (at(i + 1) < low || at(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xbf) {
            return 0;
        }
    }
    return length;
}

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

// UTF-16 (no byte-order mark) to UTF-8; nullopt for an odd length or an
// unpaired surrogate.
std::optional<std::string> utf16ToUtf8(std::string_view s, bool bigEndian)
{
    if (s.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto unit = [&](std::size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? (uint32_t(a) << 8 | b) : (uint32_t(b) << 8 | a);
    };
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xd800 && cp <= 0xdbff) {
            if (i + 3 >= s.size()) {
                return std::nullopt;
            }
            const uint32_t next = unit(i + 2);
            if (next < 0xdc00 || next > 0xdfff) {
                return std::nullopt;
            }
            cp = 0x10000 + ((cp - 0xd800) << 10) + (next - 0xdc00);
            i += 2;
        } else if (cp >= 0xdc00 && cp <= 0xdfff) {
            return std::nullopt;
        }
        appendUtf8(out, cp);
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::size_t countOf(std::string_view s, std::string_view needle)
{
    std::size_t n = 0;
    for (std::size_t at = s.find(needle); at != std::string_view::npos; at = s.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// ---- U+0000 inside libplist
//
// libplist neither reads "&#0;" nor keeps a 0 byte inside a string. Valid
// UTF-8 never holds the byte 0xFF, so on libplist's side a 0xFF byte stands
// for U+0000: the writer turns it into "&#0;" in the output, the reader turns
// "&#0;" (and a raw 0 byte) into it before parsing and back into U+0000 in
// each string afterwards.

constexpr char kNulStandIn = '\xff';
constexpr std::string_view kNulReference = "&#0;";

// A character reference of value 0 at s[i] ("&#0;", "&#x00;", ...): its
// length, else 0.
std::size_t zeroReferenceLength(std::string_view s, std::size_t i)
{
    if (!startsWith(s.substr(i), "&#")) {
        return 0;
    }
    std::size_t k = i + 2;
    if (k < s.size() && (s[k] == 'x' || s[k] == 'X')) {
        ++k;
    }
    const std::size_t digits = k;
    while (k < s.size() && s[k] == '0') {
        ++k;
    }
    if (k == digits || k >= s.size() || s[k] != ';') {
        return 0;
    }
    return k + 1 - i;
}

// XML text with U+0000 in libplist's form; comments and CDATA sections stay
// as they are. nullopt when the text already holds a 0xFF byte (no UTF-8,
// libplist gets it as it is).
std::optional<std::string> standInForNul(std::string_view s)
{
    if (s.find(kNulStandIn) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::string_view rest = s.substr(i);
        std::string_view end;
        if (startsWith(rest, "<!--")) {
            end = "-->";
        } else if (startsWith(rest, "<![CDATA[")) {
            end = "]]>";
        }
        if (!end.empty()) {
            const std::size_t close = rest.find(end);
            const std::size_t length = close == std::string_view::npos ? rest.size() : close + end.size();
            out.append(rest.substr(0, length));
            i += length;
            continue;
        }
        if (s[i] == '\0') {
            out.push_back(kNulStandIn);
            ++i;
            continue;
        }
        if (const std::size_t length = zeroReferenceLength(s, i)) {
            out.push_back(kNulStandIn);
            i += length;
            continue;
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

// ---- the shape of a binary property list, checked before libplist reads it

uint64_t readBigEndian(std::string_view s, std::size_t at, std::size_t size)
{
    uint64_t v = 0;
    for (std::size_t k = 0; k < size; ++k) {
        v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    }
    return v;
}

bool isContainerMarker(unsigned char marker)
{
    const unsigned type = marker >> 4;
    return type == 0xa || type == 0xb || type == 0xc || type == 0xd;  // array, ordered set, set, dictionary
}

// The count of the object at offset (low nibble, or the integer after the
// marker) and where its payload starts; nullopt when it runs past limit.
std::optional<std::pair<uint64_t, std::size_t>> objectCount(std::string_view s, std::size_t offset, std::size_t limit)
{
    const auto marker = static_cast<unsigned char>(s[offset]);
    if ((marker & 0x0f) != 0x0f) {
        return std::make_pair(uint64_t(marker & 0x0f), offset + 1);
    }
    if (offset + 2 > limit) {
        return std::nullopt;
    }
    const auto intMarker = static_cast<unsigned char>(s[offset + 1]);
    if ((intMarker >> 4) != 0x1 || (intMarker & 0x0f) > 3) {
        return std::nullopt;
    }
    const std::size_t size = std::size_t(1) << (intMarker & 0x0f);
    if (offset + 2 + size > limit) {
        return std::nullopt;
    }
    return std::make_pair(readBigEndian(s, offset + 2, size), offset + 2 + size);
}

// The bytes an object would take once read (a rough figure: strings and data
// by their length, everything else as a small constant); nullopt when a
// string or data object runs past the objects.
std::optional<uint64_t> expandedSize(std::string_view s, std::size_t offset, std::size_t limit)
{
    const unsigned type = static_cast<unsigned char>(s[offset]) >> 4;
    if (type != 0x4 && type != 0x5 && type != 0x6 && type != 0x7) {
        return 16;
    }
    const auto count = objectCount(s, offset, limit);
    const uint64_t unit = type == 0x6 ? 2 : 1;
    if (!count || count->first > (limit - count->second) / unit) {
        return std::nullopt;
    }
    return 16 + count->first * (type == 0x6 ? 3 : 1);
}

PropertyList::Status checkBinaryShape(std::string_view s)
{
    using Status = PropertyList::Status;
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kTrailer = 32;
    if (s.size() < kHeader + kTrailer) {
        return Status::NotAPropertyList;
    }
    const std::size_t trailer = s.size() - kTrailer;
    const std::size_t offsetSize = static_cast<unsigned char>(s[trailer + 6]);
    const std::size_t refSize = static_cast<unsigned char>(s[trailer + 7]);
    const uint64_t objects = readBigEndian(s, trailer + 8, 8);
    const uint64_t top = readBigEndian(s, trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(s, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objects < 1 || top >= objects ||
        tableOffset < kHeader || tableOffset >= trailer || objects > (trailer - tableOffset) / offsetSize) {
        return Status::NotAPropertyList;
    }
    const std::size_t objectsEnd = static_cast<std::size_t>(tableOffset);
    const auto offsetOf = [&](uint64_t index) {
        return readBigEndian(s, objectsEnd + static_cast<std::size_t>(index) * offsetSize, offsetSize);
    };
    // Only the root may be an array or a dictionary.
    for (uint64_t i = 0; i < objects; ++i) {
        const uint64_t offset = offsetOf(i);
        if (offset < kHeader || offset >= objectsEnd) {
            return Status::NotAPropertyList;
        }
        if (i != top && isContainerMarker(static_cast<unsigned char>(s[offset]))) {
            return Status::Nested;
        }
    }
    const auto rootOffset = static_cast<std::size_t>(offsetOf(top));
    const unsigned rootType = static_cast<unsigned char>(s[rootOffset]) >> 4;
    if (rootType != 0xa && rootType != 0xd) {
        return isContainerMarker(static_cast<unsigned char>(s[rootOffset])) ? Status::WrongRoot : Status::Ok;
    }
    const auto count = objectCount(s, rootOffset, objectsEnd);
    if (!count) {
        return Status::NotAPropertyList;
    }
    const uint64_t refs = count->first * (rootType == 0xd ? 2 : 1);
    const std::size_t refsAt = count->second;
    if (refs > (objectsEnd - refsAt) / refSize) {
        return Status::NotAPropertyList;
    }
    // Members may be shared (a writer stores equal strings once); what they
    // expand to stays bounded.
    uint64_t expanded = 0;
    for (uint64_t k = 0; k < refs; ++k) {
        const uint64_t ref = readBigEndian(s, refsAt + static_cast<std::size_t>(k) * refSize, refSize);
        if (ref >= objects) {
            return Status::NotAPropertyList;
        }
        if (ref == top) {
            return Status::Nested;
        }
        const std::optional<uint64_t> size = expandedSize(s, static_cast<std::size_t>(offsetOf(ref)), objectsEnd);
        if (!size) {
            return Status::NotAPropertyList;
        }
        expanded += *size;
        if (expanded > 4 * kMaxListFileBytes) {
            return Status::TooLarge;
        }
    }
    return Status::Ok;
}

// ---- libplist

struct PlistDeleter {
    void operator()(void* node) const
    {
        if (node) {
            plist_free(static_cast<plist_t>(node));
        }
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

const char* kindName(plist_type type)
{
    switch (type) {
    case PLIST_BOOLEAN:
        return "boolean";
    case PLIST_UINT:
        return "integer";
    case PLIST_REAL:
        return "real";
    case PLIST_STRING:
        return "text that is not UTF-8";
    case PLIST_ARRAY:
        return "array";
    case PLIST_DICT:
        return "dictionary";
    case PLIST_DATE:
        return "date";
    case PLIST_DATA:
        return "data";
    case PLIST_KEY:
        return "key";
    case PLIST_UID:
        return "uid";
    default:
        return "unknown";
    }
}

// A string taken from libplist, with U+0000 back when the stand-in was used;
// nullopt when it is not UTF-8.
std::optional<std::string> fromPlist(const char* data, std::size_t length, bool nulStoodIn)
{
    std::string text(data ? data : "", data ? length : 0);
    if (nulStoodIn) {
        for (char& c : text) {
            if (c == kNulStandIn) {
                c = '\0';
            }
        }
    }
    if (!isUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> stringOf(plist_t node, bool nulStoodIn)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* data = plist_get_string_ptr(node, &length);
    return fromPlist(data, static_cast<std::size_t>(length), nulStoodIn);
}

void noteDropped(PropertyList& result, std::string what)
{
    if (result.dropped.size() < kMaxDroppedNamed) {
        result.dropped.push_back(std::move(what));
    }
    ++result.droppedCount;
}

std::string quoted(std::string_view key)
{
    std::string out = "\"";
    for (char c : key.substr(0, 40)) {
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
    }
    if (key.size() > 40) {
        out += "...";
    }
    return out + "\"";
}

// libplist writes what plist_new_string was given; 0xFF stands for U+0000.
std::string withStandIn(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c == '\0') {
            c = kNulStandIn;
        }
    }
    return out;
}

std::string toXml(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::string out;
    if (xml) {
        out.reserve(length);
        for (uint32_t i = 0; i < length; ++i) {
            if (xml[i] == kNulStandIn) {
                out += kNulReference;
            } else {
                out.push_back(xml[i]);
            }
        }
        plist_to_xml_free(xml);
    }
    return out;
}

}  // namespace

bool isUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceLength(bytes, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::optional<std::string> decodeText(std::string_view bytes)
{
    if (startsWith(bytes, "\xef\xbb\xbf")) {
        bytes.remove_prefix(3);
    }
    if (!isUtf8(bytes)) {
        return std::nullopt;
    }
    return std::string(bytes);
}

const char* describe(PropertyList::Status status)
{
    switch (status) {
    case PropertyList::Status::Ok:
        return "readable";
    case PropertyList::Status::TooLarge:
        return "too large";
    case PropertyList::Status::Nested:
        return "nested lists inside";
    case PropertyList::Status::NotAPropertyList:
        return "no property list";
    case PropertyList::Status::WrongRoot:
        return "not the kind of list this file holds";
    }
    return "unknown";
}

namespace {

// An XML property list's text in UTF-8: a byte-order mark dropped, UTF-16
// (with or without its mark) turned into UTF-8; nullopt for UTF-16 that does
// not decode.
std::optional<std::string> xmlTextOf(std::string_view bytes)
{
    if (startsWith(bytes, "\xef\xbb\xbf")) {
        return std::string(bytes.substr(3));
    }
    if (startsWith(bytes, "\xff\xfe") || startsWith(bytes, "\xfe\xff")) {
        return utf16ToUtf8(bytes.substr(2), bytes[0] == '\xfe');
    }
    if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
        // UTF-16 without a byte-order mark: "<" is one of its first characters.
        return utf16ToUtf8(bytes, bytes[0] == '\0');
    }
    return std::string(bytes);
}

// The root of a binary or XML property list, its shape checked before
// libplist sees it; null with result.status saying why when there is none.
PlistPtr parseRoot(std::string_view bytes, PropertyList& result, bool& nulStoodIn)
{
    using Status = PropertyList::Status;
    if (startsWith(bytes, "bplist00")) {
        result.status = checkBinaryShape(bytes);
        if (result.status != Status::Ok) {
            return nullptr;
        }
        plist_t node = nullptr;
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
        result.status = Status::NotAPropertyList;
        return PlistPtr(node);
    }
    result.status = Status::NotAPropertyList;
    std::optional<std::string> text = xmlTextOf(bytes);
    if (!text) {
        return nullptr;
    }
    // Every array, dictionary and plist element that libplist could see
    // starts with one of these; counting them everywhere (comments and
    // texts too) can only count too many.
    if (countOf(*text, "<array") + countOf(*text, "<dict") > 1 || countOf(*text, "<plist") > 1) {
        result.status = Status::Nested;
        return nullptr;
    }
    if (std::optional<std::string> stoodIn = standInForNul(*text)) {
        text = std::move(*stoodIn);
        nulStoodIn = true;
    }
    if (text->size() > UINT32_MAX) {
        result.status = Status::TooLarge;
        return nullptr;
    }
    plist_t node = nullptr;
    plist_from_xml(text->data(), static_cast<uint32_t>(text->size()), &node);
    return PlistPtr(node);
}

// The string members of a root array; the others dropped and named.
void takeArray(plist_t root, PropertyList& result, bool nulStoodIn)
{
    const uint32_t count = plist_array_get_size(root);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(root, i);
        if (std::optional<std::string> text = stringOf(item, nulStoodIn)) {
            result.array.push_back(std::move(*text));
        } else {
            noteDropped(result, "member " + std::to_string(i + 1) + " (" + kindName(plist_get_node_type(item)) + ")");
        }
    }
}

// The string entries of a root dictionary; the others dropped and named.
void takeDictionary(plist_t root, PropertyList& result, bool nulStoodIn)
{
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    for (uint32_t i = 0; iter; ++i) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, iter, &key, &value);
        if (!key) {
            break;
        }
        std::optional<std::string> keyText = fromPlist(key, std::strlen(key), nulStoodIn);
        std::optional<std::string> valueText = stringOf(value, nulStoodIn);
        if (!keyText) {
            noteDropped(result, "entry " + std::to_string(i + 1) + " (key that is not UTF-8)");
        } else if (!valueText) {
            noteDropped(result, "key " + quoted(*keyText) + " (" + kindName(plist_get_node_type(value)) + ")");
        } else {
            result.dictionary.emplace_back(std::move(*keyText), std::move(*valueText));
        }
        std::free(key);
    }
    std::free(iter);
}

}  // namespace

PropertyList readPropertyList(std::string_view bytes, Root expected)
{
    using Status = PropertyList::Status;
    PropertyList result;
    if (bytes.size() > kMaxListFileBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    if (bytes.empty()) {
        return result;
    }
    bool nulStoodIn = false;
    const PlistPtr root = parseRoot(bytes, result, nulStoodIn);
    if (!root) {
        return result;
    }
    if (plist_get_node_type(root.get()) != (expected == Root::Array ? PLIST_ARRAY : PLIST_DICT)) {
        result.status = Status::WrongRoot;
        return result;
    }
    result.status = Status::Ok;
    if (expected == Root::Array) {
        takeArray(root.get(), result, nulStoodIn);
    } else {
        takeDictionary(root.get(), result, nulStoodIn);
    }
    return result;
}

std::string writeArray(const std::vector<std::string>& strings)
{
    PlistPtr root(plist_new_array());
    for (const std::string& text : strings) {
        plist_array_append_item(root.get(), plist_new_string(withStandIn(text).c_str()));
    }
    return toXml(static_cast<plist_t>(root.get()));
}

std::string writeDictionary(const std::vector<std::pair<std::string, std::string>>& entries)
{
    PlistPtr root(plist_new_dict());
    for (const auto& [key, value] : entries) {
        plist_dict_set_item(root.get(), withStandIn(key).c_str(), plist_new_string(withStandIn(value).c_str()));
    }
    return toXml(static_cast<plist_t>(root.get()));
}

}  // namespace settings::format
