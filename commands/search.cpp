// search.cpp -- search, position and comparison commands over texts.
#include "commands/search.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/errors.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/terminal.h"

namespace {

// Searches, cuts and compares NUL-terminated texts for script commands and leaves each answer in
// the interpreter's result. A command checks its argument count, reads its options and then picks
// its text: the argument itself or, with -var, the value of the variable it names. Substring
// searches meet in find_text, whose positions count from 1, so callers take off 1 before using one
// as an offset. extract and filter test single characters through in_set. Where a missing variable
// is an error, not_found reports it and its MOXEL_ERROR is passed on. Nothing is kept here between
// calls.
int not_found(moxelInterp* interp, const char* command, const char* name) {
    moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", command, name, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// True when one of argv[from..] is the option (compared without case when nocase).
bool has_option(int argc, char** argv, int from, const char* option, bool nocase) {
    // Words before from are the fixed arguments and are never taken for options. An option may
    // stand anywhere after them, and a word that matches nothing is passed over without an error.
    for (int i = from; i < argc; i++)
        if (nocase ? strcasecmp(argv[i], option) == 0 : strcmp(argv[i], option) == 0) return true;
    return false;
}

// The text of a "-var" argument: the value of a plain variable, "" for a variable of another
// type; NULL (reported) when there is no such variable.
const char* var_text(moxelInterp* interp, const char* command, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) {
        not_found(interp, command, name);
        return nullptr;
    }
    // An existing variable without plain text reads as empty, so NULL keeps one meaning for
    // callers: the variable is missing and the report has already been made.
    if (var->type != VAR_AUTO || !var->value) return "";
    return var->value;
}

// The text a command reads: argv[1] itself, or with -var the text of the variable it names.
const char* subject_text(moxelInterp* interp, char** argv, bool by_var) {
    // The text is borrowed from argv or from the variable, so callers must not free it.
    return by_var ? var_text(interp, argv[0], argv[1]) : argv[1];
}

// The cast keeps a byte above 127 from being widened to a negative number where char is signed.
char fold(char c) { return static_cast<char>(toupper_ascii(static_cast<unsigned char>(c))); }

bool in_set(const char* set, char c, bool nocase) {
    // strchr also finds the terminating NUL, so without this test a NUL would count as a member of
    // every set.
    if (!c) return false;
    if (!nocase) return strchr(set, c) != nullptr;
    char f = fold(c);
    for (const char* s = set; *s; s++)
        if (fold(*s) == f) return true;
    return false;
}

// Position of find in text, first (or last) occurrence, 1-based; 0 when absent or empty.
int find_text(const char* text, const char* find, bool nocase, bool last) {
    if (last) return nocase ? rinstr_nocase(text, find) : rinstr(text, find);
    return nocase ? InStrI(text, find) : instr(text, find);
}

void set_piece(moxelInterp* interp, const char* text, size_t n) { moxelSetResultText(interp, text, n); }

}  // namespace

// instr text find ?start? ?-nocase?
int moxelCommandInStr(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool nocase = false;
    int64_t start = 1;
    // Any word other than -nocase is read as the start, so start and option may come in either
    // order, and the last number given wins.
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-nocase") == 0) {
            nocase = true;
        } else {
            start = atol32(argv[i]);
            if (start < 1) start = 1;
        }
    }
    const char* text = argv[1];
    size_t len = strlen(text);
    // start is at least 1 here, so the cast cannot turn a negative number into a huge one. A start
    // equal to len still searches the last character, and an empty text answers 0 for every start.
    if (static_cast<uint64_t>(start) > len) {
        moxelSetResultInt(interp, 0);
        return MOXEL_OK;
    }
    // The search sees only the text from start on, so the answer counts from there: for abcabc, b
    // and start 3 it looks through cabc and answers 3.
    moxelSetResultInt(interp, find_text(text + start - 1, argv[2], nocase, false));
    return MOXEL_OK;
}

// strchr text character ?-nocase?
int moxelCommandStrChr(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool nocase = has_option(argc, argv, 3, "-nocase", true);
    // Only the first character of the argument is used; the rest is ignored.
    char c = argv[2][0];
    moxelSetResultInt(interp, nocase ? strchr_pos_nocase(argv[1], c) : strchr_pos(argv[1], c));
    return MOXEL_OK;
}

