// Big-number division: exact long division in base 10^9 (the trial quotient part of each step from
// the leading parts, corrected at most twice, then one multiply-and-subtract), the remainder and
// the integer square root on top of it, and the optional trace of the division's steps.
#include <cstdio>

#include "lib/console.h"
#include "plugins/bignum/bignum.h"

bool bignum_division_trace = false;

namespace {

constexpr uint64_t kBase = bignum::BASE;

// One mark of the trace: a block in the colour of the step.
void trace_mark(uint16_t colour) {
    SetTextAttribute(colour);
    ConsolePrintf("%c", 254);
    ClearConsoleAttributes();
}

// Trace colours: a quotient part estimated, the estimate lowered, the step's subtraction undone.
constexpr uint16_t kTraceEstimate = 13;
constexpr uint16_t kTraceLower = 14;
constexpr uint16_t kTraceAddBack = 10;

// |u| / |v| for |u| > |v| > 1 (magnitudes): quotient q and remainder r.
void divide_limbs(const std::vector<uint32_t>& u, const std::vector<uint32_t>& v, std::vector<uint32_t>& q,
                  std::vector<uint32_t>& r, bool trace) {
    const size_t n = v.size();
    if (n == 1) {
        q = u;
        if (trace)
            for (size_t i = 0; i < q.size(); ++i) trace_mark(kTraceEstimate);
        r.assign(1, bignum::div_small(q, v[0]));
        bignum::trim(r);
        return;
    }
    const size_t m = u.size() - n;
    // Scale both so that the divisor's top part is at least half the base: the estimate from the
    // two leading parts is then at most two too large.
    const uint32_t f = static_cast<uint32_t>(kBase / (static_cast<uint64_t>(v[n - 1]) + 1));
    std::vector<uint32_t> un = u, vn = v;
    un.push_back(0);
    if (f > 1) {
        uint64_t carry = 0;
        for (uint32_t& limb : un) {
            uint64_t t = static_cast<uint64_t>(limb) * f + carry;
            limb = static_cast<uint32_t>(t % kBase);
            carry = t / kBase;
        }
        carry = 0;
        for (uint32_t& limb : vn) {
            uint64_t t = static_cast<uint64_t>(limb) * f + carry;
            limb = static_cast<uint32_t>(t % kBase);
            carry = t / kBase;
        }
    }
    q.assign(m + 1, 0);
    const uint64_t top = vn[n - 1], next = vn[n - 2];
    for (size_t j = m + 1; j-- > 0;) {
        uint64_t num = static_cast<uint64_t>(un[j + n]) * kBase + un[j + n - 1];
        uint64_t qhat = num / top;
        uint64_t rhat = num % top;
        if (trace) trace_mark(kTraceEstimate);
        // After this the estimate is below the base and at most one too large.
        while (qhat >= kBase || qhat * next > rhat * kBase + un[j + n - 2]) {
            --qhat;
            rhat += top;
            if (trace) trace_mark(kTraceLower);
            if (rhat >= kBase) break;
        }
        // un[j .. j+n] -= qhat * vn
        uint64_t carry = 0;
        int64_t borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            uint64_t p = qhat * vn[i] + carry;
            carry = p / kBase;
            int64_t t = static_cast<int64_t>(un[i + j]) - static_cast<int64_t>(p % kBase) - borrow;
            borrow = t < 0 ? 1 : 0;
            un[i + j] = static_cast<uint32_t>(t < 0 ? t + static_cast<int64_t>(kBase) : t);
        }
        int64_t t = static_cast<int64_t>(un[j + n]) - static_cast<int64_t>(carry) - borrow;
        if (t < 0) {
            // One too many: add the divisor back once.
            un[j + n] = static_cast<uint32_t>(t + static_cast<int64_t>(kBase));
            --qhat;
            uint64_t c = 0;
            for (size_t i = 0; i < n; ++i) {
                uint64_t s = static_cast<uint64_t>(un[i + j]) + vn[i] + c;
                un[i + j] = static_cast<uint32_t>(s % kBase);
                c = s / kBase;
            }
            un[j + n] = static_cast<uint32_t>((un[j + n] + c) % kBase);
            if (trace) trace_mark(kTraceAddBack);
        } else {
            un[j + n] = static_cast<uint32_t>(t);
        }
        q[j] = static_cast<uint32_t>(qhat);
    }
    bignum::trim(q);
    un.resize(n);
    bignum::trim(un);
    if (f > 1) bignum::div_small(un, f);
    r = std::move(un);
}

}  // namespace

void bignum::divide(const bignum& a, const bignum& d, bignum& q, bignum& r) {
    int c = compare_limbs(a.limbs, d.limbs);
    if (d.is_zero()) {  // the callers check first; nothing sensible to answer
        q = bignum();
        r = a;
        return;
    }
    if (c < 0 || a.is_zero()) {
        q = bignum();
        r = a;
        return;
    }
    if (c == 0) {
        q = bignum(a.negative != d.negative ? -1 : 1);
        r = bignum();
        return;
    }
    if (d.limbs.size() == 1 && d.limbs[0] == 1) {
        q = from_magnitude(a.limbs, a.negative != d.negative);
        r = bignum();
        return;
    }
    std::vector<uint32_t> qm, rm;
    divide_limbs(a.limbs, d.limbs, qm, rm, bignum_division_trace);
    if (bignum_division_trace) ConsolePrintf("\r\n");
    q = from_magnitude(std::move(qm), a.negative != d.negative);
    r = from_magnitude(std::move(rm), a.negative);
}

bignum bignum::quotient(const bignum& a, const bignum& d) {
    bignum q, r;
    divide(a, d, q, r);
    return q;
}

bignum bignum::modulo(const bignum& a, const bignum& d) {
    bignum q, r;
    divide(a, d, q, r);
    return r;
}

bignum bignum::sqrt(const bignum& n) {
    if (n.is_zero() || n.negative) return bignum();
    // Newton's step from a start at or above the root only goes down, to the root rounded down.
    // 10^ceil(digits / 2) is above it and close enough for the step to take few rounds.
    int half = (n.digit_count() + 1) / 2;
    std::vector<uint32_t> start(static_cast<size_t>(half / BASE_DIGITS) + 1, 0);
    start.back() = 1;
    for (int k = 0; k < half % BASE_DIGITS; ++k) start.back() *= 10;
    bignum g = from_magnitude(std::move(start), false);
    for (;;) {
        bignum t = div2(add(g, quotient(n, g)));
        if (t >= g) return g;
        g = std::move(t);
    }
}
