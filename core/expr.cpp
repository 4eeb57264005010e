// expr.cpp -- the infix expression engine behind expr, let and the conditions.
#include "core/expr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "core/ops_compare.h"
#include "core/ops_math.h"
#include "core/compile.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/parse_cache.h"
#include "core/vars.h"
#include "core/expr_functions.h"
#include "core/expr_internal.h"
#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/strings.h"

using namespace moxel_expr;

// ---- Operators -------------------------------------------------------------------------------------
// Binding powers, tightest first: unary; **; * / %; + -; shifts; relations; equality; &; ^; |;
// &&; ||; ?:; assignments.
enum {
    P_ASSIGN = 2,
    P_TERNARY = 3,
    P_OR = 4,
    P_AND = 5,
    P_BOR = 6,
    P_BXOR = 7,
    P_BAND = 8,
    P_EQ = 9,
    P_REL = 10,
    P_SHIFT = 11,
    P_ADD = 12,
    P_MUL = 13,
    P_POW = 14,
};

const moxelExprOpInfo moxelExprOps[] = {
    {"**", P_POW, 2},    {"*", P_MUL, 2},    {"/", P_MUL, 2},     {"%", P_MUL, 2},     {"+", P_ADD, 2},
    {"-", P_ADD, 2},     {"<<", P_SHIFT, 2}, {">>", P_SHIFT, 2},  {"<", P_REL, 2},     {"<=", P_REL, 2},
    {">", P_REL, 2},     {">=", P_REL, 2},   {"lt", P_REL, 2},    {"le", P_REL, 2},    {"gt", P_REL, 2},
    {"ge", P_REL, 2},    {"==", P_EQ, 2},    {"!=", P_EQ, 2},     {"eq", P_EQ, 2},     {"ne", P_EQ, 2},
    {"&", P_BAND, 2},    {"^", P_BXOR, 2},   {"|", P_BOR, 2},     {"&&", P_AND, 2},    {"||", P_OR, 2},
    {"=", P_ASSIGN, 2},  {"+=", P_ASSIGN, 2}, {"-=", P_ASSIGN, 2}, {"*=", P_ASSIGN, 2}, {"/=", P_ASSIGN, 2},
    {"%=", P_ASSIGN, 2}, {"&=", P_ASSIGN, 2}, {"|=", P_ASSIGN, 2}, {"^=", P_ASSIGN, 2}, {"!", 0, 1},
    {"~", 0, 1},
};
static_assert(sizeof(moxelExprOps) / sizeof(moxelExprOps[0]) == OP_COUNT, "operator table");

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
bool is_word_char(char c) { return is_name_char(c) || c == '.'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// End of the group opened at s[i] (a brace or a bracket): the index of its closing character, or
// -1. Backslash escapes are stepped over; inside brackets a braced group counts as one.
long match_group(const char* s, size_t len, size_t i) {
    char open = s[i], close = open == '{' ? '}' : (open == '[' ? ']' : ')');
    int depth = 0;
    for (size_t k = i; k < len; ++k) {
        char c = s[k];
        if (c == '\\' && k + 1 < len) {
            ++k;
            continue;
        }
        if (open != '{' && c == '{' ) {
            long e = match_group(s, len, k);
            if (e < 0) return -1;
            k = static_cast<size_t>(e);
            continue;
        }
        if (c == open) ++depth;
        else if (c == close && --depth == 0) return static_cast<long>(k);
    }
    return -1;
}

// End of the quoted part opened at s[i]: the index of the closing quote, or -1.
long match_quote(const char* s, size_t len, size_t i) {
    for (size_t k = i + 1; k < len; ++k) {
        if (s[k] == '\\' && k + 1 < len) {
            ++k;
            continue;
        }
        if (s[k] == '"') return static_cast<long>(k);
    }
    return -1;
}

// Steps over a braced, bracketed or quoted part starting at s[i]; returns the index of its last
// character (i itself for any other character or an unclosed part).
size_t skip_part(const char* s, size_t len, size_t i) {
    long e = -1;
    if (s[i] == '{' || s[i] == '[') e = match_group(s, len, i);
    else if (s[i] == '"') e = match_quote(s, len, i);
    return e < 0 ? i : static_cast<size_t>(e);
}

bool improper_signs(const char* s, size_t len) {
    int run = 0;
    for (size_t i = 0; i < len; ++i) {
        char c = s[i];
        if (c == '+' || c == '-') {
            if (++run >= 3) return true;
            continue;
        }
        run = 0;
        if (c == '{' || c == '[' || c == '"') i = skip_part(s, len, i);
    }
    return false;
}

// ---- Compiler --------------------------------------------------------------------------------------

enum TokKind { TK_END, TK_OPERAND, TK_FUNC, TK_LPAREN, TK_RPAREN, TK_COMMA, TK_OP, TK_QUESTION, TK_COLON, TK_BAD };

struct Tok {
    int kind = TK_END;
    size_t start = 0, end = 0;  // span of the whole token
    int op = -1;
    uint8_t leaf = EXN_LIT;     // TK_OPERAND
    size_t in_start = 0, in_end = 0;  // the value's span (inside braces, brackets or quotes)
    bool bare = false;
    bool braced = false;
    int func = -1;  // TK_FUNC: table index or -1
};

struct Compiler {
    moxelExprProgram* p = nullptr;
    const char* s = nullptr;
    size_t len = 0;
    size_t pos = 0;
    bool calc = false;
    Tok look;
    int nesting = 0;  // recursion of the parser, bounded like the tree it builds
    bool have_look = false;
    bool look_operand = false;
};

template <typename T>
void grow(T** array, int32_t* cap, int32_t need) {
    if (need <= *cap) return;
    int32_t n = *cap ? *cap * 2 : 16;
    while (n < need) n *= 2;
    T* grown = static_cast<T*>(realloc(*array, sizeof(T) * static_cast<size_t>(n)));
    if (!grown) fatal_exit("FATAL: Out of memory in the expression compiler\r\n", MOXEL_FATAL_EXIT);
    *array = grown;
    *cap = n;
}

uint32_t pool_add(moxelExprProgram* p, const char* text, size_t n) {
    if (p->pool_len + n + 1 > p->pool_cap) {
        uint32_t cap = p->pool_cap ? p->pool_cap : 64;
        while (cap < p->pool_len + n + 1) cap *= 2;
        char* grown = static_cast<char*>(realloc(p->pool, cap));
        if (!grown) fatal_exit("FATAL: Out of memory in the expression compiler\r\n", MOXEL_FATAL_EXIT);
        p->pool = grown;
        p->pool_cap = cap;
    }
    uint32_t at = p->pool_len;
    if (n) memcpy(p->pool + at, text, n);
    p->pool[at + n] = '\0';
    p->pool_len += static_cast<uint32_t>(n + 1);
    return at;
}

int32_t depth_of(const moxelExprProgram* p, int32_t n) { return n < 0 ? 0 : p->nodes[n].depth; }

int32_t add_node(Compiler* c, uint8_t kind, int op, int32_t a, int32_t b, int32_t cc) {
    moxelExprProgram* p = c->p;
    grow(&p->nodes, &p->node_cap, p->node_count + 1);
    moxelExprNode& n = p->nodes[p->node_count];
    memset(&n, 0, sizeof n);
    n.kind = kind;
    n.op = static_cast<uint8_t>(op < 0 ? 0 : op);
    n.a = a;
    n.b = b;
    n.c = cc;
    n.slot = -1;
    int32_t d = 0;
    if (kind == EXN_SEQ) {
        for (int32_t i = 0; i < b; ++i) {
            int32_t x = depth_of(p, p->items[a + i]);
            if (x > d) d = x;
        }
    } else if (kind != EXN_LIT && kind != EXN_VAR && kind != EXN_SUBST && kind != EXN_REF && kind != EXN_CMD) {
        d = depth_of(p, a);
        if (kind == EXN_BINARY || kind == EXN_TERNARY || kind == EXN_FUNC) {
            if (depth_of(p, b) > d) d = depth_of(p, b);
            if (kind == EXN_TERNARY && depth_of(p, cc) > d) d = depth_of(p, cc);
        }
    }
    n.depth = d + 1;
    if (n.depth > MOXEL_EXPR_MAX_DEPTH && !p->error) p->error = EXPR_TOO_DEEP;
    return p->node_count++;
}


int32_t add_leaf(Compiler* c, uint8_t kind, const char* text, size_t n, const char* raw, size_t rn, bool bare) {
    int32_t id = add_node(c, kind, -1, -1, -1, -1);
    moxelExprProgram* p = c->p;
    p->nodes[id].text = pool_add(p, text, n);
    if (kind == EXN_LIT) {
        moxelExprNode& leaf = p->nodes[id];
        leaf.lit_int = plain_decimal(p->pool + leaf.text, &leaf.lit_value);
        leaf.lit_real = !leaf.lit_int && moxelOpReadReal(p->pool + leaf.text, &leaf.lit_real_value) == 1;
    }
    p->nodes[id].raw = pool_add(p, raw, rn);
    p->nodes[id].bare = bare ? 1 : 0;
    if (kind != EXN_LIT) {
        grow(&p->leaves, &p->leaf_cap, p->leaf_count + 1);
        p->nodes[id].slot = p->leaf_count;
        p->leaves[p->leaf_count++] = id;
    }
    return id;
}

void fail(Compiler* c, int error, const char* op, int arity) {
    if (c->p->error) return;
    c->p->error = error;
    if (op) strcpy_max(c->p->error_op, op, sizeof c->p->error_op - 1);
    c->p->error_arity = arity;
}

bool word_operator_at(const char* s, size_t len, size_t i, int* op) {
    static const struct { const char* w; int op; } words[] = {
        {"eq", OP_WEQ}, {"ne", OP_WNE}, {"lt", OP_WLT}, {"le", OP_WLE}, {"gt", OP_WGT}, {"ge", OP_WGE}};
    if (i + 2 >= len || (s[i + 2] != ' ' && s[i + 2] != '\t')) return false;
    for (const auto& w : words) {
        if (strncasecmp(s + i, w.w, 2) == 0) {
            *op = w.op;
            return true;
        }
    }
    return false;
}

// The symbol operator at s[i], longest form first.
int symbol_operator(const char* s, size_t len, size_t i, size_t* n) {
    char c = s[i], d = i + 1 < len ? s[i + 1] : '\0';
    *n = 2;
    switch (c) {
        case '*':
            if (d == '*') return OP_POW;
            if (d == '=') return OP_MULSET;
            *n = 1;
            return OP_MUL;
        case '/':
            if (d == '=') return OP_DIVSET;
            *n = 1;
            return OP_DIV;
        case '%':
            if (d == '=') return OP_MODSET;
            *n = 1;
            return OP_MOD;
        case '+':
            if (d == '=') return OP_ADDSET;
            *n = 1;
            return OP_ADD;
        case '-':
            if (d == '=') return OP_SUBSET;
            *n = 1;
            return OP_SUB;
        case '<':
            if (d == '<') return OP_SHL;
            if (d == '=') return OP_LE;
            *n = 1;
            return OP_LT;
        case '>':
            if (d == '>') return OP_SHR;
            if (d == '=') return OP_GE;
            *n = 1;
            return OP_GT;
        case '=':
            if (d == '=') return OP_EQ;
            *n = 1;
            return OP_SET;
        case '!':
            if (d == '=') return OP_NE;
            *n = 1;
            return OP_NOT;
        case '&':
            if (d == '&') return OP_AND;
            if (d == '=') return OP_ANDSET;
            *n = 1;
            return OP_BAND;
        case '|':
            if (d == '|') return OP_OR;
            if (d == '=') return OP_ORSET;
            *n = 1;
            return OP_BOR;
        case '^':
            if (d == '=') return OP_XORSET;
            *n = 1;
            return OP_BXOR;
        case '~':
            *n = 1;
            return OP_BNOT;
        default:
            *n = 0;
            return -1;
    }
}

// Reads the token at the current position. operand: an operand is expected (word comparisons
// are then operands, never operators).
Tok lex(Compiler* c, bool operand) {
    const char* s = c->s;
    size_t len = c->len;
    size_t& i = c->pos;
    Tok t;
    for (;;) {
        while (i < len && is_blank(s[i])) ++i;
        // "[]" and an unclosed "[" stand for nothing.
        if (i < len && s[i] == '[') {
            long e = match_group(s, len, i);
            if (e < 0) {
                ++i;
                continue;
            }
            if (static_cast<size_t>(e) == i + 1) {
                i += 2;
                continue;
            }
        }
        break;
    }
    t.start = i;
    if (i >= len) {
        t.kind = TK_END;
        t.end = i;
        return t;
    }
    char ch = s[i];
    if (c->calc && !operand && is_alpha(ch) && word_operator_at(s, len, i, &t.op)) {
        t.kind = TK_OP;
        i += 2;
        t.end = i;
        return t;
    }
    switch (ch) {
        case '(': t.kind = TK_LPAREN; t.end = ++i; return t;
        case ')': t.kind = TK_RPAREN; t.end = ++i; return t;
        case ',': t.kind = TK_COMMA; t.end = ++i; return t;
        case '?': t.kind = TK_QUESTION; t.end = ++i; return t;
        case '\x05': t.kind = TK_COLON; t.end = ++i; return t;
        default: break;
    }
    if (ch == ':' && !(i + 1 < len && s[i + 1] == ':')) {
        t.kind = TK_COLON;
        t.end = ++i;
        return t;
    }
    size_t n = 0;
    int op = symbol_operator(s, len, i, &n);
    if (op >= 0) {
        t.kind = TK_OP;
        t.op = op;
        i += n;
        t.end = i;
        return t;
    }
    t.kind = TK_OPERAND;
    if (ch == '[') {
        long e = match_group(s, len, i);  // known to match, not empty
        t.leaf = EXN_CMD;
        t.in_start = i + 1;
        t.in_end = static_cast<size_t>(e);
        i = static_cast<size_t>(e) + 1;
        t.end = i;
        return t;
    }
    if (ch == '{') {
        long e = match_group(s, len, i);
        if (e < 0) {
            fail(c, EXPR_SYNTAX, nullptr, 0);
            t.kind = TK_BAD;
            t.end = i = len;
            return t;
        }
        t.leaf = EXN_LIT;
        t.braced = true;
        t.in_start = i + 1;
        t.in_end = static_cast<size_t>(e);
        i = static_cast<size_t>(e) + 1;
        t.end = i;
        return t;
    }
    if (ch == '"') {
        long e = match_quote(s, len, i);
        if (e < 0) {
            fail(c, EXPR_SYNTAX, nullptr, 0);
            t.kind = TK_BAD;
            t.end = i = len;
            return t;
        }
        t.in_start = i + 1;
        t.in_end = static_cast<size_t>(e);
        t.leaf = EXN_LIT;
        for (size_t k = t.in_start; k < t.in_end; ++k)
            if (s[k] == '$' || s[k] == '[' || s[k] == '\\') t.leaf = EXN_SUBST;
        i = static_cast<size_t>(e) + 1;
        t.end = i;
        return t;
    }
    if (ch == '$') {
        // The reference reaches as far as a word's reference would (moxelVarRefLength).
        size_t ref = moxelVarRefLength(s + i, len - i);
        if (ref == 0) {
            // A lone "$" is a literal.
            t.leaf = EXN_LIT;
            t.in_start = i;
            t.in_end = i + 1;
            t.end = ++i;
            return t;
        }
        size_t k = i + ref;
        bool simple = true;  // $name of plain name characters: looked up directly
        for (size_t j = i + 1; j < k && simple; ++j) simple = is_name_char(s[j]) || s[j] == ':';
        // Word characters and references written right after it belong to the same operand.
        bool compound = false;
        while (k < len && (is_word_char(s[k]) || s[k] == '$')) {
            size_t more = s[k] == '$' ? moxelVarRefLength(s + k, len - k) : 0;
            k += more ? more : 1;
            compound = true;
        }
        t.leaf = compound ? EXN_SUBST : (simple ? EXN_VAR : EXN_REF);
        t.in_start = simple && !compound ? i + 1 : i;
        t.in_end = k;
        i = k;
        t.end = i;
        return t;
    }
    if (is_word_char(ch) || (ch == ':' && i + 1 < len && s[i + 1] == ':')) {
        size_t k = i;
        bool dollar = false;
        while (k < len) {
            if (is_word_char(s[k])) ++k;
            else if (s[k] == ':' && k + 1 < len && s[k + 1] == ':') k += 2;
            else if (s[k] == '$') {
                dollar = true;
                size_t more = moxelVarRefLength(s + k, len - k);
                k += more ? more : 1;
            } else break;
        }
        if (k < len && s[k] == '(' && is_alpha(ch) && !dollar) {
            t.kind = TK_FUNC;
            t.func = moxelExprFunctionIndexN(s + i, static_cast<int>(k - i));
            t.in_start = i;
            t.in_end = k;
            i = k + 1;  // past the "("
            t.end = i;
            return t;
        }
        t.leaf = dollar ? EXN_SUBST : EXN_LIT;
        t.bare = !dollar && (is_alpha(ch) || ch == '_' || ch == ':');
        t.in_start = i;
        t.in_end = k;
        i = k;
        t.end = i;
        return t;
    }
    t.kind = TK_BAD;
    t.end = ++i;
    return t;
}

const Tok& peek(Compiler* c, bool operand) {
    if (!c->have_look || c->look_operand != operand) {
        if (c->have_look) c->pos = c->look.start;
        c->look = lex(c, operand);
        c->have_look = true;
        c->look_operand = operand;
    }
    return c->look;
}

void consume(Compiler* c) {
    c->pos = c->look.end;
    c->have_look = false;
}

int32_t parse_expr(Compiler* c, int min_prec, bool item_start, int pending_op);
int32_t parse_seq(Compiler* c, bool stop_at_comma, bool in_group, bool* empty);

int32_t make_leaf(Compiler* c, const Tok& t) {
    const char* s = c->s;
    if (t.leaf == EXN_LIT && t.braced && t.in_end == t.in_start)
        return add_leaf(c, EXN_LIT, "{}", 2, "{}", 2, false);
    return add_leaf(c, t.leaf, s + t.in_start, t.in_end - t.in_start, s + t.start, t.end - t.start, t.bare);
}

// A parenthesised argument list, the "(" consumed.
int32_t parse_function(Compiler* c, const Tok& t) {
    if (t.func < 0) {
        fail(c, c->calc ? EXPR_SYNTAX : EXPR_UNKNOWN_FUNCTION, nullptr, 0);
        return -1;
    }
    bool empty1 = true, empty2 = true;
    int nargs = 0;
    int32_t a = -1, b = -1;
    const Tok& first = peek(c, true);
    if (first.kind == TK_RPAREN) {
        consume(c);
    } else {
        a = parse_seq(c, true, true, &empty1);
        if (c->p->error) return -1;
        nargs = 1;
        const Tok& sep = peek(c, true);
        if (sep.kind == TK_COMMA) {
            consume(c);
            b = parse_seq(c, false, true, &empty2);
            if (c->p->error) return -1;
            nargs = 2;
        } else if (c->calc && a >= 0 && c->p->nodes[a].kind == EXN_SEQ) {
            // Commas turned into blanks: the first item is the first argument.
            moxelExprNode seq = c->p->nodes[a];
            a = c->p->items[seq.a];
            b = seq.b == 2 ? c->p->items[seq.a + 1] : add_node(c, EXN_SEQ, -1, seq.a + 1, seq.b - 1, -1);
            nargs = 2;
        }
        const Tok& close = peek(c, true);
        if (close.kind != TK_RPAREN) {
            fail(c, EXPR_PAREN_MISMATCH, nullptr, 0);
            return -1;
        }
        consume(c);
    }
    int32_t id = add_node(c, EXN_FUNC, t.func, a, b, -1);
    c->p->nodes[id].nargs = static_cast<uint8_t>(nargs);
    c->p->nodes[id].raw = pool_add(c->p, c->s + t.in_start, t.in_end - t.in_start);
    return id;
}

struct NestingGuard {
    Compiler* c;
    explicit NestingGuard(Compiler* compiler) : c(compiler) {
        if (++c->nesting > MOXEL_EXPR_MAX_DEPTH) fail(c, EXPR_TOO_DEEP, nullptr, 0);
    }
    ~NestingGuard() { --c->nesting; }
};

int32_t parse_unary(Compiler* c, bool item_start, int pending_op) {
    NestingGuard guard(c);
    if (c->p->error) return -1;
    const Tok t = peek(c, true);
    switch (t.kind) {
        case TK_OP:
            if (t.op == OP_SUB && item_start) return add_leaf(c, EXN_LIT, "0", 1, "0", 1, false);
            if (t.op == OP_ADD) {
                consume(c);
                return parse_unary(c, false, OP_ADD);
            }
            if (t.op == OP_SUB) {
                consume(c);
                int32_t x = parse_unary(c, false, OP_SUB);
                if (x < 0) return -1;
                moxelExprNode& n = c->p->nodes[x];
                const char* text = moxelExprPoolText(c->p, n.text);
                if (n.kind == EXN_LIT && n.bare == 0 && (is_digit(text[0]) || text[0] == '.') &&
                    x == c->p->node_count - 1) {
                    // A signed number stays one literal ("-3", "-1.5").
                    std::string lit = std::string("-") + text;
                    std::string raw = std::string("-") + moxelExprPoolText(c->p, n.raw);
                    c->p->node_count--;
                    return add_leaf(c, EXN_LIT, lit.data(), lit.size(), raw.data(), raw.size(), false);
                }
                return add_node(c, EXN_NEG, OP_SUB, x, -1, -1);
            }
            if (t.op == OP_NOT || t.op == OP_BNOT) {
                consume(c);
                int32_t x = parse_unary(c, false, t.op);
                if (x < 0) return -1;
                return add_node(c, EXN_UNARY, t.op, x, -1, -1);
            }
            fail(c, EXPR_MISSING_OPERAND, moxelExprOps[t.op].word, 2);
            return -1;
        case TK_LPAREN: {
            consume(c);
            bool empty = true;
            int32_t x = parse_seq(c, false, true, &empty);
            if (c->p->error) return -1;
            if (peek(c, true).kind != TK_RPAREN) {
                fail(c, EXPR_PAREN_MISMATCH, nullptr, 0);
                return -1;
            }
            consume(c);
            if (empty) {
                fail(c, EXPR_EMPTY, nullptr, 0);
                return -1;
            }
            return x;
        }
        case TK_FUNC:
            consume(c);
            return parse_function(c, t);
        case TK_OPERAND:
            consume(c);
            return make_leaf(c, t);
        case TK_BAD: {
            char op[2] = {c->s[t.start], 0};
            fail(c, EXPR_UNHANDLED, op, 0);
            return -1;
        }
        default:
            if (pending_op >= 0)
                fail(c, EXPR_MISSING_OPERAND, moxelExprOps[pending_op].word, moxelExprOps[pending_op].arity);
            else if (t.kind == TK_QUESTION || t.kind == TK_COLON)
                fail(c, EXPR_MISSING_OPERAND, t.kind == TK_QUESTION ? "?" : ":", 3);
            else if (t.kind == TK_RPAREN)
                fail(c, EXPR_PAREN_MISMATCH, nullptr, 0);
            else
                fail(c, EXPR_SYNTAX, nullptr, 0);
            return -1;
    }
}

int32_t parse_expr(Compiler* c, int min_prec, bool item_start, int pending_op) {
    NestingGuard guard(c);
    if (c->p->error) return -1;
    int32_t left = parse_unary(c, item_start, pending_op);
    if (left < 0 || c->p->error) return -1;
    for (;;) {
        const Tok& t = peek(c, false);
        if (t.kind == TK_OP && moxelExprOps[t.op].arity == 2 && moxelExprOps[t.op].prec >= min_prec) {
            int op = t.op;
            int prec = moxelExprOps[op].prec;
            consume(c);
            int32_t right = parse_expr(c, prec == P_ASSIGN ? prec : prec + 1, false, op);
            if (right < 0) return -1;
            left = add_node(c, EXN_BINARY, op, left, right, -1);
        } else if (t.kind == TK_QUESTION && P_TERNARY >= min_prec) {
            consume(c);
            int32_t then_part = parse_expr(c, 1, true, -1);
            if (then_part < 0) return -1;
            if (peek(c, false).kind != TK_COLON) {
                fail(c, EXPR_MISSING_OPERAND, "?", 3);
                return -1;
            }
            consume(c);
            int32_t else_part = parse_expr(c, P_TERNARY, true, -1);
            if (else_part < 0) return -1;
            left = add_node(c, EXN_TERNARY, -1, left, then_part, else_part);
        } else {
            return left;
        }
        if (c->p->error) return -1;
    }
}

// Items up to the end, a ")" (in_group) or a "," (stop_at_comma); juxtaposed items and items
// separated by commas are joined. One item is returned as it is.
int32_t parse_seq(Compiler* c, bool stop_at_comma, bool in_group, bool* empty) {
    int32_t local[16];
    int32_t* items = local;
    int32_t count = 0, cap = 16;
    int32_t result = -1;
    for (;;) {
        const Tok& t = peek(c, true);
        if (t.kind == TK_END) break;
        if (t.kind == TK_RPAREN) {
            if (in_group) break;
            fail(c, EXPR_PAREN_MISMATCH, nullptr, 0);
            break;
        }
        if (t.kind == TK_COMMA) {
            if (stop_at_comma) break;
            consume(c);
            continue;
        }
        if (t.kind == TK_COLON) {
            fail(c, EXPR_MISSING_OPERAND, ":", 3);
            break;
        }
        int32_t item = parse_expr(c, 1, true, -1);
        if (item < 0 || c->p->error) break;
        if (count == cap) {
            int32_t* grown = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(cap) * 2));
            if (!grown) fatal_exit("FATAL: Out of memory in the expression compiler\r\n", MOXEL_FATAL_EXIT);
            memcpy(grown, items, sizeof(int32_t) * static_cast<size_t>(count));
            if (items != local) free(items);
            items = grown;
            cap *= 2;
        }
        items[count++] = item;
    }
    *empty = count == 0;
    if (!c->p->error) {
        if (count == 1) {
            result = items[0];
        } else if (count > 1) {
            moxelExprProgram* p = c->p;
            grow(&p->items, &p->item_cap, p->item_count + count);
            int32_t first = p->item_count;
            memcpy(p->items + first, items, sizeof(int32_t) * static_cast<size_t>(count));
            p->item_count += count;
            result = add_node(c, EXN_SEQ, -1, first, count, -1);
        }
    }
    if (items != local) free(items);
    return result;
}

