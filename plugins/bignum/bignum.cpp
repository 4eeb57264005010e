// The big-number value: text form, comparison, sums, products and the small derived operations.
#include "plugins/bignum/bignum.h"

#include <cstring>

namespace {

constexpr uint32_t kBase = bignum::BASE;

// A power of the base for the digit count of a part.
constexpr uint32_t kPow10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Limbs are stored lowest first in base 10^9, and zero has none. For example 5000000007 becomes
// the limbs 7 and 5.
bignum::bignum(int64_t value) {
    negative = value < 0;
    // Wrapping negation: the magnitude of INT64_MIN is representable as unsigned.
    uint64_t m = negative ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    while (m) {
        limbs.push_back(static_cast<uint32_t>(m % kBase));
        m /= kBase;
    }
}

// ---- Limb helpers ---------------------------------------------------------------------------------

void bignum::trim(std::vector<uint32_t>& v) {
    while (!v.empty() && v.back() == 0) v.pop_back();
}

// Both vectors must be trimmed, because a longer one is taken as larger without looking at its
// limbs. With equal lengths the highest differing limb decides.
int bignum::compare_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// The result has one limb more than the longer input for a final carry; trim removes it when it
// stays zero.
std::vector<uint32_t> bignum::add_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    const std::vector<uint32_t>& longer = a.size() >= b.size() ? a : b;
    const std::vector<uint32_t>& shorter = a.size() >= b.size() ? b : a;
    std::vector<uint32_t> r(longer.size() + 1);
    uint32_t carry = 0;
    for (size_t i = 0; i < longer.size(); ++i) {
        // At most 999999999 twice plus 1, which is 1999999999 and fits in 32 bits.
        uint32_t s = longer[i] + (i < shorter.size() ? shorter[i] : 0) + carry;
        carry = s >= kBase ? 1 : 0;
        r[i] = carry ? s - kBase : s;
    }
    r[longer.size()] = carry;
    trim(r);
    return r;
}

// a must be at least as large as b. Otherwise the last borrow is lost and limbs of b beyond a's
// length are not read.
std::vector<uint32_t> bignum::sub_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<uint32_t> r(a.size());
    uint32_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        uint32_t take = (i < b.size() ? b[i] : 0) + borrow;
        if (a[i] >= take) {
            r[i] = a[i] - take;
            borrow = 0;
        } else {
            r[i] = a[i] + kBase - take;
            borrow = 1;
        }
    }
    trim(r);
    return r;
}

// Long multiplication, one row for each limb of a. The product can't need more limbs than both
// inputs together, which fixes the size of r. An empty input is zero and gives an empty product.
std::vector<uint32_t> bignum::mul_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<uint32_t> r(a.size() + b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == 0) continue;
        uint64_t carry = 0;
        const uint64_t ai = a[i];
        for (size_t j = 0; j < b.size(); ++j) {
            // Below 10^9 + 10^18 - 2*10^9 + 1 + 10^9: inside 64 bits.
            uint64_t t = r[i + j] + ai * b[j] + carry;
            r[i + j] = static_cast<uint32_t>(t % kBase);
            carry = t / kBase;
        }
        // The carry left by the row goes into the limbs above it.
        for (size_t k = i + b.size(); carry; ++k) {
            uint64_t t = r[k] + carry;
            r[k] = static_cast<uint32_t>(t % kBase);
            carry = t / kBase;
        }
    }
    trim(r);
    return r;
}

// Computes a * m + add in place. Doubling the single limb 999999999 gives 1999999998, so the limb
// becomes 999999998 and the carry 1 is appended. With an empty a the result is just add.
void bignum::mul_small(std::vector<uint32_t>& a, uint32_t m, uint32_t add) {
    uint64_t carry = add;
    for (uint32_t& limb : a) {
        uint64_t t = static_cast<uint64_t>(limb) * m + carry;
        limb = static_cast<uint32_t>(t % kBase);
        carry = t / kBase;
    }
    while (carry) {
        a.push_back(static_cast<uint32_t>(carry % kBase));
        carry /= kBase;
    }
    trim(a);
}

// Divides in place from the highest limb down and returns the remainder. d must not be zero. The
// running remainder stays below d, so each quotient digit fits its limb and the 64-bit value can't
// overflow.
uint32_t bignum::div_small(std::vector<uint32_t>& a, uint32_t d) {
    uint64_t r = 0;
    for (size_t i = a.size(); i-- > 0;) {
        uint64_t cur = r * kBase + a[i];
        a[i] = static_cast<uint32_t>(cur / d);
        r = cur % d;
    }
    trim(a);
    return static_cast<uint32_t>(r);
}

// The common way to build a result: the limbs are trimmed and in place before the sign is set.
bignum bignum::from_magnitude(std::vector<uint32_t> limbs, bool negative) {
    bignum r;
    trim(limbs);
    r.limbs = std::move(limbs);
    r.set_negative(negative);
    return r;
}

