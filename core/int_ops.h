// The integer kernels of the operator commands, inline: 64-bit arithmetic that wraps as the
// handlers wrap. The handlers (ops_math.cpp), the integer shortcuts of expr (expr_int.cpp) and
// incr's kernel (moxelIncrPlainVar, vars.h) all compute with these, so their values cannot drift
// apart.
#pragma once

#include <cstdint>

inline int64_t moxelIntAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t moxelIntSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t moxelIntMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Quotient and remainder truncated toward zero (b not 0); INT64_MIN / -1 wraps like the others.
inline int64_t moxelIntDiv(int64_t a, int64_t b) {
    return b == -1 ? static_cast<int64_t>(0u - static_cast<uint64_t>(a)) : a / b;
}
inline int64_t moxelIntMod(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }
