/*
 * Builds barcodes in two stages: an encoder turns digits, text or symbol values into a row of
 * modules, and the drawing functions scale that row into pixels of a grey frame. The encoders look
 * up their patterns in constant tables and append them from left to right, either module by module
 * or as element widths. Input that a symbology cannot hold throws std::invalid_argument before any
 * drawing. Quiet zones are not part of the modules; they are added when the bars are drawn.
 */
#include "BarcodeImages.h"

#include <stdexcept>

namespace camtest {

namespace {

// EAN-13 digit patterns, 7 modules each, "1" = bar. L: odd parity (left half),
// G: even parity (left half), R: right half.
const char* const kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const kEanG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                               "0111001", "0000101", "0010001", "0001001", "0010111"};
// The three tables depend on each other: an R pattern is the L pattern of the same digit with bars
// and spaces swapped, and a G pattern is that R pattern read backwards. For 0, L 0001101 gives R
// 1110010 and G 0100111. An edit to one table has to keep this.
const char* const kEanR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
// The first digit is carried by the parity of the six left digits.
const char* const kEanParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Code 128 symbol values 0..106: widths of bar, space, bar, space, bar, space
// (106, the stop, has a seventh element: a final bar).
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Interleaved 2 of 5: the five elements of each digit, N narrow, W wide.
const char* const kI25[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW", "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// Its result indexes the pattern tables directly, so the throw also keeps every such lookup within
// 0..9.
int digit(char c)
{
    if (c < '0' || c > '9') {
        throw std::invalid_argument("not a digit");
    }
    return c - '0';
}

void appendPattern(Modules& out, const char* ones)
{
    for (const char* p = ones; *p; ++p) {
        out.push_back(*p == '1');
    }
}

// Element widths, alternating bar and space, the first a bar.
void appendWidths(Modules& out, const char* widths, bool bar = true)
{
    for (const char* p = widths; *p; ++p) {
        // A width digit becomes that many equal modules: "212222" gives 11011001100, which is 11
        // modules.
        out.insert(out.end(), size_t(*p - '0'), bar);
        bar = !bar;
    }
}

}  // namespace

// Weights the digits 1, 3, 1, 3 and so on from the left. For 123456789012 the sum is 26 + 3 * 22 =
// 92, so the check digit is 8. The last % 10 turns a 10 into 0 when the sum is already a multiple
// of ten. Fewer than 12 digits make at() throw std::out_of_range.
int ean13CheckDigit(const std::string& twelveDigits)
{
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) {
        sum += digit(twelveDigits.at(i)) * (i % 2 == 0 ? 1 : 3);
    }
    return (10 - sum % 10) % 10;
}

Modules ean13(const std::string& digits)
{
    std::string d = digits;
    // Only a 12-digit input gets a computed check digit. The last of 13 digits is not verified, so
    // a caller can also make a code whose check digit is wrong.
    if (d.size() == 12) {
        d.push_back(char('0' + ean13CheckDigit(d)));
    }
    if (d.size() != 13) {
        throw std::invalid_argument("EAN-13 takes 12 or 13 digits");
    }
    Modules m;
    appendPattern(m, "101");
    // The first digit gets no bars of its own. With 1 in front the parity is LLGLGG, so the third,
    // fifth and sixth of the next six digits are drawn from the G table.
    const char* parity = kEanParity[digit(d[0])];
    for (int i = 1; i <= 6; ++i) {
        appendPattern(m, parity[i - 1] == 'L' ? kEanL[digit(d[size_t(i)])] : kEanG[digit(d[size_t(i)])]);
    }
    // Left patterns end in a bar and right ones begin with one, so the centre guard has to start
    // and end with a space. The whole code is 3 + 42 + 5 + 42 + 3 = 95 modules.
    appendPattern(m, "01010");
    for (int i = 7; i <= 12; ++i) {
        appendPattern(m, kEanR[digit(d[size_t(i)])]);
    }
    appendPattern(m, "101");
    return m;
}

