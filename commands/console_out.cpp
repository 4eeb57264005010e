// console_out.cpp -- console output: puts, echo, colours, cursor, boxes and screen.
#include "commands/console_out.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "commands/channels.h"
#include "commands/escapes.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/keys.h"
#include "platform/terminal.h"

// Turns script words into terminal output: text to standard streams or channels, colours, cursor
// moves, boxes, and the many subcommands of console. Plain text goes straight to a terminal
// stream, while most screen work goes through the console library, which shares the state in
// g_console with the box drawing here. Handlers read their words by position, bring numbers into
// range, act, and then mostly leave a result for the script. Box rows are built as single-byte
// glyphs and become UTF-8 at the last step, so the layout code can count one byte per column.
const moxelBoxStyle moxelBoxDouble = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
// The values are given by position, so their order must follow the fields of moxelBoxStyle.
const moxelBoxStyle moxelBoxSingle = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
// Corners, edges and sides share one byte, so a solid box needs no drawing path of its own; its
// inside is still filled with spaces.
const moxelBoxStyle moxelBoxSolid = {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB};

namespace {

term_stream* out_stream() { return term_stream_get(TERM_STDOUT); }

void write_out(const char* text, size_t length) { term_write(out_stream(), text, length); }

// Splits the time because nanosleep wants less than a full second in the nanosecond field: 1500 ms
// becomes 1 s and 500000000 ns. A signal can end the sleep early, which the polling loop in pause
// tolerates.
void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// UTF-8 form of a line-drawing byte of code page 437; NULL for a byte that is no box character.
const char* box_glyph(unsigned char c) {
    switch (c) {
        case 0xC9: return "\u2554";
        case 0xCD: return "\u2550";
        case 0xBB: return "\u2557";
        case 0xBA: return "\u2551";
        case 0xC8: return "\u255A";
        case 0xBC: return "\u255D";
        case 0xDA: return "\u250C";
        case 0xC4: return "\u2500";
        case 0xBF: return "\u2510";
        case 0xB3: return "\u2502";
        case 0xC0: return "\u2514";
        case 0xD9: return "\u2518";
        case 0xDB: return "\u2588";
        default: return nullptr;
    }
}

// Box rows go to the console handle while the console is open, else to standard output. On a
// UTF-8 terminal the glyphs are written as UTF-8: some pairs of box bytes (0xCD 0xBB) would
// otherwise read as one valid UTF-8 character instead of two glyphs.
void box_write(const char* text, bool via_console = true) {
    via_console = via_console && g_console.open;
    char converted[260 * 3 + 1];
    // The stream tested here must be the one that will show the text, as the choice between raw
    // bytes and UTF-8 depends on it.
    term_stream* stream = via_console && g_console.output ? g_console.output : out_stream();
    // Each glyph takes three bytes in UTF-8, so 259 characters need at most 777 bytes plus the NUL
    // and fit the buffer. Longer text, and output that is not a UTF-8 terminal, keeps the
    // single-byte form.
    if (term_is_terminal(stream) && term_is_utf8(stream) && strlen(text) < 260) {
        size_t n = 0;
        for (const char* p = text; *p; p++) {
            const char* glyph = box_glyph(static_cast<unsigned char>(*p));
            if (glyph) {
                size_t len = strlen(glyph);
                memcpy(converted + n, glyph, len);
                n += len;
            } else {
                converted[n++] = *p;
            }
        }
        converted[n] = 0;
        text = converted;
    }
    if (via_console)
        ConsolePrintf("%s", text);
    else
        write_out(text, strlen(text));
}

// Display size in pixels as the terminal reports it; 0 when it does not know.
int screen_pixels(bool width) {
    int w = 0, h = 0;
    if (!term_get_pixels(out_stream(), &w, &h)) return 0;
    return width ? w : h;
}

}  // namespace

// Writes two lower-case digits for each byte, high half first, so 0x4F gives "4f". The caller
// provides 2 * length + 1 bytes in out; with length 0 just the NUL is written.
void moxelHexText(const unsigned char* data, size_t length, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < length; i++) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    out[2 * length] = 0;
}

