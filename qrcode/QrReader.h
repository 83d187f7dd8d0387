// The QR reader: an 8-bit grey frame in, the decoded code list out.
#pragma once

#include <cstdint>
#include <memory>

#include "qrcode/DecodedCode.h"

namespace qr {

// Reads frame after frame and keeps its working storage (the binarized
// frame, module samples) between them: once it has seen the largest frame,
// a frame allocates little beyond its results. Not for two threads at once.
class QrReader {
public:
    QrReader();
    ~QrReader();
    QrReader(const QrReader&) = delete;
    QrReader& operator=(const QrReader&) = delete;

    // As readQrCodes.
    DecodedCodeList read(const uint8_t* grey, int width, int height, int stride);

    struct Storage;

private:
    std::unique_ptr<Storage> storage_;
};

// grey: width x height pixels, 0 black .. 255 white, rows `stride` bytes apart.
// Codes are listed top-to-bottom, then left-to-right by their centres. A frame
// without codes gives an empty list. Reads with a QrReader of the calling
// thread's own.
DecodedCodeList readQrCodes(const uint8_t* grey, int width, int height, int stride);

}  // namespace qr
