// moxel_ansi: ansi text ?options?, the text written with its ANSI control sequences obeyed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/fgetstrw.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "plugins/ansi/ansi_escapes.h"
#include "plugins/framework/framework.h"

// Writes a text to the console and acts on the ANSI control sequences in it, as a command for the
// host interpreter. dorvoANSI reads the options, takes the text from its first argument or from a
// named variable, and walks it once: an escape sequence goes to the colour or the cursor routine,
// and plain text up to the next ESC is collected into a run and printed. The colour state is
// carried along within a call, while the saved cursor position is loaded from globals at the start
// and stored back at the end.
MOXEL_PLUGIN_IDENTITY(102, "20191201", "Moxel ANSI Display Plugin", false);
MOXEL_PLUGIN_COMMANDS("ansi");
MOXEL_PLUGIN_FUNCTIONS("dorvoANSI");

namespace {

// The position an "s" saved, kept between calls.
int g_saved_column = 1, g_saved_row = 1;

struct ansi_options {
    bool noansi = false, mono = false, unescape = false, slow = false, veryslow = false, step = false;
    bool nocrlf = false, fix = false, fix2 = false, codes = false, text = false, trans = false, trace = false;
    bool by_name = false;
    long width = 0;
};

// Starts at 2 because argv[1] is the text or the variable's name; unknown words are ignored. The
// word after -width is read twice: "-width -80" first gives -80 and then, as an option itself, 80.
ansi_options read_options(int argc, char** argv) {
    ansi_options o;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "-var") == 0) o.by_name = true;
        else if (strcmp(a, "-noansi") == 0) o.noansi = true;
        else if (strcmp(a, "-mono") == 0) o.mono = true;
        else if (strcmp(a, "-unescape") == 0) o.unescape = true;
        else if (strcmp(a, "-slow") == 0) o.slow = true;
        else if (strcmp(a, "-veryslow") == 0) o.veryslow = true;
        else if (strcmp(a, "-step") == 0) o.step = true;
        else if (strcmp(a, "-width") == 0) o.width = i + 1 < argc ? atol(argv[i + 1]) : 0;  // the word is looked at too
        else if (strcmp(a, "-80") == 0) o.width = 80;
        else if (strcmp(a, "-nocrlf") == 0) o.nocrlf = true;
        else if (strcmp(a, "-fix") == 0) o.fix = true;
        else if (strcmp(a, "-fix2") == 0) o.fix2 = true;
        else if (strcmp(a, "-codes") == 0) o.codes = true;
        else if (strcmp(a, "-text") == 0) o.text = true;
        else if (strcmp(a, "-trans") == 0) o.trans = true;
        else if (strcmp(a, "-trace") == 0) o.trace = true;
    }
    return o;
}

