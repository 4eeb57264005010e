// bases.cpp -- number bases, IPv4 texts, digit grouping, makestr and randomstr.
#include "commands/bases.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/errors.h"
#include "core/vars.h"
#include "lib/dates.h"
#include "lib/digest.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "lib/strings.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Tab through carriage return covers \t, \n, \v, \f and \r, so with the blank this is the C
// locale's white space set, whatever locale is active.
bool is_rt_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Hands back MOXEL_ERROR so that a command can report and leave in one return statement. The
// quoted argument is cut at 80 characters, which keeps a huge argument from flooding the message.
int bad_number(moxelInterp* interp, const char* command, const char* text) {
    moxelReportError(interp, "%s: Invalid number '%.80s' at level %i in %s\r\n", command, text, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

int bad_base(moxelInterp* interp, const char* command) {
    moxelReportError(interp, "%s: Base 2 to 16 only allowed at level %i in %s\r\n", command, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// A decimal integer as atoi64 reads it: white space, a sign, then at least one digit.
bool has_decimal(const char* text) {
    const char* p = text;
    while (is_rt_space(*p)) ++p;
    // One sign at most is skipped, so "+-5" fails the digit test below. Text after the first digit
    // is not looked at: "12abc" passes.
    if (*p == '+' || *p == '-') ++p;
    return is_digit(*p);
}

// Both bounds are inclusive. The length test has to stand beside the loop, because the loop alone
// would accept an empty text; a min of 1 is what rejects a bare prefix such as "0x".
bool all_of(const char* p, size_t min, size_t max, bool (*ok)(char)) {
    size_t n = strlen(p);
    if (n < min || n > max) return false;
    for (; *p; ++p)
        if (!ok(*p)) return false;
    return true;
}

// The cast keeps a character above 127 from reaching the lookup as a negative number.
bool is_hex(char c) { return hex_digit_value(static_cast<unsigned char>(c)) >= 0; }
bool is_bit(char c) { return c == '0' || c == '1'; }

// Drops everything above bit 31, then widens with the sign of bit 31: 0xFFFFFFFF becomes -1,
// 0x80000000 becomes -2147483648, and 0x100000005 becomes 5.
int64_t low32_signed(uint64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))); }

// Matches whole words without regard to case, starting at index from; position and repetition make
// no difference.
bool option_nocase(int argc, char** argv, int from, const char* option) {
    for (int i = from; i < argc; i++)
        if (strcasecmp(argv[i], option) == 0) return true;
    return false;
}

// Passes the length along with the pointer, so the size is not measured again from the characters.
void set_text(moxelInterp* interp, const std::string& text) { moxelSetResultText(interp, text.data(), text.size()); }

}  // namespace

// Each branch checks the text before its reader runs, and *value is written only on success. The
// second character is fetched only when the first is not the terminator, so an empty text is never
// read past its end; it falls through to the decimal test and fails there.
bool moxelReadIntegerArg(const char* text, int64_t* value) {
    char a = text[0], b = a ? text[1] : '\0';
    if ((a == '0' && (b == 'x' || b == 'X')) || (a == '&' && (b == 'h' || b == 'H'))) {
        // More than eight digits would be cut into another number by the 32-bit reader.
        if (!all_of(text + 2, 1, 8, is_hex)) return false;
        *value = low32_signed(parse_hex32(text));
        return true;
    }
    // Up to 64 digits are accepted, yet only the low 32 bits survive: a 1 followed by 32 zeros
    // yields 0.
    if ((a == '0' || a == '&') && (b == 'b' || b == 'B')) {
        if (!all_of(text + 2, 1, 64, is_bit)) return false;
        *value = low32_signed(parse_binary64(text));
        return true;
    }
    // Only a lower-case "o" selects octal here. One octal digit must follow the prefix; the
    // characters after it are left to the reader.
    if (a == '0' && b == 'o') {
        if (text[2] < '0' || text[2] > '7') return false;
        *value = low32_signed(parse_octal64(text));
        return true;
    }
    if (!has_decimal(text)) return false;
    *value = atoi64(text);
    return true;
}

