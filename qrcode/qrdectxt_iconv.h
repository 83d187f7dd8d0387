// The converters of the QR text conversion: iconv converters into UTF-8,
// closed when they go out of scope, and the pieces of the conversion that
// tests reach directly (an injectable converter opener, the byte tests, the
// candidate list's move-to-front).
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "qrcode/qrdectxt.h"

namespace qr {

// One iconv converter from some encoding to "UTF-8", or an absent one (it
// failed to open). Closed on destruction.
class TextConverter {
public:
    TextConverter() = default;
    explicit TextConverter(iconv_t handle) : handle_(handle) {}
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;
    TextConverter(TextConverter&& other) noexcept;
    TextConverter& operator=(TextConverter&& other) noexcept;
    ~TextConverter() { close(); }

    // iconv_open("UTF-8", fromName); absent when the platform refuses it.
    static TextConverter open(const char* fromName);

    bool present() const { return handle_ != invalid(); }
    void close();

    // Converts all `inLength` bytes into `out`, writing at most `room` bytes.
    // Returns the number of bytes written, or nothing when a sequence is
    // invalid or incomplete, the output does not fit, or the converter is
    // absent (what was written is then of no use).
    std::optional<std::size_t> convert(const uint8_t* in, std::size_t inLength, uint8_t* out, std::size_t room);

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t handle_ = invalid();
};

// Opens a converter from the named encoding into UTF-8.
using TextConverterOpener = std::function<TextConverter(const char* fromName)>;

// qr_code_data_list_extract_text with every converter opened through `open`
// (the standard ones from "GB18030", "SJIS", "UTF-8", and the ECI ones).
int qr_code_data_list_extract_text(const DecodedCodeList& codes, Scanner& scanner, ImageSize image,
                                   const TextConverterOpener& open);

// True when no byte is 0x80 or above.
bool text_is_ascii(const uint8_t* bytes, std::size_t length);
// False when some byte lies in 0x80..0x9F.
bool text_is_latin1(const uint8_t* bytes, std::size_t length);
// True when the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end (true
// for ASCII text and an empty segment too).
bool text_is_utf8(const uint8_t* bytes, std::size_t length);

// The candidate encodings for text without an ECI designator, tried in order.
using EncodingList = std::array<TextConverter*, 3>;
// Moves `converter` to the front when it stands in the list; the ones before
// it move back one place.
void enc_list_mtf(EncodingList& list, const TextConverter* converter);

}  // namespace qr
