// Our QR reader against zbar's QR reader and zxing-cpp on the same generated
// frames, per category: decode rate (frames whose texts all match) and time
// per frame. Google Benchmark times each reader per category (the frames
// read in turn); at the end a table of rates and median times per frame
// with their ratios to the best peer is printed.
//
//   bench_qr                       all categories, then the table
//   bench_qr --benchmark_filter=X  only some timings (the table still covers all)
//   bench_qr --frames=N            N frames per category (default 30)
#include <benchmark/benchmark.h>
#include <zbar.h>

#if SCANPAD_HAVE_ZXING
#define ZX_USE_UTF8 1  // Result::text() as UTF-8 std::string
#include <ZXing/ReadBarcode.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qrcode/QrReader.h"
#include "support/QrGrids.h"
#include "support/QrImages.h"

namespace {

using testsupport::CodePlacement;
using testsupport::GreyFrame;

// ---- Frames ----

struct Frame {
    GreyFrame image;
    std::vector<std::string> texts;  // one per code, or the joined text of a series
};

struct Category {
    std::string name;
    std::vector<Frame> frames;
};

std::string randomText(std::mt19937& rng, int length) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -.:/?=&_";
    std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 2);
    std::string s;
    for (int i = 0; i < length; ++i)
        s += kChars[pick(rng)];
    return s;
}

