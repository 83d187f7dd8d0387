// Test pictures of 1D barcodes: EAN-13, Code 128 and Interleaved 2 of 5 bar
// patterns made from the symbologies' encoding tables, drawn into grey frames.
#pragma once

#include <string>
#include <vector>

#include "support/QrImages.h"

namespace camtest {

// Modules left to right, true = bar; quiet zones not included.
using Modules = std::vector<bool>;

// EAN-13 of 12 digits (the check digit is added) or 13 (taken as given).
Modules ean13(const std::string& digits);
int ean13CheckDigit(const std::string& twelveDigits);

// Code 128 from its symbol values: a start value (103 A, 104 B, 105 C), the
// data values; the check value and the stop pattern are added.
Modules code128Values(const std::vector<int>& values);
// Printable ASCII and the controls in code set B (start B, one value each).
Modules code128B(const std::string& text);

// Interleaved 2 of 5 of an even number of digits (wide = 3 narrow).
Modules interleaved2of5(const std::string& digits);

// Draws the bars with a light quiet zone of 10 modules on each side, the
// pattern's left edge at x (the zone begins 10 modules before it).
void drawBars(testsupport::GreyFrame& frame, const Modules& modules, int x, int y, int moduleWidth, int height);

// A white frame of the size with the code centred in it.
testsupport::GreyFrame barcodeFrame(const Modules& modules, int width = 640, int height = 480, int moduleWidth = 3);

}  // namespace camtest
