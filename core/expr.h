// The infix expression engine behind expr, the expression-mode conditions and let: an expression
// text is compiled once into a small tree (kept by content and reused), its operands are
// substituted once in text order, and every operator is computed as the handler of the prefix
// operator command of the same name computes it with the operand values as words: the built-in
// arithmetic and comparisons on numbers here, with the same values and results, and any other
// operator by calling its handler.
#pragma once

#include <cstdint>

#include "core/interp.h"

struct moxelExprProgram;

// ---- The engine ------------------------------------------------------------------------------------
// Evaluates text (substituting $name, $a(k), ${n}, $::x, [...] and "..." itself). *value must be
// NULL on entry; it receives a heap text (the caller frees it) or stays NULL. Returns the status,
// also left in interp->last_code: 0 success, 1 failure, or the code of a bracketed command.
int moxelExprEval(moxelInterp* interp, const char* text, char** value);

// The operator check: 1 for a run of three or more "+"/"-" (a blank interrupts a run; braced,
// bracketed and quoted parts are not looked at), else 0. The text itself is left as it is:
// precedence needs no rewriting here.
uint16_t moxelCheckOperators(char** text);

// The operator at the start of text (after blanks and tabs) into op (at least 4 bytes); length
// gets the characters consumed. NULL when none. The word comparisons eq ne lt le gt ge followed
// by a blank or a tab count as operators.
char* moxelClassifyOperator(const char* text, char* op, int* length);
// 1 unary, 2 binary, 3 conditional, 0 none.
int moxelIsOperatorStart(const char* op);

// expr word ...
int moxelCommandExpr(moxelInterp* interp, int argc, char** argv, void* privdata);
// The compiled form of a text, held until moxelExprProgramRelease.
moxelExprProgram* moxelExprProgramFor(const char* text);
void moxelExprProgramRelease(void* program);
// What "expr text" does, with text's compiled form at hand.
int moxelExprRunCompiled(moxelInterp* interp, const char* text, moxelExprProgram* program);
// The same for a program that runs no code on the way: an integer-only program whose variables
// hold plain integers and whose operators are the built-ins. Its value becomes the result (and
// last_code 0); false, with nothing changed, when the program is not such a one now.
bool moxelExprRunIntegers(moxelInterp* interp, moxelExprProgram* program);
// The value of a program that runs no code on the way (literals, variables and the built-in
// operators), as the expression would leave it: its text in buf (MOXEL_REAL_TEXT_SIZE bytes) of
// *n bytes and the number a variable holding that text reads as. False, with nothing run or set,
// when the general evaluation must work it out.
struct moxelVarNumber;
bool moxelExprPureValue(moxelInterp* interp, moxelExprProgram* program, char* buf, size_t* n, moxelVarNumber* num);
// The value moxelExprRunIntegers would leave, with nothing set.
bool moxelExprIntegerValue(moxelInterp* interp, moxelExprProgram* program, int64_t* value);

// True for a plain decimal integer text ("0", or an optional "-" and up to 19 digits without a
// leading zero, within the 64-bit range), with its value: every number reader gives such a text
// this same value, and formatting the value gives the text back.
bool moxelPlainDecimal(const char* text, int64_t* value);

// ---- Compiled form (shared with the decomposer) ----------------------------------------------------
enum : uint8_t {
    EXN_LIT,      // literal text (pool)
    EXN_VAR,      // $name: looked up directly (pool holds the name)
    EXN_SUBST,    // references joined to other text, or quoted text (pool holds the text)
    EXN_CMD,      // [...]: pool holds the inside
    EXN_NEG,      // textual negation of a
    EXN_UNARY,    // op a
    EXN_BINARY,   // op a b
    EXN_TERNARY,  // a ? b : c
    EXN_FUNC,     // function op (table index) with nargs of a, b
    EXN_SEQ,      // items[a .. a+b-1] joined with blanks
    EXN_REF,      // one reference with a subscript or an indirect name (pool holds it with its "$")
};

struct moxelExprNode {
    uint8_t kind;
    uint8_t op;     // operator index, or function index for EXN_FUNC
    uint8_t bare;   // literal name that the final value may read as a variable
    uint8_t nargs;  // EXN_FUNC
    int32_t a, b, c;
    uint32_t text;      // pool offset of the node's text (leaves)
    uint32_t raw;       // pool offset of the operand as written (for the decomposer)
    int32_t depth;      // height of the subtree (bounds the recursion of evaluation)
    int32_t slot;       // substituted leaves: index among the program's leaves; -1 otherwise
    bool lit_int;       // a literal that is a plain decimal integer, of value lit_value
    bool lit_real;      // a literal the real readers take (moxelOpReadReal), of value lit_real_value
    int64_t lit_value;
    double lit_real_value;
};

