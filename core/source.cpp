// source, eval, interp and the radix-literal pass (see source.h).
#include "core/source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/array_store.h"
#include "core/script_escapes.h"
#include "core/options.h"
#include "core/cli.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/preprocess.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "platform/filesystem.h"

namespace {

// ---- Radix pass ------------------------------------------------------------------------------------

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_run_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '$' || c == '&' || c == '.'; }
bool is_radix_letter(char c) {
    switch (c) {
    case 'x': case 'X': case 'h': case 'H': case 'b': case 'B': case 'o': case 'O':
        return true;
    default:
        return false;
    }
}

// Gives -1 both for a character that is no digit and for one too large for the base: '9' is 9 in
// base 16 but ends an octal number.
int digit_in_base(char c, int base) {
    int v;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return -1;
    return v < base ? v : -1;
}

// The digits of the base from p up to the first other character; wraps at 64 bits.
uint64_t read_digits(const char* p, const char* end, int base) {
    uint64_t value = 0;
    for (; p < end; ++p) {
        int d = digit_in_base(*p, base);
        if (d < 0) break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    return value;
}

// The decimal text of the literal run [start, end), or false when the run stays as it is.
bool convert_run(const char* start, const char* end, char* out, size_t size) {
    // A prefix and one digit are the least a literal needs, so a bare 0x or &h stays as written.
    if (end - start < 3) return false;
    char lead = start[0];
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form, so 0XFF and 0xff
    // take the same branch.
    char kind = static_cast<char>(start[1] | 0x20);
    char first = start[2];
    if (kind == 'x' || kind == 'h') {
        // Each lead has its own hex letter: 0x1F and &h1F both give 31, while 0h1F and &x1F stay
        // as they are.
        if ((lead == '0') != (kind == 'x') || digit_in_base(first, 16) < 0) return false;
        snprintf(out, size, "%llu", static_cast<unsigned long long>(read_digits(start + 2, end, 16)));
        return true;
    }
    // Binary accepts either lead, so 0b101 and &b101 both give 5.
    if (kind == 'b') {
        if (first != '0' && first != '1') return false;
        snprintf(out, size, "%llu", static_cast<unsigned long long>(read_digits(start + 2, end, 2)));
        return true;
    }
    if (kind == 'o') {
        if (lead != '0' || !is_ascii_digit(first)) return false;
        // Signed, as the octal reader gives it: the bits reinterpreted, never an overflow.
        uint64_t bits = read_digits(start + 2, end, 8);
        // With the top bit set the text is negative: 0o1777777777777777777777 fills all 64 bits
        // and gives -1, where the hex and binary branches print unsigned.
        snprintf(out, size, "%lld", static_cast<long long>(static_cast<int64_t>(bits)));
        return true;
    }
    return false;
}

// A literal can start here: "0" or "&" followed by a radix letter.
bool literal_start(const char* p) { return (p[0] == '0' || p[0] == '&') && is_radix_letter(p[1]); }

// ---- source: the caller's script arguments ---------------------------------------------------------

// The caller's argc as a count; 0 when missing or negative. Bounded: argc is a constant of start-up
// or source, never a huge number unless forged.
int caller_arg_count(moxelInterp* interp) {
    moxelVar* var = moxelGetVar(interp, "::argc", -1);
    if (!var || !var->value) return 0;
    long long n = strtoll(var->value, nullptr, 10);
    if (n < 0) return 0;
    return n > 1000000 ? 1000000 : static_cast<int>(n);
}

// Replaces the global argv array by the texts (stored as given) and argc by their count; both
// constant.
void set_script_args(moxelInterp* interp, const std::vector<std::string>& texts) {
    // The old array goes first: a longer one would otherwise keep elements beyond the new count.
    moxelUnsetSystemVar(interp, "argv");
    // Enough for the 20 digits of the largest 64-bit count and the terminator.
    char subscript[24];
    for (size_t i = 0; i < texts.size(); i++) {
        snprintf(subscript, sizeof subscript, "%zu", i);
        moxelSetArrayElement(interp, "::argv", subscript, texts[i].c_str(), 0, 1, 0);
    }
    // Made constant only after the loop has stored the last element.
    moxelSetVarConstant(interp, "::argv");
    snprintf(subscript, sizeof subscript, "%zu", texts.size());
    moxelUnsetSystemVar(interp, "argc");
    moxelSetConst(interp, "::argc", subscript, 1, 0);
}

}  // namespace