// inttohex integer ?-noprefix? ?-full?
int moxelCommandIntToHex(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool noprefix = option_nocase(argc, argv, 1, "-noprefix");
    bool full = option_nocase(argc, argv, 1, "-full");
    int64_t v = 0;
    if (!moxelReadIntegerArg(argv[1], &v)) return bad_number(interp, argv[0], argv[1]);
    char buf[40];
    // The unsigned view prints a negative number as its two's complement pattern, so -1 comes out
    // as sixteen f digits.
    uint64_t u = static_cast<uint64_t>(v);
    // For 255, -full gives 0x00000000000000ff and the plain form 0xff. The longest output is 18
    // characters plus the terminator, well within the buffer.
    if (full) snprintf(buf, sizeof buf, noprefix ? "%016" PRIx64 : "0x%016" PRIx64, u);
    else snprintf(buf, sizeof buf, noprefix ? "%" PRIx64 : "0x%" PRIx64, u);
    moxelSetResult(interp, buf, 0);
    return MOXEL_OK;
}

// inttobin integer ?-full? ?-noprefix?
int moxelCommandIntToBin(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool full = option_nocase(argc, argv, 2, "-full");
    bool noprefix = option_nocase(argc, argv, 2, "-noprefix");
    int64_t v = 0;
    if (!moxelReadIntegerArg(argv[1], &v)) return bad_number(interp, argv[0], argv[1]);
    // 64 binary digits and the terminator.
    char bits[65];
    format_binary(static_cast<uint64_t>(v), bits, 64);
    const char* digits = bits;
    // For 5 this leaves "101". For 0 it runs through all the digits to the terminator, which is
    // why a single "0" is put in below.
    if (!full)
        while (*digits == '0') ++digits;
    std::string text = noprefix ? "" : "0b";
    text += *digits ? digits : "0";
    set_text(interp, text);
    return MOXEL_OK;
}

// inttooct integer  (the result ends with a line feed)
int moxelCommandIntToOct(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    int64_t v = 0;
    if (!moxelReadIntegerArg(argv[1], &v)) return bad_number(interp, argv[0], argv[1]);
    // The formatter returns a heap block that this command owns and frees once the result is set.
    // A null return ends the command with an error code and no message from here.
    char* text = format_octal64(static_cast<uint64_t>(v), 1);
    if (!text) return MOXEL_ERROR;
    moxelSetResult(interp, text, 0);
    free(text);
    return MOXEL_OK;
}

// bintoint binarydigits
int moxelCommandBinToInt(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    const char* p = argv[1];
    // Two prefixes can pass, one skipped here and one left for the reader. The test runs on the
    // text behind both, while the reader gets p: "0b101" gives p and digits "101" and the result
    // 5; with "0b0b101", p is still "0b101".
    if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) p += 2;
    // The reader skips one more prefix of its own ("0b" or "&b").
    const char* digits = p;
    if ((digits[0] == '0' || digits[0] == '&') && (digits[1] == 'b' || digits[1] == 'B')) digits += 2;
    if (!all_of(digits, 1, 64, is_bit)) return bad_number(interp, argv[0], argv[1]);
    moxelSetResult(interp, std::to_string(parse_binary64(p)).c_str(), 0);
    return MOXEL_OK;
}

// octtoint octaldigits
int moxelCommandOctToInt(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    const char* p = argv[1];
    while (*p == ' ' || *p == '\t') ++p;
    // p serves the check only: the reader is given the whole argument, with its blanks and prefix.
    // For "0o17" the character tested is '1'.
    if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) p += 2;
    if (*p < '0' || *p > '7') return bad_number(interp, argv[0], argv[1]);
    moxelSetResultInt(interp, static_cast<int64_t>(parse_octal64(argv[1])));
    return MOXEL_OK;
}

namespace {

// What base_to_int64 reads: from the right, past characters that are no digit at all, then the
// digits of the base. False when that finds no digit of the base.
bool has_base_digit(const char* text, int base) {
    // A character's position in this set is its digit value. X sits at 16, which is below no base
    // from 2 to 16, so meeting it first from the right means failure.
    static const char set[] = "0123456789ABCDEFX";
    for (size_t i = strlen(text); i-- > 0;) {
        int u = toupper_ascii(static_cast<unsigned char>(text[i]));
        // strchr also finds the terminator when asked for character 0, hence the guard.
        const char* f = u ? strchr(set, u) : nullptr;
        if (!f) continue;
        // The first character from the right that is in the set decides alone. In base 10, "12Z"
        // skips Z and accepts on 2, while "1F" stops at F, worth 15, and is refused.
        return f - set < base;
    }
    return false;
}

}  // namespace

