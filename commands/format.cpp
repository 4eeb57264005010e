// format.cpp -- format, printf and scan.
#include "commands/format.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/escapes.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/terminal.h"

namespace {

// Blank and tab only: a line end is not skipped by this test, unlike with is_space_any, which %s
// uses when scanning.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- format ---------------------------------------------------------------------------------

// One specifier of `format` as read from the format text.
struct Conv {
    // A precision of 0 is a real request, as in "%.0f", so the absence of a width or precision
    // needs a value of its own, -1.
    bool left = false, plus = false, zero = false;
    int64_t width = -1;      // -1: none
    int64_t precision = -1;  // -1: none
    bool wide = false;       // "ll" or "I64"
    char letter = 0;
};

// Digits of a width or precision; saturates far above the bound so that it is refused, not wrapped.
int64_t read_number(const char* fmt, size_t* i) {
    // Every digit is consumed even after the value has stopped growing, so the scan goes on behind
    // the number. For "99999999" the value stays at 9999999 and the eighth digit is only skipped.
    int64_t n = 0;
    while (is_digit(fmt[*i])) {
        if (n < 1000000) n = n * 10 + (fmt[*i] - '0');
        ++*i;
    }
    return n;
}

// A copy of text with the escapes undone when the escape option is on.
std::string unescaped(const char* text) {
    // The unescaping shortens the text in place without changing the string's own length, so the
    // string is cut to the new C length afterwards.
    std::string copy(text);
    if (g_backslash_escapes && copy.find('\\') != std::string::npos) {
        moxelUnescape(copy.data());
        copy.resize(strlen(copy.c_str()));
    }
    return copy;
}

// Used for %c and %s; the integer and real conversions get their padding from the C formatter.
// With width 5, "ab" becomes three blanks and "ab", or "ab" and three blanks when left is set. A
// width of -1 or one already reached changes nothing, and the zero flag has no effect here.
void pad(std::string* piece, int64_t width, bool left) {
    if (width <= 0 || static_cast<uint64_t>(width) <= piece->size()) return;
    size_t fill = static_cast<size_t>(width) - piece->size();
    if (left) piece->append(fill, ' ');
    else piece->insert(0, fill, ' ');
}

// The C library's form of a conversion, built from the parts we checked (never the script's own
// text): "%", flags, width and precision; the caller adds the size mark and the letter.
std::string c_format_head(const Conv& s) {
    // Left, plus, width 8 and precision 2 give "%-+8.2". A part that is -1 is left out, so the C
    // library applies its own default for it.
    std::string f = "%";
    if (s.left) f += '-';
    if (s.plus) f += '+';
    if (s.zero) f += '0';
    if (s.width >= 0) f += std::to_string(s.width);
    if (s.precision >= 0) f += "." + std::to_string(s.precision);
    return f;
}

// An integer conversion, with our size mark.
std::string c_integer_format(const Conv& s, char letter) { return c_format_head(s) + (s.wide ? "ll" : "") + letter; }

// The same for the double formatter.
std::string real_format(const Conv& s) { return c_format_head(s) + s.letter; }

std::string integer_text(const Conv& s, const char* arg) {
    // Width and precision are at most MOXEL_FORMAT_MAX_FIELD, so the text fits.
    char buf[2 * MOXEL_FORMAT_MAX_FIELD + 64];
    // "i" and "d" print alike, so "i" is passed on as "d". The other letters go through unchanged.
    std::string f = c_integer_format(s, s.letter == 'i' ? 'd' : s.letter);
    int n;
    bool is_signed = s.letter == 'd' || s.letter == 'i';
    if (s.wide) {
        // The argument type must match the "ll" mark that c_integer_format added from the same
        // wide flag, since snprintf reads its arguments by the format alone.
        int64_t v = atoi64(arg);
        if (is_signed) n = snprintf(buf, sizeof buf, f.c_str(), static_cast<long long>(v));
        else n = snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long long>(v));
    } else {
        int32_t v = atol32(arg);
        // The value passes through uint32_t, so -1 shows as 4294967295 with "u" and as ffffffff
        // with "x".
        if (is_signed) n = snprintf(buf, sizeof buf, f.c_str(), static_cast<int>(v));
        else n = snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned>(static_cast<uint32_t>(v)));
    }
    if (n < 0) return std::string();
    // snprintf returns the length it wanted, not the length it wrote, so the count is held to what
    // the buffer can contain.
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