int paren_difference(const char* s, size_t len) {
    int open = 0, close = 0;
    for (size_t i = 0; i < len; ++i) {
        char ch = s[i];
        if (ch == '(') ++open;
        else if (ch == ')') ++close;
        else if (ch == '{' || ch == '[' || ch == '"') i = skip_part(s, len, i);
    }
    return open - close;
}

// Nodes an evaluation of the postfix order holds at once at most.

// The postfix order of a tree of leaves and operators (see moxelExprProgram::postfix).
void make_postfix(moxelExprProgram* p) {
    const moxelExprNode& root = p->nodes[p->root];
    if ((root.kind != EXN_BINARY && root.kind != EXN_UNARY) || root.depth > kPostfixStack) return;
    std::vector<int32_t> order;
    bool fits = true;
    auto walk = [&](auto&& self, int32_t id) -> void {
        const moxelExprNode& n = p->nodes[id];
        switch (n.kind) {
            case EXN_LIT:
            case EXN_VAR:
            case EXN_SUBST:
            case EXN_REF:
            case EXN_CMD: break;
            case EXN_UNARY: self(self, n.a); break;
            case EXN_BINARY:
                self(self, n.a);
                self(self, n.b);
                break;
            default: fits = false; return;
        }
        order.push_back(id);
    };
    walk(walk, p->root);
    if (!fits) return;
    p->integer_only = true;
    p->integer_leaves = true;
    p->real_only = true;
    for (int32_t id : order) {
        const moxelExprNode& n = p->nodes[id];
        bool real_ok = n.kind == EXN_LIT || n.kind == EXN_VAR;
        if (n.kind == EXN_BINARY) {
            switch (n.op) {
                case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_POW:
                case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE:
                case OP_AND: case OP_OR: real_ok = true; break;
                default: break;
            }
        }
        if (!real_ok) p->real_only = false;
        if (n.kind == EXN_CMD) {
            p->integer_only = false;
            continue;
        }
        bool ok = (n.kind == EXN_LIT && n.lit_int) || n.kind == EXN_VAR;
        if (n.kind == EXN_BINARY) {
            switch (n.op) {
                case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD:
                case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE: ok = true; break;
                default: break;
            }
        }
        if (!ok) p->integer_only = p->integer_leaves = false;
    }
    p->postfix = static_cast<int32_t*>(malloc(sizeof(int32_t) * order.size()));
    if (!p->postfix) fatal_exit("FATAL: Out of memory in the expression compiler\r\n", MOXEL_FATAL_EXIT);
    memcpy(p->postfix, order.data(), sizeof(int32_t) * order.size());
    p->postfix_count = static_cast<int32_t>(order.size());
}

}  // namespace

