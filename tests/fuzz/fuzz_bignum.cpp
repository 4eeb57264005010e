// The big-number value of the bignum plug-in (compiled in from its own sources): the decimal and
// binary readers and writers, and the arithmetic on what they read. Two operands: the input up to
// its first line end, and the rest. What is written reads back as the same value, a canonical text
// is written back unchanged, and the identities of the arithmetic hold on operands of bounded size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/bignum/bignum.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

// No high zeros, no "+", no "-0", no fraction: the form to_text writes.
bool canonical(const std::string& s) {
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    if (s[i] == '0') return s.size() == 1;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

void check_text(const bignum& x) {
    std::string text = x.to_text();
    check(canonical(text));
    check(static_cast<int>(text.size()) == x.digit_count() + (x.is_negative() ? 1 : 0));
    bignum back;
    check(bignum::from_text(text.c_str(), back) == BIGNUM_OK);
    check(back == x);
}

// Operands of at most this many digits go through the identities (the products stay fast).
constexpr int kArithmeticDigits = 300;

void identities(const bignum& a, const bignum& b) {
    check(bignum::subtract(bignum::add(a, b), b) == a);
    check(bignum::add(a, b) == bignum::add(b, a));
    check(bignum::decrement(bignum::increment(a)) == a);
    check(bignum::div2(bignum::times2(a)) == a);
    bignum ab = bignum::multiply(a, b);
    check(ab == bignum::multiply(b, a));
    check_text(ab);
    if (!b.is_zero()) {
        check(bignum::quotient(ab, b) == a);
        check(bignum::modulo(ab, b).is_zero());
        bignum q, r;
        bignum::divide(a, b, q, r);
        check(bignum::add(bignum::multiply(q, b), r) == a);
        check(bignum::compare_magnitude(r, b) < 0);
        check(r.is_zero() || r.is_negative() == a.is_negative());
    }
    bignum m = bignum::abs(a);
    bignum s = bignum::sqrt(m);
    check(bignum::multiply(s, s) <= m);
    bignum s1 = bignum::increment(s);
    check(bignum::multiply(s1, s1) > m);
    // Binary text of the magnitude reads back.
    bignum back;
    check(bignum::from_binary(bignum::to_binary(m).c_str(), back) == BIGNUM_OK);
    check(back == m);
    // Two's complement identities: a ^ b ^ b == a, (a & b) + (a | b) == a + b.
    check(bignum::bit_xor(bignum::bit_xor(a, b), b) == a);
    check(bignum::add(bignum::bit_and(a, b), bignum::bit_or(a, b)) == bignum::add(a, b));
    uint64_t n = b.is_zero() ? 1 : b.limbs[0] % 200;
    bignum shifted;
    if (bignum::shift_left(a, n, shifted) == BIGNUM_OK) check(bignum::shift_right(shifted, n) == a);
    if (a.is_negative()) check(bignum::bit_not(a) == bignum::decrement(bignum::abs(a)));
    bignum ten(10), two(2);
    check(bignum::div10(a) == bignum::quotient(a, ten));
    check(bignum::is_even(a) == bignum::modulo(a, two).is_zero());
    // The low bits of a non-negative value are its remainder by that power of two.
    uint64_t width = 1 + n % 100;
    bignum low, power;
    if (bignum::mask_bits(m, width, low) == BIGNUM_OK &&
        bignum::pow2(bignum(static_cast<int64_t>(width)), power) == BIGNUM_OK) {
        check(!low.is_negative() && low < power);
        check(low == bignum::modulo(m, power));
    }
    bignum cube;
    if (bignum::pow(a, bignum(3), cube) == BIGNUM_OK) check(cube == bignum::multiply(a, bignum::multiply(a, a)));
    // A drawn value lies between its bounds.
    const bignum& lo = bignum::min(a, b);
    const bignum& hi = bignum::max(a, b);
    bignum drawn = bignum::rnd(lo, hi);
    check(lo <= drawn && drawn <= hi);
    // The recurrences of the Fibonacci numbers and the factorials.
    uint32_t k = static_cast<uint32_t>(n);
    check(bignum::add(bignum::fib(k), bignum::fib(k + 1)) == bignum::fib(k + 2));
    check(bignum::multiply(bignum::fact(k), bignum(static_cast<int64_t>(k) + 1)) == bignum::fact(k + 1));
    int64_t small = 0;
    if (a.to_int64(small)) check(bignum(small) == a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    input.resize(strlen(input.c_str()));
    size_t cut = input.find('\n');
    std::string first = input.substr(0, cut);
    std::string second = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    bignum a, b;
    bignum_status sa = bignum::from_text(first.c_str(), a);
    bignum_status sb = bignum::from_text(second.c_str(), b);
    check(sa == BIGNUM_OK || sa == BIGNUM_NOT_A_NUMBER || sa == BIGNUM_OVERFLOW);
    if (sa == BIGNUM_OK) {
        check(a.fits());
        check_text(a);
        if (canonical(first)) check(a.to_text() == first);
    }
    bignum bits;
    if (bignum::from_binary(first.c_str(), bits) == BIGNUM_OK) {
        check(!bits.is_negative());
        // At most 21600 bits (2^21600 has 6503 digits); the command checks the value limit.
        check(bits.digit_count() <= 6503);
        check_text(bits);
    }
    if (sa == BIGNUM_OK && sb == BIGNUM_OK && a.digit_count() <= kArithmeticDigits &&
        b.digit_count() <= kArithmeticDigits)
        identities(a, b);
    return 0;
}
