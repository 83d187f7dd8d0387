// Fuzzes the reader of the list and dictionary settings files with arbitrary
// bytes, read as a list and as a dictionary. Whatever it reads must be
// UTF-8, and must come back the same when written and read again (what the
// app saves it can read).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings/FileFormat.h"

namespace {

using namespace settings::format;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void roundTrip(std::string_view bytes, Root root)
{
    const PropertyList read = readPropertyList(bytes, root);
    check(read.dropped.size() <= kMaxDroppedNamed && read.dropped.size() <= read.droppedCount, "dropped named");
    if (read.status != PropertyList::Status::Ok) {
        check(read.array.empty() && read.dictionary.empty(), "nothing from an unreadable file");
        return;
    }
    for (const std::string& text : read.array) {
        check(isUtf8(text), "array member not UTF-8");
    }
    for (const auto& [key, value] : read.dictionary) {
        check(isUtf8(key) && isUtf8(value), "dictionary entry not UTF-8");
    }
    if (root == Root::Array) {
        const PropertyList again = readPropertyList(writeArray(read.array), Root::Array);
        check(again.status == PropertyList::Status::Ok, "written array unreadable");
        check(again.array == read.array, "array changed by a write and a read");
        check(again.droppedCount == 0, "written array has dropped members");
    } else {
        const PropertyList again = readPropertyList(writeDictionary(read.dictionary), Root::Dictionary);
        check(again.status == PropertyList::Status::Ok, "written dictionary unreadable");
        check(again.dictionary == read.dictionary, "dictionary changed by a write and a read");
        check(again.droppedCount == 0, "written dictionary has dropped members");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    roundTrip(bytes, Root::Array);
    roundTrip(bytes, Root::Dictionary);
    return 0;
}
