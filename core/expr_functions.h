// Expression functions (sin(x), max(a,b), rand() ...), the decomposer that turns infix text into
// nested prefix commands ('[+ 1 [* 2 3]]') with constant folding, and the commands funct, arity,
// calc, explain and content.
#pragma once

#include <cstdint>

#include "core/interp.h"

// Constant folding of decomposed texts: on at start-up; explain switches it off while it runs.
extern uint16_t g_constant_folding;

// ---- Function table ----------------------------------------------------------------------------------
constexpr int MOXEL_EXPR_FUNCTION_COUNT = 40;
// Index of a function name in the table, any letter case; -1 when absent.
int moxelExprFunctionIndex(const char* name);
int moxelExprFunctionIndexN(const char* name, int len);
// 1 when the name is in the table (any case), else 0.
int moxelFindOperatorName(const char* name);
// The table's argument count, or -1 when the name is not in the table (exact case).
int moxelOperatorArity(const char* name);
// The table's spelling of function index.
const char* moxelExprFunctionName(int index);

// Computes function index of nargs (0-2) argument values; a NULL value is an argument without
// one. A heap text, or NULL after a reported failure.
char* moxelExprCallFunction(moxelInterp* interp, int index, int nargs, const char* a, const char* b);
// The function name applied to the parenthesised text at *position (blanks first allowed): the
// arguments are evaluated as expressions. On return *position points at the matching ")". A heap
// text or NULL.
char* moxelExprFunction(moxelInterp* interp, const char* name, char** position);

// ---- Decomposition -----------------------------------------------------------------------------------
// Infix text into nested prefix commands. *out must be NULL; it receives a heap text (left alone
// for an empty text). 0 success, 1 failure. The third argument is not used.
int decompose_expression(const char* text, char** out, void* unused);
// 1 when a "," stands outside parentheses.
int moxelHasTopLevelComma(const char* text);
// The parts between separators outside parentheses, empty parts left out; *parts gets a string
// array (free_string_array). Returns the count.
int moxelSplitFunctionArgs(const char* text, char*** parts, char separator);
// 1 when a decomposed text holds only constants and operators and may be evaluated at once.
int moxelExprIsFoldable(const char* text);

// ---- Commands ----------------------------------------------------------------------------------------
int moxelCommandFunct(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandArity(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCalc(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandExplain(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandContent(moxelInterp* interp, int argc, char** argv, void* privdata);

// The expr handler's behaviour under the word "calc" (reached through rename or alias).
int moxelExprCalcAlias(moxelInterp* interp, int argc, char** argv);
