/*
 * Builds QR module grids from text or segment lists through libqrencode's C interface, and turns
 * grids into grey pixels. A single code goes from makeInput through QRcode_encodeInput to
 * toBitMatrix, or to remasked when the caller names a mask; a series collects its inputs in a
 * QRinput_Struct and is encoded as a list. No state is kept between calls. The library's objects
 * are freed before the functions return, except the input that makeInput hands to its caller.
 */
#include "QrGrids.h"

#include <memory>

namespace testsupport {
namespace {

QRecLevel toLevel(char level)
{
    switch (level) {
    case 'L':
        return QR_ECLEVEL_L;
    case 'Q':
        return QR_ECLEVEL_Q;
    case 'H':
        return QR_ECLEVEL_H;
    default:
        return QR_ECLEVEL_M;
    }
}

struct CodeFree {
    void operator()(QRcode* c) const { QRcode_free(c); }
};
using CodePtr = std::unique_ptr<QRcode, CodeFree>;

// Stops at the first segment the library refuses, with the earlier ones already in the input, so
// after false the whole input has to be thrown away, as makeInput does.
bool appendSegments(QRinput* input, const std::vector<QrSegment>& segments)
{
    for (const QrSegment& s : segments) {
        int rc;
        if (s.mode == QR_MODE_ECI)
            rc = QRinput_appendECIheader(input, s.eci);
        else
            rc = QRinput_append(input, s.mode, int(s.data.size()),
                                reinterpret_cast<const unsigned char*>(s.data.data()));
        if (rc != 0)
            return false;
    }
    return true;
}

// Format information bits as they stand in the symbol (BCH(15,5), mask 0x5412).
uint32_t formatBits(char level, int mask)
{
    // The two level bits do not follow the order of strength: L is 1, M is 0, Q is 3 and H is 2.
    const uint32_t levelBits = level == 'L' ? 1 : level == 'M' ? 0 : level == 'Q' ? 3 : 2;
    const uint32_t data = (levelBits << 3) | uint32_t(mask);
    uint32_t rem = data << 10;
    // Long division by the generator 0x537, leaving a 10-bit remainder. For level 'L' and mask 0,
    // data is 8 and rem starts as 0x2000; bits 13 and 11 are cleared in turn, which leaves 0x3D6,
    // and the result is 0x23D6 ^ 0x5412 = 0x77C4.
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1u << bit))
            rem ^= 0x537u << (bit - 10);
    return ((data << 10) | rem) ^ 0x5412;
}

// The mask conditions, written here apart from the decoder's own: a grid
// remasked with a wrong condition there would otherwise read back "right".
bool maskCondition(int mask, int row, int col)
{
    switch (mask) {
    case 0:
        return (row + col) % 2 == 0;
    case 1:
        return row % 2 == 0;
    case 2:
        return col % 3 == 0;
    case 3:
        return (row + col) % 3 == 0;
    case 4:
        return (row / 2 + col / 3) % 2 == 0;
    case 5:
        return (row * col) % 2 + (row * col) % 3 == 0;
    case 6:
        return ((row * col) % 2 + (row * col) % 3) % 2 == 0;
    default:
        return ((row + col) % 2 + (row * col) % 3) % 2 == 0;
    }
}

// Module positions (x, y) of format bit i in copy 0 and copy 1.
void formatPositions(int size, int i, int pos[2][2])
{
    // Copy 0 goes down column 8 and then left along row 8, stepping over row 6 and column 6, where
    // the timing patterns run: bit 6 lands on (8, 7), bit 8 on (7, 8), bit 14 on (0, 8).
    if (i < 6) {
        pos[0][0] = 8;
        pos[0][1] = i;
    } else if (i == 6) {
        pos[0][0] = 8;
        pos[0][1] = 7;
    } else if (i == 7) {
        pos[0][0] = 8;
        pos[0][1] = 8;
    } else if (i == 8) {
        pos[0][0] = 7;
        pos[0][1] = 8;
    } else {
        pos[0][0] = 14 - i;
        pos[0][1] = 8;
    }
    // Copy 1 is split between two corners. At size 21, bits 0 to 7 run from (20, 8) left to (13,
    // 8), and bits 8 to 14 from (8, 14) down to (8, 20).
    if (i < 8) {
        pos[1][0] = size - 1 - i;
        pos[1][1] = 8;
    } else {
        pos[1][0] = 8;
        pos[1][1] = size - 15 + i;
    }
}

}  // namespace

qr::BitMatrix toBitMatrix(const QRcode* code)
{
    qr::BitMatrix m(code->width, code->width);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            m.set(x, y, code->data[y * code->width + x] & 1);
    return m;
}