moxelExprProgram* moxelExprCompile(const char* text, uint8_t calc_mode) {
    moxelExprProgram* p = static_cast<moxelExprProgram*>(calloc(1, sizeof(moxelExprProgram)));
    if (!p) fatal_exit("FATAL: Out of memory in the expression compiler\r\n", MOXEL_FATAL_EXIT);
    if (!text) text = "";
    size_t len = strlen(text);
    p->source = static_cast<char*>(malloc(len + 1));
    if (!p->source) fatal_exit("FATAL: Out of memory in the expression compiler\r\n", MOXEL_FATAL_EXIT);
    memcpy(p->source, text, len + 1);
    p->root = -1;
    p->calc_mode = calc_mode;
    if (improper_signs(text, len)) {
        p->error = EXPR_IMPROPER_SIGNS;
        return p;
    }
    p->paren_difference = paren_difference(text, len);
    if (p->paren_difference != 0) {
        p->error = EXPR_PAREN_MISMATCH;
        return p;
    }
    Compiler c;
    c.p = p;
    c.s = p->source;
    c.len = len;
    c.calc = calc_mode != 0;
    bool empty = true;
    int32_t root = parse_seq(&c, false, false, &empty);
    if (!p->error && empty) p->error = EXPR_EMPTY;
    if (!p->error) p->root = root;
    if (p->error == EXPR_PAREN_MISMATCH && p->paren_difference == 0) p->error = EXPR_SYNTAX;
    if (!p->error) make_postfix(p);
    return p;
}

