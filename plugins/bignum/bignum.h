// The big-number plug-in's value: a signed decimal integer of up to 6499 digits, and the exact
// arithmetic the big command offers on it. The routines compute without a size limit of their own
// (only those whose result could grow without bound check it up front); the command checks every
// operand and result against the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest number of decimal digits a value may have.
constexpr int BIGNUM_MAX_DIGITS = 6499;

// What reading a number text (or a computation with an up-front limit) gave.
enum bignum_status : int {
    BIGNUM_OK = 0,
    BIGNUM_NOT_A_NUMBER = 1,  // a character that has no place in a number
    BIGNUM_OVERFLOW = 2,      // more digits than BIGNUM_MAX_DIGITS
};

// The division trace: while set, every long division that has real work to do prints its steps.
extern bool bignum_division_trace;

struct bignum {
    // The magnitude in base 10^9, least significant part first, no high zero parts: nine decimal
    // digits per part keep the text form cheap and the products inside 64 bits.
    std::vector<uint32_t> limbs;
    // Never set on zero: there is no negative zero.
    bool negative = false;

    static constexpr uint32_t BASE = 1000000000u;
    static constexpr int BASE_DIGITS = 9;

    bignum() = default;
    explicit bignum(int64_t value);

    // ---- Text ------------------------------------------------------------------------------------
    // An optional sign, decimal digits, and optionally a '.' and more digits, which are dropped
    // (12.9 is 12, .5 is 0). The empty text is 0. A number text (after the sign) of more than
    // BIGNUM_MAX_DIGITS characters is an overflow. out is only changed on success.
    static bignum_status from_text(const char* text, bignum& out);
    // "-" for a negative value, then the digits without high-order zeros.
    std::string to_text() const;
    // The number of decimal digits of the magnitude (1 for zero).
    int digit_count() const;
    bool fits() const { return digit_count() <= BIGNUM_MAX_DIGITS; }

    bool is_zero() const { return limbs.empty(); }
    bool is_negative() const { return negative; }
    void set_negative(bool flag) { negative = flag && !limbs.empty(); }
    // The value of a magnitude of at most 63 bits, for counts and widths; false when larger.
    bool to_int64(int64_t& out) const;

    // ---- Comparison ------------------------------------------------------------------------------
    static int compare(const bignum& a, const bignum& b);  // -1, 0 or 1
    static int compare_magnitude(const bignum& a, const bignum& b);
    friend bool operator==(const bignum& a, const bignum& b) { return compare(a, b) == 0; }
    friend bool operator!=(const bignum& a, const bignum& b) { return compare(a, b) != 0; }
    friend bool operator<(const bignum& a, const bignum& b) { return compare(a, b) < 0; }
    friend bool operator>(const bignum& a, const bignum& b) { return compare(a, b) > 0; }
    friend bool operator<=(const bignum& a, const bignum& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const bignum& a, const bignum& b) { return compare(a, b) >= 0; }

    // ---- Arithmetic ------------------------------------------------------------------------------
    static bignum add(const bignum& a, const bignum& b);
    static bignum subtract(const bignum& a, const bignum& b);
    static bignum multiply(const bignum& a, const bignum& b);
    static bignum increment(const bignum& a);
    static bignum decrement(const bignum& a);
    static bignum abs(const bignum& a);
    // a / 2 and a * 2, the sign kept; the halving truncates toward zero as division does.
    static bignum div2(const bignum& a);
    static bignum times2(const bignum& a);
    // a without its least significant digit (the sign kept; a one-digit value gives 0).
    static bignum div10(const bignum& a);
    static bool is_even(const bignum& a);
    // base to the power e (e >= 0; 0^0 is 1). Overflow when the power has more digits than the
    // limit, found before any big product is made.
    static bignum_status pow(const bignum& base, const bignum& e, bignum& out);
    // 2 to the power n (n >= 0).
    static bignum_status pow2(const bignum& n, bignum& out);
    // n! and the n-th Fibonacci number, n >= 0.
    static bignum fact(uint32_t n);
    static bignum fib(uint32_t n);
    static const bignum& max(const bignum& a, const bignum& b) { return a > b ? a : b; }
    static const bignum& min(const bignum& a, const bignum& b) { return a < b ? a : b; }

    // ---- Division (d not zero) -------------------------------------------------------------------
    // Exact long division: q truncated toward zero, r = a - q * d with the sign of a.
    static void divide(const bignum& a, const bignum& d, bignum& q, bignum& r);
    static bignum quotient(const bignum& a, const bignum& d);
    // The remainder with the sign of a.
    static bignum modulo(const bignum& a, const bignum& d);
    // The integer square root (rounded down) of n >= 0.
    static bignum sqrt(const bignum& n);

    // ---- Binary text and bitwise operations ------------------------------------------------------
    // Negative values take part as two's complement with unlimited sign bits, as Python's
    // integers do: -1 is all ones, -4 & 7 is 4.
    // '0' and '1', most significant first, "0" for zero; x must not be negative.
    static std::string to_binary(const bignum& x);
    // From '0' and '1' characters after an optional "0b"; the empty text is 0.
    static bignum_status from_binary(const char* text, bignum& out);
    static bignum bit_and(const bignum& a, const bignum& b);
    static bignum bit_or(const bignum& a, const bignum& b);
    static bignum bit_xor(const bignum& a, const bignum& b);
    // For x >= 0 every bit of x's own binary text flipped (~5 is 2, ~0 is 1); for x < 0 the
    // complement of its two's complement form, -x - 1.
    static bignum bit_not(const bignum& x);
    // The low width bits (width >= 1) of x's two's complement form: never negative.
    static bignum_status mask_bits(const bignum& x, uint64_t width, bignum& out);
    // x * 2^n, and x / 2^n rounded toward minus infinity (the arithmetic shift).
    static bignum_status shift_left(const bignum& x, uint64_t n, bignum& out);
    static bignum shift_right(const bignum& x, uint64_t n);

    // ---- Random values -----------------------------------------------------------------------
    // A value drawn uniformly from lo to hi inclusive (lo <= hi) with the plug-in's Mersenne
    // Twister.
    static bignum rnd(const bignum& lo, const bignum& hi);

    // ---- Helpers on magnitudes (limb vectors) ------------------------------------------------
    static void trim(std::vector<uint32_t>& v);
    static int compare_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
    static std::vector<uint32_t> add_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
    // a - b for a >= b.
    static std::vector<uint32_t> sub_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
    static std::vector<uint32_t> mul_limbs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
    // a = a * m + add (m, add below BASE).
    static void mul_small(std::vector<uint32_t>& a, uint32_t m, uint32_t add = 0);
    // a = a / d (d >= 1); the remainder.
    static uint32_t div_small(std::vector<uint32_t>& a, uint32_t d);
    static bignum from_magnitude(std::vector<uint32_t> limbs, bool negative);
};