void show_parameters(const ansi_params& p, char final) {
    SetTextAttribute(14);
    const long* v = p.value;
    switch (p.count) {
    case 0: ConsolePrintf("%c  \n", final); break;
    case 1: ConsolePrintf("%li%c  \n", v[0], final); break;
    case 2: ConsolePrintf("%li;%li%c  \n", v[0], v[1], final); break;
    case 3: ConsolePrintf("%li;%li;%li%c  \n", v[0], v[1], v[2], final); break;
    case 4: ConsolePrintf("%li;%li;%li;%li%c  \n", v[0], v[1], v[2], v[3], final); break;
    default: break;
    }
    SetTextAttribute(7);
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoANSI(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 686, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        console_handle console = EnsureConsole(0);
        ansi_options o = read_options(argc, argv);
        CursorPos cursor;
        cursor.saved_column = g_saved_column;
        cursor.saved_row = g_saved_row;
        std::string text = argv[1];
        if (o.by_name) {
            auto* view = reinterpret_cast<moxelVarView*>(moxel_host.get_var ? moxel_host.get_var(interp, argv[1], -1)
                                                                             : nullptr);
            if (!view || !view->value) {
                ConsolePrintf("%s: Variable %s not found\n", argv[0], argv[1]);
                return 1;
            }
            text = view->value;
        }
        // Works on the copy in text, so the caller's argument stays as it was; the returned end
        // pointer gives the new length.
        if (o.unescape) text.resize(static_cast<size_t>(remove_backslash_escapes(text.data()) - text.data()));
        if (o.mono) ClearConsoleAttributes();
        uint16_t tracked = GetTextAttribute();
        long written = 0, sequences = 0;
        const char* s = text.c_str();
        size_t i = 0;
        while (s[i]) {
            // A third byte is required so that seq is not empty. ESC "[" at the very end of the
            // text falls to the lone ESC case, and "[" is then handled as plain text.
            if (s[i] == 27 && s[i + 1] == '[' && s[i + 2]) {
                const char* seq = s + i + 2;
                size_t length = ansi_sequence_length(seq);
                std::string whole(seq, length);
                if (o.codes) {
                    if (!o.text) {
                        ConsolePrintf("%s\n", whole.c_str());
                        i += 3;  // the rest of the sequence is written as text
                        continue;
                    }
                    ConsolePrintf("\r\n%s   ", whole.c_str());
                }
                unsigned char last = static_cast<unsigned char>(seq[length - 1]);
                // A final byte lies in 0x40-0x7E. If the text ends inside a sequence there is
                // none: final becomes 0 and all its bytes are parsed as parameters.
                bool finished = last >= 0x40 && last <= 0x7E;
                char final = finished ? static_cast<char>(last) : 0;
                ansi_params params = ansi_parse_params(seq, finished ? length - 1 : length);
                ++sequences;
                if (o.trace && console) {
                    char title[256];
                    snprintf(title, sizeof title,
                             "instruction: %6li  (%li chars) - args: %2li, code: %2c  %3li ; %3li ; %3li", sequences,
                             written, static_cast<long>(params.count), final ? final : ' ', params.value[0],
                             params.value[1], params.value[2]);
                    term_set_title(console, title);
                }
                if (o.trans) show_parameters(params, final ? final : ' ');
                if (!o.noansi) {
                    // With -mono an "m" sequence goes to the cursor routine like the others, and
                    // tracked stays as it was.
                    if (final == 'm' && !o.mono) tracked = ansi_apply_colour(params, tracked);
                    else ansi_apply_cursor(final, params, &cursor);
                    if (o.step) {
                        // Flushed first so that the screen is up to date during the wait. Key 27,
                        // Esc, leaves the loop: the rest of the text is not written, but the saved
                        // position is still stored.
                        term_flush_all();
                        if (WaitKey(nullptr, 0) == 27) break;
                    } else if (o.slow || o.veryslow) {
                        term_flush_all();
                        // -slow wins over -veryslow when both are given.
                        proc_sleep_ms(o.slow ? 30 : 200);
                    }
                }
                i += 2 + length;
                continue;
            }
            if (s[i] == 27) {
                ++i;  // a lone ESC is dropped
                continue;
            }
            // A run of plain text up to the next ESC.
            std::string run;
            for (; s[i] && s[i] != 27; ++i) {
                unsigned char c = ansi_fix_char(static_cast<unsigned char>(s[i]), o.fix, o.fix2);
                if (o.text && (c == 8 || c == 10 || c == 11 || c == 13)) continue;
                // The break comes before the character, when the count is a multiple of the width:
                // with -width 80, at counts 0, 80 and 160. BEL is dropped after this test and is
                // not counted.
                if (o.width > 0 && written % o.width == 0) run += '\n';
                if (c == 7) continue;
                run += static_cast<char>(c);
                if (!o.nocrlf) ++written;
                if (o.text) {
                    ConsolePrintf("%s", run.c_str());
                    run.clear();
                }
            }
            // Here -codes has printed the sequence on a line of its own and skipped only its first
            // three bytes; dropping the run keeps the remaining bytes, and the plain text, out of
            // the listing.
            if (o.trans && o.codes && !o.text) continue;
            if (!run.empty()) ConsolePrintf("%s", run.c_str());
        }
        g_saved_column = cursor.saved_column;
        g_saved_row = cursor.saved_row;
        return 0;
    });
}