// ---- Text -----------------------------------------------------------------------------------------

bignum_status bignum::from_text(const char* text, bignum& out) {
    // Missing text counts as zero and not as an error.
    if (!text || !*text) {
        out = bignum();
        return BIGNUM_OK;
    }
    const char* p = text;
    bool neg = false;
    // Takes one sign at most; a second one fails the digit test below.
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    const char* int_start = p;
    while (is_digit(*p)) ++p;
    const char* int_end = p;
    bool any_digit = int_end > int_start;
    // The fraction is checked and then dropped: "-3.75" gives -3 and ".5" gives 0, while a lone
    // "." has no digit and is refused.
    if (*p == '.') {
        ++p;
        while (is_digit(*p)) {
            ++p;
            any_digit = true;
        }
    }
    if (*p || !any_digit) return BIGNUM_NOT_A_NUMBER;
    // High-order zeros say nothing about the size of the value.
    while (int_start < int_end && *int_start == '0') ++int_start;
    // Just the integer digits after the leading zeros count towards the limit. On either error out
    // keeps its former value.
    size_t n = static_cast<size_t>(int_end - int_start);
    if (n > static_cast<size_t>(BIGNUM_MAX_DIGITS)) return BIGNUM_OVERFLOW;
    std::vector<uint32_t> limbs;
    limbs.reserve(n / BASE_DIGITS + 1);
    // Cuts groups of nine digits from the right, so the lowest limb comes first: "1234567890123"
    // gives 567890123 and then 1234.
    for (const char* end = int_end; end > int_start;) {
        const char* begin = end - BASE_DIGITS > int_start ? end - BASE_DIGITS : int_start;
        uint32_t limb = 0;
        for (const char* c = begin; c < end; ++c) limb = limb * 10 + static_cast<uint32_t>(*c - '0');
        limbs.push_back(limb);
        end = begin;
    }
    out = from_magnitude(std::move(limbs), neg);
    return BIGNUM_OK;
}

std::string bignum::to_text() const {
    if (limbs.empty()) return "0";
    std::string s;
    s.reserve(limbs.size() * BASE_DIGITS + 1);
    if (negative) s += '-';
    s += std::to_string(limbs.back());
    char part[BASE_DIGITS];
    // Limbs below the top one are written with all nine digits, zeros included. Limbs 7 and 5 give
    // "5000000007"; without the padding they would read "57".
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        uint32_t v = limbs[i];
        for (int k = BASE_DIGITS - 1; k >= 0; --k) {
            part[k] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        s.append(part, BASE_DIGITS);
    }
    return s;
}

// Zero counts as one digit. Otherwise the lower limbs count nine each and the top limb is
// measured: limbs 7 and 5 have 9 + 1 = 10 digits.
int bignum::digit_count() const {
    if (limbs.empty()) return 1;
    int top = 1;
    while (top < 10 && limbs.back() >= kPow10[top]) ++top;
    return static_cast<int>(limbs.size() - 1) * BASE_DIGITS + top;
}

// Returns false and leaves out alone when the value doesn't fit. Three limbs stay below 10^27,
// which the 128-bit sum holds easily.
bool bignum::to_int64(int64_t& out) const {
    if (limbs.size() > 3) return false;
    unsigned __int128 m = 0;
    for (size_t i = limbs.size(); i-- > 0;) m = m * kBase + limbs[i];
    // The same bound serves both signs, so INT64_MIN is refused, and the negation below can't
    // overflow.
    if (m > static_cast<unsigned __int128>(INT64_MAX)) return false;
    out = negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
    return true;
}

// ---- Comparison -----------------------------------------------------------------------------------

int bignum::compare_magnitude(const bignum& a, const bignum& b) { return compare_limbs(a.limbs, b.limbs); }

// Different signs decide at once, which relies on zero not being marked negative. For two
// negatives the order turns round: -5 has the larger magnitude than -3 and compares below it.
int bignum::compare(const bignum& a, const bignum& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int c = compare_limbs(a.limbs, b.limbs);
    return a.negative ? -c : c;
}

// ---- Arithmetic -----------------------------------------------------------------------------------

bignum bignum::add(const bignum& a, const bignum& b) {
    if (a.negative == b.negative) return from_magnitude(add_limbs(a.limbs, b.limbs), a.negative);
    // Opposite signs: the larger magnitude keeps its sign.
    int c = compare_limbs(a.limbs, b.limbs);
    if (c == 0) return bignum();
    // sub_limbs needs the larger magnitude first, hence the two mirrored calls.
    if (c > 0) return from_magnitude(sub_limbs(a.limbs, b.limbs), a.negative);
    return from_magnitude(sub_limbs(b.limbs, a.limbs), b.negative);
}

// Adds a negated copy of b, so the sign cases live in add alone.
bignum bignum::subtract(const bignum& a, const bignum& b) {
    bignum minus_b = b;
    minus_b.set_negative(!b.negative);
    return add(a, minus_b);
}

