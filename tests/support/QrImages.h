// Test frames holding QR codes: libqrencode codes (or any module grid)
// rendered into grey images with a quiet zone, at a module size, rotation and
// tilt, then blurred, noised or unevenly lit.
//
//   testsupport::GreyFrame frame(640, 480);                 // white frame
//   auto modules = testsupport::encodeText("hello", 'M');   // QrGrids.h
//   testsupport::CodePlacement at;                          // 4 px modules
//   at.centerX = 320; at.centerY = 240; at.angleDeg = 30;
//   auto corners = testsupport::drawCode(frame, *modules, at);
//   testsupport::gaussianBlur(frame, 1.0);
//   auto codes = qr::readQrCodes(frame.data(), frame.width, frame.height, frame.stride);
//
// Everything is deterministic: noise takes an explicit seed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qrcode/decoder/BitMatrix.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace testsupport {

// An 8-bit grey frame, rows `stride` bytes apart (stride = width + padding).
struct GreyFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bytes;

    GreyFrame() = default;
    GreyFrame(int w, int h, uint8_t fill = 255, int padding = 0);
    const uint8_t* data() const { return bytes.data(); }
    uint8_t* row(int y) { return bytes.data() + size_t(y) * size_t(stride); }
    const uint8_t* row(int y) const { return bytes.data() + size_t(y) * size_t(stride); }
    uint8_t at(int x, int y) const { return row(y)[x]; }
    bool empty() const { return width == 0 || height == 0; }
};

// ---- Drawing ----

struct CodePlacement {
    double centerX = 0;  // where the code's centre lands, pixels
    double centerY = 0;
    double moduleSize = 4;      // pixels per module at the code's centre
    double angleDeg = 0;        // in-plane rotation, clockwise on screen
    double tiltDeg = 0;         // tilt out of the image plane ...
    double tiltAxisDeg = 0;     // ... about this in-plane axis (0 = horizontal: top and bottom edges differ in size)
    double viewDistance = 2.5;  // camera distance in code widths (smaller = stronger perspective)
    bool mirrored = false;      // seen through a mirror (flipped left to right)
    double quietZone = 4;       // light modules around the code (0: none drawn)
    uint8_t dark = 20;
    uint8_t light = 235;
    int supersample = 3;  // samples per pixel and axis
    // The code's plane before it is turned and tilted:
    double shear = 0;       // rows slide sideways: module (u, v) lands at u + shear * (v - n/2)
    double bendRadius = 0;  // paper curved round an axis along the columns, radius in modules (0 = flat)
    double bendBow = 0;     // how far the bend shows as bowed rows (0 seen square on .. 1 seen edge on)
    // Module shapes:
    double dotSize =
        0;  // dark modules outside the finder patterns as round dots of this diameter in modules (0 = squares)
    bool roundFinders = false;  // finder patterns as concentric rings (a bullseye)
};

// Draws the code, quiet zone included, over what the frame holds. Returns
// where the symbol's outer corners landed in image pixels: the corners of
// module coordinates (0,0), (n,0), (0,n), (n,n), that is top-left, top-right,
// bottom-left, bottom-right as the code stands upright (with mirrored the
// upright code's own corners, so top-right lands left of top-left).
std::array<qr::PointF, 4> drawCode(GreyFrame& frame, const qr::BitMatrix& modules, const CodePlacement& where);
// Where module coordinate (u, v) of that code lands.
qr::PointF placeModule(const qr::BitMatrix& modules, const CodePlacement& where, qr::PointF module);

// ---- Degradations ----

void gaussianBlur(GreyFrame& image, double sigma);
// Adds zero-mean Gaussian noise of the given standard deviation.
void addNoise(GreyFrame& image, double sigma, uint32_t seed);
// Multiplies by a gain that goes linearly from gainLeft to gainRight across
// the frame and from gainTop to gainBottom down it.
void applyLighting(GreyFrame& image, double gainLeft, double gainRight, double gainTop = 1, double gainBottom = 1);
// Maps 0..255 linearly onto low..high.
void squeezeContrast(GreyFrame& image, int low, int high);
// Hard black and white: pixels below `level` become `dark`, the others `light`.
void threshold(GreyFrame& image, int level, uint8_t dark = 0, uint8_t light = 255);
// A filled ellipse of one grey (an ink blot, a shadow, a finger).
void drawBlob(GreyFrame& image, double cx, double cy, double rx, double ry, double angleDeg, uint8_t grey);

// ---- Backgrounds and scenes ----

enum class Texture {
    Wood,    // wavy grain
    Fabric,  // a fine weave
    Print,   // lines of small printed glyphs on paper, boxy ones among them
    Scene,   // shaded shapes with hard and soft edges, as a desk or a room
    Noise,   // every pixel drawn at random, 0..255
};
// Fills the whole frame with a texture; deterministic for a seed.
void fillTexture(GreyFrame& image, Texture texture, uint32_t seed);

// ---- Files (through Qt's image I/O) ----

bool writePng(const GreyFrame& image, const std::string& path);
// Any picture Qt reads, converted to grey; empty when unreadable.
GreyFrame readImage(const std::string& path);

}  // namespace testsupport
