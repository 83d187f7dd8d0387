// Our QR reader against zbar's QR reader and zxing-cpp on the same generated
// frames, per category: decode rate (frames whose texts all came out byte for
// byte right), wrong texts (frames where a reader gave a text the frame does
// not hold), and time per frame. Google Benchmark times each reader per
// category (the frames read in turn); the table at the end gives rates, wrong
// texts and median times per frame for every reader with our ratios to
// zxing-cpp and zbar; then frames without a code; then the heap and resident
// memory of a long run of frames. The process keeps to one processor.
//
//   bench_qr --benchmark_filter=NONE  only the table (the usual run)
//   bench_qr                          every timing, then the table
//   bench_qr --frames=N               N frames per category (default 30)
//   bench_qr --only=WORD              only the categories whose name holds WORD
//   bench_qr --dump=DIR               also writes the first frames of each category as PNG
//   bench_qr --memory-frames=N        frames of the memory run (default 10000; 0: none)
//   bench_qr --list                   each frame's outcome per reader (+ right, - missed, ! wrong), no timing
//   bench_qr --spin=S                 our reader alone on the frames for S seconds (for a profiler)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <zbar.h>

#if SCANPAD_HAVE_ZXING
#define ZX_USE_UTF8 1  // Result::text() as UTF-8 std::string
#include <ZXing/ReadBarcode.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "qrcode/QrReader.h"
#include "support/QrGrids.h"
#include "support/QrImages.h"

// ---- Counting the heap (operator new and delete of the whole process) ----

namespace heap {
size_t allocations = 0;
size_t allocated = 0;  // bytes, all told
size_t live = 0;
size_t peak = 0;

void* take(void* p)
{
    if (!p)
        throw std::bad_alloc();
    ++allocations;
    allocated += malloc_usable_size(p);
    live += malloc_usable_size(p);
    peak = std::max(peak, live);
    return p;
}
void give(void* p)
{
    if (!p)
        return;
    live -= malloc_usable_size(p);
    std::free(p);
}
void* aligned(size_t n, std::align_val_t a)
{
    const size_t al = std::max(sizeof(void*), size_t(a));
    return take(std::aligned_alloc(al, (n + al - 1) / al * al));
}
}  // namespace heap