void moxelExprFreeProgram(moxelExprProgram* p) {
    if (!p) return;
    free(p->source);
    free(p->pool);
    free(p->nodes);
    free(p->items);
    free(p->leaves);
    free(p->postfix);
    if (p->leaf_parsed) {
        for (int32_t i = 0; i < p->node_count; ++i) moxelParseRelease(p->leaf_parsed[i]);
        free(p->leaf_parsed);
    }
    delete[] p->var_sites;
    free(p);
}

// ---- Cache -----------------------------------------------------------------------------------------
namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

constexpr size_t CACHE_LIMIT = 4096;
constexpr size_t CACHE_MAX_TEXT = 16 * 1024;

struct ExprCache {
    std::unordered_map<std::string, moxelExprProgram*, TextHash, std::equal_to<>> map;
    uint64_t lookups = 0, hits = 0, compiles = 0;
    ~ExprCache() {
        for (auto& e : map) moxelExprFreeProgram(e.second);
    }
};

// Kept for the life of the process: scripts may still evaluate while the program ends.
ExprCache& cache() {
    static ExprCache* instance = new ExprCache;
    return *instance;
}

void sweep_unused() {
    auto& m = cache().map;
    for (auto it = m.begin(); it != m.end();) {
        if (it->second->refs <= 1) {
            moxelExprFreeProgram(it->second);
            it = m.erase(it);
        } else {
            it->second->refs--;  // no longer held by the cache; the last evaluation frees it
            it = m.erase(it);
        }
    }
}

moxelExprProgram* acquire(const char* text) {
    ExprCache& ec = cache();
    ec.lookups++;
    std::string_view key(text);
    auto it = ec.map.find(key);
    if (it != ec.map.end()) {
        ec.hits++;
        it->second->refs++;
        return it->second;
    }
    ec.compiles++;
    moxelExprProgram* p = moxelExprCompile(text, 0);
    p->refs = 1;
    if (key.size() <= CACHE_MAX_TEXT) {
        if (ec.map.size() >= CACHE_LIMIT) sweep_unused();
        ec.map.emplace(std::string(key), p);
        p->refs++;
    }
    return p;
}

void release(moxelExprProgram* p) {
    if (--p->refs == 0) moxelExprFreeProgram(p);
}

}  // namespace

void moxelExprCacheStatsGet(moxelExprCacheStats* stats) {
    if (!stats) return;
    stats->lookups = cache().lookups;
    stats->hits = cache().hits;
    stats->compiles = cache().compiles;
    stats->entries = static_cast<int>(cache().map.size());
}

void moxelExprCacheClear() {
    sweep_unused();
    cache().lookups = cache().hits = cache().compiles = 0;
}

// ---- Evaluation ------------------------------------------------------------------------------------
namespace {

// A value on its way through the tree: a text, or an integer or a real whose text is made only
// when something reads it (text NULL, has_int or has_fixed set).
struct Val {
    const char* text = nullptr;
    char* owned = nullptr;  // heap text that text points at, when the value owns one
    bool has_int = false;   // ival is the value (text, when set, is its plain decimal form)
    // A real: ival is its fixed form (moxelOpFormatFixed), negative its sign (text, when set, is
    // that form's text).
    bool has_fixed = false;
    bool negative = false;
    int64_t ival = 0;
};

void drop(Val* v) {
    if (v->owned) {  // most values live in the arena: no call for them
        free(v->owned);
        v->owned = nullptr;
    }
    v->text = nullptr;
}

struct Eval {
    moxelInterp* interp;
    const moxelExprProgram* p;
    Val* slots;
    int last_code;
    char* arena;
    size_t arena_used, arena_cap;
    // The node whose value becomes the interpreter's result anyway (the root when the evaluation
    // leaves its value there): its operator need not leave one first. -1: none.
    int32_t result_node;
    // The result the latest integer or real operator left, not written yet: every operator leaves
    // its value as the result, but only the last one before anything reads the result counts.
    bool pending;
    int64_t pending_value;
    bool pending_real;      // pending_value is a real's fixed form
    bool pending_negative;  // its sign
};

// The text of a value that has none yet.
int format_number(const Val& v, char* buf) {
    if (v.has_fixed) return moxelOpFormatFixed(buf, v.negative, v.ival);
    return moxelFormatInt(buf, v.ival);
}

// Writes the result an integer or real operator left (before anything can read the result).
void flush_pending(Eval* e) {
    if (!e->pending) return;
    e->pending = false;
    char buf[24];
    int n = e->pending_real ? moxelOpFormatFixed(buf, e->pending_negative, e->pending_value)
                            : moxelFormatInt(buf, e->pending_value);
    moxelSetShortResult(e->interp, buf, n);
}

// A copy of n bytes of text: in the evaluation's arena while it has room, else on the heap.
Val keep(Eval* e, const char* text, size_t n) {
    Val v;
    char* at;
    if (e->arena_cap - e->arena_used >= n + 1) {
        at = e->arena + e->arena_used;
        e->arena_used += n + 1;
    } else {
        at = static_cast<char*>(malloc(n + 1));
        if (!at) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
        v.owned = at;
    }
    memcpy(at, text, n);
    at[n] = '\0';
    v.text = at;
    return v;
}

Val take_heap(char* heap) {
    Val v;
    v.owned = heap;
    v.text = heap ? heap : "";
    return v;
}

// The value's text, made in the arena for a number that has none yet.
const char* text_of(Eval* e, Val* v) {
    if (v->text) return v->text;
    char buf[24];
    int n = format_number(*v, buf);
    Val t = keep(e, buf, static_cast<size_t>(n));
    v->text = t.text;
    v->owned = t.owned;
    return v->text;
}

// The number of a value's text made just now, for the variable that takes it next
// (moxelNoteNumberText).
void note_number(const Val& v, const char* text, size_t n) {
    if (!v.has_fixed) return;  // a plain integer reads fast enough: no note
    moxelVarNumber num;
    num.kind = MOXEL_NUM_FIXED;
    num.negative = v.negative;
    num.ival = v.ival;
    num.rval = moxelOpFixedValue(v.negative, v.ival);
    moxelNoteNumberText(text, n, num);
}

Val keep_result(Eval* e) {
    moxelInterp* interp = e->interp;
    const char* r = interp->result ? interp->result : "";
    size_t n = interp->result ? strlen(r) : 0;
    return keep(e, r, n);
}

struct OpCache {
    const moxelInterp* interp;
    uint32_t epoch;  // g_command_epoch when found
    int index;
};
OpCache g_op_commands[OP_COUNT];

}  // namespace