namespace {

// strstr and rinstr: text find ?-nocase? ?-var?
int search_text(moxelInterp* interp, int argc, char** argv, bool last) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool nocase = has_option(argc, argv, 3, "-nocase", true);
    bool by_var = has_option(argc, argv, 3, "-var", true);
    const char* text = subject_text(interp, argv, by_var);
    if (!text) return MOXEL_ERROR;
    // The search word may be left out; it is then empty, which find_text answers with 0.
    const char* find = argc > 2 ? argv[2] : "";
    // With -var both words are variable names: strstr a b -var looks for the value of b in the
    // value of a, and either one missing ends the command with an error.
    if (by_var && argc > 2) {
        find = var_text(interp, argv[0], argv[2]);
        if (!find) return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, find_text(text, find, nocase, last));
    return MOXEL_OK;
}

}  // namespace

int moxelCommandStrStr(moxelInterp* interp, int argc, char** argv, void*) {
    return search_text(interp, argc, argv, false);
}

int moxelCommandRInStr(moxelInterp* interp, int argc, char** argv, void*) {
    return search_text(interp, argc, argv, true);
}

// stripto delimiter text ?-var? ?-nocase? ?-remove?; striptor the same from the last delimiter.
int moxelCommandStripTo(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // Both commands share this handler, so the name it was called by decides which delimiter
    // counts.
    bool from_right = strcasecmp(argv[0], "striptor") == 0;
    bool by_var = has_option(argc, argv, 3, "-var", true);
    bool nocase = has_option(argc, argv, 3, "-nocase", true);
    bool remove = has_option(argc, argv, 3, "-remove", true);
    const char* delimiter = argv[1];
    const char* text = argv[2];
    if (by_var) {
        // The lookup does not go through var_text because this command is stricter: a variable of
        // another type, or one with an empty value, is an error here instead of an empty text.
        moxelVar* var = moxelGetVar(interp, argv[2], -1);
        if (!var) return not_found(interp, argv[0], argv[2]);
        if (var->type != VAR_AUTO) {
            moxelReportError(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n", argv[0],
                             argv[2], moxelVarTypeName(var->type), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        if (!var->value || !*var->value) return not_found(interp, argv[0], argv[2]);
        text = var->value;
    }
    size_t len = strlen(text);
    size_t dlen = strlen(delimiter);
    // An empty delimiter is not searched for and counts as no match; without a match the whole
    // text is the answer.
    int at = dlen ? find_text(text, delimiter, nocase, from_right) : 0;
    if (at == 0) {
        set_piece(interp, text, len);
        return MOXEL_OK;
    }
    size_t start = static_cast<size_t>(at) - 1;
    // For a,b,c and a comma, stripto finds position 2, so start is 1: it answers ",b,c", or "b,c"
    // with -remove. striptor finds position 4, so start is 3: it answers "a,b,", or "a,b" with
    // -remove.
    if (!from_right) {
        if (remove) set_piece(interp, text + start + dlen, len - start - dlen);
        else set_piece(interp, text + start, len - start);
    } else if (remove) {
        // An occurrence at the very start leaves nothing before it: no match.
        if (start == 0) set_piece(interp, text, len);
        else set_piece(interp, text, start);
    } else {
        set_piece(interp, text, start + dlen);
    }
    return MOXEL_OK;
}

// strto text set ?-nocase? ?-var? ?-right?; strtor text set ?-nocase? ?-var? ?-left?
int moxelCommandStrTo(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool from_right = strcasecmp(argv[0], "strtor") == 0;
    bool nocase = has_option(argc, argv, 3, "-nocase", true);
    bool by_var = has_option(argc, argv, 3, "-var", true);
    // Each command knows only the option that turns it to its other side; strto given -left, or
    // strtor given -right, ignores the word.
    bool other_side = has_option(argc, argv, 3, from_right ? "-left" : "-right", true);
    const char* text = subject_text(interp, argv, by_var);
    if (!text) return MOXEL_ERROR;
    size_t len = strlen(text);
    const char* set = argc > 2 ? argv[2] : "";
    // An empty set gives the whole text back, while a set with no member in the text gives an
    // empty answer further down.
    if (!*set) {
        set_piece(interp, text, len);
        return MOXEL_OK;
    }
    int at = 0;
    if (from_right) at = nocase ? strrpbrk_pos_nocase(text, set) : strrpbrk_pos(text, set);
    else at = nocase ? strpbrk_pos_nocase(text, set) : strpbrk_pos(text, set);
    if (at == 0) {
        set_piece(interp, "", 0);
        return MOXEL_OK;
    }
    // The character found belongs to neither part. For key=value and the set "=", position 4 makes
    // split 3: the part before is the 3 characters "key", the part after starts at offset 4 and
    // has 9 - 3 - 1 = 5, "value".
    size_t split = static_cast<size_t>(at) - 1;
    // strto answers the part before by default, strtor the part after.
    bool before = from_right ? other_side : !other_side;
    if (before) set_piece(interp, text, split);
    else set_piece(interp, text + split + 1, len - split - 1);
    return MOXEL_OK;
}

// charcount text set ?-nocase?
int moxelCommandCharCount(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // The option counts only as the word right after the set, and only in lower case.
    bool nocase = argc > 3 && strcmp(argv[3], "-nocase") == 0;
    moxelSetResultInt(interp,
                      nocase ? count_chars_in_set_nocase(argv[1], argv[2]) : count_chars_in_set(argv[1], argv[2]));
    return MOXEL_OK;
}

// index text position ?-var?  (the position counts from 0)
int moxelCommandIndex(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    if (has_option(argc, argv, 3, "-var", false)) {
        // A name that is no variable is the text itself.
        if (moxelVar* var = moxelGetVar(interp, argv[1], -1))
            text = var->type == VAR_AUTO && var->value ? var->value : "";
    }
    int64_t at = atol32(argv[2]);
    // A negative position reads the first character. The clamp must come before the unsigned
    // comparison below, where a negative number would look like one past the end.
    if (at < 0) at = 0;
    size_t len = strlen(text);
    if (static_cast<uint64_t>(at) >= len) set_piece(interp, "", 0);
    else set_piece(interp, text + at, 1);
    return MOXEL_OK;
}

// lastchar text
int moxelCommandLastChar(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    size_t len = strlen(argv[1]);
    // An empty text has no last character, and the pointer sum below would step in front of it.
    if (len == 0) set_piece(interp, "", 0);
    else set_piece(interp, argv[1] + len - 1, 1);
    return MOXEL_OK;
}

// extract text set ?default? ?-var? ?-nocase? ?-offset n?
int moxelCommandExtract(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool by_var = false, nocase = false;
    int64_t offset = 0;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "-var") == 0) {
            by_var = true;
        } else if (strcmp(argv[i], "-nocase") == 0) {
            nocase = true;
        } else if (strcmp(argv[i], "-offset") == 0 && i + 1 < argc) {
            // -offset uses up the word after it; as the last word it has no value and is ignored.
            offset = atol32(argv[++i]);
            if (offset < 0) offset = 0;
        }
    }
    // The default must be the word right after the set and must not begin with a dash, so a
    // negative number cannot serve as one.
    const char* fallback = argc > 3 && argv[3][0] != '-' ? argv[3] : "";
    const char* text = subject_text(interp, argv, by_var);
    if (!text) return MOXEL_ERROR;
    size_t len = strlen(text);
    size_t run = 0;
    // An offset at or past the end, like a first character outside the set, falls through to the
    // default. For ab12 with the digits as set, offset 0 gives the default and offset 2 gives
    // "12".
    if (static_cast<uint64_t>(offset) < len) {
        const char* from = text + offset;
        while (from[run] && in_set(argv[2], from[run], nocase)) run++;
        if (run) {
            set_piece(interp, from, run);
            return MOXEL_OK;
        }
    }
    set_piece(interp, fallback, strlen(fallback));
    return MOXEL_OK;
}

