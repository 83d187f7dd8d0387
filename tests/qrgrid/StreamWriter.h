// Hand-made QR bit streams for the parser tests: fields appended most
// significant bit first, packed into codewords.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StreamWriter {
    std::vector<uint8_t> bytes;
    int bits = 0;  // bits used in the last byte (0 = full or none)

    StreamWriter& put(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bits == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= uint8_t(0x80 >> bits);
            bits = (bits + 1) % 8;
        }
        return *this;
    }
    // Character count widths for numeric, alphanumeric, byte, kanji.
    static int countBits(int mode, int version)
    {
        const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
        static const int widths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
        const int row = mode == 1 ? 0 : mode == 2 ? 1 : mode == 4 ? 2 : 3;
        return widths[row][range];
    }
    StreamWriter& bytesSegment(const std::string& s, int version)
    {
        put(4, 4).put(uint32_t(s.size()), countBits(4, version));
        for (char c : s)
            put(uint8_t(c), 8);
        return *this;
    }
};