namespace moxel_expr {

// The command record of an operator word, found once and trusted while the command table
// stands (g_command_epoch).
moxelCmd* op_command(moxelInterp* interp, int op) {
    OpCache& oc = g_op_commands[op];
    if (oc.interp == interp && oc.epoch == g_command_epoch) return &interp->commands[oc.index];
    moxelCmd* cmd = moxelGetCommand(interp, moxelExprOps[op].word);
    if (!cmd) return nullptr;
    oc.interp = interp;
    oc.epoch = g_command_epoch;
    oc.index = static_cast<int>(cmd - interp->commands);
    return cmd;
}
}  // namespace moxel_expr

namespace {

}  // namespace

namespace moxel_expr {

// A plain decimal integer text ("0", or an optional "-" and up to 19 digits without a leading
// zero, of a size a 64-bit integer holds): every reader of the operator commands gives it the same
// value.
bool plain_decimal(const char* t, int64_t* value) {
    const char* p = t + (t[0] == '-');
    if (p[0] < '1' || p[0] > '9') {
        if (p == t && p[0] == '0' && !p[1]) {
            *value = 0;
            return true;
        }
        return false;
    }
    uint64_t v = 0;
    int digits = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9' || ++digits > 19) return false;
        v = v * 10 + static_cast<uint64_t>(*p - '0');
    }
    // 19 digits stay below 2^64; above INT64_MAX the readers wrap, which the handlers do.
    if (v > static_cast<uint64_t>(INT64_MAX)) return false;
    int64_t s = static_cast<int64_t>(v);
    *value = p - t > digits ? -s : s;
    return true;
}
}  // namespace moxel_expr

namespace {

// The integer an operator leaves as the result, written when something reads the result: not for
// the node whose value becomes the result anyway.
void leave_integer(Eval* e, int32_t node, int64_t v) {
    if (node == e->result_node) return;
    e->pending = true;
    e->pending_value = v;
    e->pending_real = false;
}

// The built-in arithmetic and comparison handlers on two plain integers, worked out here: the
// same value and the same result the handler would leave, without its word copies. false when
// the case is not one of those (the handler runs).
bool integer_shortcut(Eval* e, int32_t node, int op, moxelCmd* cmd, Val* args, Val* out) {
    if (cmd->handler != moxelCommandMath && cmd->handler != moxelCommandRelational) return false;
    int64_t a, b;
    if (args[0].has_int) a = args[0].ival;
    else if (args[0].has_fixed || !plain_decimal(args[0].text, &a)) return false;
    if (args[1].has_int) b = args[1].ival;
    else if (args[1].has_fixed || !plain_decimal(args[1].text, &b)) return false;
    int64_t r;
    if (!integer_operation(op, cmd->handler == moxelCommandMath, a, b, &r)) return false;
    leave_integer(e, node, r);
    drop(&args[0]);
    drop(&args[1]);
    *out = Val();
    if (r == INT64_MIN) {
        // The one value plain_decimal leaves to the handlers: it goes on as text.
        char buf[24];
        int n = moxelFormatInt(buf, r);
        *out = keep(e, buf, static_cast<size_t>(n));
        return true;
    }
    out->has_int = true;
    out->ival = r;
    return true;
}

// An operand of the real branch as the handlers read it: *real when it counts as a real. false
// for an operand the handler reads itself.
bool real_operand(const Val& v, double* x, bool* real) {
    *real = true;
    if (v.has_fixed) {
        *x = moxelOpFixedValue(v.negative, v.ival);
        return true;
    }
    if (v.has_int) {
        *x = static_cast<double>(v.ival);
        *real = false;
        return true;
    }
    if (moxelOpReadReal(v.text, x)) return true;
    int64_t i;
    if (!plain_decimal(v.text, &i)) return false;
    *x = static_cast<double>(i);
    *real = false;
    return true;
}

// The built-in arithmetic and comparison handlers with a real operand, worked out in doubles: the
// value is the one the handler's text reads back as, its text made only when something reads it.
// false when the handler must run (another operator, operands it reads itself, a division by
// zero, the wide product).
bool real_shortcut(Eval* e, int32_t node, int op, moxelCmd* cmd, Val* args, Val* out) {
    bool math = cmd->handler == moxelCommandMath;
    if (!math && cmd->handler != moxelCommandRelational) return false;
    double a, b;
    bool real_a, real_b;
    if (!real_operand(args[0], &a, &real_a) || !real_operand(args[1], &b, &real_b) || !(real_a || real_b))
        return false;
    bool t = false;
    double r = 0.0;
    RealOutcome outcome = real_operation(op, math, a, b, &t, &r);
    if (outcome == REAL_DECLINED) return false;
    if (outcome == REAL_TRUTH) {
        leave_integer(e, node, t);
        drop(&args[0]);
        drop(&args[1]);
        *out = Val();
        out->has_int = true;
        out->ival = t;
        return true;
    }
    drop(&args[0]);
    drop(&args[1]);
    *out = Val();
    int64_t fixed;
    if (moxelOpRealFixed(r, &fixed)) {
        bool negative = std::signbit(r);
        out->has_fixed = true;
        out->negative = negative;
        out->ival = fixed;
        if (node != e->result_node) {
            e->pending = true;
            e->pending_value = fixed;
            e->pending_real = true;
            e->pending_negative = negative;
        }
        return true;
    }
    // Elsewhere the text is made now (and read again by the next operator).
    char buf[MOXEL_REAL_TEXT_SIZE];
    int n = moxelOpFormatReal(buf, r);
    *out = keep(e, buf, static_cast<size_t>(n));
    if (node != e->result_node) {
        e->pending = false;
        moxelSetShortResult(e->interp, buf, n);
    }
    return true;
}

// Calls the operator's handler with the operand values as words; *out gets a copy of its result.
int call_operator(Eval* e, int32_t node, int op, int count, Val* args, Val* out) {
    moxelInterp* interp = e->interp;
    moxelCmd* cmd = op_command(interp, op);
    if (count == 2 && cmd &&
        (integer_shortcut(e, node, op, cmd, args, out) || real_shortcut(e, node, op, cmd, args, out)))
        return 0;
    flush_pending(e);
    for (int i = 0; i < count; ++i) text_of(e, &args[i]);
    if (!cmd || !cmd->handler) {
        moxelReportError(interp, "expr: Unhandled operator '%s' arity '%i' at level %i in %s\r\n",
                         moxelExprOps[op].word, static_cast<int>(moxelExprOps[op].arity), moxelFrameLevel(interp),
                         moxelProcName(interp));
        for (int i = 0; i < count; ++i) drop(&args[i]);
        return 3;
    }
    char word[4];
    strcpy_max(word, moxelExprOps[op].word, sizeof word - 1);
    char* argv[4] = {word, nullptr, nullptr, nullptr};
    // Handlers may edit their words in place: borrowed texts are handed over as copies.
    char scratch[2][96];
    char* heap[2] = {nullptr, nullptr};
    for (int i = 0; i < count; ++i) {
        if (args[i].owned && args[i].text == args[i].owned) {
            argv[i + 1] = args[i].owned;
            continue;
        }
        size_t n = strlen(args[i].text);
        char* dst = scratch[i];
        if (n >= sizeof scratch[i]) {
            dst = heap[i] = static_cast<char*>(malloc(n + 1));
            if (!dst) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
        }
        memcpy(dst, args[i].text, n + 1);
        argv[i + 1] = dst;
    }
    int code = cmd->handler(interp, count + 1, argv, cmd->privdata);
    free(heap[0]);
    free(heap[1]);
    for (int i = 0; i < count; ++i) drop(&args[i]);
    if (code == MOXEL_ERROR || code == MOXEL_EXIT || code == MOXEL_STOP) return code;
    *out = keep_result(e);
    return 0;
}

Val negate(Eval* e, Val v) {
    if (v.has_fixed && !v.text) {  // the text gains or loses its "-": the fixed form stays
        v.negative = !v.negative;
        return v;
    }
    const char* t = text_of(e, &v);
    Val out;
    if (t[0] == '-') {
        out = keep(e, t + 1, strlen(t + 1));
    } else {
        size_t n = strlen(t);
        const char* body = t[0] == '+' ? t + 1 : t;
        if (body != t) --n;
        char* tmp = static_cast<char*>(malloc(n + 2));
        if (!tmp) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
        tmp[0] = '-';
        memcpy(tmp + 1, body, n + 1);
        out = keep(e, tmp, n + 1);
        free(tmp);
    }
    drop(&v);
    return out;
}

int eval_node(Eval* e, int32_t id, Val* out);

// eval_node of a program with a postfix order: the same values and calls, without the recursion.
int eval_postfix(Eval* e, Val* out) {
    const moxelExprProgram* p = e->p;
    alignas(Val) unsigned char stack_bytes[(kPostfixStack + 1) * sizeof(Val)];  // filled as it grows
    Val* stack = reinterpret_cast<Val*>(stack_bytes);
    int sp = 0;
    for (int32_t i = 0; i < p->postfix_count; ++i) {
        int32_t id = p->postfix[i];
        const moxelExprNode& n = p->nodes[id];
        if (n.kind == EXN_LIT) {
            Val& v = stack[sp++];
            v.text = moxelExprPoolText(p, n.text);
            v.owned = nullptr;
            v.has_int = n.lit_int;
            v.has_fixed = false;
            v.ival = n.lit_value;
            continue;
        }
        if (n.kind != EXN_BINARY && n.kind != EXN_UNARY) {
            Val& v = stack[sp++];
            v = e->slots[n.slot];
            e->slots[n.slot] = Val();
            if (!v.text && !v.has_int && !v.has_fixed) v.text = "";
            continue;
        }
        int count = n.kind == EXN_BINARY ? 2 : 1;
        sp -= count;
        Val r;
        int code = call_operator(e, id, n.op, count, &stack[sp], &r);  // drops its operands
        if (code) {
            for (int k = 0; k < sp; ++k) drop(&stack[k]);
            return code;
        }
        stack[sp++] = r;
    }
    *out = stack[0];
    return 0;
}

int eval_seq(Eval* e, const moxelExprNode& n, Val* out) {
    std::string joined;
    for (int32_t i = 0; i < n.b; ++i) {
        Val v;
        int code = eval_node(e, e->p->items[n.a + i], &v);
        if (code) return code;
        if (i) joined += ' ';
        joined += text_of(e, &v);
        drop(&v);
    }
    *out = keep(e, joined.data(), joined.size());
    return 0;
}

int eval_node(Eval* e, int32_t id, Val* out) {
    const moxelExprNode& n = e->p->nodes[id];
    switch (n.kind) {
        case EXN_LIT:
            out->text = moxelExprPoolText(e->p, n.text);
            out->owned = nullptr;
            out->has_int = n.lit_int;
            out->has_fixed = false;
            out->ival = n.lit_value;
            return 0;
        case EXN_VAR:
        case EXN_SUBST:
        case EXN_REF:
        case EXN_CMD:
            *out = e->slots[n.slot];
            e->slots[n.slot] = Val();
            if (!out->text && !out->has_int && !out->has_fixed) out->text = "";
            return 0;
        case EXN_NEG: {
            Val v;
            int code = eval_node(e, n.a, &v);
            if (code) return code;
            *out = negate(e, v);
            return 0;
        }
        case EXN_UNARY: {
            Val v;
            int code = eval_node(e, n.a, &v);
            if (code) return code;
            return call_operator(e, id, n.op, 1, &v, out);
        }
        case EXN_BINARY: {
            Val v[2];
            int code = eval_node(e, n.a, &v[0]);
            if (code) return code;
            code = eval_node(e, n.b, &v[1]);
            if (code) {
                drop(&v[0]);
                return code;
            }
            return call_operator(e, id, n.op, 2, v, out);
        }
        case EXN_TERNARY: {
            Val cond;
            int code = eval_node(e, n.a, &cond);
            if (code) return code;
            int32_t truth = atol32(text_of(e, &cond));
            drop(&cond);
            return eval_node(e, truth ? n.b : n.c, out);
        }
        case EXN_FUNC: {
            Val args[2];
            int32_t parts[2] = {n.a, n.b};
            for (int i = 0; i < n.nargs; ++i) {
                if (parts[i] < 0) continue;
                int code = eval_node(e, parts[i], &args[i]);
                if (code) {
                    drop(&args[0]);
                    return code;
                }
            }
            for (int i = 0; i < n.nargs; ++i)
                if (parts[i] >= 0) text_of(e, &args[i]);
            flush_pending(e);
            char* value = moxelExprCallFunction(e->interp, n.op, n.nargs, args[0].text, args[1].text);
            drop(&args[0]);
            drop(&args[1]);
            if (!value) return MOXEL_ERROR;
            *out = take_heap(value);
            return 0;
        }
        case EXN_SEQ:
            return eval_seq(e, n, out);
        default:
            return MOXEL_ERROR;
    }
}

// One reference (text[0 .. n), "$" first) as a word reads it: a new heap text, or NULL with
// *code set after the failure was reported.
char* subst_ref(moxelInterp* interp, const char* text, size_t n, int* code) {
    char* value = nullptr;
    int status = moxelSubstVarRef(interp, text, n, &value, 1);
    if (status == 0) return value;
    if (status == 1 && moxelVarRefIsPlain(text, n)) {
        std::string name(text + 1, n - 1);
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", "subst", name.c_str(),
                         interp->level, moxelProcName(interp));
    }
    *code = MOXEL_ERROR;
    return nullptr;
}