enum : int {
    EXPR_OK = 0,
    EXPR_IMPROPER_SIGNS = 1,  // "+"/"-" run
    EXPR_PAREN_MISMATCH = 2,  // "(" and ")" counts differ
    EXPR_UNHANDLED = 3,       // a character that is no operator
    EXPR_MISSING_OPERAND = 4,
    EXPR_SYNTAX = 5,          // unmatched brace, bracket or quote; stray ")" or ":"
    EXPR_EMPTY = 6,           // nothing to evaluate (also "()")
    EXPR_UNKNOWN_FUNCTION = 7,
    EXPR_TOO_DEEP = 8,
};

// Deepest tree the engine evaluates; deeper texts fail cleanly instead of exhausting the stack.
constexpr int MOXEL_EXPR_MAX_DEPTH = 1000;

struct moxelExprProgram {
    char* source;  // the text compiled
    char* pool;
    uint32_t pool_len, pool_cap;
    moxelExprNode* nodes;
    int32_t node_count, node_cap;
    int32_t* items;  // sequence items
    int32_t item_count, item_cap;
    int32_t* leaves;  // substituted leaves in text order
    int32_t leaf_count, leaf_cap;
    int32_t root;     // -1: empty
    int error;        // EXPR_*
    char error_op[8];
    int error_arity;
    int paren_difference;  // for EXPR_PAREN_MISMATCH: count of "(" minus count of ")"
    uint8_t calc_mode;     // word comparisons are operators
    int32_t refs;          // cache + running evaluations
    // The parsed forms of the bracketed leaves, by node, once they ran (the evaluator's cache
    // entries, one reference each); NULL until the first.
    struct moxelParsed** leaf_parsed;
    struct moxelVarSite* var_sites;  // by node: what a variable leaf found last (NULL until one ran)
    // A tree of leaves and operators only (no sequence, function, negation or choice): its nodes
    // in the order the evaluation reaches them, children before their operator. NULL otherwise.
    int32_t* postfix;
    int32_t postfix_count;
    // The postfix order holds only integer literals, plain variables and the arithmetic and
    // comparison operators: while the variables hold plain integers and the operators are the
    // built-ins, the value is worked out in integers alone.
    bool integer_only;
    // The same with bracketed commands among the leaves: when every leaf gave a plain integer, the
    // operators are worked out in integers.
    bool integer_leaves;
    // The postfix order holds only literals, plain variables and the arithmetic, comparison and
    // logic operators: worked out in numbers (integers and reals) while the leaves read as such.
    bool real_only;
    // The command table (interpreter and epoch) in which every operator of the postfix order was
    // last found to be the built-in: the integer path checks them once per table, not per run.
    const void* ops_builtin_in;
    uint32_t ops_builtin_epoch;
    // Runs in which the integer paths stand aside (integer_only and integer_leaves cleared, kept
    // in integer_kept): a variable they read held no plain integer (a real, most often), and each
    // try would read the variables twice.
    uint8_t integer_rest;
    uint8_t integer_kept;
};

struct moxelExprOpInfo {
    const char* word;
    uint8_t prec;   // binding power, larger binds tighter; 0 for unary-only
    uint8_t arity;  // 1 unary, 2 binary
};
extern const moxelExprOpInfo moxelExprOps[];

// Compiles text; calc_mode 1 makes eq ne lt le gt ge operators and accepts byte 5 as ":".
// The caller frees the program with moxelExprFreeProgram.
moxelExprProgram* moxelExprCompile(const char* text, uint8_t calc_mode);
void moxelExprFreeProgram(moxelExprProgram* program);
inline const char* moxelExprPoolText(const moxelExprProgram* p, uint32_t offset) { return p->pool + offset; }

// ---- Cache of compiled expressions -----------------------------------------------------------------
struct moxelExprCacheStats {
    uint64_t lookups;
    uint64_t hits;
    uint64_t compiles;
    int entries;
};
void moxelExprCacheStatsGet(moxelExprCacheStats* stats);
void moxelExprCacheClear();
