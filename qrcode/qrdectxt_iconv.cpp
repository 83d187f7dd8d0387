// iconv converters into UTF-8 for the QR text conversion.
#include "qrcode/qrdectxt_iconv.h"

#include <utility>

namespace qr {

TextConverter::TextConverter(TextConverter&& other) noexcept : handle_(std::exchange(other.handle_, invalid())) {}

TextConverter& TextConverter::operator=(TextConverter&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalid());
    }
    return *this;
}

TextConverter TextConverter::open(const char* fromName)
{
    return TextConverter(iconv_open("UTF-8", fromName));
}

void TextConverter::close()
{
    if (present())
        iconv_close(handle_);
    handle_ = invalid();
}

std::optional<std::size_t> TextConverter::convert(const uint8_t* in, std::size_t inLength, uint8_t* out,
                                                  std::size_t room)
{
    if (!present())
        return std::nullopt;
    // Start from the initial shift state whatever an earlier call left.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    // A null input pointer would ask iconv for a reset, not a conversion of
    // nothing: give an empty input a real address.
    char none = 0;
    char* inPtr = inLength ? const_cast<char*>(reinterpret_cast<const char*>(in)) : &none;
    std::size_t inLeft = inLength;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = room;
    const std::size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    return room - outLeft;
}

bool text_is_ascii(const uint8_t* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

bool text_is_latin1(const uint8_t* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (bytes[i] >= 0x80 && bytes[i] <= 0x9F)
            return false;
    return true;
}

bool text_is_utf8(const uint8_t* bytes, std::size_t length)
{
    std::size_t i = 0;
    while (i < length) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The bytes that follow the lead, and the range the first of them
        // must lie in (it rules out long forms, surrogates and code points
        // beyond U+10FFFF); the others lie in 0x80..0xBF.
        std::size_t follow = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (length - i - 1 < follow)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= follow; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        i += follow + 1;
    }
    return true;
}

void enc_list_mtf(EncodingList& list, const TextConverter* converter)
{
    for (std::size_t pos = 0; pos < list.size(); ++pos) {
        if (list[pos] != converter)
            continue;
        TextConverter* found = list[pos];
        for (std::size_t k = pos; k > 0; --k)
            list[k] = list[k - 1];
        list[0] = found;
        return;
    }
}

}  // namespace qr