// convbase digits base
int moxelCommandConvBase(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    int32_t base = atol32(argv[2]);
    // The base is checked before the digits, since both the digit test and the conversion count on
    // a value from 2 to 16.
    if (base < 2 || base > 16) return bad_base(interp, argv[0]);
    if (!has_base_digit(argv[1], base)) return bad_number(interp, argv[0], argv[1]);
    moxelSetResultInt(interp, static_cast<int64_t>(base_to_int64(argv[1], base)));
    return MOXEL_OK;
}

// baseconv decimal base ?-ucase?
int moxelCommandBaseConv(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool upper = false;
    // Unlike the options of inttohex and inttobin, this one must be written in lower case.
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-ucase") == 0) upper = true;
    int32_t base = atol32(argv[2]);
    if (base < 2 || base > 16) return bad_base(interp, argv[0]);
    if (!has_decimal(argv[1])) return bad_number(interp, argv[0], argv[1]);
    // A negative number is handed over as its 64-bit two's complement pattern.
    char* digits = int64_to_base(static_cast<uint64_t>(atoi64(argv[1])), base, 0);
    // The loop below dereferences digits, so this relies on moxelOutOfMemory not returning.
    if (!digits) moxelOutOfMemory("baseconv");
    if (!upper)
        for (char* p = digits; *p; ++p) *p = static_cast<char>(tolower_ascii(static_cast<unsigned char>(*p)));
    moxelSetResult(interp, digits, 0);
    free(digits);
    return MOXEL_OK;
}

namespace {

// Four dotted decimal components, each within a byte as the address reader takes it.
bool is_dotted_address(const char* text) {
    int components = 0;
    bool all_zero = true;
    const char* p = text;
    for (;;) {
        const char* start = p;
        while (is_digit(*p)) {
            // One non-zero digit anywhere clears the flag, so a reader answer of 0 is then taken
            // as a refusal.
            if (*p != '0') all_zero = false;
            ++p;
        }
        // Each component needs one to five digits; whether its value fits is left to ip_to_long.
        // An empty one, as after the last dot of "1.2.3.", is refused here.
        if (p == start || p - start > 5) return false;
        ++components;
        if (*p != '.') break;
        ++p;
    }
    if (*p || components != 4) return false;
    // The reader answers 0 for a component it refuses; a real 0.0.0.0 is all zeros.
    return ip_to_long(text) != 0 || all_zero;
}

}  // namespace

