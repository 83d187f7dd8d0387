// Fuzzes the reader of the text settings files with arbitrary bytes. What it
// accepts must be exactly what iconv accepts as UTF-8 (an independent
// decoder), and the text is the bytes themselves, less a leading byte-order
// mark.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/FileFormat.h"

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool iconvTakes(std::string_view bytes)
{
    static iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    check(cd != reinterpret_cast<iconv_t>(-1), "iconv_open");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes);
    std::vector<char> out(4 * in.size() + 8);
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    return iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(settings::format::isUtf8(bytes) == iconvTakes(bytes), "UTF-8 check differs from iconv");

    const std::optional<std::string> text = settings::format::decodeText(bytes);
    const bool bom = bytes.substr(0, 3) == "\xef\xbb\xbf";
    const std::string_view rest = bom ? bytes.substr(3) : bytes;
    check(text.has_value() == iconvTakes(rest), "text accepted where iconv refuses, or refused where it accepts");
    if (text) {
        check(*text == rest, "text is not the bytes less the byte-order mark");
    }
    return 0;
}