// An operand that joins references to other characters, or the inside of a quoted text: every
// reference read as a word reads it, every bracket run once, in text order. A backslash keeps the
// character after it from starting either; both stay as written. A new heap text, or NULL with
// *code set.
char* subst_text(moxelInterp* interp, const char* text, int* code) {
    std::string out;
    size_t len = strlen(text);
    auto append = [&](const char* piece, size_t n) {
        if (!moxelCheckValueSum(interp, out.size(), n, "expr")) return false;
        out.append(piece, n);
        return true;
    };
    for (size_t i = 0; i < len;) {
        char c = text[i];
        size_t n = 0;
        if (c == '\\' && i + 1 < len) {
            n = 2;
        } else if (c == '$' && (n = moxelVarRefLength(text + i, len - i)) > 0) {
            char* value = subst_ref(interp, text + i, n, code);
            if (!value) return nullptr;
            bool ok = append(value, strlen(value));
            free(value);
            if (!ok) {
                *code = MOXEL_ERROR;
                return nullptr;
            }
            i += n;
            continue;
        } else if (c == '[') {
            long e = match_group(text, len, i);
            if (e > static_cast<long>(i) + 1) {
                std::string script(text + i + 1, static_cast<size_t>(e) - i - 1);
                int rc = moxelEval(interp, script.c_str(), 0);
                if (rc != MOXEL_OK && rc != MOXEL_CONTINUE && rc != MOXEL_RETURN) {
                    *code = rc;
                    return nullptr;
                }
                if (interp->result && !append(interp->result, strlen(interp->result))) {
                    *code = MOXEL_ERROR;
                    return nullptr;
                }
                i = static_cast<size_t>(e) + 1;
            } else {
                ++i;  // "[]" and an unclosed "[" stand for nothing
            }
            continue;
        } else {
            n = 1;
        }
        if (!append(text + i, n)) {
            *code = MOXEL_ERROR;
            return nullptr;
        }
        i += n;
    }
    char* heap = static_cast<char*>(malloc(out.size() + 1));
    if (!heap) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
    memcpy(heap, out.data(), out.size() + 1);
    return heap;
}

}  // namespace

namespace moxel_expr {

// Runs the bracketed command of leaf id (its parsed form is kept with the program); its result is
// the interpreter's. 0 when it completed (its code in *last_code), else the code that ends the
// evaluation, reported.
int run_command_leaf(moxelInterp* interp, const moxelExprProgram* program, int32_t id, int* last_code) {
    const char* text = moxelExprPoolText(program, program->nodes[id].text);
    moxelParsed* parsed = nullptr;
    if (*text && program->refs > 1) {  // a program held by the cache (or more) outlives this run
        moxelExprProgram* p = const_cast<moxelExprProgram*>(program);  // only its leaf cache changes
        if (!p->leaf_parsed) p->leaf_parsed = static_cast<moxelParsed**>(calloc(static_cast<size_t>(p->node_count), sizeof(moxelParsed*)));
        if (p->leaf_parsed) {
            if (!p->leaf_parsed[id]) p->leaf_parsed[id] = moxelParseAcquire(text, strlen(text));
            parsed = p->leaf_parsed[id];
        }
    }
    int code = parsed ? moxelEvalParsed(interp, parsed) : moxelEval(interp, text, 0);
    *last_code = code;
    if (code == MOXEL_OK || code == MOXEL_RETURN || code == MOXEL_CONTINUE) return 0;
    moxelReportError(interp, "expr@%li: Code %i (%s) returned from sub-expression '%s'\r\n", 3461L, code,
                     moxelCodeName(interp, code), text);
    return code;
}
}  // namespace moxel_expr

