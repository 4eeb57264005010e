// The expression evaluator: Expr evaluates a flat expression strictly from left to right (no
// precedence), Expression first normalises words, radix and Roman literals and brackets.
// Comparisons answer the Visual Basic truth values -1 and 0.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "lib/strings.h"

namespace hubrix {

namespace {

// NONE plays two parts: in evaluate_flat it means that no operator is waiting, and in the table it
// marks the complement words, which have no operator of their own.
enum Op { NONE, ADD, SUB, DIV, MUL, XOR, OR, AND, GT, LT, EQ, LE, GE, NE, POW, ROUND, SHL, SHR, MOD };

// A spelling and its meaning. The text must be in lower case, because starts_nocase lowers the
// input alone.
struct Word {
    const char* text;
    Op op;
    bool complement;  // " not " and "~" toggle the complement sign instead
};

// The order of the tests matters: "<=" before "<", words with their blanks.
const Word words[] = {{" gt ", GT, false},   {" lt ", LT, false},   {"<=", LE, false},     {" le ", LE, false},
                      {">=", GE, false},     {" ge ", GE, false},   {"!=", NE, false},     {" ne ", NE, false},
                      {"==", EQ, false},     {" eq ", EQ, false},   {" pow ", POW, false}, {" xor ", XOR, false},
                      {" or ", OR, false},   {" and ", AND, false}, {" not ", NONE, true}, {" round ", ROUND, false},
                      {"<<", SHL, false},    {" shl ", SHL, false}, {">>", SHR, false},    {" shr ", SHR, false},
                      {" mod ", MOD, false}, {"%", MOD, false},     {"&", AND, false},     {"*", MUL, false},
                      {"+", ADD, false},     {"-", SUB, false},     {"/", DIV, false},     {"<", LT, false},
                      {"=", EQ, false},      {">", GT, false},      {"^", XOR, false},     {"|", OR, false},
                      {"~", NONE, true}};

// Keeps the low 32 bits of the 64-bit integer, so 4294967295 becomes -1. Casting an out-of-range
// double straight to int32_t would be undefined behaviour.
int32_t int32_of(double v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(fix_int64(v)))); }
// -1 has every bit set, so the bitwise operators also work as logical ones on truth values: ~-1 is
// 0 and -1 & x is x.
double truth(bool b) { return b ? -1.0 : 0.0; }

// The end of the text counts as a mismatch, which also keeps the loop from reading past the
// terminator.
bool starts_nocase(const char* p, const char* word) {
    for (; *word; p++, word++)
        if (!*p || tolower_ascii(static_cast<unsigned char>(*p)) != *word) return false;
    return true;
}

// Returns 0 or an error code. An error may leave *out unwritten. The operands come by value, so
// the caller may pass its accumulator both as a and as out.
int16_t apply(Op op, double a, double b, double* out) {
    switch (op) {
        case ADD: *out = a + b; return 0;
        case SUB: *out = a - b; return 0;
        case DIV:
            if (b == 0) return 2;
            *out = a / b;
            return 0;
        case MUL:
            *out = a * b;
            // A zero product of two non-zero factors is an underflow: 1e-200 * 1e-200 answers 8.
            return a != 0 && b != 0 && *out == 0 ? 8 : 0;
        case XOR: *out = int32_of(a) ^ int32_of(b); return 0;
        case OR: *out = int32_of(a) | int32_of(b); return 0;
        case AND: *out = int32_of(a) & int32_of(b); return 0;
        // Reals are compared as reals: 2.9 > 2 holds.
        case GT: *out = truth(a > b); return 0;
        case LT: *out = truth(a < b); return 0;
        case EQ: *out = truth(a == b); return 0;
        case LE: *out = truth(a <= b); return 0;
        case GE: *out = truth(a >= b); return 0;
        case NE: *out = truth(a != b); return 0;
        case POW:
            if (b == 0) {  // any number to the power 0 is 1
                *out = 1;
                return 0;
            }
            // Zero to any remaining power is refused, which covers negative exponents, where the
            // result would be infinite.
            if (a == 0) return 10;
            // The limit looks at the exponent alone, whatever the base: 1 pow 300 answers 8 too.
            if (b > 264) return 8;
            *out = std::pow(a, b);
            // The base is not zero here, so a zero result is an underflow, as in 10 pow -400.
            return *out == 0 ? 10 : 0;
        case ROUND: *out = ::Round(a, static_cast<int16_t>(int32_of(b))); return 0;
        // The count is taken modulo 32, so 1 << 33 gives 2. Shifting the unsigned value lets a bit
        // move into the sign: 1 << 31 gives -2147483648.
        case SHL: *out = static_cast<int32_t>(static_cast<uint32_t>(int32_of(a)) << (int32_of(b) & 31)); return 0;
        // The left operand is signed, so the sign is kept: -8 >> 1 gives -4.
        case SHR: *out = int32_of(a) >> (int32_of(b) & 31); return 0;
        // Works on reals and takes the sign of the first operand: 5.5 mod 2 is 1.5 and -7 mod 3 is
        // -1.
        case MOD:
            if (b == 0) return 2;
            *out = std::fmod(a, b);
            return 0;
        case NONE: break;
    }
    return 1;
}

