// QR module grids made with libqrencode, for tests of the QR decoder and the
// layers above it.
//
//   auto grid = testsupport::encodeText("hello", 'M');             // auto version
//   auto grid = testsupport::encodeSegments({{QR_MODE_NUM, "123"},
//                                            {QR_MODE_8, "abc"}}, 5, 'Q');
//   auto codes = testsupport::encodeStructured({{{QR_MODE_8, "part1"}},
//                                               {{QR_MODE_8, "part2"}}}, 2, 'L');
//   auto image = testsupport::renderGrey(*grid, 4, 4);              // pixels
//
// Grids are oriented as qr::decodeGrid expects (upper-left finder pattern at
// (0, 0)), true = dark. Every function gives nothing / an empty list when
// libqrencode refuses the input (too long for the version, bad characters).
#pragma once

#include <qrencode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qrcode/decoder/BitMatrix.h"

namespace testsupport {

// One segment of a code's input. mode: QR_MODE_NUM (digits), QR_MODE_AN
// (0-9 A-Z space $%*+-./:), QR_MODE_8 (any bytes), QR_MODE_KANJI (Shift JIS
// byte pairs), QR_MODE_ECI (eci is the designator; data unused).
struct QrSegment {
    QRencodeMode mode = QR_MODE_8;
    std::string data;
    unsigned eci = 0;
};

// FNC1 flag of a code: none, first position, or second position with its
// application indicator. libqrencode 4.1 encodes no input with FNC1 in first
// position (encodeSegments gives nothing); make such streams by hand and
// build them with qr::buildGrid (support/grid/GridBuilder.h).
//
// Also of libqrencode 4.1: ECI designators of 16384 and above come out with
// the leading bits 0000 1100 in place of 110 (not as the QR standard writes
// them), so they do not round-trip through a standard decoder.
struct QrFnc1 {
    enum Kind { None, First, Second } kind = None;
    unsigned char appId = 0;
};

// libqrencode's symbol as a grid (bit 0 of each module = dark).
qr::BitMatrix toBitMatrix(const QRcode* code);

// A libqrencode input holding the segments (version 0 = smallest that fits;
// level 'L', 'M', 'Q' or 'H'). The caller frees it with QRinput_free.
// nullptr on failure.
QRinput* makeInput(const std::vector<QrSegment>& segments, int version, char level, QrFnc1 fnc1 = {});

// The text in 8-bit mode.
std::optional<qr::BitMatrix> encodeText(const std::string& text, char level = 'M', int version = 0);

// The segments in order, in one code. mask -1 keeps libqrencode's choice of
// mask; 0..7 re-masks the symbol with that mask (format information rewritten).
std::optional<qr::BitMatrix> encodeSegments(const std::vector<QrSegment>& segments, int version = 0, char level = 'M',
                                            QrFnc1 fnc1 = {}, int mask = -1);

// A structured-append series: one code per part, all of the version and
// level, each with its header (index, count, parity). parity -1 lets
// libqrencode compute it from the data.
std::vector<qr::BitMatrix> encodeStructured(const std::vector<std::vector<QrSegment>>& parts, int version, char level,
                                            int parity = -1);

// The symbol re-masked with mask 0..7: data modules unmasked with the mask
// libqrencode chose and masked again, format information rewritten.
qr::BitMatrix remasked(const QRcode* code, char level, int mask);

// A grey image of the grid: `scale` pixels a module, a light border of
// `quiet` modules; 0 black, 255 white; stride = width.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
GreyImage renderGrey(const qr::BitMatrix& modules, int scale = 4, int quiet = 4);

}  // namespace testsupport