void* operator new(size_t n)
{
    return heap::take(std::malloc(n ? n : 1));
}
void* operator new[](size_t n)
{
    return heap::take(std::malloc(n ? n : 1));
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(n ? n : 1);
    return p ? heap::take(p) : nullptr;
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(n ? n : 1);
    return p ? heap::take(p) : nullptr;
}
void* operator new(size_t n, std::align_val_t a)
{
    return heap::aligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a)
{
    return heap::aligned(n, a);
}
void operator delete(void* p) noexcept
{
    heap::give(p);
}
void operator delete[](void* p) noexcept
{
    heap::give(p);
}
void operator delete(void* p, size_t) noexcept
{
    heap::give(p);
}
void operator delete[](void* p, size_t) noexcept
{
    heap::give(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    heap::give(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    heap::give(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    heap::give(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    heap::give(p);
}

namespace {

using testsupport::CodePlacement;
using testsupport::GreyFrame;
using testsupport::Texture;

// ---- Frames ----

struct Frame {
    GreyFrame image;
    std::vector<std::string> texts;  // one per code, or the joined text of a series; none: no code
    // For looking into misses, frames of one code only: where its finder
    // patterns' centres were drawn, and its modules.
    std::vector<qr::PointF> finders;
    qr::BitMatrix modules;
};

struct Category {
    std::string name;
    bool codes = true;  // false: frames without a code
    std::vector<Frame> frames;
};

std::string randomText(std::mt19937& rng, int length)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -.:/?=&_";
    std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 2);
    std::string s;
    for (int i = 0; i < length; ++i)
        s += kChars[pick(rng)];
    return s;
}

double uniform(std::mt19937& rng, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(rng);
}
int uniformInt(std::mt19937& rng, int a, int b)
{
    return std::uniform_int_distribution<int>(a, b)(rng);
}
char randomLevel(std::mt19937& rng)
{
    return "LMQH"[uniformInt(rng, 0, 3)];
}

// How a category's codes look. The first group is drawn for every frame; the
// later ones only when their range is set, so adding them left the frames of
// the older categories as they were.
struct Look {
    double moduleMin = 3, moduleMax = 5;
    double angle = 8;  // +- degrees (>= 180: any)
    double tiltMin = 0, tiltMax = 8;
    double blur = 0.6;         // sigma, pixels
    double blurPerModule = 0;  // extra blur sigma as a fraction of the module size
    double noise = 2;
    bool lowContrast = false;
    // Extra blur sigma in modules drawn from a range.
    double blurModulesMin = 0, blurModulesMax = 0;
    // Camera distance in code widths (0: the usual 2..3).
    double viewMin = 0, viewMax = 0;
    double shearMin = 0, shearMax = 0;  // |shear| of the rows, either sign
    double bendMin = 0, bendMax = 0;    // paper bend radius in code widths (0: flat)
    double bowMax = 0;
    double dotMin = 0, dotMax = 0;              // dot diameter in modules (0: square modules)
    double roundFinders = 0;                    // share of frames with bullseye finders
    double thresholdMin = 0, thresholdMax = 0;  // hard threshold between dark (0) and light (1); 0: none
    bool blob = false;                          // a dark blot touching the symbol
    bool texturedSurroundings = false;          // the code on wood, fabric, print or a scene
    bool tightQuietZone = false;  // one light pixel around the code, then a dark surround or the frame's edge
};

CodePlacement placement(std::mt19937& rng, const Look& look, int dim, double cx, double cy, double room)
{
    CodePlacement p;
    p.centerX = cx;
    p.centerY = cy;
    // Keep the whole code with its quiet zone (and a tilt's growth) in the room.
    const double fit = room / ((dim + 8) * 1.25);
    p.moduleSize = std::min(uniform(rng, look.moduleMin, look.moduleMax), std::max(fit, look.moduleMin * 0.9));
    p.angleDeg = look.angle >= 180 ? uniform(rng, 0, 360) : uniform(rng, -look.angle, look.angle);
    p.tiltDeg = uniform(rng, look.tiltMin, look.tiltMax);
    p.tiltAxisDeg = uniform(rng, 0, 180);
    p.viewDistance = uniform(rng, 2.0, 3.0);
    if (look.viewMax > 0)
        p.viewDistance = uniform(rng, look.viewMin, look.viewMax);
    if (look.shearMax > 0)
        p.shear = uniform(rng, look.shearMin, look.shearMax) * (rng() % 2 ? 1 : -1);
    if (look.bendMax > 0) {
        p.bendRadius = uniform(rng, look.bendMin, look.bendMax) * dim;
        p.bendBow = uniform(rng, 0, look.bowMax);
    }
    if (look.dotMax > 0) {
        p.dotSize = uniform(rng, look.dotMin, look.dotMax);
        p.roundFinders = uniform(rng, 0, 1) < look.roundFinders;
    }
    return p;
}

void degrade(std::mt19937& rng, GreyFrame& f, const Look& look, double moduleSize)
{
    double sigma = look.blur + look.blurPerModule * moduleSize;
    if (look.blurModulesMax > 0)
        sigma = std::hypot(sigma, uniform(rng, look.blurModulesMin, look.blurModulesMax) * moduleSize);
    testsupport::gaussianBlur(f, sigma);
    if (look.lowContrast) {
        // A dim, flat exposure: the whole frame squeezed, lit unevenly.
        testsupport::squeezeContrast(f, uniformInt(rng, 70, 90), uniformInt(rng, 150, 170));
        testsupport::applyLighting(f, uniform(rng, 0.6, 0.9), uniform(rng, 1.0, 1.3), uniform(rng, 0.85, 1.0),
                                   uniform(rng, 1.0, 1.15));
    }
    if (look.noise > 0)
        testsupport::addNoise(f, look.noise, uint32_t(rng()));
    if (look.thresholdMax > 0) {
        // Printed or scanned black and white: dark = 20, light = 235 before.
        const double t = uniform(rng, look.thresholdMin, look.thresholdMax);
        testsupport::threshold(f, int(std::lround(20 + t * 215)));
    }
}

// A text that needs about this version at this level, and its code.
std::optional<std::pair<std::string, qr::BitMatrix>> codeOfVersion(std::mt19937& rng, int version, char level)
{
    if (!testsupport::encodeText("x", level, version))
        return std::nullopt;
    std::string text = randomText(rng, uniformInt(rng, 8, 24));
    std::optional<qr::BitMatrix> m;
    for (int len = int(text.size());; len += std::max(4, len / 8)) {
        std::string t = text + randomText(rng, len - int(text.size()));
        auto e = testsupport::encodeText(t, level);
        if (!e || (e->width() - 17) / 4 > version)
            break;
        text = t;
        m = e;
    }
    if (!m)
        return std::nullopt;
    return std::pair{text, *m};
}

const Texture kSurroundings[] = {Texture::Wood, Texture::Fabric, Texture::Print, Texture::Scene};

// A dark blot that reaches from outside the symbol up to and a little over
// one of its edges.
void blotTouching(std::mt19937& rng, GreyFrame& f, const qr::BitMatrix& m, const CodePlacement& p)
{
    const int n = m.width();
    const double r = uniform(rng, 2.5, 7);       // modules
    const double into = uniform(rng, 0.2, 1.0);  // modules over the edge
    const double along = uniform(rng, 0, n);
    qr::PointF centre;
    switch (rng() % 4) {
    case 0:
        centre = {along, -r + into};
        break;
    case 1:
        centre = {n + r - into, along};
        break;
    case 2:
        centre = {along, n + r - into};
        break;
    default:
        centre = {-r + into, along};
        break;
    }
    const qr::PointF c = testsupport::placeModule(m, p, centre);
    testsupport::drawBlob(f, c.x, c.y, r * p.moduleSize, r * p.moduleSize * uniform(rng, 0.7, 1.0),
                          uniform(rng, 0, 180), uint8_t(uniformInt(rng, 15, 45)));
}

// One code per frame.
Category singleCodes(const std::string& name, int frames, int width, int height, int minVersion, int maxVersion,
                     const Look& look, uint32_t seed)
{
    Category c{name, true, {}};
    std::mt19937 rng(seed);
    while (int(c.frames.size()) < frames) {
        const int version = uniformInt(rng, minVersion, maxVersion);
        const char level = randomLevel(rng);
        auto code = codeOfVersion(rng, version, level);
        if (!code)
            continue;
        const auto& [text, m] = *code;
        GreyFrame f(width, height, 235);
        const int tight = look.tightQuietZone ? int(c.frames.size() % 3) : -1;
        if (look.texturedSurroundings)
            testsupport::fillTexture(f, kSurroundings[c.frames.size() % 4], uint32_t(rng()));
        else if (tight == 0)
            std::fill(f.bytes.begin(), f.bytes.end(), uint8_t(uniformInt(rng, 40, 110)));
        else if (tight == 1)
            testsupport::fillTexture(f, kSurroundings[rng() % 4], uint32_t(rng()));
        auto p = placement(rng, look, m.width(), width / 2.0 + uniform(rng, -width * 0.05, width * 0.05),
                           height / 2.0 + uniform(rng, -height * 0.05, height * 0.05), std::min(width, height));
        if (look.texturedSurroundings)
            p.quietZone = uniformInt(rng, 2, 4);
        if (tight >= 0) {
            p.quietZone = 1 / p.moduleSize;  // one pixel
            if (tight == 2)
                p.angleDeg = uniform(rng, -1, 1), p.tiltDeg = 0;
        }
        const auto corners = testsupport::drawCode(f, m, p);
        const double far = m.width() - 3.5;
        std::vector<qr::PointF> finders;
        for (qr::PointF at : {qr::PointF{3.5, 3.5}, qr::PointF{far, 3.5}, qr::PointF{3.5, far}})
            finders.push_back(testsupport::placeModule(m, p, at));
        if (look.blob)
            blotTouching(rng, f, m, p);
        if (tight == 2) {
            // The frame's edge one pixel outside the symbol.
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (const auto& k : corners)
                x0 = std::min(x0, k.x), y0 = std::min(y0, k.y), x1 = std::max(x1, k.x), y1 = std::max(y1, k.y);
            const int cx0 = std::max(0, int(std::floor(x0)) - 1), cy0 = std::max(0, int(std::floor(y0)) - 1);
            for (auto& at : finders)
                at = at - qr::PointF{double(cx0), double(cy0)};
            const int cw = std::min(width, int(std::ceil(x1)) + 1) - cx0,
                      ch = std::min(height, int(std::ceil(y1)) + 1) - cy0;
            GreyFrame cut(cw, ch);
            for (int y = 0; y < ch; ++y)
                std::copy_n(f.row(cy0 + y) + cx0, cw, cut.row(y));
            f = std::move(cut);
        }
        degrade(rng, f, look, p.moduleSize);
        c.frames.push_back({std::move(f), {text}, finders, m});
    }
    return c;
}

// Two to four codes in a 2 x 2 grid of cells; as a structured-append series
// when `series`.
Category manyCodes(const std::string& name, int frames, bool series, uint32_t seed)
{
    Category c{name, true, {}};
    std::mt19937 rng(seed);
    const int width = 1280, height = 720;
    Look look;
    look.moduleMin = 3;
    look.moduleMax = 4;
    look.angle = 12;
    while (int(c.frames.size()) < frames) {
        const int n = uniformInt(rng, 2, 4);
        std::vector<qr::BitMatrix> codes;
        std::vector<std::string> texts;
        if (series) {
            const int version = uniformInt(rng, 3, 6);
            std::vector<std::vector<testsupport::QrSegment>> parts;
            std::string all;
            for (int i = 0; i < n; ++i) {
                const std::string t = randomText(rng, uniformInt(rng, 20, 50));
                all += t;
                parts.push_back({{QR_MODE_8, t, 0}});
            }
            codes = testsupport::encodeStructured(parts, version, 'M');
            texts = {all};
        } else {
            for (int i = 0; i < n; ++i) {
                const std::string t = randomText(rng, uniformInt(rng, 10, 80));
                auto m = testsupport::encodeText(t, randomLevel(rng));
                if (m && m->width() <= 17 + 4 * 8) {
                    codes.push_back(*m);
                    texts.push_back(t);
                }
            }
        }
        if (codes.size() < 2)
            continue;
        GreyFrame f(width, height, 235);
        // Shuffle the cells so the reading order differs from the code order.
        std::vector<int> cells{0, 1, 2, 3};
        std::shuffle(cells.begin(), cells.end(), rng);
        double moduleSize = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            const int cx = cells[i] % 2, cy = cells[i] / 2;
            const auto p = placement(rng, look, codes[i].width(), width / 4.0 * (1 + 2 * cx) + uniform(rng, -40, 40),
                                     height / 4.0 * (1 + 2 * cy) + uniform(rng, -15, 15), height / 2.0);
            testsupport::drawCode(f, codes[i], p);
            moduleSize = p.moduleSize;
        }
        degrade(rng, f, look, moduleSize);
        c.frames.push_back({std::move(f), texts, {}, {}});
    }
    return c;
}

// A small code printed inside the data area of a larger one (level H, so the
// larger one still reads with the covered modules).
Category nestedCodes(const std::string& name, int frames, uint32_t seed)
{
    Category c{name, true, {}};
    std::mt19937 rng(seed);
    const int width = 640, height = 480;
    Look look;
    look.angle = 30;
    look.tiltMax = 15;
    while (int(c.frames.size()) < frames) {
        auto outer = codeOfVersion(rng, uniformInt(rng, 6, 10), 'H');
        auto inner = codeOfVersion(rng, uniformInt(rng, 1, 2), "LM"[rng() % 2]);
        if (!outer || !inner)
            continue;
        const qr::BitMatrix& big = outer->second;
        const qr::BitMatrix& small = inner->second;
        GreyFrame f(width, height, 235);
        look.moduleMin = 5.5;
        look.moduleMax = 7;
        auto p = placement(rng, look, big.width(), width / 2.0 + uniform(rng, -20, 20),
                           height / 2.0 + uniform(rng, -15, 15), std::min(width, height));
        testsupport::drawCode(f, big, p);
        // The small one's modules about 2.2..3 pixels, its centre well inside
        // the larger one's data, clear of its finders; a quiet zone of two
        // modules, printed on the same sheet (same turn and tilt).
        const int n = big.width();
        CodePlacement q = p;
        q.moduleSize = uniform(rng, 2.2, 3.0);
        q.quietZone = 2;
        const qr::PointF at =
            testsupport::placeModule(big, p, {n * uniform(rng, 0.45, 0.6), n * uniform(rng, 0.45, 0.6)});
        q.centerX = at.x;
        q.centerY = at.y;
        q.angleDeg = p.angleDeg + (rng() % 4) * 90;  // printed in any of four ways
        testsupport::drawCode(f, small, q);
        degrade(rng, f, look, q.moduleSize);
        c.frames.push_back({std::move(f), {outer->first, inner->first}, {}, {}});
    }
    return c;
}

Category withoutCodes(const std::string& name, Texture texture, int width, int height, int frames, uint32_t seed)
{
    Category c{name, false, {}};
    for (int i = 0; i < frames; ++i) {
        GreyFrame f(width, height, 200);
        testsupport::fillTexture(f, texture, seed * 1000 + uint32_t(i));
        c.frames.push_back({std::move(f), {}, {}, {}});
    }
    return c;
}

std::vector<Category> makeCategories(int frames, const std::string& only)
{
    std::vector<Category> cats;
    auto wanted = [&](const std::string& name) { return only.empty() || name.find(only) != std::string::npos; };
    auto single = [&](const std::string& name, int w, int h, int v0, int v1, const Look& look, uint32_t seed) {
        if (wanted(name))
            cats.push_back(singleCodes(name, frames, w, h, v0, v1, look, seed));
    };
    Look nominal;
    single("nominal", 640, 480, 1, 10, nominal, 1);
    Look small = nominal;
    small.moduleMin = 2.0;
    small.moduleMax = 2.6;
    small.angle = 5;
    small.tiltMax = 5;
    small.blur = 0.5;
    single("small modules", 640, 480, 2, 8, small, 2);
    Look high = nominal;
    high.moduleMin = 3.2;
    high.moduleMax = 4.5;
    high.angle = 5;
    high.tiltMax = 5;
    single("high version", 1280, 960, 20, 40, high, 3);
    Look rotation = nominal;
    rotation.angle = 360;
    single("rotation", 640, 480, 1, 8, rotation, 4);
    Look tilt = nominal;
    tilt.angle = 360;
    tilt.tiltMin = 25;
    tilt.tiltMax = 35;
    tilt.moduleMin = 3.5;
    single("perspective", 640, 480, 1, 8, tilt, 5);
    Look blur = nominal;
    blur.moduleMin = 4;
    blur.moduleMax = 6;
    blur.blur = 0;
    blur.blurPerModule = 0.33;
    single("blur", 640, 480, 1, 8, blur, 6);
    Look poor = nominal;
    poor.lowContrast = true;
    poor.noise = 7;
    single("noise, low contrast", 640, 480, 1, 8, poor, 7);
    if (wanted("several codes"))
        cats.push_back(manyCodes("several codes", frames, false, 8));
    if (wanted("structured append"))
        cats.push_back(manyCodes("structured append", frames, true, 9));

    // Blur up to 0.6 module (Gaussian sigma in modules).
    for (double b : {0.4, 0.5, 0.6}) {
        Look l = nominal;
        l.moduleMin = 3.5;
        l.moduleMax = 6;
        l.blur = 0;
        l.blurModulesMin = l.blurModulesMax = b;
        char label[32];
        std::snprintf(label, sizeof label, "blur %.1f module", b);
        single(label, 640, 480, 1, 8, l, 10 + uint32_t(b * 10));
    }
    Look soft = nominal;
    soft.moduleMin = 2.7;
    soft.moduleMax = 3.3;
    soft.angle = 10;
    soft.tiltMax = 15;
    soft.blur = 0;
    soft.blurModulesMin = 0.3;
    soft.blurModulesMax = 0.45;
    soft.noise = 3;
    single("small, soft focus", 640, 480, 2, 10, soft, 20);
    Look steep = nominal;
    steep.angle = 360;
    steep.tiltMin = 50;
    steep.tiltMax = 62;
    steep.viewMin = 1.3;
    steep.viewMax = 2.2;
    steep.moduleMin = 3.5;
    steep.moduleMax = 5;
    single("steep perspective", 640, 480, 1, 6, steep, 21);
    Look shear = nominal;
    shear.angle = 360;
    shear.shearMin = 0.7;
    shear.shearMax = 1.2;
    shear.moduleMin = 3.5;
    shear.moduleMax = 5;
    single("sheared", 640, 480, 1, 6, shear, 22);
    Look curved = nominal;
    curved.angle = 20;
    curved.tiltMax = 15;
    curved.bendMin = 0.45;
    curved.bendMax = 0.8;
    curved.bowMax = 0.5;
    curved.moduleMin = 3.5;
    curved.moduleMax = 5;
    single("curved paper", 640, 480, 2, 8, curved, 23);
    Look dots = nominal;
    dots.angle = 360;
    dots.tiltMax = 25;
    dots.moduleMin = 3.5;
    dots.moduleMax = 6;
    dots.blur = 0;
    dots.blurModulesMin = 0.15;
    dots.blurModulesMax = 0.35;
    dots.dotMin = 0.45;
    dots.dotMax = 0.85;
    dots.roundFinders = 0.5;
    single("dot modules", 640, 480, 1, 8, dots, 24);
    Look bled = nominal;
    bled.moduleMin = 3;
    bled.moduleMax = 6;
    bled.angle = 20;
    bled.blur = 0;
    bled.blurModulesMin = 0.25;
    bled.blurModulesMax = 0.45;
    bled.noise = 4;
    bled.thresholdMin = 0.55;
    bled.thresholdMax = 0.72;
    single("thresholded, bled", 640, 480, 1, 8, bled, 25);
    Look blot = bled;
    blot.thresholdMin = 0.45;
    blot.thresholdMax = 0.62;
    blot.blob = true;
    single("dark blob", 640, 480, 1, 8, blot, 26);
    if (wanted("nested codes"))
        cats.push_back(nestedCodes("nested codes", frames, 27));
    Look tight = nominal;
    tight.tightQuietZone = true;
    tight.moduleMin = 3;
    tight.moduleMax = 5;
    tight.blur = 0.5;
    single("1-px quiet zone", 640, 480, 1, 8, tight, 28);
    Look textured = nominal;
    textured.texturedSurroundings = true;
    textured.angle = 30;
    textured.tiltMax = 20;
    single("textured surroundings", 640, 480, 1, 8, textured, 29);

    // Frames without a code.
    const std::pair<const char*, Texture> kinds[] = {{"noise", Texture::Noise},
                                                     {"wood", Texture::Wood},
                                                     {"fabric", Texture::Fabric},
                                                     {"print", Texture::Print},
                                                     {"scene", Texture::Scene}};
    uint32_t seed = 40;
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}})
        for (const auto& [label, texture] : kinds) {
            const std::string name =
                "no code: " + std::string(label) + " " + std::to_string(w) + "x" + std::to_string(h);
            if (wanted(name))
                cats.push_back(withoutCodes(name, texture, w, h, frames, seed));
            ++seed;
        }
    return cats;
}

