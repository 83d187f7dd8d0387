// The QR reader: an 8-bit grey frame in, the decoded code list out.
#pragma once

#include <cstdint>

#include "qrcode/DecodedCode.h"

namespace qr {

// grey: width x height pixels, 0 black .. 255 white, rows `stride` bytes apart.
// Codes are listed top-to-bottom, then left-to-right by their centres. A frame
// without codes gives an empty list.
DecodedCodeList readQrCodes(const uint8_t* grey, int width, int height, int stride);

}  // namespace qr