bignum bignum::multiply(const bignum& a, const bignum& b) {
    return from_magnitude(mul_limbs(a.limbs, b.limbs), a.negative != b.negative);
}

bignum bignum::increment(const bignum& a) { return add(a, bignum(1)); }
bignum bignum::decrement(const bignum& a) { return add(a, bignum(-1)); }

bignum bignum::abs(const bignum& a) { return from_magnitude(a.limbs, false); }

// Halves the magnitude and drops the remainder, so it rounds toward zero: -7 gives -3.
bignum bignum::div2(const bignum& a) {
    std::vector<uint32_t> m = a.limbs;
    div_small(m, 2);
    return from_magnitude(std::move(m), a.negative);
}

bignum bignum::times2(const bignum& a) {
    std::vector<uint32_t> m = a.limbs;
    mul_small(m, 2);
    return from_magnitude(std::move(m), a.negative);
}

bignum bignum::div10(const bignum& a) {
    std::vector<uint32_t> m = a.limbs;
    div_small(m, 10);
    return from_magnitude(std::move(m), a.negative);
}

// The base is even, so the lowest limb alone decides; zero has no limbs and is even.
bool bignum::is_even(const bignum& a) { return a.limbs.empty() || a.limbs[0] % 2 == 0; }

// e must not be negative. It is tested for zero before the base, so 0 to the power 0 is 1. Bases
// 0, 1 and -1 are answered early because their powers stay small for any exponent, even one that
// doesn't fit in 64 bits.
bignum_status bignum::pow(const bignum& base, const bignum& e, bignum& out) {
    if (e.is_zero()) {
        out = bignum(1);
        return BIGNUM_OK;
    }
    bool odd = !is_even(e);
    if (base.is_zero()) {
        out = bignum();
        return BIGNUM_OK;
    }
    if (base.limbs.size() == 1 && base.limbs[0] == 1) {
        out = bignum(base.negative && odd ? -1 : 1);
        return BIGNUM_OK;
    }
    // From here |base| >= 2, so the power has more than e * log10(2) digits and at least
    // (digits of base - 1) * e + 1: both bounds find an oversized power before it is computed.
    int64_t n = 0;
    // log10(2) is about 0.301, so an exponent above four times the limit gives more than 1.2 times
    // the allowed digits even for base 2.
    if (!e.to_int64(n) || n > 4 * BIGNUM_MAX_DIGITS) return BIGNUM_OVERFLOW;
    if (static_cast<int64_t>(base.digit_count() - 1) * n >= BIGNUM_MAX_DIGITS) return BIGNUM_OVERFLOW;
    std::vector<uint32_t> result{1};
    std::vector<uint32_t> square = base.limbs;
    // Square and multiply from the lowest bit. For n = 5 the result takes the base, skips its
    // square and takes the fourth power. The break comes before the squaring, which saves a last
    // and largest product that would go unused.
    for (uint64_t k = static_cast<uint64_t>(n);;) {
        if (k & 1) result = mul_limbs(result, square);
        k >>= 1;
        if (!k) break;
        square = mul_limbs(square, square);
    }
    out = from_magnitude(std::move(result), base.negative && odd);
    return BIGNUM_OK;
}

bignum_status bignum::pow2(const bignum& n, bignum& out) { return pow(bignum(2), n, out); }

// For 0 and 1 the loop doesn't run and the answer is 1.
bignum bignum::fact(uint32_t n) {
    std::vector<uint32_t> r{1};
    for (uint32_t i = 2; i <= n; ++i) mul_small(r, i);
    return from_magnitude(std::move(r), false);
}

bignum bignum::fib(uint32_t n) {
    // Fast doubling over the bits of n: with a = F(k), b = F(k+1),
    // F(2k) = a * (2b - a) and F(2k+1) = a^2 + b^2.
    std::vector<uint32_t> a, b{1};
    // Leading zero bits leave a = 0 and b = 1 unchanged. For n = 5, bits 101, the pair (a, b) goes
    // (1, 1), (1, 2), (5, 8), and a is the answer.
    for (int bit = 31; bit >= 0; --bit) {
        std::vector<uint32_t> twice_b = b;
        mul_small(twice_b, 2);
        // F(k+1) is at least F(k), so twice b isn't below a, as sub_limbs requires.
        std::vector<uint32_t> c = mul_limbs(a, sub_limbs(twice_b, a));
        std::vector<uint32_t> d = add_limbs(mul_limbs(a, a), mul_limbs(b, b));
        if ((n >> bit) & 1) {
            a = std::move(d);
            // a already holds F(2k+1) here, so the sum with F(2k) is F(2k+2); the two lines can't
            // be swapped.
            b = add_limbs(c, a);
        } else {
            a = std::move(c);
            b = std::move(d);
        }
    }
    return from_magnitude(std::move(a), false);
}