// Each number is combined with the accumulator as soon as it is read, so 2+3*4 gives (2+3)*4 = 20.
// Brackets must have been resolved by the caller. An error returns 0 with the code in *error,
// which must not be null.
double evaluate_flat(const char* text, int16_t* error) {
    *error = 0;
    if (!text || !*text) return 0;
    // A first pass over the whole text refuses brackets and three adjoining signs before any
    // number is read, so these errors win over those found during evaluation. A blank between
    // signs starts a new run.
    int run = 0;
    for (const char* p = text; *p; p++) {
        if (*p == '(' || *p == ')') {
            *error = 4;
            return 0;
        }
        run = (*p == '+' || *p == '-') ? run + 1 : 0;
        if (run > 2) {
            *error = 3;
            return 0;
        }
    }
    double acc = 0;
    // negate and complement collect the signs in front of the next number and are cleared once it
    // has taken them. pending is the operator that waits for its right side.
    bool have_first = false, negate = false, complement = false;
    Op pending = NONE;
    auto fail = [&](int16_t code) {
        *error = code;
        return 0.0;
    };
    size_t n = strlen(text), i = 0;
    while (i < n) {
        const char* p = text + i;
        // Tested ahead of the other tokens, so "1.#INF" reads the number "1." and then answers 8
        // instead of the general error 1.
        if (starts_nocase(p, "#inf")) return fail(8);
        if ((p[0] == '+' || p[0] == '-') && (p[1] == '+' || p[1] == '-')) {
            if (p[0] == '+') {  // "++" and "+-": the second sign stands
                i++;
                continue;
            }
            i += 2;
            // p was set before i moved, so p[1] is still the second sign. "-+" counts as minus and
            // "--" as plus. After a number the pair is the operator, so 5--3 is 8; after another
            // operator it is a sign, so 5*-+3 is -15.
            bool minus = p[1] == '+';
            if (have_first && pending == NONE) pending = minus ? SUB : ADD;
            else if (minus) negate = !negate;
            continue;
        }
        if ((p[0] >= '0' && p[0] <= '9') || p[0] == '.') {
            size_t j = i;
            while (j < n && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.')) j++;
            // An exponent belongs to the number when a sign and a digit follow the letter. "1e+5"
            // is one number, while "1e5" ends at 1 and then fails on the letter.
            if (j < n && (text[j] == 'e' || text[j] == 'E') && (text[j + 1] == '+' || text[j + 1] == '-') &&
                text[j + 2] >= '0' && text[j + 2] <= '9') {
                j += 2;
                while (j < n && text[j] >= '0' && text[j] <= '9') j++;
            }
            if (j > 256) return fail(5);
            std::string number(text + i, j - i);
            double v = atof_text(number.c_str());
            // The sign goes in before the complement, whatever their order in the text: -~5 and
            // ~-5 both give ~(-5) = 4.
            if (negate) v = -v;
            if (complement) v = ~int32_of(v);
            negate = complement = false;
            i = j;
            if (!have_first) {
                acc = v;
                have_first = true;
            } else if (pending != NONE) {
                int16_t e = apply(pending, acc, v, &acc);
                if (e) return fail(e);
                pending = NONE;
            } else {
                return fail(1);  // two numbers with no operator between them
            }
            continue;
        }
        // Before the first number the operator table is not used: "-" and "~" are taken as signs
        // and anything else, a blank included, is error 1.
        if (!have_first) {
            if (p[0] == '-') negate = !negate;
            else if (p[0] == '~') complement = !complement;
            else return fail(1);
            i++;
            continue;
        }
        const Word* found = nullptr;
        // The first match wins, which is why the table's order counts.
        for (const Word& w : words)
            if (starts_nocase(p, w.text)) {
                found = &w;
                break;
            }
        if (!found) {
            // A blank may be skipped only after the words have been tried, since " gt " and its
            // like begin with one.
            if (p[0] == ' ' || p[0] == '\t') {
                i++;
                continue;
            }
            return fail(1);
        }
        i += strlen(found->text);
        if (found->complement) complement = !complement;
        else if (pending != NONE) {
            if (found->op == ADD || found->op == SUB) {
                if (found->op == SUB) negate = !negate;
            } else {
                return fail(3);
            }
        } else {
            pending = found->op;
        }
    }
    // An operator is left without its right side, as in "2+".
    if (pending != NONE) return fail(1);
    return acc;
}

// The search goes on behind the inserted text, so a replacement is not scanned again in the same
// pass: "--" to "+" turns "---" into "+-".
void replace_all(std::string* s, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = s->find(from, at)) != std::string::npos) {
        s->replace(at, from.size(), to);
        at += to.size();
    }
}

