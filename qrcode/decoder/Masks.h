// The eight data mask patterns: a module at (row, column) is inverted where
// its mask's condition holds.
#pragma once

namespace qr {

constexpr int kMaskCount = 8;

// mask 0..7; row and column >= 0.
inline bool maskApplies(int mask, int row, int col)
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
    case 7:
        return ((row + col) % 2 + (row * col) % 3) % 2 == 0;
    default:
        return false;
    }
}

}  // namespace qr