// ip_to_long address
int moxelCommandIpToLong(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (!is_dotted_address(argv[1])) {
        moxelReportError(interp, "%s: Invalid address '%.80s' at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, static_cast<int64_t>(ip_to_long(argv[1])));
    return MOXEL_OK;
}

// long_to_ip number
int moxelCommandLongToIp(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (!has_decimal(argv[1])) return bad_number(interp, argv[0], argv[1]);
    char text[16];
    // Only the low 32 bits count: 4294967296 becomes 0, and -1 becomes 4294967295.
    long_to_ip(text, static_cast<uint32_t>(static_cast<uint64_t>(atoi64(argv[1]))));
    moxelSetResult(interp, text, 0);
    return MOXEL_OK;
}

// iso_to_double date
int moxelCommandIsoToDouble(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    ole_date day = date_text_to_ole_date(argv[1]);
    if (day == OLE_DATE_ERROR) {
        moxelReportError(interp, "%s: Invalid date '%s' at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // "%f" writes a double in full, up to 309 digits before the point, so the buffer is sized for
    // the largest value.
    char text[400];
    // A formatting failure yields an empty result, not an error.
    if (format_double(text, sizeof text, "%f", day) < 0) text[0] = '\0';
    moxelSetResult(interp, text, 0);
    return MOXEL_OK;
}

// comma number ?separator? ?-round n?
int moxelCommandComma(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int32_t decimals = 2;
    // The bound keeps argv[i + 1] valid, so a -round without a number after it is ignored. When it
    // is repeated, the last one wins.
    for (int i = 2; i + 1 < argc; i++)
        if (strcmp(argv[i], "-round") == 0) {
            decimals = atol32(argv[i + 1]);
            if (decimals < 0) decimals = 0;
        }
    // An empty separator word would put NUL bytes into the number: it keeps the default.
    char separator = argc > 2 && argv[2][0] ? argv[2][0] : ',';
    char grouped[256];
    if (!format_thousands(argv[1], grouped, decimals, separator, 3, 0)) {
        moxelReportError(interp, "%s: Number too long at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, grouped, 0);
    return MOXEL_OK;
}

// makestr length ?character? ?variable?
int moxelCommandMakeStr(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    char fill = ' ';
    // "--" keeps the blank, so that a variable can be named without choosing a character. "NUL" in
    // any case selects the zero byte, and so does an empty word, whose first character is its
    // terminator.
    if (argc > 2 && strcmp(argv[2], "--") != 0) fill = strcasecmp(argv[2], "NUL") == 0 ? '\0' : argv[2][0];
    int64_t length = atol32(argv[1]);
    if (length < 1) length = 1;
    // Comes before both allocations below, so an oversized length is refused before memory is
    // requested.
    if (!moxelCheckValueSize(interp, static_cast<size_t>(length), argv[0])) return MOXEL_ERROR;
    if (argc < 4) {
        // The text is built in the result's own block (a NUL fill leaves the empty text).
        size_t n = fill ? static_cast<size_t>(length) : 0;
        char* text = static_cast<char*>(malloc(n + 1));
        if (!text) moxelOutOfMemory("makestr");
        memset(text, fill, n);
        text[n] = '\0';
        // Ownership of the block passes to the result, so it is not freed here; n leaves out the
        // terminator.
        moxelAdoptResult(interp, text, n);
        return MOXEL_OK;
    }
    std::string buffer(static_cast<size_t>(length), fill);
    const char* name = argv[3];
    moxelVar* var = moxelGetVar(interp, name, -1);
    // A new variable is set as text, so a NUL fill leaves it empty.
    if (!var) return moxelSetVar(interp, name, buffer.c_str()) == 0 ? MOXEL_OK : MOXEL_ERROR;
    // Any other type of variable is left untouched, and the command fails without a message of its
    // own.
    if (var->type != VAR_AUTO) return MOXEL_ERROR;
    // A binary value stays binary, now holding the new bytes (a NUL-filled buffer included).
    int code = var->size > 0 ? moxelSetVarBinary(interp, name, buffer.data(), static_cast<int>(length))
                             : moxelSetVar(interp, name, buffer.c_str());
    return code == 0 ? MOXEL_OK : MOXEL_ERROR;
}

// randomstr length ?class? ?-nocomplain? ?-var variable?
int moxelCommandRandomStr(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool nocomplain = false;
    const char* target = nullptr;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = true;
        else if (strcmp(argv[i], "-var") == 0 && i + 1 < argc) target = argv[++i];
    }
    int32_t length = atol32(argv[1]);
    // The class is positional: the third word is read as a number whatever it holds. Values above
    // 16 are lowered to 16.
    int32_t char_class = argc > 2 ? atol32(argv[2]) : 0;
    if (char_class > 16) char_class = 16;
    if (length < 0) length = 0;
    if (!moxelCheckValueSize(interp, static_cast<size_t>(length), argv[0])) return MOXEL_ERROR;
    // The extra byte holds the terminator; the length passed to the generator and to the variable
    // leaves it out.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    random_string(buffer.data(), length, char_class, 1);
    if (!target) {
        moxelSetResult(interp, buffer.c_str(), 0);
        return MOXEL_OK;
    }
    // With -nocomplain the lookup is skipped and an existing variable may be overwritten.
    if (!nocomplain && moxelGetVar(interp, target, -1)) {
        moxelReportError(interp, "%s: Variable '%s' exists at level %i in %s\r\n", argv[0], target,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (moxelSetVarBinary(interp, target, buffer.data(), length) != 0) {
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s: Failed to set '%s' at level %i in %s\r\n", argv[0], target,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // With -var the generated text goes to the variable alone, and the result is only this success
    // mark.
    moxelSetResult(interp, "1", 1);
    return MOXEL_OK;
}