// ---- Preparing a script text ------------------------------------------------------------------------

bool moxelPrepareScript(char** text, const char* caller_tag) {
    if (!text || !*text) return false;
    int status = moxelPreprocess(text, caller_tag, 1);
    // -12 is #exit with an argument: the text up to it runs.
    if (status < 0 && status != -12) return false;
    // A text that preprocessing left empty still counts as prepared; it just has nothing to
    // convert.
    if (*text && **text) moxelRadixPass(text);
    return true;
}

// ---- Radix pass ------------------------------------------------------------------------------------

int moxelRadixPass(char** text) {
    if (!text || !*text) return 0;
    const char* in = *text;
    // Most texts hold no literal: keep them as they are.
    const char* scan = in;
    // The quick scan ignores quotes, so a candidate inside a string also starts the full pass,
    // which then copies it unchanged.
    bool any = false;
    for (const char* p = strpbrk(scan, "0&"); p; p = strpbrk(p + 1, "0&"))
        if (literal_start(p)) {
            any = true;
            break;
        }
    if (!any) return 1;

    size_t len = strlen(in);
    std::string out;
    out.reserve(len + 32);
    bool in_quotes = false;
    char previous = 0;
    size_t i = 0;
    while (i < len) {
        char c = in[i];
        // The pair is taken in one step and never reaches previous. A quote after two backslashes
        // therefore still toggles in_quotes, while a quote after a single one does not.
        if (c == '\\' && in[i + 1] == '\\') {
            // A pair of backslashes: its second one escapes nothing.
            out.append(in + i, 2);
            i += 2;
            continue;
        }
        if (c == '"' && previous != '\\') in_quotes = !in_quotes;
        if (!in_quotes && literal_start(in + i)) {
            // literal_start has already matched two run characters, so end lands at least two past
            // i. The loop thus moves on, and in[end - 1] is valid, even when convert_run refuses
            // the run.
            size_t end = i;
            while (end < len && is_run_char(in[end])) ++end;
            char number[32];
            if (convert_run(in + i, in + end, number, sizeof number))
                out.append(number);
            else
                out.append(in + i, end - i);
            previous = in[end - 1];
            i = end;
            continue;
        }
        out.push_back(c);
        previous = c;
        ++i;
    }
    char* result = static_cast<char*>(malloc(out.size() + 1));
    if (!result) fatal_exit("FATAL: out of memory in moxelRadixPass\r\n", MOXEL_FATAL_EXIT);
    memcpy(result, out.c_str(), out.size() + 1);
    // The old text is released here, so *text has to come from malloc and no caller may keep
    // another pointer into it.
    free(*text);
    *text = result;
    return 1;
}

int moxelNulLine(const char* text, size_t size) {
    if (!text) return 0;
    const char* nul = static_cast<const char*>(memchr(text, '\0', size));
    if (!nul) return 0;
    // Counts the line ends in front of the NUL: for the bytes a, LF, b, NUL the answer is 2.
    int line = 1;
    for (const char* p = text; p < nul; ++p)
        if (*p == '\n') ++line;
    return line;
}

void moxelDropByteOrderMark(char* text, size_t* size) {
    if (!text || *size < 3 || memcmp(text, "\xEF\xBB\xBF", 3) != 0) return;
    // The extra byte is the terminator, so the buffer must hold one at text[*size]. For a size of
    // 10 this moves 8 bytes and leaves a size of 7.
    memmove(text, text + 3, *size - 3 + 1);
    *size -= 3;
}

// ---- source ----------------------------------------------------------------------------------------

