// GF(256) arithmetic; syndromes, Berlekamp-Massey for the error locator,
// Chien search for its roots, Forney for the error values.
#include "qrcode/decoder/ReedSolomon.h"

#include <array>

namespace qr::rs {
namespace {

struct Field {
    std::array<uint8_t, 512> exp{};  // doubled, so exp[a + b] needs no reduction
    std::array<int, 256> log{};

    constexpr Field()
    {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[size_t(i)] = uint8_t(x);
            log[size_t(x)] = i;
            x <<= 1;
            if (x & 0x100)
                x ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i)
            exp[size_t(i)] = exp[size_t(i - 255)];
        log[0] = 0;  // never used: zero has no logarithm
    }

    uint8_t mul(uint8_t a, uint8_t b) const
    {
        if (a == 0 || b == 0)
            return 0;
        return exp[size_t(log[a] + log[b])];
    }
    uint8_t div(uint8_t a, uint8_t b) const  // b != 0
    {
        if (a == 0)
            return 0;
        return exp[size_t(log[a] + 255 - log[b])];
    }
    uint8_t pow(int power) const  // alpha^power, any power >= 0
    {
        return exp[size_t(power % 255)];
    }
};

constexpr Field kField;

// Products of all pairs, for the syndromes: the inner loop of every decode.
struct ProductTable {
    std::array<std::array<uint8_t, 256>, 256> product{};
    ProductTable()
    {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                product[size_t(a)][size_t(b)] = kField.mul(uint8_t(a), uint8_t(b));
    }
};

const ProductTable& products()
{
    static const ProductTable table;
    return table;
}

// Polynomial with coefficient i at index i.
using Poly = std::vector<uint8_t>;

uint8_t evaluate(const Poly& p, uint8_t x)
{
    uint8_t y = 0;
    for (size_t i = p.size(); i-- > 0;)
        y = uint8_t(kField.mul(y, x) ^ p[i]);
    return y;
}

// Syndrome j is the block's value at alpha^j; true when all are zero.
bool syndromes(std::span<const uint8_t> block, int ec, Poly& s)
{
    s.assign(size_t(ec), 0);
    bool zero = true;
    const ProductTable& table = products();
    for (int j = 0; j < ec; ++j) {
        const auto& byX = table.product[kField.pow(j)];
        uint8_t y = 0;
        for (uint8_t c : block)
            y = uint8_t(byX[y] ^ c);
        s[size_t(j)] = y;
        zero = zero && y == 0;
    }
    return zero;
}

// Berlekamp-Massey: the shortest error locator Lambda(x) whose linear
// recurrence generates the syndromes; its length goes to `length`.
Poly errorLocator(const Poly& s, int& length)
{
    Poly c{1};
    Poly b{1};
    int l = 0;
    int shift = 1;
    uint8_t lastDiscrepancy = 1;
    for (size_t n = 0; n < s.size(); ++n) {
        uint8_t d = s[n];
        for (int i = 1; i <= l && size_t(i) < c.size(); ++i)
            d ^= kField.mul(c[size_t(i)], s[n - size_t(i)]);
        if (d == 0) {
            ++shift;
            continue;
        }
        const uint8_t factor = kField.div(d, lastDiscrepancy);
        Poly next = c;
        if (next.size() < b.size() + size_t(shift))
            next.resize(b.size() + size_t(shift), 0);
        for (size_t i = 0; i < b.size(); ++i)
            next[i + size_t(shift)] ^= kField.mul(factor, b[i]);
        if (2 * l <= int(n)) {
            b = c;
            l = int(n) + 1 - l;
            lastDiscrepancy = d;
            shift = 1;
        } else {
            ++shift;
        }
        c = std::move(next);
    }
    while (c.size() > 1 && c.back() == 0)
        c.pop_back();
    length = l;
    return c;
}

}  // namespace

std::vector<uint8_t> checkCodewords(std::span<const uint8_t> data, int ec)
{
    if (ec <= 0 || ec > 254)
        return {};
    // Generator g(x) = prod (x - alpha^i), i = 0..ec-1; highest power first.
    std::vector<uint8_t> g{1};
    for (int i = 0; i < ec; ++i) {
        std::vector<uint8_t> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= kField.mul(g[k], kField.pow(i));
        }
        g = std::move(next);
    }
    // Remainder of data(x) * x^ec divided by g(x).
    std::vector<uint8_t> rem(size_t(ec), 0);
    for (uint8_t d : data) {
        const uint8_t factor = uint8_t(d ^ rem[0]);
        for (int k = 0; k + 1 < ec; ++k)
            rem[size_t(k)] = uint8_t(rem[size_t(k) + 1] ^ kField.mul(factor, g[size_t(k) + 1]));
        rem[size_t(ec) - 1] = kField.mul(factor, g[size_t(ec)]);
    }
    return rem;
}

bool isCodeword(std::span<const uint8_t> block, int ec)
{
    if (ec <= 0 || block.size() > 255 || block.size() <= size_t(ec))
        return false;
    Poly s;
    return syndromes(block, ec, s);
}

std::optional<int> correct(std::span<uint8_t> block, int ec)
{
    const int n = int(block.size());
    if (ec <= 0 || n > 255 || n <= ec)
        return std::nullopt;
    Poly s;
    if (syndromes(block, ec, s))
        return 0;

    int errors = 0;
    const Poly lambda = errorLocator(s, errors);
    if (errors == 0 || 2 * errors > ec || int(lambda.size()) - 1 != errors)
        return std::nullopt;

    // Chien search over the block's own positions: an error at power p
    // (codeword n - 1 - p) makes alpha^-p a root of Lambda.
    std::vector<int> powers;
    for (int p = 0; p < n && int(powers.size()) <= errors; ++p) {
        if (evaluate(lambda, kField.pow(255 - p)) == 0)
            powers.push_back(p);
    }
    if (int(powers.size()) != errors)
        return std::nullopt;  // roots outside the block, or a repeated root

    // Omega(x) = S(x) Lambda(x) mod x^ec.
    Poly omega(size_t(ec), 0);
    for (size_t i = 0; i < s.size(); ++i)
        for (size_t k = 0; k < lambda.size() && i + k < size_t(ec); ++k)
            omega[i + k] ^= kField.mul(s[i], lambda[k]);
    // Formal derivative: in characteristic 2 only the odd terms remain.
    Poly derivative(lambda.size() > 1 ? lambda.size() - 1 : 1, 0);
    for (size_t i = 1; i < lambda.size(); i += 2)
        derivative[i - 1] = lambda[i];

    std::vector<uint8_t> fixed(block.begin(), block.end());
    for (int p : powers) {
        const uint8_t x = kField.pow(p);
        const uint8_t xInverse = kField.pow(255 - p);
        const uint8_t denominator = evaluate(derivative, xInverse);
        if (denominator == 0)
            return std::nullopt;
        // Forney with the first root alpha^0: e = X * Omega(1/X) / Lambda'(1/X).
        const uint8_t value = kField.mul(x, kField.div(evaluate(omega, xInverse), denominator));
        if (value == 0)
            return std::nullopt;
        fixed[size_t(n - 1 - p)] ^= value;
    }
    if (!syndromes(fixed, ec, s))
        return std::nullopt;
    std::copy(fixed.begin(), fixed.end(), block.begin());
    return errors;
}

}  // namespace qr::rs
