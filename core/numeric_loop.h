// while COND BODY on numbers: a loop whose condition and body run no code of their own, worked out
// on the variables' numbers with their texts written once (numeric_loop.cpp).
#pragma once

struct moxelInterp;
struct moxelParsed;

// The while loop of cond (its condition) and body (its body) in script mode, when cond is one
// bracketed "expr {...}" and body holds only set NAME [expr {...}] and incr NAME ?STEP?, every
// expression of literals, variables and the built-in operators, every variable an ordinary one
// holding an integer or a real. The passes run on the numbers the variables' texts read as; each
// variable written gets the text set or incr would have left, once, when the loop stops.
// MOXEL_NUMERIC_DONE when the loop ended (*code its code, the condition's value the result).
// MOXEL_NUMERIC_STOPPED when it stopped before a pass that needs the general way (a value without
// a fixed form, a wrapped integer, anything the checks turn away): every pass so far is written
// and the loop goes on from its condition the general way. MOXEL_NUMERIC_NOT_YET when the loop
// has that shape but its expressions have not been compiled (a first run): nothing has run. The
// caller has made sure that "expr" is the built-in, that nothing watches commands and that the
// evaluations of the condition and the body are within depth.
enum moxelNumericOutcome { MOXEL_NUMERIC_DONE, MOXEL_NUMERIC_STOPPED, MOXEL_NUMERIC_NOT_YET };
moxelNumericOutcome moxelRunNumericWhile(moxelInterp* interp, moxelParsed* cond, moxelParsed* body, int* code);