// Replaces each literal that begins with prefix by its value; the digits come from set.
int16_t literals(std::string* s, const char* prefix, const char* set, size_t max, bool allow_minus, int16_t too_long,
                 long (*value)(const std::string&)) {
    size_t at = 0;
    while ((at = s->find(prefix, at)) != std::string::npos) {
        // Skips the prefix, which must be two characters long.
        size_t j = at + 2, start = j;
        if (allow_minus && j < s->size() && (*s)[j] == '-') j++;
        while (j < s->size() && strchr(set, (*s)[j])) j++;
        // The count includes a leading minus, so the minus uses up one place of max.
        size_t letters = j - start;
        if (j == start || (allow_minus && letters == 1 && (*s)[start] == '-')) return 1;
        if (letters > max) return too_long;
        // The value goes back as decimal text, so evaluate_flat needs no radix rules: "&b101"
        // becomes "5".
        std::string v = std::to_string(value(s->substr(start, j - start)));
        s->replace(at, j - at, v);
        at += v.size();
    }
    return 0;
}

long binary_value(const std::string& d) { return BinToDec(d.c_str()); }
long roman_value(const std::string& d) { return static_cast<int16_t>(RomanToDecimal(d.c_str())); }
// The 32-bit cast makes values with the top bit set negative: ffffffff counts as -1.
long hex_value(const std::string& d) { return static_cast<int32_t>(parse_hex32(d.c_str())); }