QRinput* makeInput(const std::vector<QrSegment>& segments, int version, char level, QrFnc1 fnc1)
{
    QRinput* input = QRinput_new2(version, toLevel(level));
    if (!input)
        return nullptr;
    bool ok = appendSegments(input, segments);
    if (ok && fnc1.kind == QrFnc1::First)
        ok = QRinput_setFNC1First(input) == 0;
    if (ok && fnc1.kind == QrFnc1::Second)
        ok = QRinput_setFNC1Second(input, fnc1.appId) == 0;
    if (!ok) {
        QRinput_free(input);
        return nullptr;
    }
    return input;
}

std::optional<qr::BitMatrix> encodeText(const std::string& text, char level, int version)
{
    return encodeSegments({{QR_MODE_8, text}}, version, level);
}

qr::BitMatrix remasked(const QRcode* code, char level, int mask)
{
    const int size = code->width;
    qr::BitMatrix m = toBitMatrix(code);
    // Which mask libqrencode chose: the one whose format bits stand in copy 0.
    int current = -1;
    for (int k = 0; k < 8 && current < 0; ++k) {
        const uint32_t bits = formatBits(level, k);
        bool same = true;
        for (int i = 0; i < 15 && same; ++i) {
            int pos[2][2];
            formatPositions(size, i, pos);
            same = m.get(pos[0][0], pos[0][1]) == bool((bits >> i) & 1);
        }
        if (same)
            current = k;
    }
    // No mask fits when level is not the one the code was made with; the grid then goes back with
    // its old mask.
    if (current < 0)
        return m;
    // Bit 0x80 marks modules that carry no data, which masks leave alone. Masking is an exclusive
    // or, so swapping masks flips just the modules where the two conditions differ: from mask 0 to
    // 1, column 1 of row 0 flips and column 0 stays. maskCondition takes the row first, hence y
    // before x.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((code->data[y * size + x] & 0x80) == 0 && maskCondition(current, y, x) != maskCondition(mask, y, x))
                m.flip(x, y);
    const uint32_t bits = formatBits(level, mask);
    for (int i = 0; i < 15; ++i) {
        int pos[2][2];
        formatPositions(size, i, pos);
        m.set(pos[0][0], pos[0][1], (bits >> i) & 1);
        m.set(pos[1][0], pos[1][1], (bits >> i) & 1);
    }
    return m;
}

std::optional<qr::BitMatrix> encodeSegments(const std::vector<QrSegment>& segments, int version, char level,
                                            QrFnc1 fnc1, int mask)
{
    QRinput* input = makeInput(segments, version, level, fnc1);
    if (!input)
        return std::nullopt;
    CodePtr code(QRcode_encodeInput(input));
    QRinput_free(input);
    if (!code)
        return std::nullopt;
    if (mask >= 0 && mask < 8)
        return remasked(code.get(), level, mask);
    return toBitMatrix(code.get());
}

std::vector<qr::BitMatrix> encodeStructured(const std::vector<std::vector<QrSegment>>& parts, int version, char level,
                                            int parity)
{
    std::vector<qr::BitMatrix> out;
    QRinput_Struct* s = QRinput_Struct_new();
    if (!s)
        return out;
    bool ok = true;
    for (const auto& part : parts) {
        QRinput* input = makeInput(part, version, level);
        // An input the struct has accepted is freed along with it by QRinput_Struct_free; a
        // refused one still belongs to this function and must be freed here.
        if (!input || QRinput_Struct_appendInput(s, input) < 0) {
            if (input)
                QRinput_free(input);
            ok = false;
            break;
        }
    }
    if (ok && parity >= 0)
        QRinput_Struct_setParity(s, static_cast<unsigned char>(parity));
    if (ok)
        ok = QRinput_Struct_insertStructuredAppendHeaders(s) == 0;
    QRcode_List* list = ok ? QRcode_encodeInputStructured(s) : nullptr;
    for (QRcode_List* it = list; it; it = it->next)
        out.push_back(toBitMatrix(it->code));
    if (list)
        QRcode_List_free(list);
    QRinput_Struct_free(s);
    return out;
}

GreyImage renderGrey(const qr::BitMatrix& modules, int scale, int quiet)
{
    GreyImage img;
    // The quiet zone counts on both sides: 21 modules at scale 4 with quiet 4 give (21 + 8) * 4 =
    // 116 pixels, and module (0, 0) covers pixels 16 to 19.
    img.width = (modules.width() + 2 * quiet) * scale;
    img.height = (modules.height() + 2 * quiet) * scale;
    img.pixels.assign(size_t(img.width) * size_t(img.height), 255);
    for (int y = 0; y < modules.height(); ++y)
        for (int x = 0; x < modules.width(); ++x)
            if (modules.get(x, y))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        img.pixels[size_t((y + quiet) * scale + dy) * size_t(img.width) +
                                   size_t((x + quiet) * scale + dx)] = 0;
    return img;
}

}  // namespace testsupport
