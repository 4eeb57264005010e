// Big-number binary text, bitwise operations, shifts and random values. The bit operations work
// on the value in base 2^32, converted from and back to the decimal parts; negative values take
// part in two's complement with unlimited sign bits.
#include <cstring>

#include "lib/random.h"
#include "plugins/bignum/bignum.h"

namespace {

using words = std::vector<uint32_t>;
constexpr uint64_t kBase = bignum::BASE;

// No value within the digit limit has this many bits (2^21590 already has 6500 digits): a shift
// or mask that would make more is an overflow without computing it.
constexpr uint64_t kMaxBits = 21600;

void trim_words(words& w) {
    while (!w.empty() && w.back() == 0) w.pop_back();
}

// Decimal parts to base 2^32.
words to_words(const std::vector<uint32_t>& dec) {
    words w;
    w.reserve(dec.size());
    for (size_t i = dec.size(); i-- > 0;) {
        uint64_t carry = dec[i];
        for (uint32_t& x : w) {
            uint64_t t = static_cast<uint64_t>(x) * kBase + carry;
            x = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry) w.push_back(static_cast<uint32_t>(carry));
    }
    trim_words(w);
    return w;
}

// Base 2^32 to decimal parts.
std::vector<uint32_t> from_words(const words& w) {
    std::vector<uint32_t> dec;
    dec.reserve(w.size() * 32 / 29 + 2);
    for (size_t i = w.size(); i-- > 0;) {
        uint64_t carry = w[i];
        for (uint32_t& d : dec) {
            // d < 10^9, so d * 2^32 + carry stays below 2^64.
            uint64_t t = (static_cast<uint64_t>(d) << 32) + carry;
            d = static_cast<uint32_t>(t % kBase);
            carry = t / kBase;
        }
        while (carry) {
            dec.push_back(static_cast<uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }
    bignum::trim(dec);
    return dec;
}

uint64_t bit_length(const words& w) {
    if (w.empty()) return 0;
    return (w.size() - 1) * 32 + (32 - static_cast<uint64_t>(__builtin_clz(w.back())));
}

// The value as n words of two's complement (n large enough to hold it and its sign).
words twos(const bignum& x, size_t n) {
    words w = to_words(x.limbs);
    if (!x.negative) {
        w.resize(n, 0);
        return w;
    }
    // -m is ~(m - 1).
    for (uint32_t& v : w) {
        if (v--) break;
    }
    w.resize(n, 0);
    for (uint32_t& v : w) v = ~v;
    return w;
}

// The value of n words of two's complement whose top bit gives the sign.
bignum from_twos(words w) {
    bool negative = !w.empty() && (w.back() >> 31);
    if (negative) {
        for (uint32_t& v : w) v = ~v;
        for (uint32_t& v : w) {
            if (++v) break;
        }
    }
    trim_words(w);
    return bignum::from_magnitude(from_words(w), negative);
}

enum class bit_op { AND, OR, XOR };

bignum bitwise(const bignum& a, const bignum& b, bit_op op) {
    words ma = to_words(a.limbs), mb = to_words(b.limbs);
    // One word more than either magnitude: room for the sign bit.
    size_t n = (ma.size() > mb.size() ? ma.size() : mb.size()) + 1;
    words ta = twos(a, n), tb = twos(b, n);
    for (size_t i = 0; i < n; ++i) {
        switch (op) {
            case bit_op::AND: ta[i] &= tb[i]; break;
            case bit_op::OR: ta[i] |= tb[i]; break;
            case bit_op::XOR: ta[i] ^= tb[i]; break;
        }
    }
    return from_twos(std::move(ta));
}

// An integer from 0 to bound - 1 (bound >= 1), every one equally likely.
uint32_t uniform_below(uint32_t bound) {
    // Words from the top partial span would favour the small values: they are drawn again.
    const uint64_t span = uint64_t{1} << 32;
    const uint64_t limit = span - span % bound;
    for (;;) {
        uint64_t w = mt_genrand();
        if (w < limit) return static_cast<uint32_t>(w % bound);
    }
}

}  // namespace

std::string bignum::to_binary(const bignum& x) {
    words w = to_words(x.limbs);
    if (w.empty()) return "0";
    std::string s;
    s.reserve(static_cast<size_t>(bit_length(w)));
    for (uint64_t i = bit_length(w); i-- > 0;) s += ((w[i / 32] >> (i % 32)) & 1) ? '1' : '0';
    return s;
}

bignum_status bignum::from_binary(const char* text, bignum& out) {
    if (!text) text = "";
    if (text[0] == '0' && text[1] == 'b') text += 2;
    for (const char* p = text; *p; ++p)
        if (*p != '0' && *p != '1') return BIGNUM_NOT_A_NUMBER;
    while (*text == '0') ++text;
    size_t n = strlen(text);
    if (n > kMaxBits) return BIGNUM_OVERFLOW;
    words w((n + 31) / 32, 0);
    for (size_t i = 0; i < n; ++i)
        if (text[n - 1 - i] == '1') w[i / 32] |= uint32_t{1} << (i % 32);
    out = from_magnitude(from_words(w), false);
    return BIGNUM_OK;
}

bignum bignum::bit_and(const bignum& a, const bignum& b) { return bitwise(a, b, bit_op::AND); }
bignum bignum::bit_or(const bignum& a, const bignum& b) { return bitwise(a, b, bit_op::OR); }
bignum bignum::bit_xor(const bignum& a, const bignum& b) { return bitwise(a, b, bit_op::XOR); }

bignum bignum::bit_not(const bignum& x) {
    if (x.negative) return from_magnitude(sub_limbs(x.limbs, {1}), false);
    if (x.is_zero()) return bignum(1);
    words w = to_words(x.limbs);
    uint64_t bits = bit_length(w);
    for (uint32_t& v : w) v = ~v;
    if (bits % 32) w.back() &= (uint32_t{1} << (bits % 32)) - 1;
    trim_words(w);
    return from_magnitude(from_words(w), false);
}

bignum_status bignum::mask_bits(const bignum& x, uint64_t width, bignum& out) {
    if (width == 0) {
        out = bignum();
        return BIGNUM_OK;
    }
    words m = to_words(x.limbs);
    if (!x.negative && width >= bit_length(m)) {
        out = x;
        return BIGNUM_OK;
    }
    // A negative value has ones in every bit above its own: the mask keeps width of them.
    if (x.negative && width > kMaxBits) return BIGNUM_OVERFLOW;
    size_t keep = static_cast<size_t>((width + 31) / 32);
    size_t n = (m.size() + 1 > keep ? m.size() + 1 : keep);
    words w = twos(x, n);
    w.resize(keep);
    if (width % 32) w.back() &= (uint32_t{1} << (width % 32)) - 1;
    trim_words(w);
    out = from_magnitude(from_words(w), false);
    return BIGNUM_OK;
}

bignum_status bignum::shift_left(const bignum& x, uint64_t n, bignum& out) {
    if (x.is_zero()) {
        out = bignum();
        return BIGNUM_OK;
    }
    words m = to_words(x.limbs);
    if (n > kMaxBits || bit_length(m) + n > kMaxBits) return BIGNUM_OVERFLOW;
    size_t whole = static_cast<size_t>(n / 32);
    unsigned part = static_cast<unsigned>(n % 32);
    words w(whole, 0);
    uint32_t carry = 0;
    for (uint32_t v : m) {
        w.push_back(part ? (v << part) | carry : v);
        carry = part ? v >> (32 - part) : 0;
    }
    if (carry) w.push_back(carry);
    out = from_magnitude(from_words(w), x.negative);
    return BIGNUM_OK;
}

bignum bignum::shift_right(const bignum& x, uint64_t n) {
    // For x < 0 the arithmetic shift is -(((|x| - 1) >> n) + 1).
    std::vector<uint32_t> mag = x.negative ? sub_limbs(x.limbs, {1}) : x.limbs;
    words m = to_words(mag);
    words w;
    if (n < bit_length(m)) {
        size_t whole = static_cast<size_t>(n / 32);
        unsigned part = static_cast<unsigned>(n % 32);
        for (size_t i = whole; i < m.size(); ++i) {
            uint32_t high = (part && i + 1 < m.size()) ? m[i + 1] << (32 - part) : 0;
            w.push_back((m[i] >> part) | high);
        }
        trim_words(w);
    }
    bignum r = from_magnitude(from_words(w), false);
    if (!x.negative) return r;
    return from_magnitude(add_limbs(r.limbs, {1}), true);
}

bignum bignum::rnd(const bignum& lo, const bignum& hi) {
    // lo + a value drawn below hi - lo + 1: every part below the top one is uniform, the top part
    // uniform up to the bound's own top part, and a draw at or above the bound is drawn again
    // (at most half of them).
    bignum span = increment(subtract(hi, lo));
    if (span.limbs.empty() || (span.limbs.size() == 1 && span.limbs[0] == 1)) return lo;
    const std::vector<uint32_t>& bound = span.limbs;
    std::vector<uint32_t> v(bound.size());
    for (;;) {
        for (size_t i = 0; i + 1 < bound.size(); ++i) v[i] = uniform_below(static_cast<uint32_t>(kBase));
        v.back() = uniform_below(bound.back() + 1);
        std::vector<uint32_t> t = v;
        trim(t);
        if (compare_limbs(t, bound) < 0) return add(lo, from_magnitude(std::move(t), false));
    }
}