// puts ?-nonewline? ?stream? text ?-nonewline?
int moxelCommandPuts(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_OK;
    bool newline = true;
    int stream_index = 1, text_index = 1;
    // The last word is examined first, so a trailing -nonewline is dropped from the count before
    // the stream and text are located.
    if (argv[argc - 1][0] == '-') {
        // A trailing word with a hyphen that is not -nonewline is the text itself.
        if (strcasecmp(argv[argc - 1], "-nonewline") == 0) {
            newline = false;
            argc--;
        }
    } else if (strcasecmp(argv[1], "-nonewline") == 0) {
        newline = false;
        stream_index = 2;
        // "puts -nonewline stderr text" has argc 4, with the stream at 2 and the text at 3;
        // without a stream the text is at 2. Lowering argc afterwards lets the tests below count
        // words as if the option were absent.
        text_index = argc >= 4 ? 3 : 2;
        argc--;
    }
    if (argc >= 5) {
        moxelReportError(interp, "%s: Too many arguments (%li) at level %i in %s\r\n", argv[0],
                         static_cast<long>(argc - 1), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    term_stream* stream = out_stream();
    moxelChannel* channel = nullptr;
    bool to_stdin = false;
    // With more than one word left, the first names the stream and the next is the text.
    if (argc > 2) {
        const char* word = argv[stream_index];
        text_index = stream_index + 1;
        // A word beginning with a lower-case s is taken as a standard stream name and not parsed
        // as a handle; unless it is stderr or stdin, output stays on standard output.
        if (word[0] == 's') {
            if (strcasecmp(word, "stderr") == 0)
                stream = term_stream_get(TERM_STDERR);
            else if (strcasecmp(word, "stdin") == 0)
                to_stdin = true;
        } else {
            int64_t handle = moxelParseHandle(word);
            channel = moxelGetChannel(handle);
            if (!channel) {
                moxelReportError(interp, "%s: Invalid stream handle '%li' at level %i in %s\r\n", argv[0],
                                 static_cast<long>(handle), moxelFrameLevel(interp), moxelProcName(interp));
                return MOXEL_ERROR;
            }
        }
    }
    // Writing to stdin is accepted and does nothing: the command still succeeds with an empty
    // result.
    if (!to_stdin) {
        const char* text = argv[text_index];
        char* decoded = nullptr;
        // The word is the evaluator's (a cached parse may run it again): decode a copy.
        if (g_backslash_escapes && strchr(text, '\\')) {
            size_t n = strlen(text);
            decoded = static_cast<char*>(malloc(n + 1));
            if (!decoded) fatal_exit("FATAL: out of memory in puts\r\n", MOXEL_FATAL_EXIT);
            memcpy(decoded, text, n + 1);
            moxelUnescape(decoded);
            text = decoded;
        }
        size_t length = strlen(text);
        // A binary value (NUL bytes inside) goes out whole, not cut at its first NUL.
        size_t whole = decoded ? SIZE_MAX : moxelWordLength(argv, text_index);
        // SIZE_MAX means no separate length is known. A decoded copy takes that path as well,
        // because the length kept for the word describes the text before its escapes were
        // replaced.
        if (whole != SIZE_MAX && whole > length) length = whole;
        if (channel) {
            bool ok = moxelChannelWrite(channel, text, length);
            if (ok && newline) ok = moxelChannelWrite(channel, "\r\n", 2);
            if (!ok) {
                // errno is saved first, since freeing and reporting may change it; EIO stands in
                // when the failed write left it at 0.
                int err = errno;
                free(decoded);
                moxelReportError(interp, "%s: Failed to write to stream handle '%s' (%s) at level %i in %s\r\n", argv[0],
                                 argv[stream_index], strerror(err ? err : EIO), moxelFrameLevel(interp),
                                 moxelProcName(interp));
                return MOXEL_ERROR;
            }
        } else {
            term_write(stream, text, length);
            if (newline) term_write(stream, "\r\n", 2);
        }
        free(decoded);
    }
    moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}

// echo text ?-var? ?-hex? ?-nonewline?
int moxelCommandEcho(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_OK;
    bool by_var = false, hex = false, newline = true;
    // Options are matched in exact case and may come in any order after the text; other words are
    // ignored.
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-var") == 0)
            by_var = true;
        else if (strcmp(argv[i], "-hex") == 0)
            hex = true;
        else if (strcmp(argv[i], "-nonewline") == 0)
            newline = false;
    }
    const char* text = argv[1];
    size_t length = 0;
    if (by_var) {
        moxelVar* var = moxelGetVar(interp, argv[1], -1);
        if (!var) {
            // No such variable: nothing to show, and nothing to hand back.
            moxelSetResult(interp, "", 0);
            return MOXEL_OK;
        }
        text = var->value ? var->value : "";
        // A VAR_AUTO value with a recorded size is shown in full, including NUL bytes; other
        // values end at their first NUL.
        length = var->type == VAR_AUTO && var->size > 0 ? static_cast<size_t>(var->size) : strlen(text);
    } else {
        length = strlen(text);
    }
    if (hex) {
        // Two digits for each byte and one byte for the NUL that moxelHexText adds; the NUL is not
        // printed.
        char* digits = static_cast<char*>(malloc(2 * length + 1));
        if (!digits) fatal_exit("FATAL: out of memory in echo\r\n", MOXEL_FATAL_EXIT);
        moxelHexText(reinterpret_cast<const unsigned char*>(text), length, digits);
        write_out(digits, 2 * length);
        free(digits);
    } else {
        write_out(text, length);
    }
    if (newline) write_out("\r\n", 2);
    // The result is the text itself even when -hex printed digits. Its length is capped at the
    // largest int, because the parameter is one.
    moxelSetResult(interp, text, static_cast<int>(length > 0x7fffffffu ? 0x7fffffffu : length));
    return MOXEL_OK;
}

// flush ?stream?
int moxelCommandFlush(moxelInterp* interp, int argc, char** argv, void*) {
    bool ok = false;
    const char* word = argc > 1 ? argv[1] : "stdout";
    if (strcasecmp(word, "stdout") == 0) {
        ok = term_flush(out_stream());
    } else if (strcasecmp(word, "stderr") == 0) {
        ok = term_flush(term_stream_get(TERM_STDERR));
    } else {
        // A word that parses to handle 0 flushes the channels and the terminal streams together,
        // and answers 1 regardless of how that went.
        int64_t handle = moxelParseHandle(word);
        if (handle == 0) {
            moxelFlushAllChannels();
            term_flush_all();
            ok = true;
        } else {
            ok = moxelChannelFlush(moxelGetChannel(handle));
        }
    }
    moxelSetResult(interp, ok ? "1" : "0", 1);
    return MOXEL_OK;
}

// newline ?count?
int moxelCommandNewLine(moxelInterp*, int argc, char** argv, void*) {
    int64_t count = argc > 1 ? atol32(argv[1]) : 1;
    // A negative count means its size, so -3 gives three lines. The 64-bit type matters here: the
    // smallest 32-bit number has no positive counterpart in 32 bits.
    if (count < 0) count = -count;
    static const char block[] =
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    // The closing NUL is left out, and halving turns bytes into CR LF pairs. Large counts then go
    // out in whole blocks with a shorter one at the end.
    const int64_t per_block = (sizeof block - 1) / 2;
    while (count > 0) {
        int64_t n = count < per_block ? count : per_block;
        write_out(block, static_cast<size_t>(2 * n));
        count -= n;
    }
    return MOXEL_OK;
}

// clreol
int moxelCommandClrEol(moxelInterp*, int, char**, void*) {
    ClearToEol(' ');
    return MOXEL_OK;
}

// textcolor ?foreground? ?background?
int moxelCommandTextColor(moxelInterp*, int argc, char** argv, void*) {
    if (argc < 2) {
        ClearConsoleAttributes();
    } else if (argc == 2) {
        // A single word changes the foreground and leaves the background to SetTextColour; a
        // hyphen in either place below likewise marks the half that is not to be set.
        SetTextColour(ColourFromName(argv[1]));
    } else if (strcmp(argv[1], "-") == 0) {
        SetTextBackground(static_cast<uint8_t>((ColourFromName(argv[2]) * 16u) & 0xFFu));
    } else if (strcmp(argv[2], "-") == 0) {
        SetTextColour(ColourFromName(argv[1]));
    } else {
        // The background sits in the upper four bits and the foreground in the lower four:
        // background 1 with foreground 14 gives 0x1E.
        SetTextAttribute(static_cast<uint16_t>(((ColourFromName(argv[2]) * 16u) | ColourFromName(argv[1])) & 0xFFu));
    }
    return MOXEL_OK;
}

// gotoxy column row
int moxelCommandGotoXY(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    int32_t column = atol32(argv[1]), row = atol32(argv[2]);
    // Negative positions become 0, so a script's subtraction that goes too far lands on the edge.
    GotoXY(column < 0 ? 0 : column, row < 0 ? 0 : row);
    return MOXEL_OK;
}

// cls ?fill character? ?colour?
int moxelCommandCls(moxelInterp*, int argc, char** argv, void*) {
    char fill = ' ';
    // Just the first byte of the word is used, and a word beginning with a hyphen keeps the space.
    // That way a colour can be given without choosing a fill.
    if (argc > 1 && argv[1][0] != '-') fill = argv[1][0];
    int attribute = argc > 2 ? (ColourFromName(argv[2]) & 0xFF) : 0;
    ClearConsole(fill, attribute);
    return MOXEL_OK;
}

// box column row width height ?foreground? ?background? ?-solid? ?-single? ?-nofill?
int moxelCommandBox(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 5) return moxelWrongArgs(interp, argc, argv);
    int32_t column = atol32(argv[1]), row = atol32(argv[2]);
    int32_t width = atol32(argv[3]), height = atol32(argv[4]);
    // Sizes end up between 1 and 256. The upper limit keeps a row and its NUL inside line, and the
    // lower one means there is at least one cell to draw.
    if (width > 255) width = 256;
    if (height > 255) height = 256;
    if (column < 1) column = 1;
    if (row < 1) row = 1;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    uint8_t foreground = 7, background = 0;
    // Colours are read by position, and a word beginning with a hyphen leaves the default. Numbers
    // keep their low four bits, so 20 becomes 4; as a background that is then shifted to 0x40.
    if (argc > 5 && argv[5][0] != '-')
        foreground = is_numeric_text(argv[5]) ? static_cast<uint8_t>(atol32(argv[5]) & 15) : ColourFromName(argv[5]);
    if (argc > 6 && argv[6][0] != '-')
        background = is_numeric_text(argv[6]) ? static_cast<uint8_t>((atol32(argv[6]) & 15) << 4)
                                              : BackgroundFromName(argv[6]);
    bool solid = false, single = false, nofill = false;
    for (int i = 5; i < argc; i++) {
        if (strcmp(argv[i], "-solid") == 0) solid = true;
        if (strcmp(argv[i], "-single") == 0) single = true;
        if (strcmp(argv[i], "-nofill") == 0) nofill = true;
    }
    // -solid wins over -single when both are given, and the double frame is the default.
    const moxelBoxStyle& style = solid ? moxelBoxSolid : single ? moxelBoxSingle : moxelBoxDouble;
    SetTextAttribute(static_cast<uint16_t>(background | foreground));
    // Rows are at most 256 characters; row + i stays far from overflow (height <= 256).
    char line[260];
    // One column has no room for two corners, so it is drawn as a plain bar. This must come before
    // the inner width is worked out, where width - 2 would be negative and turn into a huge
    // size_t.
    if (width == 1) {
        char bar[2] = {static_cast<char>(style.vertical), 0};
        for (int32_t i = 0; i < height; i++) {
            GotoXY(column, row + i);
            box_write(bar, false);  // the column always goes to standard output
        }
        return MOXEL_OK;
    }
    // A single row is just the horizontal line, without corners.
    if (height == 1) {
        GotoXY(column, row);
        memset(line, style.horizontal, static_cast<size_t>(width));
        line[width] = 0;
        box_write(line);
        return MOXEL_OK;
    }
    // From here both sizes are at least 2. A width of 5 gives a corner, three inner cells, a
    // corner and the NUL at index 5; a width of 2 has no inner cells.
    size_t inner = static_cast<size_t>(width - 2);
    GotoXY(column, row);
    line[0] = static_cast<char>(style.top_left);
    memset(line + 1, style.horizontal, inner);
    line[width - 1] = static_cast<char>(style.top_right);
    line[width] = 0;
    box_write(line);
    // Covers the rows between the top and bottom edges; a box of height 2 has none.
    for (int32_t i = 1; i < height - 1; i++) {
        // Without filling, the two sides are written separately, so whatever stands inside the box
        // remains on the screen.
        if (nofill) {
            char side[2] = {static_cast<char>(style.vertical), 0};
            GotoXY(column, row + i);
            box_write(side);
            GotoXY(column + width - 1, row + i);
            box_write(side);
        } else {
            line[0] = static_cast<char>(style.vertical);
            memset(line + 1, ' ', inner);
            line[width - 1] = static_cast<char>(style.vertical);
            line[width] = 0;
            GotoXY(column, row + i);
            box_write(line);
        }
    }
    line[0] = static_cast<char>(style.bottom_left);
    // The edge has to be built again, because the filled rows have overwritten the same buffer
    // with spaces.
    memset(line + 1, style.horizontal, inner);
    line[width - 1] = static_cast<char>(style.bottom_right);
    line[width] = 0;
    GotoXY(column, row + height - 1);
    box_write(line);
    // Puts the attributes back, so text printed after the box does not take on its colours.
    ClearConsoleAttributes();
    return MOXEL_OK;
}