std::string real_text(const Conv& s, const char* arg) {
    double v = atof_text(arg);
    std::string f = real_format(s);
    char buf[4096];
    // The return value is the full length needed. A text that does not fit is formatted again into
    // a string of exactly that size plus the closing NUL, which the resize then removes.
    int n = format_double(buf, sizeof buf, f.c_str(), v);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    format_double(big.data(), big.size(), f.c_str(), v);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string char_text(const Conv& s, int64_t code) {
    // Only the low byte counts: 321 is 256 + 65 and gives "A". The piece is built with a length of
    // 1, so code 0 gives a real NUL byte and not an empty text.
    std::string piece(1, static_cast<char>(static_cast<unsigned char>(code & 0xFF)));
    pad(&piece, s.width, s.left);
    return piece;
}

std::string binary_text(const char* arg) {
    uint64_t v = static_cast<uint64_t>(atoi64(arg));
    std::string digits;
    // The bits run from the highest down, and digits start with the first 1: 5 gives "101" and -1
    // gives 64 ones. A value of 0 has no 1 bit and gives an empty text. Width, precision and flags
    // play no part.
    for (int bit = 63; bit >= 0; --bit) {
        bool one = (v >> bit) & 1u;
        if (one || !digits.empty()) digits += one ? '1' : '0';
    }
    return digits;
}

// The escapes are undone before the precision cuts, so the precision counts finished characters.
// The padding comes last: "%5.2s" with "abc" gives three blanks and "ab".
std::string string_text(const Conv& s, const char* arg) {
    std::string piece = unescaped(arg);
    if (s.precision >= 0 && static_cast<uint64_t>(s.precision) < piece.size())
        piece.resize(static_cast<size_t>(s.precision));
    pad(&piece, s.width, s.left);
    return piece;
}

// strchr also finds the closing NUL, so a letter of 0 would count as a match. moxelFormatText
// leaves its loop on such a letter before it asks.
bool is_number_letter(char c) { return strchr("diouxXceEfgGb", c) != nullptr; }

}  // namespace

