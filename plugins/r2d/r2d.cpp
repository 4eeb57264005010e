// moxel_r2d: decimal_to_roman and roman_to_decimal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hubrix/hubrix145.h"
#include "lib/console.h"
#include "plugins/framework/framework.h"

// Two script commands turn integers into Roman numerals and back, leaving the text as the
// interpreter's result. Each runs as a lambda inside moxel_command, checks its argument, hands the
// conversion to hubrix and returns 0 for success or 1 for failure. Both hold their numbers to
// kLargest, and every failure here prints a line or usage text and leaves an empty result.
MOXEL_PLUGIN_IDENTITY(110, "20220216", "Roman to Decimal Conversion Plugin", false);
MOXEL_PLUGIN_COMMANDS("decimal_to_roman", "roman_to_decimal");
MOXEL_PLUGIN_FUNCTIONS("dorvoDecimalToRoman", "dorvoRomanToDecimal");

namespace {

constexpr int kLargest = 10000;

int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: %s value\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

}  // namespace

// decimal_to_roman n
MOXEL_PLUGIN_EXPORT int dorvoDecimalToRoman(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        // atoi's reading, then its low 16 bits as a signed value.
        long read = strtol(argv[1], nullptr, 10);
        // The argument wraps before it is checked: 70000 becomes 4464 and converts, 40000 becomes
        // -25536 and is refused below, 65536 becomes 0.
        int value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(read) & 0xFFFF));
        // Cleared first, so that zero succeeds with an empty text and the error returns below
        // leave no earlier result behind.
        moxel_set_result(interp, "");
        if (value == 0) return 0;
        if (value < 1 || value > kLargest) {
            ConsolePrintf("%s: Invalid argument %i\n", argv[0], value);
            return 1;
        }
        hubrix::BSTR roman = hubrix::DecimalToRoman(value);
        if (!roman) {
            ConsolePrintf("%s: Error converting %i\n", argv[0], value);
            return 1;
        }
        moxel_set_result(interp, roman);
        // The string is owned here, so it is freed only after the result has been set from it.
        hubrix::FreeString(&roman);
        return 0;
    });
}

// roman_to_decimal text
MOXEL_PLUGIN_EXPORT int dorvoRomanToDecimal(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        // The whole value, never its low 16 bits: past the range it is an error, not another number.
        int32_t value = hubrix::RomanToDecimal(argv[1]);
        // Both ends are tested because the value is signed; exactly 10000 or -10000 still passes.
        if (value > kLargest || value < -kLargest) {
            ConsolePrintf("%s: Value %li of '%.64s' is beyond %i\n", argv[0], static_cast<long>(value), argv[1],
                          kLargest);
            moxel_set_result(interp, "");
            return 1;
        }
        char number[16];
        snprintf(number, sizeof number, "%i", value);
        moxel_set_result(interp, number);
        return 0;
    });
}