double uniform(std::mt19937& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
int uniformInt(std::mt19937& rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
char randomLevel(std::mt19937& rng) { return "LMQH"[uniformInt(rng, 0, 3)]; }

struct Look {
    double moduleMin = 3, moduleMax = 5;
    double angle = 8;  // +- degrees (>= 180: any)
    double tiltMin = 0, tiltMax = 8;
    double blur = 0.6;
    double blurPerModule = 0;  // extra blur sigma as a fraction of the module size
    double noise = 2;
    bool lowContrast = false;
};

CodePlacement placement(std::mt19937& rng, const Look& look, int dim, double cx, double cy, double room) {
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
    return p;
}

void degrade(std::mt19937& rng, GreyFrame& f, const Look& look, double moduleSize) {
    testsupport::gaussianBlur(f, look.blur + look.blurPerModule * moduleSize);
    if (look.lowContrast) {
        // A dim, flat exposure: the whole frame squeezed, lit unevenly.
        testsupport::squeezeContrast(f, uniformInt(rng, 70, 90), uniformInt(rng, 150, 170));
        testsupport::applyLighting(f, uniform(rng, 0.6, 0.9), uniform(rng, 1.0, 1.3), uniform(rng, 0.85, 1.0),
                                   uniform(rng, 1.0, 1.15));
    }
    if (look.noise > 0)
        testsupport::addNoise(f, look.noise, uint32_t(rng()));
}

// One code per frame.
Category singleCodes(const std::string& name, int frames, int width, int height, int minVersion, int maxVersion,
                     const Look& look, uint32_t seed) {
    Category c{name, {}};
    std::mt19937 rng(seed);
    while (int(c.frames.size()) < frames) {
        const int version = uniformInt(rng, minVersion, maxVersion);
        const char level = randomLevel(rng);
        // A text that needs about this version.
        auto probe = testsupport::encodeText("x", level, version);
        if (!probe)
            continue;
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
            continue;
        GreyFrame f(width, height, 235);
        const auto p = placement(rng, look, m->width(), width / 2.0 + uniform(rng, -width * 0.05, width * 0.05),
                                 height / 2.0 + uniform(rng, -height * 0.05, height * 0.05), std::min(width, height));
        testsupport::drawCode(f, *m, p);
        degrade(rng, f, look, p.moduleSize);
        c.frames.push_back({std::move(f), {text}});
    }
    return c;
}

// Two to four codes in a 2 x 2 grid of cells; as a structured-append series
// when `series`.
Category manyCodes(const std::string& name, int frames, bool series, uint32_t seed) {
    Category c{name, {}};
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
        c.frames.push_back({std::move(f), texts});
    }
    return c;
}

std::vector<Category> makeCategories(int frames) {
    std::vector<Category> cats;
    Look nominal;
    cats.push_back(singleCodes("nominal", frames, 640, 480, 1, 10, nominal, 1));
    Look small = nominal;
    small.moduleMin = 2.0;
    small.moduleMax = 2.6;
    small.angle = 5;
    small.tiltMax = 5;
    small.blur = 0.5;
    cats.push_back(singleCodes("small modules", frames, 640, 480, 2, 8, small, 2));
    Look high = nominal;
    high.moduleMin = 3.2;
    high.moduleMax = 4.5;
    high.angle = 5;
    high.tiltMax = 5;
    cats.push_back(singleCodes("high version", frames, 1280, 960, 20, 40, high, 3));
    Look rotation = nominal;
    rotation.angle = 360;
    cats.push_back(singleCodes("rotation", frames, 640, 480, 1, 8, rotation, 4));
    Look tilt = nominal;
    tilt.angle = 360;
    tilt.tiltMin = 25;
    tilt.tiltMax = 35;
    tilt.moduleMin = 3.5;
    cats.push_back(singleCodes("perspective", frames, 640, 480, 1, 8, tilt, 5));
    Look blur = nominal;
    blur.moduleMin = 4;
    blur.moduleMax = 6;
    blur.blur = 0;
    blur.blurPerModule = 0.33;
    cats.push_back(singleCodes("blur", frames, 640, 480, 1, 8, blur, 6));
    Look poor = nominal;
    poor.lowContrast = true;
    poor.noise = 7;
    cats.push_back(singleCodes("noise, low contrast", frames, 640, 480, 1, 8, poor, 7));
    cats.push_back(manyCodes("several codes", frames, false, 8));
    cats.push_back(manyCodes("structured append", frames, true, 9));
    return cats;
}

// ---- Readers: each gives the texts it read from a frame ----

using Reader = std::function<std::vector<std::string>(const GreyFrame&)>;

std::vector<std::string> readOurs(const GreyFrame& f) {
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
    ZbarReader() : scanner_(zbar_image_scanner_create()) {
        zbar_image_scanner_set_config(scanner_, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner_, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    }
    ~ZbarReader() { zbar_image_scanner_destroy(scanner_); }
    ZbarReader(const ZbarReader&) = delete;
    ZbarReader& operator=(const ZbarReader&) = delete;

    std::vector<std::string> read(const GreyFrame& f) {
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
std::vector<std::string> readZxing(const GreyFrame& f) {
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

bool matches(std::vector<std::string> got, std::vector<std::string> want) {
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    return got == want;
}

struct Contender {
    std::string name;
    Reader read;
};

std::vector<Contender>& contenders() {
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

std::vector<Category>& categories() {
    static std::vector<Category> c;
    return c;
}

// ---- Measuring ----

double secondsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Score {
    double rate = 0;
    double medianMs = 0;
};

// Rate over all frames; time per frame the median of three runs, then the
// median over the frames.
Score measure(const Contender& c, const Category& cat) {
    int good = 0;
    std::vector<double> perFrame;
    for (const Frame& f : cat.frames) {
        std::vector<std::string> got;
        std::vector<double> runs;
        for (int r = 0; r < 3; ++r)
            runs.push_back(secondsOf([&] { got = c.read(f.image); }));
        good += matches(got, f.texts);
        perFrame.push_back(median(runs));
    }
    return {cat.frames.empty() ? 0 : double(good) / cat.frames.size(), median(perFrame) * 1e3};
}

void registerBenchmarks() {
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
    // Rejecting frames without a code.
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}})
        for (bool paper : {false, true}) {
            const std::string name = "empty " + std::to_string(w) + "x" + std::to_string(h) + (paper ? " paper" : " uniform");
            benchmark::RegisterBenchmark(name.c_str(), [w = w, h = h, paper](benchmark::State& state) {
                GreyFrame f(w, h, 200);
                if (paper) {
                    testsupport::applyLighting(f, 0.85, 1.1);
                    testsupport::addNoise(f, 2, 7);
                }
                for (auto _ : state)
                    benchmark::DoNotOptimize(qr::readQrCodes(f.data(), f.width, f.height, f.stride));
            })->Unit(benchmark::kMicrosecond);
        }
}

void printTable() {
    const auto& cs = contenders();
    std::printf("\nQR readers on the same frames (%zu frames a category; time = median ms per frame)\n",
                categories().empty() ? size_t(0) : categories()[0].frames.size());
    std::printf("%-22s", "category");
    for (const auto& c : cs)
        std::printf(" | %-9s rate   ms", c.name.c_str());
    std::printf(" | ours/best peer: rate   time\n");
    for (const Category& cat : categories()) {
        std::vector<Score> s;
        for (const auto& c : cs)
            s.push_back(measure(c, cat));
        double bestRate = 0, fastest = 1e30;
        for (size_t i = 1; i < s.size(); ++i) {
            bestRate = std::max(bestRate, s[i].rate);
            fastest = std::min(fastest, s[i].medianMs);
        }
        std::printf("%-22s", cat.name.c_str());
        for (const Score& x : s)
            std::printf(" | %14.2f %6.2f", x.rate, x.medianMs);
        std::printf(" | %20.2f %6.2f\n", bestRate > 0 ? s[0].rate / bestRate : 0.0, s[0].medianMs / fastest);
    }
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}}) {
        GreyFrame f(w, h, 200);
        std::vector<double> t;
        for (int i = 0; i < 200; ++i)
            t.push_back(secondsOf([&] { benchmark::DoNotOptimize(qr::readQrCodes(f.data(), f.width, f.height, f.stride)); }));
        std::printf("empty %dx%d frame rejected by scanpad in %.3f ms (median of 200)\n", w, h, median(t) * 1e3);
    }
#if !defined(__OPTIMIZE__)
    std::printf("(unoptimized build: configure with -DCMAKE_BUILD_TYPE=Release for real figures)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 30;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            frames = std::max(1, std::atoi(argv[i] + 9));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    categories() = makeCategories(frames);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