int moxelFormatText(moxelInterp* interp, const char* command, const char* format, int count, char** args,
                    std::string* out) {
    out->clear();
    // The escapes are undone in the whole format text first, so the specifiers are read from the
    // finished text. The copy must outlive fmt, which points into it.
    std::string text = unescaped(format ? format : "");
    const char* fmt = text.c_str();
    int next = 0;
    // Every piece goes through this check, so the output is refused before it grows past the value
    // limit. On failure out keeps what was built so far; format and printf drop it.
    auto append = [&](const char* piece, size_t n) {
        if (!moxelValueFits(out->size(), n)) {
            moxelCheckValueSize(interp, moxelValueSum(out->size(), n), command);
            return false;
        }
        out->append(piece, n);
        return true;
    };
    size_t i = 0;
    while (fmt[i]) {
        if (fmt[i] != '%') {
            // Literal text is taken in one run up to the next "%", and a "%%" pair below yields
            // one sign without using up an argument.
            size_t run = strcspn(fmt + i, "%");
            if (!append(fmt + i, run)) return MOXEL_ERROR;
            i += run;
            continue;
        }
        if (fmt[i + 1] == '%') {
            if (!append("%", 1)) return MOXEL_ERROR;
            i += 2;
            continue;
        }
        size_t spec_start = i++;
        Conv s;
        bool missing = false;  // a "*" found no argument
        // Flags may repeat and come in any order. A leading 0 is taken here, so "%05d" is the zero
        // flag and width 5, while in "%10d" the 0 belongs to the width.
        for (;; ++i) {
            if (fmt[i] == '-') s.left = true;
            else if (fmt[i] == '+') s.plus = true;
            else if (fmt[i] == '0') s.zero = true;
            else break;
        }
        if (fmt[i] == '*') {
            ++i;
            if (next < count) {
                // The width takes its argument before the value does. It is held in 64 bits
                // because the lowest 32-bit number has no positive counterpart in 32 bits.
                int64_t w = atol32(args[next++]);
                // A negative width from an argument left-justifies, as in C.
                if (w < 0) {
                    s.left = true;
                    w = -w;
                }
                s.width = w;
            } else {
                // The rest of the specifier still has to be read so that the scan ends up behind
                // it. The flag then drops the conversion.
                missing = true;
            }
        } else if (is_digit(fmt[i])) {
            s.width = read_number(fmt, &i);
        }
        if (fmt[i] == '.') {
            ++i;
            if (fmt[i] == '*') {
                ++i;
                if (next < count) {
                    int64_t p = atol32(args[next++]);
                    s.precision = p < 0 ? -1 : p;  // a negative precision counts as none
                } else {
                    missing = true;
                }
            } else {
                // A point without digits gives precision 0, as in C, because read_number returns 0
                // when it finds none.
                s.precision = read_number(fmt, &i);
            }
        }
        if ((fmt[i] == 'l' || fmt[i] == 'L') && (fmt[i + 1] == 'l' || fmt[i + 1] == 'L')) {
            s.wide = true;
            i += 2;
        } else if ((fmt[i] == 'I' || fmt[i] == 'i') && fmt[i + 1] == '6' && fmt[i + 2] == '4') {
            // This catches both "%I64d" and "%i64d": the three characters are a size mark and the
            // letter after them is the conversion. It therefore has to be tested before "i" can be
            // read as a letter of its own.
            s.wide = true;
            i += 3;
        } else if (fmt[i] == 'l' || fmt[i] == 'L') {
            ++i;  // a single l stays 32-bit
        }
        s.letter = fmt[i];
        // The break leaves the main loop, so what was built so far is the result and the rest of
        // the text is not used.
        if (!s.letter || is_blank(s.letter)) break;  // an unfinished specifier ends the text
        ++i;
        // Literal text after such a specifier is still copied: "%d-%d" with the single argument 7
        // gives "7-".
        if (missing || next >= count) continue;  // nothing left for it: it gives nothing
        const char* arg = args[next++];
        bool number = is_number_letter(s.letter);
        // integer_text sizes its buffer by this bound, so the check must come before the
        // conversion. The precision of %s is exempt because it only shortens a text that already
        // exists.
        if (s.width > MOXEL_FORMAT_MAX_FIELD || (number && s.precision > MOXEL_FORMAT_MAX_FIELD)) {
            moxelReportError(interp, "%s: Width or precision above %d in '%.*s' at level %i in %s\r\n", command,
                             MOXEL_FORMAT_MAX_FIELD, static_cast<int>(i - spec_start < 40 ? i - spec_start : 40),
                             fmt + spec_start, moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        std::string piece;
        switch (s.letter) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            piece = integer_text(s, arg);
            break;
        case 'c':
            // The ll mark only decides how the argument is read; char_text keeps the low byte in
            // both cases.
            piece = char_text(s, s.wide ? atoi64(arg) : atol32(arg));
            break;
        case 'e':
        case 'f':
        case 'g':
            piece = real_text(s, arg);
            break;
        case 's':
            piece = string_text(s, arg);
            break;
        case 'b':
            piece = binary_text(arg);
            break;
        // A sign reached through flags or a width, as in "%5%", uses up its argument and prints
        // nothing.
        case '%':
            break;
        default:
            // Any other letter ("E", "G", "n", "p", ...) shows the argument's first character.
            if (*arg) piece.assign(arg, 1);
            break;
        }
        if (!append(piece.data(), piece.size())) return MOXEL_ERROR;
    }
    return MOXEL_OK;
}

namespace {

// The words of format and printf (formattext ?argument ...?) formatted into out.
int format_words(moxelInterp* interp, int argc, char** argv, std::string* out) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The arguments start after the command word and the format text. Each "*" takes one of them
    // as well, so they need not match the specifiers one to one.
    return moxelFormatText(interp, argv[0], argv[1], argc - 2, argv + 2, out);
}

}  // namespace

// format formattext ?argument ...?
int moxelCommandFormat(moxelInterp* interp, int argc, char** argv, void*) {
    std::string out;
    int code = format_words(interp, argc, argv, &out);
    if (code != MOXEL_OK) return code;
    moxelSetResultText(interp, out.data(), out.size());
    return MOXEL_OK;
}

// printf formattext ?argument ...?
int moxelCommandPrintf(moxelInterp* interp, int argc, char** argv, void*) {
    std::string out;
    int code = format_words(interp, argc, argv, &out);
    if (code != MOXEL_OK) return code;
    // The length goes along with the data, so NUL bytes made by %c are written too. The result is
    // the number of bytes and not the text.
    if (!out.empty()) term_write(term_stream_get(TERM_STDOUT), out.data(), out.size());
    moxelSetResultInt(interp, static_cast<int64_t>(out.size()));
    return MOXEL_OK;
}