// ---- Readers: each gives the texts it read from a frame ----

using Reader = std::function<std::vector<std::string>(const GreyFrame&)>;

std::vector<std::string> readOurs(const GreyFrame& f)
{
    const qr::DecodedCodeList codes = qr::readQrCodes(f.data(), f.width, f.height, f.stride);
    // Codes of one series joined in index order, as the text conversion does.
    std::map<std::pair<int, int>, std::vector<std::pair<int, std::string>>> series;
    std::vector<std::string> out;
    for (const qr::DecodedCode& c : codes) {
        std::string text;
        for (const qr::Segment& s : c.segments)
            text.append(s.data.begin(), s.data.end());
        if (c.count > 1)
            series[{c.count, c.parity}].push_back({c.index, text});
        else
            out.push_back(text);
    }
    for (auto& [key, parts] : series) {
        std::sort(parts.begin(), parts.end());
        std::string all;
        for (auto& p : parts)
            all += p.second;
        out.push_back(all);
    }
    return out;
}

using namespace zbar;  // zbar.h puts its C API in namespace zbar for C++

class ZbarReader {
public:
    ZbarReader() : scanner_(zbar_image_scanner_create())
    {
        zbar_image_scanner_set_config(scanner_, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner_, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    }
    ~ZbarReader() { zbar_image_scanner_destroy(scanner_); }
    ZbarReader(const ZbarReader&) = delete;
    ZbarReader& operator=(const ZbarReader&) = delete;

    std::vector<std::string> read(const GreyFrame& f)
    {
        // zbar wants rows without padding.
        zbar_image_t* img = zbar_image_create();
        zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
        zbar_image_set_size(img, unsigned(f.width), unsigned(f.height));
        zbar_image_set_data(img, f.data(), size_t(f.width) * size_t(f.height), nullptr);
        std::vector<std::string> out;
        if (zbar_scan_image(scanner_, img) > 0)
            for (const zbar_symbol_t* s = zbar_image_first_symbol(img); s; s = zbar_symbol_next(s))
                if (zbar_symbol_get_type(s) == ZBAR_QRCODE)
                    out.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
        zbar_image_destroy(img);
        return out;
    }

private:
    zbar_image_scanner_t* scanner_;
};

#if SCANPAD_HAVE_ZXING
std::vector<std::string> readZxing(const GreyFrame& f)
{
    const ZXing::ImageView view(f.data(), f.width, f.height, ZXing::ImageFormat::Lum, f.stride);
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
    // Series merged into one text each, as zxing-cpp offers; other codes as read.
    ZXing::Results parts, out;
    for (ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid())
            (r.isPartOfSequence() ? parts : out).push_back(std::move(r));
    for (ZXing::Result& r : ZXing::MergeStructuredAppendSequences(parts))
        out.push_back(std::move(r));
    std::vector<std::string> texts;
    for (const ZXing::Result& r : out)
        texts.push_back(r.text());
    return texts;
}
#endif

bool matches(std::vector<std::string> got, std::vector<std::string> want)
{
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    return got == want;
}

// A text read that the frame does not hold.
bool wrongText(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    for (const std::string& g : got)
        if (std::find(want.begin(), want.end(), g) == want.end())
            return true;
    return false;
}

struct Contender {
    std::string name;
    Reader read;
};

std::vector<Contender>& contenders()
{
    static ZbarReader zbar;
    static std::vector<Contender> list = [] {
        std::vector<Contender> l{{"scanpad", readOurs}, {"zbar", [](const GreyFrame& f) { return zbar.read(f); }}};
#if SCANPAD_HAVE_ZXING
        l.push_back({"zxing-cpp", readZxing});
#endif
        return l;
    }();
    return list;
}

std::vector<Category>& categories()
{
    static std::vector<Category> c;
    return c;
}

// ---- Measuring ----

double secondsOf(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Score {
    int good = 0;
    int wrong = 0;
    int frames = 0;
    double medianMs = 0;
    double rate() const { return frames ? double(good) / frames : 0; }
};

// Rate over all frames; time per frame the median of three runs, then the
// median over the frames.
Score measure(const Contender& c, const Category& cat)
{
    Score s;
    std::vector<double> perFrame;
    for (const Frame& f : cat.frames) {
        std::vector<std::string> got;
        std::vector<double> runs;
        for (int r = 0; r < 3; ++r)
            runs.push_back(secondsOf([&] { got = c.read(f.image); }));
        s.good += matches(got, f.texts);
        s.wrong += wrongText(got, f.texts);
        ++s.frames;
        perFrame.push_back(median(runs));
    }
    s.medianMs = median(perFrame) * 1e3;
    return s;
}

void registerBenchmarks()
{
    for (const Category& cat : categories())
        for (const Contender& c : contenders())
            benchmark::RegisterBenchmark((cat.name + "/" + c.name).c_str(), [&cat, &c](benchmark::State& state) {
                size_t i = 0, good = 0, n = 0;
                for (auto _ : state) {
                    const Frame& f = cat.frames[i++ % cat.frames.size()];
                    auto got = c.read(f.image);
                    good += matches(got, f.texts);
                    ++n;
                    benchmark::DoNotOptimize(got);
                }
                state.counters["rate"] = n ? double(good) / double(n) : 0;
            })->Unit(benchmark::kMillisecond);
}

size_t residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return size_t(std::strtoull(line.c_str() + 6, nullptr, 10));
    return 0;
}

void printTable()
{
    const auto& cs = contenders();
    size_t zx = cs.size() - 1;  // the last contender: zxing-cpp when built with it
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].name == "zxing-cpp")
            zx = i;
    std::printf("\nQR readers on the same frames (%zu frames a category; rate = frames read right, "
                "wrong = frames with a wrong text, ms = median per frame)\n",
                categories().empty() ? size_t(0) : categories()[0].frames.size());
    std::printf("%-24s", "category");
    for (const auto& c : cs)
        std::printf(" | %-9s rate wrong     ms", c.name.c_str());
    std::printf(" | ours/zxing rate   time | ours/zbar rate   time\n");
    std::vector<Score> totals(cs.size());
    bool header = false;
    for (const Category& cat : categories()) {
        if (!cat.codes && !header) {
            header = true;
            std::printf("frames without a code (rate = frames left without any text)\n");
        }
        std::vector<Score> s;
        for (const auto& c : cs)
            s.push_back(measure(c, cat));
        std::printf("%-24s", cat.name.c_str());
        for (size_t i = 0; i < s.size(); ++i) {
            std::printf(" | %14.2f %5d %6.2f", s[i].rate(), s[i].wrong, s[i].medianMs);
            if (cat.codes) {
                totals[i].good += s[i].good;
                totals[i].wrong += s[i].wrong;
                totals[i].frames += s[i].frames;
            }
        }
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf(" | %15.2f %6.2f | %14.2f %6.2f\n", ratio(s[0].rate(), s[zx].rate()),
                    ratio(s[0].medianMs, s[zx].medianMs), ratio(s[0].rate(), s[1].rate()),
                    ratio(s[0].medianMs, s[1].medianMs));
        std::fflush(stdout);
    }
    std::printf("%-24s", "all frames with codes");
    for (const Score& t : totals)
        std::printf(" | %14.3f %5d %6s", t.rate(), t.wrong, "");
    std::printf("\n");
