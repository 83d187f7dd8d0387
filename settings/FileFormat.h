// The bytes of the settings files, in plain C++ (no Qt, so the fuzzing build
// can take it alone): the text files' UTF-8, and the property lists of the
// list and dictionary files, read and written through libplist.
//
// A settings list is one flat array of strings or one flat dictionary of
// strings. Before libplist sees a file, its size and shape are checked: a file
// larger than kMaxListFileBytes, or one with any array or dictionary inside the
// root, is unreadable as a whole (libplist would recurse once per level).
// Within a flat root the reader is lenient: it reads XML in UTF-8 (with or
// without a byte-order mark) or UTF-16, and the binary form; members that are
// no string in UTF-8 are dropped and named in the result, the rest are kept.
//
// U+0000 cannot stand in XML as it is; the writer writes it as "&#0;" and the
// reader reads that (and a raw 0 byte) back as U+0000.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::format {

// No list or dictionary file may be larger, nor a text file larger than the
// second figure (it only keeps a runaway file out of memory): a larger one is
// unreadable, and a save whose file would be larger fails.
inline constexpr std::size_t kMaxListFileBytes = 8u * 1024u * 1024u;
inline constexpr std::size_t kMaxTextFileBytes = 64u * 1024u * 1024u;

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isUtf8(std::string_view bytes);

// The text of a text file: its bytes without a leading UTF-8 byte-order mark;
// nullopt when they are not UTF-8.
std::optional<std::string> decodeText(std::string_view bytes);

enum class Root { Array, Dictionary };

struct PropertyList {
    enum class Status {
        Ok,
        TooLarge,          // the file, or what its references would expand to, is too large
        Nested,            // an array or dictionary inside the root (or a second root)
        NotAPropertyList,  // libplist cannot read it, or it is no XML or binary property list
        WrongRoot,         // the root is not the kind the file holds
    };
    Status status = Status::NotAPropertyList;
    std::vector<std::string> array;                               // Root::Array, in order
    std::vector<std::pair<std::string, std::string>> dictionary;  // Root::Dictionary, in the file's order
    // The members that were dropped (no string, or not UTF-8), e.g.
    // "member 3 (integer)" or "key \"2\" (data)"; at most kMaxDroppedNamed
    // are named, droppedCount counts them all.
    std::vector<std::string> dropped;
    std::size_t droppedCount = 0;
};
inline constexpr std::size_t kMaxDroppedNamed = 8;

// What the status means, in a few words for the log.
const char* describe(PropertyList::Status status);

PropertyList readPropertyList(std::string_view bytes, Root expected);

// XML property lists in the settings files' layout: the XML
// declaration, the DOCTYPE line, <plist version="1.0">, tab indentation, a
// final line end; dictionaries in the given order (the caller sorts).
// Every string must be UTF-8.
std::string writeArray(const std::vector<std::string>& strings);
std::string writeDictionary(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace settings::format