// ---- scan -------------------------------------------------------------------------------------

size_t moxelIsFormatLetter(const char* conv) {
    if (!conv || !*conv) return 0;
    // The count starts behind the "%", so "%%" gives 2 and "%5d x" gives 3. Whatever stands before
    // the first listed letter belongs to the specifier.
    size_t n = 1;
    while (conv[n]) {
        if (strchr("%cdefgiosxnCSX", conv[n])) return n + 1;
        ++n;
    }
    // Without a listed letter the whole rest of the text counts as the specifier, and
    // moxelCommandScan then judges it by its last character.
    return n;
}

int moxelFormatWidth(const char* conv) {
    if (!conv || conv[0] != '%') return 0;
    // 0 means no width and -1 one that scan cannot use: a point, a minus sign or a number above
    // the limit. "%*12d" gives 12, since a star only marks suppression. The text passed in should
    // be a single specifier, because a point anywhere in it counts.
    if (strchr(conv + 1, '.')) return -1;
    const char* p = conv + 1;
    if (*p == '*') ++p;
    if (*p == '-') return -1;
    int64_t width = 0;
    for (; is_digit(*p); ++p) {
        width = width * 10 + (*p - '0');
        // The test sits inside the loop, so a long row of digits is refused before it could
        // overflow.
        if (width > MOXEL_FORMAT_MAX_FIELD) return -1;
    }
    return static_cast<int>(width);
}

size_t moxelWordLength(const char* text) {
    if (!text) return 0;
    return strcspn(text, " \t");
}

bool moxelStripStar(char* conv) {
    char* star = conv ? strchr(conv, '*') : nullptr;
    if (!star) return false;
    // The move includes the closing NUL: "%*5s" becomes "%5s".
    memmove(star, star + 1, strlen(star + 1) + 1);
    return true;
}