int moxelCommandSource(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The setting is forced to 1 only while the file is read and prepared. Each early return below
    // has to put the saved value back, and it is put back before moxelEval, so the script itself
    // runs under the caller's setting.
    uint16_t saved_preprocessor = g_preprocessor;
    g_preprocessor = 1;
    if (!file_exists(argv[1])) {
        moxelReportError(interp, "%s: File '%s' not found at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        g_preprocessor = saved_preprocessor;
        return MOXEL_ERROR;
    }
    // A file longer than any value may be is refused before any of it is read.
    fs_find_data d;
    // When fs_stat fails the check is skipped and the read below reports the problem; a negative
    // size is checked as 0.
    if (fs_stat(argv[1], &d) && !moxelCheckValueSize(interp, d.size > 0 ? static_cast<size_t>(d.size) : 0, argv[0])) {
        g_preprocessor = saved_preprocessor;
        return MOXEL_ERROR;
    }
    char* text = nullptr;
    int64_t size = read_whole_file(argv[1], &text, 0, "rb", 0);
    // An empty file ends here too, with the same message as a failed read.
    if (size <= 0 || !text) {
        free(text);
        moxelReportError(interp, "eval: Error reading file '%s' at level %i in %s\r\n", argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        g_preprocessor = saved_preprocessor;
        return MOXEL_ERROR;
    }
    size_t text_size = static_cast<size_t>(size);
    // The mark goes before the NUL check and the preprocessor, so both see only the script's own
    // bytes.
    moxelDropByteOrderMark(text, &text_size);
    if (int line = moxelNulLine(text, text_size)) {
        free(text);
        moxelReportError(interp, "%s: File '%s' holds a NUL byte in line %i at level %i in %s\r\n", argv[0],
                         argv[1], line, moxelFrameLevel(interp), moxelProcName(interp));
        g_preprocessor = saved_preprocessor;
        return MOXEL_ERROR;
    }
    g_backslash_escapes = 1;
    char full[1024] = "";
    get_full_path(argv[1], full);
    strcpy_max(g_script_name, full[0] ? full : argv[1], 260);

    if (!moxelPrepareScript(&text, "source")) {
        // Nothing of a script that failed preprocessing runs; the caller's arguments stay.
        free(text);
        g_preprocessor = saved_preprocessor;
        moxelReportError(interp, "%s: %s preprocessing file '%s' at level %i in %s\r\n", argv[0], "Error",
                         argv[1], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }

    // The caller's arguments, as stored.
    int saved_count = caller_arg_count(interp);
    // These have to be copies, because set_script_args unsets the array they are read from.
    std::vector<std::string> saved;
    saved.reserve(static_cast<size_t>(saved_count));
    char subscript[24];
    for (int i = 0; i < saved_count; i++) {
        snprintf(subscript, sizeof subscript, "%d", i);
        char* element = nullptr;
        moxelGetArrayElement(interp, "::argv", subscript, &element, 0);
        // A missing element becomes an empty text, so the ones after it keep their positions.
        saved.emplace_back(element ? element : "");
    }

    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(argc - 1));
    // Starts at 1, so the file name is element 0 and is counted: source with a file and two words
    // gives an argc of 3.
    for (int i = 1; i < argc; i++) {
        // Only the new words are escaped. The saved ones were read back in their stored form and
        // return as they are; escaping them again would add backslashes with every source call.
        char* escaped = moxelEscape(argv[i]);
        args.emplace_back(escaped ? escaped : "");
        free(escaped);
    }
    set_script_args(interp, args);

    g_preprocessor = saved_preprocessor;
    // An error's chain names the file for the steps of its own text.
    const char* saved_file = g_error_source_file;
    int saved_depth = g_error_source_depth;
    g_error_source_file = argv[1];
    // Marks the level below the current one as the file's own. A nested source overwrites both
    // globals, and its saved copies bring the outer file back when it ends.
    g_error_source_depth = g_eval_depth + 1;
    int code = moxelEval(interp, text, 0);
    g_error_source_file = saved_file;
    g_error_source_depth = saved_depth;
    free(text);
    // Copied with its length before the arguments are restored, since setting variables may change
    // the interpreter's result; it is put back just before returning.
    std::string result(interp->result ? interp->result : "", interp->result ? interp->result_len : 0);

    if (saved_count > 0) set_script_args(interp, saved);
    moxelSetResult(interp, result.data(), static_cast<int>(result.size()));
    // A return at the top of the file ends only that file, so the caller sees success. Errors and
    // the other codes pass through.
    return code == MOXEL_RETURN ? MOXEL_OK : code;
}

// ---- eval ------------------------------------------------------------------------------------------

char* moxelEvalJoin(int argc, char** argv) {
    // Words are handled one by one: {set a} followed by 5 gives set a 5, and {a {b} c}d gives a
    // {b} c, as inner pairs only change the depth and whatever follows the closing brace is
    // dropped.
    std::string joined;
    for (int i = 1; i < argc; i++) {
        // A NULL word counts as an empty one and still gets its separating blank.
        const char* word = argv[i] ? argv[i] : "";
        if (i > 1) joined.push_back(' ');
        if (word[0] != '{') {
            joined.append(word);
            continue;
        }
        // Only the text inside the first balanced pair of braces; a word whose brace never closes
        // is kept whole rather than lost.
        int depth = 0;
        size_t close = 0;
        for (size_t k = 0; word[k]; k++) {
            // An escaped character is stepped over, so a brace behind a backslash does not change
            // the depth.
            if (word[k] == '\\' && word[k + 1]) {
                k++;
                continue;
            }
            if (word[k] == '{') depth++;
            if (word[k] == '}' && --depth == 0) {
                close = k;
                break;
            }
        }
        // The word begins with a brace, so its partner sits at index 1 or later and 0 can only
        // mean that none was found. For {ab} close is 3 and two characters are taken.
        if (close)
            joined.append(word + 1, close - 1);
        else
            joined.append(word);
    }
    // Allocated with malloc because the caller releases it with free.
    char* text = static_cast<char*>(malloc(joined.size() + 1));
    if (!text) return nullptr;
    memcpy(text, joined.c_str(), joined.size() + 1);
    return text;
}

int moxelCommandEval(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The common case runs the one word itself, without a copy.
    if (argc == 2 && argv[1] && argv[1][0] != '{') {
        if (!argv[1][0]) return moxelSetResult(interp, "", 0), MOXEL_OK;
        return moxelEval(interp, argv[1], 0);
    }
    // Checked before joining, so a text past the limit is never built.
    if (!moxelCheckValueSize(interp, moxelJoinedLength(argv, argc, 1, 0), argv[0])) return MOXEL_ERROR;
    char* text = moxelEvalJoin(argc, argv);
    if (!text) fatal_exit("FATAL: out of memory in eval\r\n", MOXEL_FATAL_EXIT);
    // Reached for a word such as {}, whose inside is empty: the result is cleared and nothing is
    // evaluated.
    if (!*text) {
        free(text);
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    int code = moxelEval(interp, text, 0);
    free(text);
    return code;
}

// ---- interp ----------------------------------------------------------------------------------------

int moxelCommandInterp(moxelInterp* interp, int argc, char** argv, void*) {
    // Put back at the end, since setting up or running the child may change the global pointer.
    // Every path below leaves through that one exit, which also frees the child.
    moxelInterp* saved_global = _pglobal_interp;
    moxelInterp* child = static_cast<moxelInterp*>(calloc(1, sizeof(moxelInterp)));
    if (!child) fatal_exit("FATAL: out of memory in interp\r\n", MOXEL_FATAL_EXIT);
    moxelInitInterp(child);
    moxelRegisterCoreCommands(child, 0);
    moxelSetStandardVars(child, 0, nullptr);

    int code = MOXEL_OK;
    bool done = false;
    // argv[1] is the script, so options start at 2. The bound leaves room for a name, and a final
    // -var without one is ignored.
    for (int i = 2; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-var") != 0) continue;
        // Stepping over the name here keeps it from being read as an option itself.
        const char* name = argv[++i];
        moxelVar* var = moxelGetVar(interp, name, -1);
        if (!var || !var->value) {
            moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            code = MOXEL_ERROR;
            // Skips both the script and the prompt, but not the cleanup.
            done = true;
            break;
        }
        if (moxelSetVar(child, name, var->value) != 0) {
            moxelReportError(interp, "%s: Failed to set variable '%s' at level %i in %s\r\n", argv[0], name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            code = MOXEL_ERROR;
            done = true;
            break;
        }
    }

    if (!done && argc >= 2) {
        int child_code = moxelEval(child, argv[1], 0);
        // Only these codes end the command. A script that finishes normally falls through to the
        // prompt, which then runs in the child with whatever the script set up.
        if (child_code == MOXEL_ERROR || child_code == MOXEL_BREAK || child_code == MOXEL_RETURN ||
            child_code == MOXEL_EXIT) {
            // Handed to the calling interpreter now, because the child and its result are freed
            // below.
            moxelSetResult(interp, child->result ? child->result : "", child->result ? child->result_len : 0);
            // An exit in the child ends the child alone, and the caller sees success.
            code = child_code == MOXEL_EXIT ? MOXEL_OK : child_code;
            done = true;
        }
    }
    // Any nonzero answer of the prompt becomes 1.
    if (!done) code = moxelCli(child, g_host_name, moxelDefaultPrompt) != 0 ? 1 : 0;

    // Releases what the child holds; the structure itself came from calloc above and is freed
    // separately.
    moxelFreeInterp(child);
    free(child);
    _pglobal_interp = saved_global;
    return code;
}
