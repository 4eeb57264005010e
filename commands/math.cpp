// math.cpp -- named numeric commands beside the operators.
#include "commands/math.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>

#include "core/errors.h"
#include "core/eval.h"
#include "lib/numbers.h"

namespace {

void set_unsigned(moxelInterp* interp, uint64_t value) {
    char buf[24];
    int n = snprintf(buf, sizeof buf, "%" PRIu64, value);
    moxelSetResultText(interp, buf, static_cast<size_t>(n));
}

void set_flag(moxelInterp* interp, bool value) { moxelSetResultText(interp, value ? "1" : "0", 1); }

// A double printed with fmt, never cut: long forms ("%.0f" of 1e300, many places) get a buffer of
// their own, checked against the value limit first.
int set_real(moxelInterp* interp, const char* command, const char* fmt, double value) {
    char buf[512];
    int n = format_double(buf, sizeof buf, fmt, value);
    if (n < 0) {
        moxelSetResultText(interp, "", 0);
        return MOXEL_OK;
    }
    size_t len = static_cast<size_t>(n);
    if (len < sizeof buf) {
        moxelSetResultText(interp, buf, len);
        return MOXEL_OK;
    }
    if (!moxelCheckValueSize(interp, len, command)) return MOXEL_ERROR;
    std::string big(len + 1, '\0');
    format_double(big.data(), big.size(), fmt, value);
    moxelSetResultText(interp, big.data(), len);
    return MOXEL_OK;
}

int unknown_type(moxelInterp* interp, const char* command, const char* value) {
    moxelReportError(interp, "%s: Unknown type %s at level %i in %s\r\n", command, value, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// The signed 64-bit remainder; INT64_MIN % -1 has no defined value in C++, and is 0.
int64_t remainder64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

}  // namespace

// ---- is_mod --------------------------------------------------------------------------------------

int moxelCommandIsMod(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int64_t b = atoi64(argv[2]);
    int64_t a = atoi64(argv[1]);
    if (argc < 4) {
        set_flag(interp, b != 0 && remainder64(a, b) == 0);
        return MOXEL_OK;
    }
    if (b == 0) return MOXEL_OK;
    if (remainder64(a, b) != 0) {
        set_flag(interp, false);
        return MOXEL_OK;
    }
    // The script's code is the answer; the command itself succeeds whatever the script did, except
    // that an exit or stop in the script still ends the program.
    int code = moxelEval(interp, argv[3], 0);
    if (code == MOXEL_EXIT || code == MOXEL_STOP) return code;
    char buf[16];
    int n = snprintf(buf, sizeof buf, "%d", code);
    moxelSetResultText(interp, buf, static_cast<size_t>(n));
    return MOXEL_OK;
}

// ---- mode, median, mean --------------------------------------------------------------------------

int moxelCommandMode(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Counted by exact text; empty arguments are not counted.
    std::unordered_map<std::string_view, int> counts;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0]) ++counts[argv[i]];
    const char* best = nullptr;
    int best_count = 1;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i][0]) continue;
        int c = counts[argv[i]];
        if (c >= 2 && c > best_count) {
            best = argv[i];
            best_count = c;
        }
    }
    if (!best) {
        moxelReportError(interp, "%s: Series has no mode at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelSetResultText(interp, best, strlen(best));
    return MOXEL_OK;
}

int moxelCommandMedian(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    size_t n = static_cast<size_t>(argc - 1);
    double* values = static_cast<double*>(malloc(n * sizeof(double)));
    if (!values) {
        moxelSetResultText(interp, "0", 1);
        return MOXEL_ERROR;
    }
    for (size_t i = 0; i < n; ++i) values[i] = atof_text(argv[i + 1]);
    // Of an even count the lower middle value: callers rely on it.
    std::sort(values, values + n);
    double median = values[(n + 1) / 2 - 1];
    free(values);
    return set_real(interp, argv[0], "%15.15f", median);
}

int moxelCommandMean(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    double sum = 0;
    for (int i = 1; i < argc; ++i) sum += atof_text(argv[i]);
    return set_real(interp, argv[0], "%15.15f", sum / (argc - 1));
}

// ---- ceil, atof, ftoa ----------------------------------------------------------------------------

int moxelCommandCeil(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Past the 64-bit range the value saturates rather than converting out of range.
    moxelSetResultInt(interp, fix_int64(std::ceil(atof_text(argv[1]))));
    return MOXEL_OK;
}

int moxelCommandAToF(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    return set_real(interp, argv[0], "%.15f", atof_text(argv[1]));
}

int moxelCommandFToA(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    return set_real(interp, argv[0], "%.15e", atof_text(argv[1]));
}

// ---- max, min, inrange ---------------------------------------------------------------------------

int moxelCommandMinMax(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool want_min = strcmp(argv[0], "min") == 0;
    // The first value is read as a plain decimal, the others with their prefixes.
    int64_t best = atoi64(argv[1]);
    for (int i = 2; i < argc; ++i) {
        int64_t v = 0;
        if (moxelParseInteger(interp, argv[i], &v)) return unknown_type(interp, argv[0], argv[i]);
        if (want_min ? v < best : v > best) best = v;
    }
    moxelSetResultInt(interp, best);
    return MOXEL_OK;
}

int moxelCommandInRange(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int64_t value = atoi64(argv[1]);
    int64_t center = atol32(argv[2]);
    double percent = argc > 3 ? atof_text(argv[3]) : 10.0;
    if (percent < 0) percent = 0;
    int64_t delta = fix_int64(static_cast<double>(center) * percent * 0.01);
    // The bounds in 128 bits: a huge percentage saturates delta, and center +- delta must not wrap.
    __int128 spread = delta < 0 ? -static_cast<__int128>(delta) : static_cast<__int128>(delta);
    __int128 low = static_cast<__int128>(center) - spread;
    __int128 high = static_cast<__int128>(center) + spread;
    set_flag(interp, value >= low && value <= high);
    return MOXEL_OK;
}

// ---- fmod ----------------------------------------------------------------------------------------

int moxelCommandFMod(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    double a = atof_text(argv[1]);
    double b = atof_text(argv[2]);
    if (b == 0) {
        moxelReportError(interp, "%s: Division by zero at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Negative operands keep the library's answer: the remainder has the sign of a.
    return set_real(interp, argv[0], "%f", std::fmod(a, b));
}

// ---- hextoint ------------------------------------------------------------------------------------

int moxelCommandHexToInt(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The digits as parse_hex64 finds them: blanks, an optional 0x or &h, then the run of digits.
    const char* p = argv[1];
    while (*p == ' ' || *p == '\t') ++p;
    if ((p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) || (p[0] == '&' && (p[1] == 'h' || p[1] == 'H'))) p += 2;
    while (*p == '0') ++p;
    size_t digits = 0;
    while (hex_digit_value(static_cast<unsigned char>(p[digits])) >= 0) ++digits;
    // More than 16 significant digits do not fit 64 bits: an error, not a silent 0.
    if (digits > 16) {
        moxelReportError(interp, "%s: Overflow in '%s' at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    uint64_t v = parse_hex64(p);
    moxelSetResultInt(interp, v > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(v));
    return MOXEL_OK;
}

// ---- fib -----------------------------------------------------------------------------------------

int moxelCommandFib(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int32_t n = atol32(argv[1]);
    // F(94) is the first that does not fit 64 bits.
    if (n > 93) {
        moxelReportError(interp, "%s: %li Overflow at level %i in %s\r\n", argv[0], static_cast<long>(n),
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    set_unsigned(interp, fib(n < 0 ? 0 : n));
    return MOXEL_OK;
}

// ---- fpart, fraction, integral, round --------------------------------------------------------------

int moxelCommandFPart(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int32_t digits = argc > 2 ? atol32(argv[2]) : 10;
    digits = std::clamp(digits, 1, 10);
    double whole;
    double fraction = std::modf(atof_text(argv[1]), &whole);
    char fmt[16];
    snprintf(fmt, sizeof fmt, "%%-.%df", static_cast<int>(digits));
    char buf[32];
    int n = format_double(buf, sizeof buf, fmt, fraction);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) buf[0] = '\0';
    // The digits after the point: the sign, the leading zero and the point go, in that order
    // (a fraction that rounds up to 1 keeps its "1.").
    const char* s = buf;
    while (*s == '-') ++s;
    while (*s == '0') ++s;
    while (*s == '.') ++s;
    moxelSetResultText(interp, s, strlen(s));
    return MOXEL_OK;
}

int moxelCommandFraction(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    double whole;
    double fraction = std::modf(atof_text(argv[1]), &whole);
    if (strcasecmp(argv[0], "fraction") == 0) return set_real(interp, argv[0], "%.15f", fraction);
    return set_real(interp, argv[0], "%.0f", whole);
}

int moxelCommandRound(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    double x = atof_text(argv[1]);
    // The count of places is a signed 16-bit number: the low bits of the reading.
    int places = argc > 2 ? static_cast<int16_t>(static_cast<uint16_t>(atol32(argv[2]))) : 0;
    if (places < 0) {
        moxelReportError(interp, "%s: Invalid argument '%s' at level %i in %s\r\n", argv[0], argv[2],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char fmt[16];
    snprintf(fmt, sizeof fmt, "%%.%df", places);
    return set_real(interp, argv[0], fmt, Round(x, places));
}

// ---- vfract --------------------------------------------------------------------------------------

int moxelCommandVFract(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int digits = 6;
    bool float_form = false;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-float") == 0) float_form = true;
        else digits = std::clamp(atol32(argv[i]), 1, 15);
    }
    // Signs go in front and zeros at the end before the reading; only the fraction's size counts.
    // An exponent keeps its zeros: "1e-300" is not "1e-3".
    const char* s = argv[1];
    while (*s == '-') ++s;
    while (*s == '+') ++s;
    std::string text(s);
    if (text.find_first_of("eE") == std::string::npos)
        while (!text.empty() && text.back() == '0') text.pop_back();
    double whole;
    double fraction = std::modf(std::fabs(atof_text(text.c_str())), &whole);
    double r = Round(fraction, digits);
    if (!(r > 0) || r >= 1) {
        moxelSetResultText(interp, "", 0);
        return MOXEL_OK;
    }
    // The first p/q (q = 2..10000 ascending, then p ascending) that equals r in double precision.
    // Two quotients with the same q differ by at least 1/q, so for each q only the numerators next
    // to r * q can hit: testing those finds the same pair as testing every p.
    for (int32_t q = 2; q <= 10000; ++q) {
        double guess = std::floor(r * q);
        for (int32_t p = static_cast<int32_t>(guess) - 1; p <= static_cast<int32_t>(guess) + 2; ++p) {
            if (p < 1 || p >= q) continue;
            if (static_cast<double>(p) / static_cast<double>(q) == r) {
                char buf[48];
                int n = snprintf(buf, sizeof buf, float_form ? "%ld.0/%ld.0" : "%ld/%ld", static_cast<long>(p),
                                 static_cast<long>(q));
                moxelSetResultText(interp, buf, static_cast<size_t>(n));
                return MOXEL_OK;
            }
        }
    }
    moxelSetResultText(interp, argv[1], strlen(argv[1]));
    return MOXEL_OK;
}

// ---- bit -----------------------------------------------------------------------------------------

int moxelCommandBit(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int width = 64;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-8") == 0) width = 8;
        else if (strcmp(argv[i], "-16") == 0) width = 16;
        else if (strcmp(argv[i], "-32") == 0) width = 32;
        else if (strcmp(argv[i], "-64") == 0) width = 64;
    }
    int64_t value = 0;
    if (moxelParseInteger(interp, argv[2], &value)) return unknown_type(interp, argv[0], argv[2]);
    if (strcmp(argv[1], "invert") != 0) return MOXEL_ERROR;
    uint64_t v = static_cast<uint64_t>(value);
    uint64_t r;
    switch (width) {
    case 8: r = reverse_bits8(static_cast<uint8_t>(v)); break;
    case 16: r = reverse_bits16(static_cast<uint16_t>(v)); break;
    case 32: r = reverse_bits32(static_cast<uint32_t>(v)); break;
    default: r = reverse_bits64(v); break;
    }
    set_unsigned(interp, r);
    return MOXEL_OK;
}
