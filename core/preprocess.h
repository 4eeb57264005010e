// The macro preprocessor every script text passes before it is parsed: comments and surplus white
// space go, backslash escapes are decoded (while the escape option is on), directives (#define,
// #undef, #ifdef, #ifndef, #if, #else, #endif, #exec, #echo, #exit, #deflist) and the built-in
// macros (#__LINE__, #__FILE__, #__DATE__, #__TIME__, #__USER__, #__HOST__) are handled, defined
// macro names are replaced, quotes, braces, brackets and parentheses are counted with their lines,
// and bracketed or braced calc and expr calls are rewritten into their checked or decomposed form.
#pragma once

#include <cstdint>

struct moxelInterp;

// Set by "#define ndebug", cleared by "#undef ndebug" (any case) and by load; assert and debug
// read it.
extern int g_ndebug;

// How #if and #exec reach their interpreter, for a host that must keep directives from the
// outside world: setup (when set) gets the private interpreter of a run once the built-in words
// are in it, and with refuse_exec every #exec is an error.
struct moxelPreprocessHooks {
    void (*setup)(moxelInterp* priv);
    bool refuse_exec;
};
extern moxelPreprocessHooks g_preprocess_hooks;

// Preprocesses *text (a malloc'd text, replaced by a new one). Returns the length of the new
// text, or: -10 for a NULL text; 0 for an empty text (nothing done) or an empty result; -12 after
// "#exit" with an argument (the text up to it stands); -13 after an error in the rewriting of
// calc/expr (text unchanged); -1 to -9 for the errors it reports (see preprocess.cpp).
// caller_tag and the arguments after evaluate do not change the processing. With evaluate 0, #if
// conditions count as true and #exec does nothing.
int moxelPreprocess(char** text, const char* caller_tag, uint16_t evaluate, ...);
// What the last refused text was told on the console (the error lines), "" when none.
const char* moxelPreprocessReport();

// The macro table of one run.
struct moxelMacroList;

// Replaces each word of *text (runs between blank, tab, { } [ ] ( ) ' and ;) that is a macro name
// by its value; then a pair of double quotes around the whole result is removed. *text is a
// malloc'd text and may be replaced. Returns the number of words replaced.
int moxelMppSubstitute(char** text, moxelMacroList* macros);
