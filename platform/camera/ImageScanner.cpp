/*
 * Decodes one grey frame with two readers and joins their symbols in a single list: zbar first,
 * then the QR reader followed by its text conversion. setConfig, config and scan share one mutex,
 * so a setting changes between scans and not during one. Without a zbar scanner the settings calls
 * report failure, while scan still reads QR codes. symbolText stands apart and turns a symbol's
 * bytes into text.
 */
#include "platform/camera/ImageScanner.h"

#include <zbar.h>

#include <cstring>

#include "qrcode/QrReader.h"
#include "qrcode/qrdectxt.h"

namespace camera {

// zbar.h declares its C interface in namespace zbar when read as C++.
using namespace zbar;

namespace {

// Length of the well-formed UTF-8 sequence at s[0..n), or 0 when it is not one.
size_t utf8SequenceLength(const uint8_t* s, size_t n)
{
    // Reads s[0] before looking at n, so n must be at least 1; symbolText calls it only while
    // bytes remain.
    const uint8_t b = s[0];
    if (b < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint32_t cp = 0;
    // The smallest code point that needs this length. E0 80 80 gives cp 0, below 0x800, and is
    // refused as overlong.
    uint32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        least = 0x10000;
    } else {
        return 0;  // continuation byte, C0/C1 or F5..FF as a lead
    }
    if (n < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29
        // = 0xE9.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // The lead byte alone lets some bad values through: ED A0 80 yields the surrogate 0xD800, F4
    // 90 80 80 yields 0x110000.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// zbar keeps its settings in tables indexed by symbology and setting and
// does not check its arguments: values outside them crash the process.
// Only the values zbar names are handed on.
bool knownSymbology(int symbology)
{
    switch (symbology) {
    case ZBAR_NONE:  // all symbologies
    case ZBAR_EAN2:
    case ZBAR_EAN5:
    case ZBAR_EAN8:
    case ZBAR_UPCE:
    case ZBAR_ISBN10:
    case ZBAR_UPCA:
    case ZBAR_EAN13:
    case ZBAR_ISBN13:
    case ZBAR_COMPOSITE:
    case ZBAR_I25:
    case ZBAR_DATABAR:
    case ZBAR_DATABAR_EXP:
    case ZBAR_CODABAR:
    case ZBAR_CODE39:
    case ZBAR_PDF417:
    case ZBAR_QRCODE:
    case ZBAR_SQCODE:
    case ZBAR_CODE93:
    case ZBAR_CODE128:
        return true;
    default:
        return false;
    }
}

bool knownConfig(int config)
{
    switch (config) {
    case ZBAR_CFG_ENABLE:
    case ZBAR_CFG_ADD_CHECK:
    case ZBAR_CFG_EMIT_CHECK:
    case ZBAR_CFG_ASCII:
    case ZBAR_CFG_BINARY:
    case ZBAR_CFG_MIN_LEN:
    case ZBAR_CFG_MAX_LEN:
    case ZBAR_CFG_UNCERTAINTY:
    case ZBAR_CFG_POSITION:
    case ZBAR_CFG_TEST_INVERTED:
    case ZBAR_CFG_X_DENSITY:
    case ZBAR_CFG_Y_DENSITY:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<QString> symbolText(const QByteArray& data)
{
    // indexOf gives -1 when there is no 0 byte, and then the whole array counts; the bytes 41 42
    // 00 43 give n = 2 and the text AB.
    const qsizetype zero = data.indexOf('\0');
    const qsizetype n = zero < 0 ? data.size() : zero;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // Checked before converting, because QString::fromUtf8 does not fail on bad input but puts
    // replacement characters in its place.
    for (qsizetype i = 0; i < n;) {
        const size_t step = utf8SequenceLength(bytes + i, size_t(n - i));
        if (step == 0) {
            return std::nullopt;
        }
        i += qsizetype(step);
    }
    return QString::fromUtf8(data.constData(), n);
}

// Owns zbar's scanner for the life of the ImageScanner. The pointer stays null when zbar could not
// create one, so its users test it first.
struct ImageScanner::Zbar {
    zbar_image_scanner_t* scanner = nullptr;
    Zbar() : scanner(zbar_image_scanner_create()) {}
    ~Zbar()
    {
        if (scanner) {
            zbar_image_scanner_destroy(scanner);
        }
    }
};

ImageScanner::ImageScanner() : zbar_(std::make_unique<Zbar>())
{
    // QR codes go through our own reader and text conversion.
    if (zbar_->scanner) {
        // Left on, zbar could list a QR code that our reader reports as well, and the result set
        // would hold it twice.
        zbar_image_scanner_set_config(zbar_->scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 0);
    }
}

ImageScanner::~ImageScanner() = default;

int ImageScanner::setConfig(int symbology, int config, int value)
{
    if (!knownSymbology(symbology) || !knownConfig(config)) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!zbar_->scanner) {
        return -1;
    }
    return zbar_image_scanner_set_config(zbar_->scanner, static_cast<zbar_symbol_type_t>(symbology),
                                         static_cast<zbar_config_t>(config), value);
}

void ImageScanner::disableSymbology(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Interleaved2of5:
        setConfig(ZBAR_I25, ZBAR_CFG_ENABLE, 0);
        return;
    }
}

std::optional<int> ImageScanner::config(int symbology, int config) const
{
    // Reading a boolean setting of PDF417 (which this zbar does not decode)
    // crashes it too.
    if (!knownSymbology(symbology) || !knownConfig(config) || (symbology == ZBAR_PDF417 && config < ZBAR_CFG_NUM)) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    int value = 0;
    if (!zbar_->scanner || zbar_image_scanner_get_config(zbar_->scanner, static_cast<zbar_symbol_type_t>(symbology),
                                                         static_cast<zbar_config_t>(config), &value) != 0) {
        return std::nullopt;
    }
    return value;
}

ScanResultSet ImageScanner::scan(const uint8_t* grey, int width, int height, int stride)
{
    ScanResultSet results;
    if (!grey || width <= 0 || height <= 0 || stride < width) {
        return results;
    }
    // Held until the function returns: it guards packed_ as well as zbar's scanner, and a
    // setConfig from another thread waits for the whole scan, QR part included.
    std::lock_guard<std::mutex> lock(mutex_);

    // zbar: rows without padding, format "Y800".
    if (zbar_->scanner) {
        const size_t size = size_t(width) * size_t(height);
        const uint8_t* pixels = grey;
        // Padded rows are moved together: with width 638 and stride 640, row 1 goes from byte 640
        // to byte 638. Without padding zbar reads the caller's buffer directly.
        if (stride != width) {
            packed_.resize(size);
            for (int y = 0; y < height; ++y) {
                std::memcpy(packed_.data() + size_t(y) * size_t(width), grey + size_t(y) * size_t(stride),
                            size_t(width));
            }
            pixels = packed_.data();
        }
        zbar_image_t* image = zbar_image_create();
        zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(image, unsigned(width), unsigned(height));
        // No cleanup handler is given, so zbar does not free the pixels; they belong to the caller
        // or to packed_ and must last until zbar_image_destroy.
        zbar_image_set_data(image, pixels, size, nullptr);
        // Above 0 is the number of symbols, 0 means none and -1 an error; the last two add
        // nothing, and the QR reader still runs.
        if (zbar_scan_image(zbar_->scanner, image) > 0) {
            // The symbols belong to the image, so type, name, bytes and points are copied out
            // before the image is destroyed.
            for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
                ScannedSymbol symbol;
                const zbar_symbol_type_t type = zbar_symbol_get_type(s);
                symbol.type = int(type);
                symbol.typeName = zbar_get_symbol_name(type);
                symbol.data = QByteArray(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
                const unsigned count = zbar_symbol_get_loc_size(s);
                for (unsigned i = 0; i < count; ++i) {
                    symbol.points.emplace_back(zbar_symbol_get_loc_x(s, i), zbar_symbol_get_loc_y(s, i));
                }
                results.push_back(std::move(symbol));
            }
        }
        zbar_image_destroy(image);
    }

    // QR codes: our reader, then the text conversion.
    const qr::DecodedCodeList codes = qr::readQrCodes(grey, width, height, stride);
    // Our reader took the caller's rows with their stride, not packed_, so this part does not
    // depend on zbar's.
    if (!codes.empty()) {
        qr::Scanner converter;
        qr::qr_code_data_list_extract_text(codes, converter, qr::ImageSize{width, height});
        const std::shared_ptr<const qr::SymbolSet> converted = converter.takeResults();
        for (const auto& sym : *converted) {
            ScannedSymbol symbol;
            symbol.type = int(sym->kind());
            symbol.typeName = sym->kindName();
            const std::string_view text = sym->text();
            symbol.data = QByteArray(text.data(), qsizetype(text.size()));
            for (const qr::Point& p : sym->points()) {
                symbol.points.emplace_back(p.x, p.y);
            }
            results.push_back(std::move(symbol));
        }
    }
    return results;
}

}  // namespace camera
