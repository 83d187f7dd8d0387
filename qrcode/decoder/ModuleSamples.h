// A code's modules as grey values read at their centres, and the ways of
// turning them into a module grid: against the local threshold (with an
// offset, such as where the readings split in two), against the modules
// around, from points about each module (ink that bled), or, for a blurred
// picture, module by module against what the module's neighbours make of it.
// Every way only proposes a grid: the format information and Reed-Solomon
// decoding judge it, as any other.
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

    // Filled by sampleModuleCorners: per module the reading at its centre
    // point alone, and the lightest and the darkest of its readings at and
    // about its centre.
    std::vector<float> centre, lightest, darkest;

    float at(int x, int y) const { return margin[size_t(y) * size_t(dimension) + size_t(x)]; }
};

// Reads every module of the dimension x dimension grid; nothing when much of
// it falls outside the frame. `out` is reused (its storage kept).
bool sampleModules(const ModuleReader& reader, const PerspectiveTransform& moduleToImage, int dimension,
                   ModuleSamples& out);

// Reads the centre point and four more points in each module, `spread`
// modules from its centre towards its corners, each alone, into lightest
// and darkest (with the usual reading).
void sampleModuleCorners(const ModuleReader& reader, const PerspectiveTransform& moduleToImage, double spread,
                         ModuleSamples& samples);

// Dark where the margin lies below `offset` (0: the plain threshold; a
// positive offset makes more modules dark).
void thresholdModules(const ModuleSamples& samples, float offset, BitMatrix& grid);

// The offset that splits the modules' margins best into two groups (the
// darks and the lights as they read: for thin dots, say, the darks may not
// reach the threshold): the split with the largest spread between the
// groups' means (Otsu's method).
float splitOffset(const ModuleSamples& samples);

// Dark where the margin lies below the mean margin of the modules around
// (within `radius` modules): the data is about half dark anywhere in a code,
// so that mean follows what the code's own darks and lights read nearby
// (thin dots among solid finder patterns, uneven print).
void localMeanModules(const ModuleSamples& samples, int radius, BitMatrix& grid);
// The same for other readings of the modules (`values` row-major, as many
// as the samples' margins).
void localMeanModules(const ModuleSamples& samples, const std::vector<float>& values, int radius, BitMatrix& grid);

// After sampleModuleCorners: with `lightBiased` a module is light when any of
// its points reads light (dark areas that swelled, as ink bleeds, leave a
// lone light module only a small light spot, maybe off its centre); else it
// is dark when any point reads dark (light that swelled).
void biasedModules(const ModuleSamples& samples, bool lightBiased, BitMatrix& grid);

// The grid decided against the blur model fitted on the version's fixed
// patterns; false (grid untouched) when the fit shows no usable contrast.
bool equalizeModules(const ModuleSamples& samples, int version, BitMatrix& grid);

}  // namespace qr
