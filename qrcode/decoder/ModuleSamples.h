// A code's modules as grey values read at their centres, and the ways of
// turning them into a module grid: against the local threshold (with an
// offset), or, for a blurred picture, module by module against what the
// module's neighbours make of it.
//
// Blur mixes each module's grey with its neighbours': a lone light module
// among dark ones reads darker than the threshold, a lone dark one lighter,
// dark areas swell. The symbol's fixed patterns (finders, alignment
// patterns) show how much: a model of a module's grey as a level plus its
// own colour's share plus its light neighbours' shares is fitted on them,
// then each data module is decided by which of its two colours the model,
// with the neighbours decided so far, puts nearer to what was read.
#pragma once

#include <optional>
#include <vector>

#include "qrcode/decoder/BitMatrix.h"
#include "qrcode/decoder/PerspectiveTransform.h"
#include "qrcode/decoder/Sampler.h"

namespace qr {

struct ModuleSamples {
    int dimension = 0;
    // Per module, row-major: the grey value at its centre minus the local
    // threshold there (below 0: darker than the threshold).
    std::vector<float> margin;
    // Grey levels between the local dark and light, at the module centres
    // on average: the scale of the margins.
    float contrast = 0;

    float at(int x, int y) const { return margin[size_t(y) * size_t(dimension) + size_t(x)]; }
};

// Reads every module of the dimension x dimension grid; nothing when much of
// it falls outside the frame. `out` is reused (its storage kept).
bool sampleModules(const ModuleReader& reader, const PerspectiveTransform& moduleToImage, int dimension,
                   ModuleSamples& out);

// Dark where the margin lies below `offset` (0: the plain threshold; a
// positive offset makes more modules dark).
void thresholdModules(const ModuleSamples& samples, float offset, BitMatrix& grid);

// The grid decided against the blur model fitted on the version's fixed
// patterns; false (grid untouched) when the fit shows no usable contrast.
bool equalizeModules(const ModuleSamples& samples, int version, BitMatrix& grid);

}  // namespace qr
