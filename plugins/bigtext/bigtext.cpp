// moxel_bigtext: bigtext text ?-x n? ?-y n? ?-fore colour? ?-back colour? ?-space? ?-slow? ?-q?
// ?-nocomplain? ?-list?
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "plugins/framework/framework.h"

// Draws a text in large letters, each three console rows high, and returns the number of columns
// it takes. The command reads its options into locals, then walks the text once: each character is
// capitalised, looked up in a constant glyph table and drawn at a running column, which then
// advances by the glyph's width. With -q the same walk runs without drawing, so it measures the
// text and still reports unknown characters. With -list the walk is skipped and the table's
// characters are returned instead.
MOXEL_PLUGIN_IDENTITY(100, "20220216", "Large Text Plugin", true);
MOXEL_PLUGIN_COMMANDS("bigtext");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandBigText");

namespace {

// Each string in rows is exactly width characters long, because width is also how far the pen
// moves on; a longer row would be overwritten by the next glyph.
struct glyph {
    char character;
    int width;
    const char* rows[3];
};

// Letters are stored as capitals only, since the command capitalises before the lookup. The space
// entry must stay: -space dereferences it without a null check. The order here is the order -list
// reports.
const glyph kGlyphs[] = {
    {'\t', 2, {"  ", "  ", "  "}},        {' ', 2, {"  ", "  ", "  "}},
    {'!', 2, {" |", " |", " ."}},         {'"', 2, {"||", "  ", "  "}},
    {'$', 4, {"_|_ ", "|_  ", "_|_|"}},   {'%', 3, {"o /", " / ", "/ o"}},
    {'\'', 1, {"|", " ", " "}},           {'*', 4, {"    ", "\\|/ ", "/|\\ "}},
    {'+', 4, {"    ", "_|_ ", " |  "}},   {',', 1, {" ", " ", "/"}},
    {'-', 3, {"   ", "___", "   "}},      {'.', 1, {" ", " ", "."}},
    {'/', 2, {"  ", " /", "/ "}},         {'0', 3, {" _ ", "| |", "|_|"}},
    {'1', 3, {"   ", "  |", "  |"}},      {'2', 3, {" _ ", " _|", "|_ "}},
    {'3', 3, {" _ ", " _|", " _|"}},      {'4', 3, {"   ", "|_|", "  |"}},
    {'5', 3, {" _ ", "|_ ", " _|"}},      {'6', 3, {" _ ", "|_ ", "|_|"}},
    {'7', 3, {" _ ", "  |", "  |"}},      {'8', 3, {" _ ", "|_|", "|_|"}},
    {'9', 3, {" _ ", "|_|", " _|"}},      {':', 1, {" ", ".", "."}},
    {';', 1, {" ", ".", ","}},            {'=', 2, {"  ", "__", "__"}},
    {'?', 4, {" __ ", "  _|", "  . "}},   {'@', 4, {" __ ", "|(_|", "|__ "}},
    {'A', 3, {" _ ", "|_|", "| |"}},      {'B', 3, {" _ ", "|_)", "|_)"}},
    {'C', 3, {" _ ", "|  ", "|_ "}},      {'D', 3, {" _ ", "| \\", "|_/"}},
    {'E', 3, {" _ ", "|_ ", "|_ "}},      {'F', 3, {" _ ", "|_ ", "|  "}},
    {'G', 3, {" _ ", "|  ", "|_|"}},      {'H', 3, {"   ", "|_|", "| |"}},
    {'I', 2, {"  ", " |", " |"}},         {'J', 3, {"   ", "  |", "|_|"}},
    {'K', 3, {"   ", "|/ ", "|\\ "}},     {'L', 3, {"   ", "|  ", "|_ "}},
    {'M', 4, {"    ", "|\\/|", "|  |"}},  {'N', 4, {"    ", "|\\ |", "| \\|"}},
    {'O', 3, {" _ ", "| |", "|_|"}},      {'P', 3, {" _ ", "|_|", "|  "}},
    {'Q', 3, {" _ ", "| |", "|_\\"}},     {'R', 3, {" _ ", "|_|", "| \\"}},
    {'S', 3, {" _ ", "|_ ", " _|"}},      {'T', 3, {"___", " | ", " | "}},
    {'U', 3, {"   ", "| |", "|_|"}},      {'V', 3, {"   ", "| |", "\\_/"}},
    {'W', 5, {"     ", "| | |", "|_|_|"}}, {'X', 2, {"  ", "\\/", "/\\"}},
    {'Y', 3, {"   ", "|_|", " _|"}},      {'Z', 3, {"__ ", " / ", "/__"}},
    {'[', 4, {" _  ", "|   ", "|_  "}},   {'\\', 2, {"  ", "\\ ", " \\"}},
    {']', 4, {" _  ", "  | ", " _| "}},   {'{', 4, {"  _ ", "_|  ", " |_ "}},
    {'}', 4, {" _  ", "  |_", " _| "}},
};

const glyph* find_glyph(char c) {
    for (const glyph& g : kGlyphs)
        if (g.character == c) return &g;
    return nullptr;
}

// A colour name, or a number (digits with "+", "-" and at most one "."), else 7.
int colour_of(const char* word) {
    // An empty word is not numeric and goes to the name lookup.
    bool numeric = *word != 0;
    int dots = 0;
    for (const char* p = word; *p; ++p) {
        if (*p == '.') ++dots;
        else if (!(*p >= '0' && *p <= '9') && *p != '+' && *p != '-') numeric = false;
    }
    // atoi stops at the dot, so 12.9 gives 12, while 1.2.3 has two dots and is looked up as a
    // name.
    if (numeric && dots <= 1) return atoi(word);
    return ColourFromName(word);
}

// Only the low four bits of a colour count, so 17 acts as 1; the background is moved to the high
// four bits, 1 becoming 16.
void draw(const glyph& g, int column, int row, int fore, int back) {
    SetTextColour(static_cast<uint16_t>(fore & 15));
    SetTextBackground(static_cast<uint8_t>((back & 15) * 16));
    for (int r = 0; r < 3; ++r) {
        GotoXY(column, row + r);
        // Four cells are blanked in the new colours, then the cursor is put back, as printing
        // moved it. For a narrow glyph this reaches past its width, which works because glyphs are
        // drawn left to right and the next one covers the excess.
        ConsolePrintf("    ");
        GotoXY(column, row + r);
        ConsolePrintf("%s", g.rows[r]);
    }
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandBigText(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 269, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s \n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        int x = 1, y = 1, fore = 15, back = 0;
        bool space = false, slow = false, quiet = false, nocomplain = false, list = false;
        // Options start at the third word: argv[1] is taken as the text even if it begins with a
        // dash. Unknown words are ignored.
        for (int i = 2; i < argc; ++i) {
            const char* a = argv[i];
            bool more = i + 1 < argc;
            // The word after -x, -y, -fore and -back is examined as an option too.
            if (strcmp(a, "-x") == 0 && more) x = atoi(argv[i + 1]);
            else if (strcmp(a, "-y") == 0 && more) y = atoi(argv[i + 1]);
            else if (strcmp(a, "-fore") == 0 && more) fore = colour_of(argv[i + 1]);
            else if (strcmp(a, "-back") == 0 && more) back = colour_of(argv[i + 1]);
            else if (strcmp(a, "-space") == 0) space = true;
            else if (strcmp(a, "-slow") == 0) slow = true;
            else if (strcmp(a, "-q") == 0) quiet = true;
            else if (strcmp(a, "-nocomplain") == 0) nocomplain = true;
            else if (strcmp(a, "-list") == 0) list = true;
        }
        // atoi gives 0 for a word that is no number, so that ends up as 1 too.
        if (x < 1) x = 1;
        if (y < 1) y = 1;
        if (list) {
            std::string out;
            for (const glyph& g : kGlyphs) {
                if (g.character == '\t' || g.character == ' ') continue;
                // A quote, bracket or backslash gets a backslash in front. strchr would also match
                // a zero character, so the table must not hold one.
                if (strchr("\"[\\]", g.character)) out += '\\';
                out += g.character;
                out += ' ';
            }
            moxel_set_result(interp, out.c_str());
            return 0;
        }
        // The colours are given back when the drawing ends, whatever happened.
        uint16_t saved = GetTextAttribute();
        struct restore {
            uint16_t attribute;
            // Set just before the first draw, so a run that draws nothing leaves the console
            // attribute alone. The destructor also covers the error return in the middle of the
            // text.
            bool changed = false;
            ~restore() {
                if (changed) SetTextAttribute(attribute);
            }
        } restorer{saved};
        const glyph* blank = find_glyph(' ');
        long total = 0;
        int column = x;
        for (const char* p = argv[1]; *p; ++p) {
            char c = *p;
            if (c != '\r' && c != '\n') {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                const glyph* g = find_glyph(c);
                // Glyphs before the unknown character are already on screen when this fails. With
                // -nocomplain the character is skipped and takes no width.
                if (!g && !nocomplain) {
                    ConsolePrintf("bigtext: Character '%c' (%i) not handled\n", c, static_cast<unsigned char>(c));
                    moxel_set_result(interp, "bigtext: Unhandled character");
                    return 1;
                }
                if (g) {
                    if (!quiet) {
                        restorer.changed = true;
                        draw(*g, column, y, fore, back);
                    }
                    // column starts at x but total at 0, so the result does not depend on the
                    // position. With -space the gap also follows the last glyph: AB gives 3 + 2 +
                    // 3 + 2 = 10.
                    column += g->width;
                    total += g->width;
                    if (space) {
                        if (!quiet) draw(*blank, column, y, fore, back);
                        column += blank->width;
                        total += blank->width;
                    }
                }
            }
            // The flush makes the glyph visible before the wait. Line breaks and skipped
            // characters wait as well, and so does a -q run.
            if (slow) {
                term_flush_all();
                proc_sleep_ms(100);
            }
        }
        char number[32];
        snprintf(number, sizeof number, "%li", total);
        moxel_set_result(interp, number);
        return 0;
    });
}
