// The image scanner of the camera reader: one scan of an 8-bit grey frame
// gives the frame's result set.
//
// 1D symbologies come from zbar (public API) at the library's defaults; zbar's
// own QR reader is switched off and our QR reader (qrcode/QrReader.h) feeds
// the QR text conversion (qrcode/qrdectxt.h) instead. The result set lists
// zbar's symbols first, in zbar's order, then the QR results in the
// conversion's order.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace camera {

// One decoded symbol of a frame.
struct ScannedSymbol {
    int type = 0;          // zbar's symbology value (13 EAN-13, 128 Code 128, 64 QR code, 1 partial QR group, ...)
    std::string typeName;  // zbar's name of it ("EAN-13", "CODE-128", "QR-Code", "Partial", ...)
    QByteArray data;       // the decoded bytes as the decoder gave them (may hold 0 bytes)
    std::vector<std::pair<int, int>> points;  // where it lies in the frame, pixels
};
using ScanResultSet = std::vector<ScannedSymbol>;

// A symbol's text: its bytes up to the first 0 byte, read as UTF-8. nullopt
// when those bytes are not well-formed UTF-8 (bad sequences, overlong forms,
// surrogates, code points above U+10FFFF). Empty bytes give the empty text.
std::optional<QString> symbolText(const QByteArray& data);

// The symbologies the system switches by name (zbar's numbers stay in here).
enum class Symbology {
    Interleaved2of5,  // zbar's ZBAR_I25 (25)
};

class ImageScanner {
public:
    ImageScanner();
    ~ImageScanner();
    ImageScanner(const ImageScanner&) = delete;
    ImageScanner& operator=(const ImageScanner&) = delete;

    // Forwards to zbar_image_scanner_set_config (symbology, config, value as
    // zbar numbers them; symbology 0 = all). Returns zbar's result: 0 on
    // success; a symbology or setting zbar does not name gives -1 (zbar is
    // not asked). Safe to call while another thread scans.
    int setConfig(int symbology, int config, int value);
    // Switches one symbology off: its codes are no longer read (zbar's
    // setting ZBAR_CFG_ENABLE, 0, set to 0).
    void disableSymbology(Symbology symbology);
    // zbar's current value of a setting; nullopt when it does not apply or
    // zbar does not name it.
    std::optional<int> config(int symbology, int config) const;

    // grey: width x height pixels, rows `stride` bytes apart (stride >= width).
    // A frame of no pixels or a stride below the width gives an empty set.
    ScanResultSet scan(const uint8_t* grey, int width, int height, int stride);

private:
    struct Zbar;
    mutable std::mutex mutex_;  // zbar's scanner is used by one thread at a time
    std::unique_ptr<Zbar> zbar_;
    std::vector<uint8_t> packed_;  // the frame without row padding, for zbar
};

}  // namespace camera
