// The prefix operator commands: two-operand arithmetic, bit and logic operators, compound
// assignment, the increment family, bitwise and logical not, the conditional command `?` and
// `precision`. The expression evaluator builds calls of these handlers, so their result texts are
// also the values of expressions; they may be called directly with operand words.
#pragma once

#include <cstdint>

#include "core/interp.h"

// + - * / ** >> << % & | ^ && ||   op a b ?width?
int moxelCommandMath(moxelInterp* interp, int argc, char** argv, void* privdata);
// += -= *= /= &= |= ^=   op name-or-value operand ?-unsigned?
int moxelCommandCombiMath(moxelInterp* interp, int argc, char** argv, void* privdata);
// ++ -- incr decr   op name ?step? ?-unsigned? ?-width bits?
int moxelCommandIncr(moxelInterp* interp, int argc, char** argv, void* privdata);
// +++ name-or-value
int moxelCommandPreIncrement(moxelInterp* interp, int argc, char** argv, void* privdata);
// ~ !   op value ?-unsigned?
int moxelCommandNot(moxelInterp* interp, int argc, char** argv, void* privdata);
// ? condition then-script ?:? else-script
int moxelCommandTernary(moxelInterp* interp, int argc, char** argv, void* privdata);
// precision number
int moxelCommandPrecision(moxelInterp* interp, int argc, char** argv, void* privdata);

// ---- Shared by the operator families -----------------------------------------------------------
// 1 when an operand counts as a real: its first character is a digit, ".", "+" or "-" and the text
// is a plain decimal with exactly one "." ("1.5", ".5", "-2.").
int moxelOpIsRealText(const char* text);
// Prefixed reading of an integer operand (0x, 0b, 0o, &h, &b, else decimal); 0 for an unknown
// "&" form.
int64_t moxelOpReadInteger(const char* text);
// The "%.15f" form of a real into buf (at least MOXEL_REAL_TEXT_SIZE bytes): never cut. Returns
// the length.
constexpr int MOXEL_REAL_TEXT_SIZE = 512;
int moxelOpFormatReal(char* buf, double value);