#if !defined(__OPTIMIZE__)
    std::printf("(unoptimized build: configure with -DCMAKE_BUILD_TYPE=Release for real figures)\n");
#endif
}

// Every frame of every category in turn, `frames` reads in all, for each
// reader: operator new calls and bytes per frame, the highest the heap rose
// above where it stood, the heap still held after frame 100 and after the
// run (growth from frame to frame would show there), and resident memory
// after the first tenth and at the end. zbar allocates with malloc, which
// the heap figures do not see; resident memory does.
void printMemory(int frames)
{
    if (frames <= 0 || categories().empty())
        return;
    std::vector<const Frame*> all;
    for (const Category& cat : categories())
        for (const Frame& f : cat.frames)
            all.push_back(&f);
    std::printf("\nmemory over %d frames in a row (all categories in turn)\n", frames);
    std::printf(
        "%-10s | new calls/frame | KiB new/frame | peak heap above start KiB | heap held after frame 100, %d KiB | "
        "resident after frame %d, %d KiB\n",
        "reader", frames, frames / 10, frames);
    for (const Contender& c : contenders()) {
        c.read(*&all[0]->image);  // first-use set-up outside the figures
        const size_t live0 = heap::live, calls0 = heap::allocations, bytes0 = heap::allocated;
        heap::peak = heap::live;
        size_t heldAt100 = 0, rssTenth = 0;
        for (int i = 0; i < frames; ++i) {
            benchmark::DoNotOptimize(c.read(all[size_t(i) % all.size()]->image));
            if (i + 1 == 100)
                heldAt100 = heap::live;
            if (i + 1 == frames / 10)
                rssTenth = residentKiB();
        }
        std::printf("%-10s | %15.1f | %13.1f | %25.1f | %17.1f, %8.1f | %22zu, %zu\n", c.name.c_str(),
                    double(heap::allocations - calls0) / frames, double(heap::allocated - bytes0) / 1024 / frames,
                    double(heap::peak - live0) / 1024, (double(heldAt100) - double(live0)) / 1024,
                    (double(heap::live) - double(live0)) / 1024, rssTenth, residentKiB());
        std::fflush(stdout);
    }
}

