// ANSI control sequences on the console.
#include "plugins/ansi/ansi_escapes.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"

// Turns the text of a control sequence into console calls in three steps: measure it up to its
// final letter, split what precedes that letter into numbers, then apply those as colours or as a
// cursor move. Nothing is remembered here between calls. The colour step takes the caller's copy
// of the attribute and returns the new one, which must be passed in next time, and the saved
// cursor position lives in the caller's CursorPos. The character fix and the backslash removal are
// separate helpers that touch no console state.
size_t ansi_sequence_length(const char* p) {
    size_t n = 0;
    while (p[n]) {
        unsigned char c = static_cast<unsigned char>(p[n++]);
        if (c >= 0x40 && c <= 0x7E) break;
    }
    return n;
}

ansi_params ansi_parse_params(const char* text, size_t length) {
    // The values start at zero, so ansi_apply_cursor can read value[0] even when count is 0.
    ansi_params params{{0, 0, 0, 0, 0}, 0};
    if (length == 0) return params;
    std::string rest(text, length);
    size_t start = 0;
    // An empty field counts as a 0: "1;31" gives 1 and 31, and "5;" gives 5 and 0. Fields after
    // the fifth are dropped.
    while (params.count < 5) {
        size_t semi = rest.find(';', start);
        std::string field = rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        params.value[params.count++] = atol(field.c_str());
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return params;
}

namespace {

// Console colour of an ANSI colour digit (0 black ... 7 white): BGR order.
const uint16_t kConsoleColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint16_t set(uint16_t attribute) {
    SetTextAttribute(attribute);
    return attribute;
}

}  // namespace

uint16_t ansi_apply_colour(const ansi_params& params, uint16_t tracked) {
    uint16_t t = tracked;
    if (params.count == 0) {
        ClearConsoleAttributes();
        t = 15;
    }
    bool bold = false, reverse = false, has_f = false, has_b = false;
    uint16_t f = 0, b = 0;
    // Codes are gathered first and applied after the loop, so "31;1" and "1;31" end the same. Code
    // 0 is the exception and resets the console at once.
    for (int i = 0; i < params.count; ++i) {
        long p = params.value[i];
        if (p == 0) {
            ClearConsoleAttributes();
            t = 7;
            bold = false;
        } else if (p == 1) {
            bold = true;
        } else if (p == 2) {
            bold = false;
        } else if (p == 7) {
            reverse = true;
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            // The last digit picks the colour and the 90s add the bright bit: 31 gives 4, 91 gives
            // 4 | 8 = 12.
            f = static_cast<uint16_t>(kConsoleColour[p % 10] | (p >= 90 ? 8 : 0));
            has_f = true;
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            // The background sits in the high four bits: 44 gives 1 * 16 = 16, 104 gives 9 * 16 =
            // 144.
            b = static_cast<uint16_t>((kConsoleColour[p % 10] | (p >= 100 ? 8 : 0)) * 16);
            has_b = true;
        }
    }
    // Moves the text colour into the background and leaves text colour 0: 7 becomes 112. Colours
    // from the same sequence are laid over this below.
    if (reverse) t = set(static_cast<uint16_t>((t & 15) * 16));
    // Brightness already in the tracked attribute carries over: "31" on 15 gives 4 | 8 = 12, on 7
    // it gives 4.
    uint16_t bright = (bold || (t & 8)) ? 8 : 0;
    if (bold && has_f && !has_b) {
        SetTextColour(static_cast<uint16_t>(f | 8));
        t = static_cast<uint16_t>((t & 0x70) | f | 8);
    } else if (bold && has_b && !has_f) {
        SetTextBackground(static_cast<uint8_t>(b | 8));
        t = static_cast<uint16_t>((t & 7) | b | 8);
    } else if (has_f && has_b) {
        t = set(static_cast<uint16_t>(b | f | bright));
    } else if (has_f) {
        t = set(static_cast<uint16_t>((t & 0x70) | f | bright));
    } else if (has_b) {
        t = set(static_cast<uint16_t>((t & 7) | b | bright));
    } else if (bold) {
        t = set(static_cast<uint16_t>(t | 8));
    }
    return t;
}

void ansi_apply_cursor(char final, const ansi_params& params, CursorPos* cursor) {
    bool given = params.count > 0;
    long n = params.value[0];
    int column = WhereX(), row = WhereY();
    auto up = [&](long rows) {
        long to = row - rows;
        GotoXY(column, static_cast<int>(to < 1 ? 1 : to));
    };
    switch (final) {
    case 'A':
        up(given ? n : 1);
        break;
    // Without a number n is 0, so unlike 'A' a bare 'U' does not move.
    case 'U':
        if (given || n != 0) up(n);
        break;
    case 'B':
        if (row < ConsoleHeight()) GotoXY(column, static_cast<int>(row + (given ? n : 1)));
        break;
    case 'C':
        if (column < ConsoleWidth()) GotoXY(static_cast<int>(column + (given ? n : 1)), row);
        break;
    case 'D': {
        long to = column - (given ? n : 1);
        GotoXY(static_cast<int>(to < 1 ? 1 : to), row);
        break;
    }
    case 'E':
        if (!given) {
            ConsolePrintf("\n");
        } else {
            GotoXY(column, static_cast<int>(row + n));
            ConsolePrintf("\r");
        }
        break;
    case 'F':
        up(given ? n : 1);
        ConsolePrintf("\r");
        break;
    case 'G':
        GotoXY(given ? static_cast<int>(n) : 1, row);
        break;
    case 'H':
    case 'f': {
        // The sequence gives row before column while GotoXY takes column first. A missing or zero
        // number counts as 1, so "5H" goes to row 5, column 1.
        long r = given && n ? n : 1;
        long c = params.count > 1 && params.value[1] ? params.value[1] : 1;
        GotoXY(static_cast<int>(c), static_cast<int>(r));
        break;
    }
    case 'J':
        if (given && n == 2) ClearConsole(' ', -1);
        break;
    case 'K':
        ClearToEol(' ');
        break;
    case 's':
        cursor->saved_column = column;
        cursor->saved_row = row;
        break;
    case 'u':
        GotoXY(cursor->saved_column, cursor->saved_row);
        break;
    default:
        break;
    }
}

unsigned char ansi_fix_char(unsigned char c, bool fix, bool fix2) {
    if (!fix && !fix2) return c;
    switch (c) {
    case 0x9D: return 0xBE;
    case 0xF5: return 0x4A;
    case 0xDD: case 0xDE: return 0xB1;
    case 0xA9: return 0xDA;
    // From here the two tables differ, and fix is tested first: 0xB5 becomes 0xB4 with fix, 0xB9
    // with fix2 alone.
    case 0xB5: case 0xB6: return fix ? 0xB4 : 0xB9;
    case 0xB7: case 0xB8: return fix ? 0xBF : 0xBB;
    case 0xBA: return fix ? 0xB3 : 0xBA;
    case 0xBD: case 0xBE: return fix ? 0xD9 : 0xBC;
    case 0xC6: case 0xC7: return fix ? 0xC3 : 0xCC;
    case 0xCF: case 0xD0: return fix ? 0xC1 : 0xCA;
    case 0xD1: case 0xD2: return fix ? 0xC2 : 0xCB;
    case 0xD3: case 0xD4: return fix ? 0xC0 : 0xC8;
    case 0xD5: case 0xD6: return fix ? 0xDA : 0xC9;
    case 0xD7: return fix ? 0xC5 : 0xCE;
    default: return c;
    }
}

char* remove_backslash_escapes(char* text) {
    if (!text) return nullptr;
    char* p = text;
    while (*p) {
        // The moved length includes the terminating zero. The step after it passes over the
        // character that moved in, so two backslashes leave one, and a lone backslash at the end
        // stays.
        if (*p == '\\' && p[1]) memmove(p, p + 1, strlen(p + 1) + 1);
        ++p;
    }
    return p;
}