namespace {

// A leaf's text that is a real's own fixed form goes on as the number, without a copy: its text
// is made again only when something reads it.
bool take_fixed(const char* text, size_t n, Val* slot) {
    bool negative;
    int64_t fixed;
    if (!moxelOpReadFixed(text, n, &negative, &fixed)) return false;
    slot->has_fixed = true;
    slot->negative = negative;
    slot->ival = fixed;
    return true;
}

// Substitutes one leaf: 0, or the code that ends the evaluation (bracketed commands keep theirs;
// a failed substitution gives 1 with *bracket_code 0).
int eval_leaf(Eval* e, int32_t id, int* bracket_code) {
    const moxelExprNode& n = e->p->nodes[id];
    moxelInterp* interp = e->interp;
    const char* text = moxelExprPoolText(e->p, n.text);
    Val& slot = e->slots[n.slot];
    if (n.kind == EXN_VAR && g_eval_hooks.var_value) {
        // A plain value is copied straight into the evaluation's arena.
        const char* plain = nullptr;
        size_t plain_len = 0;
        moxelVarSite* site = nullptr;
        if (e->p->refs > 1) {  // a program held by the cache (or more) outlives this run
            moxelExprProgram* p = const_cast<moxelExprProgram*>(e->p);  // only its lookup memory changes
            if (!p->var_sites) p->var_sites = new moxelVarSite[static_cast<size_t>(p->node_count)];
            site = &p->var_sites[id];
        }
        moxelVarNumber num;
        if (moxelReadVarNumberAt(interp, text, site, &plain, &plain_len, &num) == 0) {
            // A number goes on as its number (read once for the value and kept with the variable):
            // its text is made again only when needed. Other texts are copied.
            if (num.kind == MOXEL_NUM_INT) {
                slot.has_int = true;
                slot.ival = num.ival;
            } else if (num.kind == MOXEL_NUM_FIXED) {
                slot.has_fixed = true;
                slot.negative = num.negative;
                slot.ival = num.ival;
            } else {
                slot = keep(e, plain, plain_len);
            }
            return 0;
        }
        char* value = nullptr;
        int found = g_eval_hooks.var_value(interp, text, &value);
        if (found == 0) {
            slot = take_heap(value);
            return 0;
        }
        free(value);
        if (found != 1) return MOXEL_ERROR;
        // Not found: the evaluator's own substitution reports it in its words.
    }
    if (n.kind == EXN_VAR) {
        int code = MOXEL_OK;
        char* value = moxelSubstCore(interp, moxelExprPoolText(e->p, n.raw), 1, 0, 0, &code);
        if (!value) return code ? code : MOXEL_ERROR;
        slot = take_heap(value);
        return 0;
    }
    if (n.kind == EXN_REF) {
        // An array element with a plain key: read in place, copied into the arena.
        const char* element = nullptr;
        if (moxelReadElementRef(interp, text, strlen(text), &element) == 0) {
            size_t element_len = strlen(element);
            if (element_len < 21 && plain_decimal(element, &slot.ival)) slot.has_int = true;
            else if (element_len < 17 || !take_fixed(element, element_len, &slot)) slot = keep(e, element, element_len);
            return 0;
        }
    }
    if (n.kind == EXN_REF || n.kind == EXN_SUBST) {
        int code = MOXEL_OK;
        char* value = n.kind == EXN_REF ? subst_ref(interp, text, strlen(text), &code) : subst_text(interp, text, &code);
        if (!value) return code ? code : MOXEL_ERROR;
        slot = take_heap(value);
        return 0;
    }
    int code = run_command_leaf(interp, e->p, id, &e->last_code);
    if (code != 0) {
        *bracket_code = code;
        return code;
    }
    const char* r = interp->result ? interp->result : "";
    if (plain_decimal(r, &slot.ival)) slot.has_int = true;
    else if (!take_fixed(r, strlen(r), &slot)) slot = keep_result(e);
    return 0;
}

void report_compile_error(moxelInterp* interp, const moxelExprProgram* p) {
    int level = moxelFrameLevel(interp);
    const char* proc = moxelProcName(interp);
    switch (p->error) {
        case EXPR_IMPROPER_SIGNS:
            moxelReportError(interp, "%s: Improper combination of + or - in '%s' at level %i in %s\r\n", "expr",
                             p->source, level, proc);
            break;
        case EXPR_PAREN_MISMATCH:
            if (g_verbose || g_debug) {
                int d = p->paren_difference;
                ConsolePrintf("expr: bracket mismatch: '%s' - %i too many ", p->source, d < 0 ? -d : d);
                ConsolePrintf("%s", d > 0 ? "(\n" : ")\n");
            }
            break;
        case EXPR_UNHANDLED:
            moxelReportError(interp, "expr: Unhandled operator '%s' arity '%i' at level %i in %s\r\n", p->error_op,
                             p->error_arity, level, proc);
            break;
        case EXPR_MISSING_OPERAND:
            if (p->error_arity == 1)
                moxelReportError(interp, "expr@%li: Missing operand at '%s' (arity %li) in %s at level %i in %s\r\n",
                                 3478L, p->error_op, 1L, p->source, level, proc);
            else
                moxelReportError(interp, "expr@%li: Missing operand at '%s' (arity %li) at level %i in %s\r\n", 3479L,
                                 p->error_op, static_cast<long>(p->error_arity), level, proc);
            break;
        case EXPR_EMPTY:
            moxelReportError(interp, "expr: Empty expression at level %i in %s\r\n", level, proc);
            break;
        case EXPR_UNKNOWN_FUNCTION:
            break;  // ends the evaluation without a value, as an unknown function always has
        case EXPR_TOO_DEEP:
            moxelReportError(interp, "expr: Expression nested too deeply at level %i in %s\r\n", level, proc);
            break;
        default:
            moxelReportError(interp, "%s: Failed to decompose expression '%s' at level %i in %s\r\n", "expr",
                             p->source, level, proc);
            break;
    }
}

bool is_blank_text(const char* s) {
    while (*s && is_blank(*s)) ++s;
    return *s == '\0';
}

}  // namespace