namespace {

bool is_space_any(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A 32-bit integer as scanf's "i", "o" or "x" reads it, at most limit characters (0: any). The
// number of characters read, 0 when there is no number; the value wraps at 32 bits.
size_t read_integer(const char* p, size_t limit, char letter, int32_t* value) {
    // No limit is turned into the largest size, so the comparisons below need no special case. The
    // sign and the "0x" prefix count towards the limit.
    size_t max = limit ? limit : SIZE_MAX;
    size_t n = 0;
    bool negative = false;
    if (n < max && (p[n] == '+' || p[n] == '-')) negative = p[n++] == '-';
    int base = letter == 'o' ? 8 : (letter == 'i' ? 10 : 16);
    size_t digits_from = n;
    // The prefix is taken only when a hex digit follows within the limit. For "0x" alone the 0 is
    // read as a digit and the scan stops at the x, giving 0 after one character.
    if ((letter == 'x' || letter == 'X' || letter == 'i') && n + 1 < max && p[n] == '0' &&
        (p[n + 1] == 'x' || p[n + 1] == 'X') && n + 2 < max && hex_value(p[n + 2]) >= 0) {
        base = 16;
        n += 2;
        digits_from = n;
    } else if (letter == 'i' && n < max && p[n] == '0') {
        // digits_from stays on the 0, so a plain "0" counts as a number. With "i", "017" gives 15.
        base = 8;
    }
    // The sum is unsigned, where overflow wraps by definition and is no undefined behaviour as it
    // would be for a signed value.
    uint32_t v = 0;
    while (n < max) {
        int d = hex_value(p[n]);
        if (d < 0 || d >= base) break;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        ++n;
    }
    // A sign without digits is no number: nothing counts as read and the caller's value is left
    // alone.
    if (n == digits_from) return 0;
    *value = static_cast<int32_t>(negative ? 0u - v : v);
    return n;
}

struct ScanState {
    moxelInterp* interp;
    int argc;
    char** argv;
    // The first three words are the command, the text and the format, so the variables start at
    // index 3.
    int next_var = 3;
    int64_t conversions = 0;
    bool done = false;  // the result is set: the command ends with code 0
};

// Stores one value in the next variable, or makes it the result when none is left.
int assign(ScanState& st, const std::string& value) {
    // Without a variable for it the value itself becomes the result and the scan stops there, so
    // "scan 42 %d" gives 42 and not a count.
    if (st.next_var >= st.argc) {
        moxelSetResultText(st.interp, value.data(), value.size());
        st.done = true;
        return MOXEL_OK;
    }
    if (moxelSetVar(st.interp, st.argv[st.next_var], value.c_str()) != 0) return MOXEL_ERROR;
    ++st.next_var;
    ++st.conversions;
    return MOXEL_OK;
}

int exhausted(moxelInterp* interp, const char* command, const std::string& conv) {
    moxelReportError(interp, "%s: String exhausted at '%s' at level %i in %s\r\n", command, conv.c_str(),
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

int invalid(moxelInterp* interp, const char* command, const std::string& conv) {
    moxelReportError(interp, "%s: Invalid format specifier '%s' at level %i in %s\r\n", command, conv.c_str(),
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

std::string real_scan_text(double v, int width, char letter) {
    char buf[2 * MOXEL_FORMAT_MAX_FIELD + 400];
    std::string f = "%";
    // Here the width serves as the number of decimals, and the text is then cut to that many
    // characters. With width 4, 3.14 becomes "3.1400" and then "3.14".
    if (width > 0) f += "." + std::to_string(width) + "f";
    else f += letter;
    int n = format_double(buf, sizeof buf, f.c_str(), v);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) {
        std::string big(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
        if (n > 0) format_double(big.data(), big.size(), f.c_str(), v);
        big.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return big;
    }
    std::string text(buf, static_cast<size_t>(n));
    if (width > 0) {
        size_t point = text.find('.');
        // The cut applies only when the point lies within the width, so digits before the point
        // are not lost: 1234 with width 4 stays "1234.0000". With a point and width decimals the
        // text is longer than the width, so the resize only shortens.
        if (point != std::string::npos && point < static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
    }
    return text;
}

}  // namespace

// scan text formattext ?variable ...?
int moxelCommandScan(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* command = argv[0];
    const char* text = argv[1];
    const char* fmt = argv[2];
    const char* t = text;
    while (is_blank(*t)) ++t;
    // t walks through the text and f through the format. Leading blanks are skipped once here, but
    // %n still counts them because it measures from text.
    ScanState st{interp, argc, argv};
    size_t f = 0;
    // A literal that does not match still counts as consumed, though the text stays.
    int64_t mismatches = 0;
    while (fmt[f]) {
        if (fmt[f] != '%') {
            // Every literal, a blank too, is compared with one character of the text.
            if (*t && *t == fmt[f]) ++t;
            else ++mismatches;
            // The format moves on even when the literal did not match. For "12kg" and "x%d%n" the
            // x counts as a mismatch, %d still reads 12, and %n gives 2 + 1 = 3.
            ++f;
            continue;
        }
        size_t n = moxelIsFormatLetter(fmt + f);
        // The specifier starts with "%", so it has at least one character and back() is valid even
        // for a lone "%" at the end.
        std::string conv(fmt + f, n);
        f += n;
        char last = conv.back();
        bool suppress = conv.size() > 1 && conv[1] == '*';
        int width = moxelFormatWidth(conv.c_str());
        // These conversions skip blanks first, %c among them, and report an error when no text is
        // left. %s is not listed: it skips its own white space and stores nothing when no word
        // follows.
        if (strchr("bcdfgioxX", last)) {
            while (is_blank(*t)) ++t;
            if (!*t) return exhausted(interp, command, conv);
        }
        std::string value;
        bool have = false;
        switch (last) {
        case '%':
            break;
        case 'b': {
            uint64_t v = 0;
            size_t k = 0;
            while (k < 64 && (t[k] == '0' || t[k] == '1')) v = (v << 1) | static_cast<uint64_t>(t[k++] - '0');
            if (k) {
                value = std::to_string(v);
                have = true;
            }
            t += k;
            break;
        }
        case 'c':
            if (width != 0) return invalid(interp, command, conv);
            // The value is the character's code in decimal, so "A" gives 65. Blanks were skipped
            // and the end of the text was ruled out above, so there is a character to step over.
            value = std::to_string(static_cast<unsigned char>(*t));
            have = true;
            ++t;
            break;
        case 'd': {
            if (width < 0) return invalid(interp, command, conv);
            // What is consumed and what is converted differ: for "12345" and "%3d" the value is
            // 123, yet the text moves on by all 5 characters. A run of signs is consumed too, but
            // only one sign may precede the digits, so "--5" gives no value.
            size_t taken = 0;
            while (taken < 64 && (t[taken] == '+' || t[taken] == '-')) ++taken;
            while (taken < 64 && is_digit(t[taken])) ++taken;
            // The number itself is read within the width, from what was taken.
            size_t limit = width > 0 && static_cast<size_t>(width) < taken ? static_cast<size_t>(width) : taken;
            size_t k = 0;
            bool negative = false;
            if (k < limit && (t[k] == '+' || t[k] == '-')) negative = t[k++] == '-';
            size_t digits_from = k;
            uint64_t v = 0;
            while (k < limit && is_digit(t[k])) v = v * 10u + static_cast<uint64_t>(t[k++] - '0');
            if (k > digits_from) {
                int64_t signed_value = static_cast<int64_t>(negative ? 0u - v : v);
                char buf[MOXEL_FORMAT_MAX_FIELD + 32];
                // The width also pads the stored value: "%5d" on "42" stores three blanks and
                // "42". The buffer holds the largest allowed width, and its 32 spare bytes cover
                // the 20 characters of a 64-bit number.
                snprintf(buf, sizeof buf, "%*" PRId64, width, signed_value);
                value = buf;
                have = true;
            }
            t += taken;
            break;
        }
        case 'f':
        case 'g': {
            if (width < 0) return invalid(interp, command, conv);
            // The word is used up as a whole, even when the width cuts the number short or no
            // number is found in it.
            size_t word = moxelWordLength(t);
            std::string piece(t, width > 0 && static_cast<size_t>(width) < word ? static_cast<size_t>(width) : word);
            const char* end = nullptr;
            double v = strtod_text(piece.c_str(), &end);
            if (end != piece.c_str()) {
                value = real_scan_text(v, width, last);
                have = true;
            }
            t += word;
            break;
        }
        case 'i':
        case 'o':
        case 'x':
        case 'X': {
            if (width < 0) return invalid(interp, command, conv);
            int32_t v = 0;
            size_t k = read_integer(t, static_cast<size_t>(width), last, &v);
            if (k) {
                // The value is stored as a signed decimal: "1F" read with %x gives 31 and
                // "FFFFFFFF" gives -1. If no number is found the text stays where it is.
                value = std::to_string(v);
                have = true;
                // With a width the text moves on by what was read; without one, past the word.
                t += width > 0 ? k : moxelWordLength(t);
            }
            break;
        }
        case 'n':
            if (suppress) break;
            // %n counts as a conversion itself, and it is counted before the test so that the
            // number given without a variable includes it.
            ++st.conversions;
            if (st.next_var >= argc) {
                moxelSetResultInt(interp, st.conversions);
                return MOXEL_OK;
            }
            // The position is measured from the start of the text, and unmatched literals are
            // added as if they had been read.
            if (moxelSetVar(interp, argv[st.next_var], std::to_string((t - text) + mismatches).c_str()) != 0) return MOXEL_ERROR;
            ++st.next_var;
            break;
        case 's': {
            if (width < 0) return invalid(interp, command, conv);
            if (suppress) moxelStripStar(conv.data());
            // r looks ahead past any white space, line ends included, while t stays put until a
            // word is really found.
            const char* r = t;
            while (is_space_any(*r)) ++r;
            size_t k = 0;
            while (r[k] && !is_space_any(r[k]) && (width == 0 || k < static_cast<size_t>(width))) ++k;
            if (k) {
                value.assign(r, k);
                have = true;
                // Where the text goes on depends on where it stood. From a blank it continues
                // right behind what was read, so " abcdef" with "%3s%s" gives "abc" and "def".
                // From a word it skips to the next blank, so "abcdef ghi" gives "abc" and "ghi".
                t = is_blank(*t) ? r + k : t + moxelWordLength(t);
            }
            break;
        }
        default:
            // "e", "C" and "S" end a specifier in moxelIsFormatLetter but have no case here, so
            // they are reported too.
            moxelReportError(interp, "scan: Unhandled specifier %%%c at level %i in %s\r\n", last,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // A suppressed conversion has already moved t in the switch. It only takes no variable and
        // is not counted.
        if (have && !suppress) {
            if (assign(st, value) != MOXEL_OK) return MOXEL_ERROR;
            if (st.done) return MOXEL_OK;
        }
    }
    moxelSetResultInt(interp, st.conversions);
    return MOXEL_OK;
}