// pause ?message? ?-q...?
int moxelCommandPause(moxelInterp* interp, int argc, char** argv, void*) {
    bool quiet = false;
    // Two letters are enough, in either case, and the option may stand anywhere among the words.
    for (int i = 1; i < argc; i++)
        if (strncasecmp(argv[i], "-q", 2) == 0) quiet = true;
    if (quiet) {
        // The key stays for the next reader.
        while (!keys_pending()) sleep_ms(50);
    } else {
        // The prompt is the first word as given, or a standard text when there is none.
        KeyPrompt(argc > 1 ? argv[1] : "Press a key...", 0, 0);
    }
    moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}

// screen width|height
int moxelCommandScreen(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    if (strcasecmp(argv[1], "width") == 0 || strcasecmp(argv[1], "height") == 0) {
        // An unknown size answers 0 and is not an error, so scripts have to test for it.
        moxelSetResultInt(interp, screen_pixels(strcasecmp(argv[1], "width") == 0));
        return MOXEL_OK;
    }
    moxelReportError(interp, "%s %s: Invalid subcommand at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// console subcommand ?arguments?
int moxelCommandConsole(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* sub = argv[1];
    auto is = [sub](const char* word) { return strcasecmp(sub, word) == 0; };
    // Branches that just set v fall through to the end, where it becomes the result. Those with a
    // text result or an error of their own return directly.
    int64_t v = 0;
    if (is("hide")) {
        HideConsole();
        v = 1;
    } else if (is("show")) {
        ShowConsole();
        v = 1;
    } else if (is("hidden")) {
        v = IsConsoleVisible() ? 1 : 0;
    } else if (is("setfocus")) {
        // The console is hidden and shown again before it is asked to take the focus.
        HideConsole();
        ShowConsole();
        FocusConsole();
        v = 1;
    } else if (is("size") || is("buffer")) {
        if (argc < 4) return moxelWrongArgs(interp, argc, argv);
        int32_t columns = atol32(argv[2]), rows = atol32(argv[3]);
        // Sizes below one cell are raised to one, which also covers a word that reads as 0.
        if (columns < 1) columns = 1;
        if (rows < 1) rows = 1;
        if (is("size")) {
            // One column more keeps the window from wrapping at its edge.
            SetConsoleBufferSize(columns < INT32_MAX ? columns + 1 : columns, rows);
            SetConsoleSize(columns, rows);
            moxelSetResult(interp, "1", 1);
        } else {
            moxelSetResult(interp, SetConsoleBufferSize(columns, rows) ? "1" : "0", 1);
        }
        return MOXEL_OK;
    } else if (is("move")) {
        if (argc < 3) {
            moxelReportError(interp, "%s %s: Invalid command at level %i in %s\r\n", argv[0], sub, moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // A terminal has no window to move (GetConsoleHwnd finds none).
        v = 1;
    } else if (is("maximize")) {
        MaximiseConsole();
        v = 1;
    } else if (is("minimize")) {
        MinimiseConsole();
        v = 1;
    } else if (is("fullscreen")) {
        v = FullScreenConsole();
    } else if (is("center")) {
        CentreConsole();
        v = 1;
    } else if (is("noborders")) {
        SetConsoleBorders(0);
        v = 1;
    } else if (is("borders")) {
        SetConsoleBorders(1);
        v = 1;
    } else if (is("scroll") && argc >= 6) {
        // With fewer than four numbers the condition fails and the chain ends in the invalid
        // command error. The fifth number is optional and defaults to 1.
        ScrollConsole(atol32(argv[2]), atol32(argv[3]), atol32(argv[4]), atol32(argv[5]),
                      argc > 6 ? atol32(argv[6]) : 1);
        return MOXEL_OK;
    } else if (is("get_title")) {
        // A terminal's title cannot be read back.
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    } else if (is("set_title") && argc >= 3) {
        // Without a title this branch is passed over too. The result tells whether the terminal
        // stream accepted the title.
        v = term_set_title(out_stream(), argv[2]) ? 1 : 0;
    } else if (is("close")) {
        CloseConsole();
        // The flag is read after closing, so 0 means that the console is no longer open.
        v = g_console.open;
    } else if (is("showcursor")) {
        ShowConsoleCursor();
    } else if (is("hidecursor")) {
        HideConsoleCursor();
    } else if (is("width")) {
        v = ConsoleWidth();
    } else if (is("height")) {
        v = ConsoleHeight();
    } else if (is("attribute") || is("curx") || is("cury")) {
        EnsureConsole(0);
        ConsoleTextInfo info;
        int column = 0, row = 0;
        bool ok = GetConsoleTextInfo(&info) != 0;
        // The cursor is asked of the terminal itself, and just for curx and cury; the attribute
        // needs no such query.
        if (ok && !is("attribute")) ok = term_get_cursor(out_stream(), &column, &row);
        if (!ok) {
            moxelReportError(interp, "%s %s: Failed at level %i in %s\r\n", argv[0], sub, moxelFrameLevel(interp),
                             moxelProcName(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        }
        v = is("attribute") ? GetTextAttribute() : is("curx") ? column : row;
    } else if (is("get_text")) {
        // The text is handed over on the heap, so it is freed once the result has been set; NULL
        // gives an empty result.
        char* text = GetConsoleText(1);
        moxelSetResult(interp, text ? text : "", 0);
        free(text);
        return MOXEL_OK;
    } else if (is("get_attributes")) {
        int64_t wrap = 78;
        // The bound i + 1 < argc guarantees a value after -wrap. If the option is repeated the
        // last one counts, and a negative width becomes 0.
        for (int i = 2; i + 1 < argc; i++)
            if (strcmp(argv[i], "-wrap") == 0) {
                wrap = atol32(argv[i + 1]);
                if (wrap < 0) wrap = 0;
            }
        uint32_t count = 0;
        uint16_t* cells = ReadConsoleAttributes(&count);
        if (!cells) {
            moxelReportError(interp, "%s: '%s' failed at level %i in %s\r\n", argv[0], sub, moxelFrameLevel(interp),
                             moxelProcName(interp));
            moxelSetResult(interp, "", 0);
            return MOXEL_ERROR;
        }
        if (count > 0) {
            unsigned char* bytes = static_cast<unsigned char*>(malloc(2 * static_cast<size_t>(count)));
            if (!bytes) fatal_exit("FATAL: out of memory in console\r\n", MOXEL_FATAL_EXIT);
            for (uint32_t i = 0; i < count; i++) {
                // Cells are stored low byte first whatever the machine's own order, so 0x1F41
                // becomes 0x41, 0x1F. set_attributes puts them together the same way, which lets
                // saved text be restored.
                bytes[2 * i] = static_cast<unsigned char>(cells[i] & 0xFF);
                bytes[2 * i + 1] = static_cast<unsigned char>(cells[i] >> 8);
            }
            char* text = nullptr;
            EncodeString64(bytes, &text, 2 * static_cast<size_t>(count), static_cast<int>(wrap), 1);
            moxelSetResult(interp, text ? text : "", 0);
            free(text);
            free(bytes);
        }
        free(cells);
        return MOXEL_OK;
    } else if (is("set_attributes")) {
        if (argc < 3) {
            moxelReportError(interp, "%s: '%s' failed at level %i in %s\r\n", argv[0], sub, moxelFrameLevel(interp),
                             moxelProcName(interp));
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        }
        char* bytes = nullptr;
        size_t n = DecodeString64(argv[2], &bytes);
        uint32_t written = 0;
        if (n >= 2) {
            // Two bytes make one cell and an odd byte at the end is dropped: 7 bytes give 3 cells.
            // Fewer than 2 bytes write nothing and answer 0.
            uint32_t count = static_cast<uint32_t>(n / 2 > UINT32_MAX ? UINT32_MAX : n / 2);
            uint16_t* cells = static_cast<uint16_t*>(malloc(count * sizeof(uint16_t)));
            if (!cells) fatal_exit("FATAL: out of memory in console\r\n", MOXEL_FATAL_EXIT);
            for (uint32_t i = 0; i < count; i++)
                cells[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
            // The count goes in by address and is read back afterwards, so the script gets the
            // number the call leaves there.
            WriteConsoleAttributes(cells, &count);
            written = count;
            free(cells);
        }
        free(bytes);
        char text[24];
        snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(written));
        moxelSetResult(interp, text, 0);
        return MOXEL_OK;
    } else {
        // Also reached by a known subcommand whose condition demands more words than were given,
        // such as set_title without a title.
        moxelReportError(interp, "%s: Invalid command '%s'\r\n", argv[0], sub);
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, v);
    return MOXEL_OK;
}
