// moxel_sci: sci (scientific notation) and dec (fixed notation).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/numbers.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(106, "20220320", "Scientific Number Handling Plugin", false);
MOXEL_PLUGIN_COMMANDS("sci", "dec");
MOXEL_PLUGIN_FUNCTIONS("dorvoSci", "dorvoDec");

namespace {

int missing(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s: Missing argument\r\n", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

// The double formatter's text, or "" when it does not fit (it never cuts a number).
std::string formatted(const char* format, double value) {
    char buf[512];
    format_double(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

// sci number
MOXEL_PLUGIN_EXPORT int dorvoSci(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return missing(interp, argv);
        double x = atof(argv[1]);
        if (!std::isfinite(x)) {
            moxel_set_result(interp, formatted("%e", x).c_str());
            return 0;
        }
        // Zero has no logarithm: it is written as a zero mantissa with exponent 0.
        int e = 0;
        double mantissa = 0.0;
        // The power of ten in long double: 10^e of the smallest doubles is no double.
        auto scaled = [x](int exponent) {
            return Round(static_cast<double>(static_cast<long double>(x) / powl(10.0L, exponent)), 14);
        };
        if (x != 0.0) {
            e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
            mantissa = scaled(e);
            // log10 just below a power of ten, or rounding up to 10: keep one digit before the point.
            if (std::fabs(mantissa) >= 10.0) mantissa = scaled(++e);
            else if (std::fabs(mantissa) < 1.0) mantissa = scaled(--e);
        }
        std::string text = formatted(mantissa == std::trunc(mantissa) ? "%.1f" : "%0.9lg", mantissa);
        char exponent[32];
        snprintf(exponent, sizeof exponent, "e%+02d", e);
        text += exponent;
        moxel_set_result(interp, text.c_str());
        return 0;
    });
}

// dec number
MOXEL_PLUGIN_EXPORT int dorvoDec(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return missing(interp, argv);
        const char* text = argv[1];
        const char* e = strchr(text, 'e');
        double value;
        if (!e) {
            value = atof(text);
        } else {
            if (e == text) {
                ConsolePrintf("%s: Invalid number format '%s'\r\n", argv[0], text);
                return 1;
            }
            double mantissa = atof(std::string(text, static_cast<size_t>(e - text)).c_str());
            // atoi's reading without its overflow: any exponent past 32 is out of range anyway.
            long exponent = strtol(e + 1, nullptr, 10);
            if (exponent > 32 || exponent < -32) {
                ConsolePrintf("%s: Exponent %li is out of range\r\n", argv[0],
                              static_cast<long>(static_cast<int32_t>(exponent > INT32_MAX   ? INT32_MAX
                                                                      : exponent < INT32_MIN ? INT32_MIN
                                                                                             : exponent)));
                return 1;
            }
            value = mantissa * std::pow(10.0, static_cast<double>(exponent));
        }
        moxel_set_result(interp, formatted("%.15f", value).c_str());
        return 0;
    });
}