Modules code128Values(const std::vector<int>& values)
{
    if (values.empty() || values[0] < 103 || values[0] > 105) {
        throw std::invalid_argument("Code 128 starts with a start value");
    }
    Modules m;
    // The start value counts once and each later value is multiplied by its position. For "AB" in
    // set B the values are 104, 33, 34, so the sum is 104 + 33 + 68 = 205 and the check value is
    // 205 % 103 = 102.
    int check = values[0];
    for (size_t i = 0; i < values.size(); ++i) {
        // The limit is 105 because 106 is the stop pattern, which is appended once after the check
        // value.
        if (values[i] < 0 || values[i] > 105) {
            throw std::invalid_argument("Code 128 value out of range");
        }
        if (i > 0) {
            check += int(i) * values[i];
        }
        appendWidths(m, kCode128[values[i]]);
    }
    appendWidths(m, kCode128[check % 103]);
    appendWidths(m, kCode128[106]);
    return m;
}

Modules code128B(const std::string& text)
{
    std::vector<int> values{104};
    for (unsigned char c : text) {
        if (c < 32 || c > 127) {
            throw std::invalid_argument("code set B holds 32..127");
        }
        // Set B numbers its characters from the space, so ' ' is 0 and 'A' is 33. Empty text
        // leaves just the start value, which still encodes.
        values.push_back(c - 32);
    }
    return code128Values(values);
}

Modules interleaved2of5(const std::string& digits)
{
    if (digits.empty() || digits.size() % 2 != 0) {
        throw std::invalid_argument("Interleaved 2 of 5 takes an even number of digits");
    }
    Modules m;
    appendWidths(m, "1111");  // start: bar, space, bar, space, all narrow
    // Digits go in pairs, the first in the widths of the bars and the second in the spaces between
    // them. For "10", WNNNW and NNWWN interleave to widths 3 1 1 1 1 3 1 3 3 1. Each digit has two
    // wide elements, so a pair takes 18 modules, and it ends in a space so that the next pair or
    // the stop can begin with a bar.
    for (size_t i = 0; i < digits.size(); i += 2) {
        const char* bars = kI25[digit(digits[i])];
        const char* spaces = kI25[digit(digits[i + 1])];
        for (int k = 0; k < 5; ++k) {
            m.insert(m.end(), bars[k] == 'W' ? 3 : 1, true);
            m.insert(m.end(), spaces[k] == 'W' ? 3 : 1, false);
        }
    }
    appendWidths(m, "311");  // stop: wide bar, narrow space, narrow bar
    return m;
}

// Paints only the bars and their quiet zones, clipped to the frame, so the rest of the picture
// stays as it was and several codes can share a frame.
void drawBars(testsupport::GreyFrame& frame, const Modules& modules, int x, int y, int moduleWidth, int height)
{
    const int quiet = 10 * moduleWidth;
    const int total = int(modules.size()) * moduleWidth;
    for (int row = y; row < y + height && row < frame.height; ++row) {
        if (row < 0) {
            continue;
        }
        uint8_t* line = frame.row(row);
        for (int px = x - quiet; px < x + total + quiet; ++px) {
            if (px < 0 || px >= frame.width) {
                continue;
            }
            const int k = px - x;
            // Both range checks come before the lookup. In the left quiet zone k is negative, and
            // with 3-pixel modules -1 / 3 is 0, which would wrongly pick the first bar.
            const bool bar = k >= 0 && k < total && modules[size_t(k / moduleWidth)];
            line[px] = bar ? 20 : 235;
        }
    }
}

testsupport::GreyFrame barcodeFrame(const Modules& modules, int width, int height, int moduleWidth)
{
    testsupport::GreyFrame frame(width, height);
    const int total = int(modules.size()) * moduleWidth;
    // A 95-module code at 3 pixels is 285 wide, so in a 640 by 480 frame it starts at x = 177 and
    // covers rows 120 to 359. A code wider than the frame gets a negative x and is cut off on both
    // sides.
    drawBars(frame, modules, (width - total) / 2, height / 4, moduleWidth, height / 2);
    return frame;
}

}  // namespace camtest