// The order of the steps matters: lower case first, then literals, then words, then blanks, and
// brackets last, when evaluate_flat can read what stands between them.
double evaluate(const char* text, int16_t* error) {
    *error = 0;
    if (!text || !*text) return 0;
    std::string s = text;
    // A quick test of the first "(" and the first ")". Other imbalances come out later as error 1:
    // "(1))" in the bracket loop and "((1)" after it.
    size_t open = s.find('('), close = s.find(')');
    if ((close != std::string::npos && (open == std::string::npos || close < open)) ||
        (open != std::string::npos && close == std::string::npos)) {
        *error = 4;
        return 0;
    }
    for (char& c : s) c = c == '\t' ? ' ' : static_cast<char>(tolower_ascii(static_cast<unsigned char>(c)));
    // Literals are turned into decimals before any operator is looked at; a leftover "&h" would
    // otherwise be read as AND.
    int16_t e = literals(&s, "&b", "01", 32, false, 12, binary_value);
    if (!e) {
        replace_all(&s, "&r", "0r");
        e = literals(&s, "0r", "ivxlcdm", 17, true, 11, roman_value);
    }
    if (!e) {
        replace_all(&s, "&h", "0x");
        e = literals(&s, "0x", "0123456789abcdef", 8, false, 9, hex_value);
    }
    if (e) {
        *error = e;
        return 0;
    }
    // Words become symbols because the blanks around them are about to go. round and pow have no
    // symbol, so "?" holds their blanks: "2 pow 3" becomes "2?pow?3" and then "2 pow 3" again.
    static const char* const pairs[][2] = {
        {"true", "-1"},    {"false", "0"},    {" and ", " & "},  {" shl ", " << "}, {" shr ", " >> "},
        {" xor ", " ^ "},  {"not ", " ~ "},   {" mod ", " % "},  {" or ", " | "},   {" eq ", " == "},
        {" ne ", " != "},  {" lt ", " < "},   {" gt ", " > "},   {" ge ", " >= "},  {" le ", " <= "},
        {" round ", "?round?"}, {" pow ", "?pow?"}};
    for (auto& p : pairs) replace_all(&s, p[0], p[1]);
    std::string flat;
    for (char c : s)
        if (c != ' ') flat += c == '?' ? ' ' : c;
    // The order lets longer runs shrink: "5---3" becomes "5+-3" and then "5-3".
    for (auto& p : {std::pair{"++", "+"}, {"--", "+"}, {"+-", "-"}, {"-+", "-"}}) replace_all(&flat, p.first, p.second);
    // Brackets, innermost first: the last "(" before the first ")".
    for (;;) {
        size_t end = flat.find(')');
        if (end == std::string::npos) break;
        size_t start = flat.rfind('(', end);
        if (start == std::string::npos) {
            *error = 1;
            return 0;
        }
        // For 2*(3+(4-1)) the loop first takes 4-1, then 3+3.0000000000, and leaves
        // 2*6.0000000000. The value goes back with ten decimals, so (1/3) continues as
        // 0.3333333333. A negative value may follow a minus: 5-(2-4) becomes 5--2.0000000000,
        // which is 7.
        double v = evaluate_flat(flat.substr(start + 1, end - start - 1).c_str(), error);
        if (*error) return 0;
        char number[300];
        if (format_double(number, sizeof number, "%.10f", v) <= 0 || strlen(number) > 255) {
            *error = 5;  // the value's text does not fit a number
            return 0;
        }
        flat.replace(start, end - start + 1, number);
    }
    if (flat.find('(') != std::string::npos) {
        *error = 1;
        return 0;
    }
    return evaluate_flat(flat.c_str(), error);
}

// Outlives the call, so the first operator of an expression also differs in its draw from the last
// one of the expression before. The start value 0 lies outside the draws 1 to 10.
int g_last_operator_draw = 0;

// Appends one to five digits. A group of zeros becomes "1", so a generated divisor is not zero;
// leading zeros such as "007" may stay.
void append_digits(std::string* s) {
    std::string d;
    int n = MTRnd(1, 5);
    for (int i = 0; i < n; i++) d += static_cast<char>('0' + MTRnd(0, 9));
    *s += d.find_first_not_of('0') == std::string::npos ? "1" : d;
}

}  // namespace

// error may be null here, unlike in evaluate_flat, hence the local code. A caller that passes null
// cannot tell a failure from the result 0.
double Expr(const char* text, int16_t* error) {
    int16_t code = 0;
    double v = evaluate_flat(text, &code);
    if (error) *error = code;
    return code ? 0.0 : v;
}

double Expression(const char* text, int16_t* error) {
    int16_t code = 0;
    double v = evaluate(text, &code);
    if (error) *error = code;
    return code ? 0.0 : v;
}

// With brackets, n opening ones stand in front and each of the n terms closes one, so they
// balance, as in ((1.5)+2.3).
BSTR TestExpression(int32_t flag) {
    bool brackets = flag_set(flag);
    int n = MTRnd(1, 10);
    std::string s;
    if (brackets) s.append(static_cast<size_t>(n), '(');
    auto op = [&]() {
        // Draws again until the number differs from the last one. The draws differ, not always the
        // signs: 2 and then 10 give "-" twice. Six of the ten draws give "+".
        int d;
        do d = MTRnd(1, 10);
        while (d == g_last_operator_draw);
        g_last_operator_draw = d;
        return d == 2 || d == 10 ? "-" : d == 3 ? "*" : d == 4 ? "/" : "+";
    };
    for (int t = 0; t < n; t++) {
        if (t > 0) s += op();
        if (MTRnd(1, 5) == 1) s += "-";
        append_digits(&s);
        if (MTRnd(0, 1)) {
            s += ".";
            append_digits(&s);
        } else {
            s += "1.0";
        }
        if (brackets) s += ")";
    }
    // The optional last term has no fraction and stands outside the brackets, so it closes none.
    if (MTRnd(0, 1)) {
        s += op();
        if (MTRnd(0, 1)) s += "-";
        append_digits(&s);
    }
    return bstr_of(s.c_str());
}

}  // namespace hubrix