// For work on a reader: each frame of the categories with what each reader
// made of it (+ right, - nothing or not all, ! a wrong text).
void listFrames()
{
    const auto& cs = contenders();
    for (const Category& cat : categories()) {
        std::printf("%-24s", cat.name.c_str());
        for (const Contender& c : cs) {
            std::printf(" %s ", c.name.c_str());
            for (const Frame& f : cat.frames) {
                const auto got = c.read(f.image);
                std::putchar(wrongText(got, f.texts) ? '!' : matches(got, f.texts) ? '+' : '-');
            }
        }
        std::printf("\n");
    }
}

// For profiling our reader: the frames of the categories read over and over
// for about `seconds`.
void spin(double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    size_t n = 0;
    while (std::chrono::steady_clock::now() < until)
        for (const Category& cat : categories())
            for (const Frame& f : cat.frames) {
                benchmark::DoNotOptimize(readOurs(f.image));
                ++n;
            }
    std::printf("%zu frames read\n", n);
}

void dumpFrames(const std::string& dir)
{
    for (const Category& cat : categories())
        for (size_t i = 0; i < std::min<size_t>(2, cat.frames.size()); ++i) {
            std::string name = cat.name;
            for (char& ch : name)
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    ch = '_';
            testsupport::writePng(cat.frames[i].image, dir + "/" + name + "_" + std::to_string(i) + ".png");
        }
}

std::optional<std::string> option(int& argc, char** argv, const char* name)
{
    const size_t len = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, len) == 0) {
            std::string value = argv[i] + len;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return value;
        }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    // One processor, the one we started on.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    const int frames = std::max(1, std::atoi(option(argc, argv, "--frames=").value_or("30").c_str()));
    const std::string only = option(argc, argv, "--only=").value_or("");
    const auto dump = option(argc, argv, "--dump=");
    const int memoryFrames = std::atoi(option(argc, argv, "--memory-frames=").value_or("10000").c_str());
    categories() = makeCategories(frames, only);
    if (dump)
        dumpFrames(*dump);
    if (option(argc, argv, "--list")) {
        listFrames();
        return 0;
    }
    if (const auto seconds = option(argc, argv, "--spin=")) {
        spin(std::atof(seconds->c_str()));
        return 0;
    }
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    printMemory(memoryFrames);
    benchmark::Shutdown();
    return 0;
}