// filter text set ?-exclude? ?-var? ?-nocase?
int moxelCommandFilter(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool exclude = has_option(argc, argv, 3, "-exclude", false);
    bool by_var = has_option(argc, argv, 3, "-var", false);
    bool nocase = has_option(argc, argv, 3, "-nocase", false);
    const char* text = subject_text(interp, argv, by_var);
    if (!text) return MOXEL_ERROR;
    std::string kept;
    kept.reserve(strlen(text));
    // Comparing with exclude turns the test round: for a1b2 and the set 12 this keeps "12", with
    // -exclude "ab".
    for (const char* p = text; *p; p++)
        if (in_set(argv[2], *p, nocase) != exclude) kept += *p;
    set_piece(interp, kept.data(), kept.size());
    return MOXEL_OK;
}

// cmp text other ?start? ?length? ?-nocase?
int moxelCommandCmp(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    // No option is needed here: a first word that names a variable stands for its value, and any
    // other word is the text itself.
    if (moxelVar* var = moxelGetVar(interp, argv[1], -1)) text = var->value ? var->value : "";
    const char* other = argv[2];
    size_t text_len = strlen(text), other_len = strlen(other);
    // The compared stretch defaults to the shorter of argument 1 as written (a variable's name,
    // when it named one) and argument 2.
    size_t written_len = strlen(argv[1]);
    // The shorter length makes the default a prefix test: abcdef against abc compares min(6, 3) =
    // 3 characters and answers 1.
    int64_t length = static_cast<int64_t>(written_len < other_len ? written_len : other_len);
    int64_t start = 1;
    bool nocase = false;
    auto bad = [&](const char* what, const char* word) {
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s: Bad %s %s at level %i in %s\r\n", argv[0], what, word, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    };
    // Start and length go by their place, and -nocase takes up a place too: in "cmp a b -nocase 2"
    // the 2 is the fifth word and so the length.
    for (int i = 3; i < argc; i++) {
        if (strcasecmp(argv[i], "-nocase") == 0) {
            nocase = true;
        } else if (i == 3) {
            start = atol32(argv[i]);
            if (start < 1) return bad("start index", argv[i]);
        } else if (i == 4) {
            length = atol32(argv[i]);
            if (length < 1) return bad("compare length", argv[i]);
        }
    }
    // A length past the end of the second text is cut to it, so asking for 10 characters against
    // abc compares 3.
    if (static_cast<uint64_t>(length) >= other_len) length = static_cast<int64_t>(other_len);
    if (static_cast<uint64_t>(start) > text_len) {
        moxelSetResult(interp, "0", 1);
        return MOXEL_OK;
    }
    const char* from = text + start - 1;
    size_t n = static_cast<size_t>(length);
    // Both functions stop at a NUL, so a text that ends inside the stretch is unequal and nothing
    // is read past its end: abc from 3 against cde compares "c" with "cde" and answers 0.
    bool equal = nocase ? strncasecmp(from, other, n) == 0 : strncmp(from, other, n) == 0;
    moxelSetResult(interp, equal ? "1" : "0", 1);
    return MOXEL_OK;
}

// sc text other ?-nocase? ?-verbose? ?-expand?
int moxelCommandSc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool nocase = has_option(argc, argv, 3, "-nocase", false);
    bool verbose = has_option(argc, argv, 3, "-verbose", false);
    bool expand = has_option(argc, argv, 3, "-expand", false);
    const char* a = argv[1];
    const char* b = argv[2];
    size_t i = 0;
    // i stops at the first difference or at the end of the shorter text; the texts are the same
    // only when both end there.
    for (; a[i] && b[i]; i++) {
        char x = nocase ? fold(a[i]) : a[i];
        char y = nocase ? fold(b[i]) : b[i];
        if (x != y) break;
    }
    bool same = !a[i] && !b[i];
    // The answer is 0 for equal texts, otherwise the 1-based place where they part: abc and abd
    // give 3, and so do ab and abc.
    moxelSetResultInt(interp, same ? 0 : static_cast<int64_t>(i) + 1);
    if (!verbose) return MOXEL_OK;
    long at = static_cast<long>(i) + 1;
    std::string line;
    // snprintf runs twice, first to measure and then to write. The extra byte holds its closing
    // NUL, which resize takes off again so that it does not end up inside the line.
    auto add = [&line](const char* format, auto... values) {
        int n = snprintf(nullptr, 0, format, values...);
        if (n <= 0) return;
        std::string piece(static_cast<size_t>(n) + 1, '\0');
        snprintf(piece.data(), piece.size(), format, values...);
        piece.resize(static_cast<size_t>(n));
        line += piece;
    };
    if (same) {
        add("%s: Strings match at length %li\r\n", argv[0], static_cast<long>(i));
    } else if (a[i] && b[i]) {
        if (expand) add("%s: Mismatch at char %li, '%.20s'... != '%20s'...\r\n", argv[0], at, a + i, b + i);
        else add("%s: Mismatch at char %li, '%c' != '%c'\r\n", argv[0], at, a[i], b[i]);
    } else {
        add("%s: String length mismatch: ", argv[0]);
        if (a[i]) add("lvalue > rvalue, remaining '%.30s'...\r\n", a + i);
        else add("lvalue < rvalue, remaining '%.30s'...\r\n", b + i);
    }
    // The message goes to standard output in one write; the command's result stays the number set
    // above.
    term_write(term_stream_get(TERM_STDOUT), line.data(), line.size());
    return MOXEL_OK;
}