namespace {

// What expr_eval answers when sign_word's check refuses the text.
constexpr int SIGNS_REFUSED = -1;

// The evaluation with operand values, from leaf ran on: the leaves before it ran already and gave
// the integers in ints (the last of them its text as the result when text_leaf). Its own routine,
// so that the integer paths before it need none of its room on the stack.
__attribute__((noinline)) int expr_eval_general(moxelInterp* interp, char** value, bool into_result, bool* produced,
                                                moxelExprProgram* p, const int64_t* ints, int ran, bool text_leaf,
                                                int leaves_code) {
    // Only the substituted leaves get slots: most programs have a few.
    alignas(Val) unsigned char local_bytes[16 * sizeof(Val)];
    Val* local_slots = reinterpret_cast<Val*>(local_bytes);
    Val* slots = local_slots;
    if (p->leaf_count > 16) {
        slots = static_cast<Val*>(calloc(static_cast<size_t>(p->leaf_count), sizeof(Val)));
        if (!slots) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
    } else {
        for (int32_t i = 0; i < p->leaf_count; ++i) new (&slots[i]) Val();
    }
    char arena[512];  // operand copies; longer ones go to the heap
    Eval e{interp, p, slots, leaves_code, arena, 0, sizeof arena, into_result ? p->root : -1, false, 0, false, false};
    // What the integer pass ran stands: its numbers, and a command's result that is no number.
    for (int i = 0; i < ran; ++i) {
        slots[i].has_int = true;
        slots[i].ival = ints[i];
    }
    if (text_leaf) {
        slots[ran - 1].has_int = false;
        slots[ran - 1] = keep_result(&e);
    }
    int code = MOXEL_OK, bracket_code = 0;
    for (int32_t i = ran; i < p->leaf_count && code == MOXEL_OK; ++i) code = eval_leaf(&e, p->leaves[i], &bracket_code);
    Val result;
    if (code == MOXEL_OK) code = p->postfix ? eval_postfix(&e, &result) : eval_node(&e, p->root, &result);
    if (code == MOXEL_OK) {
        // A bare name standing last reads as the variable of that name, when it has a value.
        int32_t last = p->root;
        if (p->nodes[last].kind == EXN_SEQ) last = p->items[p->nodes[last].a + p->nodes[last].b - 1];
        if (p->nodes[last].kind == EXN_LIT && p->nodes[last].bare && g_eval_hooks.var_value) {
            flush_pending(&e);
            const char* name = moxelExprPoolText(p, p->nodes[last].text);
            char* v = nullptr;
            if (g_eval_hooks.var_value(interp, name, &v) == 0 && v && *v) {
                if (p->nodes[last].kind == EXN_LIT && last == p->root) {
                    drop(&result);
                    result = take_heap(v);
                    v = nullptr;
                } else {
                    // Replace the last item of the joined items.
                    std::string joined(text_of(&e, &result));
                    size_t cut = joined.size() - strlen(name);
                    joined.replace(cut, std::string::npos, v);
                    drop(&result);
                    result = keep(&e, joined.data(), joined.size());
                }
            }
            free(v);
        }
        *produced = true;
        // The value becomes the result anyway: what an operator left before it never shows.
        if (into_result) e.pending = false;
        else flush_pending(&e);
        if (into_result && !result.text) {
            char buf[24];
            int n = format_number(result, buf);
            moxelSetResult(interp, buf, n);
            note_number(result, buf, static_cast<size_t>(n));
        } else if (into_result) {
            if (result.owned && result.text == result.owned) {
                moxelAdoptResult(interp, result.owned, strlen(result.owned));
                result.owned = nullptr;
            } else {
                moxelSetResult(interp, result.text, 0);
                drop(&result);
            }
        } else if (result.owned && result.text == result.owned) {
            *value = result.owned;
        } else {
            text_of(&e, &result);
            size_t n = strlen(result.text);
            *value = static_cast<char*>(malloc(n + 1));
            if (!*value) fatal_exit("FATAL: Out of memory in the expression evaluator\r\n", MOXEL_FATAL_EXIT);
            memcpy(*value, result.text, n + 1);
            drop(&result);
        }
    }
    flush_pending(&e);
    for (int32_t i = 0; i < p->leaf_count; ++i) drop(&slots[i]);
    if (slots != local_slots) free(slots);
    release(p);
    if (bracket_code) {
        interp->last_code = bracket_code;
        return bracket_code;
    }
    if (code != MOXEL_OK) e.last_code = MOXEL_ERROR;
    else if (e.last_code == MOXEL_OK && !*produced) e.last_code = MOXEL_ERROR;
    interp->last_code = e.last_code;
    return e.last_code;
}

// The evaluation behind moxelExprEval. With into_result the value becomes the interpreter's
// result (its buffer reused) instead of a new text in *value; *produced tells whether there is
// a value either way.
// sign_word: the command's check of "+" and "-" runs of the text, done here on the compiled
// form (cached with its text) rather than on every call; SIGNS_REFUSED when it refuses the text
// (reported in the command's name).
int expr_eval(moxelInterp* interp, const char* text, char** value, bool into_result, bool* produced,
              const char* sign_word, moxelExprProgram* given = nullptr) {
    *produced = false;
    if (!text || is_blank_text(text)) {
        moxelReportError(interp, "expr: Empty expression at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        interp->last_code = MOXEL_ERROR;
        return MOXEL_ERROR;
    }
    moxelExprProgram* p = given;
    if (p) ++p->refs;
    else p = acquire(text);
    if (sign_word && p->error == EXPR_IMPROPER_SIGNS) {
        moxelReportError(interp, "%s: Improper combination of + or - in '%s' at level %i in %s\r\n", sign_word, text,
                         moxelFrameLevel(interp), moxelProcName(interp));
        release(p);
        return SIGNS_REFUSED;
    }
    if (p->error) {
        report_compile_error(interp, p);
        release(p);
        interp->last_code = MOXEL_ERROR;
        return MOXEL_ERROR;
    }
    if (__builtin_expect(p->integer_rest != 0, 0)) integer_rest_step(p);
    IntegerPass pass;
    pass.leaves_code = interp->last_code;
    if (p->integer_only || p->integer_leaves) {
        int code = integer_paths(interp, p, value, into_result, produced, &pass);
        if (code != kNotDone) return code;
    }
    if (p->real_only && pass.ran == 0) {
        int code = real_paths(interp, p, value, into_result, produced);
        if (code != kNotDone) return code;
    }
    return expr_eval_general(interp, value, into_result, produced, p, pass.ints, pass.ran, pass.text_leaf,
                             pass.leaves_code);
}

}  // namespace

int moxelExprEval(moxelInterp* interp, const char* text, char** value) {
    if (!interp || !value || *value) return MOXEL_ERROR;
    bool produced = false;
    return expr_eval(interp, text, value, false, &produced, nullptr);
}

uint16_t moxelCheckOperators(char** text) {
    if (!text || !*text) return 0;
    return improper_signs(*text, strlen(*text)) ? 1 : 0;
}

char* moxelClassifyOperator(const char* text, char* op, int* length) {
    if (!text || !op) return nullptr;
    const char* s = text;
    while (*s == ' ' || *s == '\t') ++s;
    int skipped = static_cast<int>(s - text);
    char c = s[0];
    if (c && strchr("~^+-/*%&|<>=!?,", c)) {
        char d = s[1];
        int n = 1;
        op[0] = c;
        op[1] = '\0';
        if (c == '*' && d == '*') {
            op[1] = '*';
            op[2] = '\0';
            n = 2;
        } else if ((c == '/' || c == '%' || c == '*') && d == '=') {
            op[1] = '=';
            op[2] = '\0';
            n = 2;
        } else if (!d || !strchr("+-&|<>=*", d)) {
            n = 1;
        } else if ((c == '+' && d == '-') || (c == '-' && d == '+')) {
            op[0] = '-';
            n = 2;
        } else if (c == '-' && d == '-') {
            n = 1;
        } else if (d == '-') {
            n = 1;
        } else if (c == '+' && d == '+') {
            n = 1;
        } else {
            op[1] = d;
            op[2] = '\0';
            n = 2;
        }
        if (length) *length = skipped + n;
        return op;
    }
    static const char* const words[] = {"eq", "ne", "lt", "le", "gt", "ge"};
    for (const char* w : words) {
        if (strncasecmp(s, w, 2) == 0 && (s[2] == ' ' || s[2] == '\t')) {
            op[0] = s[0];
            op[1] = s[1];
            op[2] = '\0';
            if (length) *length = skipped + 2;
            return op;
        }
    }
    return nullptr;
}

int moxelIsOperatorStart(const char* op) {
    if (!op) return 0;
    while (*op == ' ' || *op == '\t') ++op;
    char c = op[0];
    if (!c) return 0;
    if (c == '!' ) return op[1] == '=' ? 2 : 1;
    if (strchr("-^+/*%&|<>=", c)) {
        if (op[1] == '*') return 2;
        if (op[1] == '+') return 1;
        return 2;
    }
    if (c == '~' || c == ',') return 1;
    if (c == '?') return 3;
    static const char* const words[] = {"eq", "ge", "gt", "ne", "le", "lt"};
    for (const char* w : words)
        if (strncasecmp(op, w, 2) == 0) return 2;
    return 0;
}

// expr word ...
bool moxelPlainDecimal(const char* text, int64_t* value) { return text && plain_decimal(text, value); }

moxelExprProgram* moxelExprProgramFor(const char* text) { return acquire(text); }

void moxelExprProgramRelease(void* program) { release(static_cast<moxelExprProgram*>(program)); }

int moxelExprRunCompiled(moxelInterp* interp, const char* text, moxelExprProgram* program) {
    interp->last_code = 0;
    if (!*text || is_blank_text(text)) {
        char word[] = "expr";
        char* argv[3] = {word, const_cast<char*>(text), nullptr};
        return moxelCommandExpr(interp, 2, argv, nullptr);
    }
    char* value = nullptr;
    bool produced = false;
    int code = expr_eval(interp, text, &value, true, &produced, "expr", program);
    if (code == SIGNS_REFUSED) return MOXEL_ERROR;
    if ((code == MOXEL_OK || code == MOXEL_RETURN) && produced) return code;
    moxelSetResult(interp, "Error found in expr. Check expression arguments", 0);
    return MOXEL_ERROR;
}

int moxelCommandExpr(moxelInterp* interp, int argc, char** argv, void*) {
    interp->last_code = 0;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (strcmp(argv[0], "calc") == 0) return moxelExprCalcAlias(interp, argc, argv);
    char* joined = nullptr;
    const char* text;
    if (argc == 2) {
        text = argv[1][0] ? argv[1] : "{}";
    } else {
        if (!moxelCheckValueSize(interp, moxelJoinedLength(argv, argc, 1, 2), argv[0])) return MOXEL_ERROR;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) append_dynamic(&joined, " ", 0);
            append_dynamic(&joined, argv[i][0] ? argv[i] : "{}", 0);
        }
        text = joined;
    }
    // A blank text has no run of signs: the check that comes first in words happens in expr_eval.
    if (is_blank_text(text)) {
        free(joined);
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    char* value = nullptr;
    bool produced = false;
    int code = expr_eval(interp, text, &value, true, &produced, argv[0]);
    free(joined);
    if (code == SIGNS_REFUSED) return MOXEL_ERROR;
    if ((code == MOXEL_OK || code == MOXEL_RETURN) && produced) return code;
    moxelSetResult(interp, "Error found in expr. Check expression arguments", 0);
    return MOXEL_ERROR;
}
