// front.cpp -- the standalone parts of the zanfold front end.
#include "programs/zanfold/front.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lib/buffer.h"
#include "lib/console.h"
#include "lib/numbers.h"
#include "platform/keys.h"

namespace {

// Splits the local wall-clock time into hour, minute, second and millisecond. If the conversion
// fails the first three read as zero, while the milliseconds still come from the clock.
void time_of_day(uint16_t out[4]) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    struct tm local;
    if (!localtime_r(&seconds, &local)) memset(&local, 0, sizeof local);
    out[0] = static_cast<uint16_t>(local.tm_hour);
    out[1] = static_cast<uint16_t>(local.tm_min);
    out[2] = static_cast<uint16_t>(local.tm_sec);
    out[3] = static_cast<uint16_t>(tv.tv_usec / 1000);
}

// Milliseconds since midnight: 01:02:03.004 gives ((60 + 2) * 60 + 3) * 1000 + 4 = 3723004. A
// whole day stays below 86400000, so it fits in 32 bits.
int32_t day_ms(const uint16_t t[4]) { return ((t[0] * 60 + t[1]) * 60 + t[2]) * 1000 + t[3]; }

// Changes ASCII letters only; other values, key codes above 255 included, pass through unchanged.
int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
bool alnum(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void Stopwatch::start() { time_of_day(start_time); }

// Needs start() first. From 23:59:59.900 to 00:00:00.150 the difference is -86399750, and adding a
// day makes it 250. Only the time of day is kept, so whole days are lost from a longer wait.
int32_t Stopwatch::elapsed() {
    time_of_day(end_time);
    int32_t ms = day_ms(end_time) - day_ms(start_time);
    // A wait that runs past midnight goes on counting.
    if (ms < 0) ms += 24 * 60 * 60 * 1000;
    return ms;
}

// Expands a key list such as "a-cx" into "ABCX". out must hold 257 bytes. Returns 0, or -1 for a
// range without an end, -2 for a range end that is no letter or digit, -3 for a descending range
// and -4 when no key is left.
int key_choice_keys(const char* keys, char* out) {
    out[0] = '\0';
    if (!keys || !*keys) return -4;
    const char* s = keys;
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '-') ++s;
    std::string expanded;
    for (size_t i = 0; s[i]; ++i) {
        char c = s[i];
        if (s[i + 1] == '-') {
            char end = s[i + 2];
            if (!end) return -1;
            if (!alnum(static_cast<unsigned char>(c)) || !alnum(static_cast<unsigned char>(end))) return -2;
            int from = upper(static_cast<unsigned char>(c)), to = upper(static_cast<unsigned char>(end));
            if (from > to) return -3;
            // Stops short of the end character, so it can also open the next range: "a-c-e" adds
            // A, B, then C, D, then e.
            for (int k = from; k < to; ++k) expanded += static_cast<char>(k);
            i += 1;  // the end character comes next, as an ordinary one
            continue;
        }
        if (c != '-') expanded += c;
    }
    size_t n = 0;
    for (char c : expanded) {
        char u = static_cast<char>(upper(static_cast<unsigned char>(c)));
        // A repeated key keeps its first place, which fixes the index key_choice reports.
        if (u == ' ' || strchr(out, u)) continue;
        if (n >= 256) break;
        out[n++] = u;
        out[n] = '\0';
    }
    return n ? 0 : -4;
}

// Returns the upper-cased key, 0 on timeout, or the negative code of key_choice_keys. The index is
// 1-based and stays 0 unless a listed key was pressed. A timeout of zero or less sets no limit.
int key_choice(const char* keys, int* index_out, uint16_t echo, uint32_t no_esc, int timeout_seconds,
               int colour_a, int colour_b) {
    char list[257];
    if (index_out) *index_out = 0;
    int rc = key_choice_keys(keys, list);
    if (rc < 0) return rc;
    SetTextAttribute(static_cast<uint16_t>(colour_a | colour_b));
    ConsolePrintf(" (%s) ?", list);
    ConsolePrintf(" : ");
    int column = WhereX(), row = WhereY();
    Stopwatch watch;
    if (timeout_seconds > 0) watch.start();
    int key = 0;
    bool matched = false;
    for (;;) {
        if (timeout_seconds > 0) {
            int32_t ms = watch.elapsed();
            int32_t limit = timeout_seconds * 1000;
            if (ms >= limit) {
                SetTextAttribute(7);
                GotoXY(column, row);
                ConsolePrintf("- ");
                ClearToEol(0);
                SetTextAttribute(7);
                ConsolePrintf("\n");
                return 0;
            }
            GotoXY(column, row);
            // Whole seconds left, rounded down: 1200 ms into a 5 second limit shows 3. Clearing
            // the rest of the line removes the second digit when 10 becomes 9.
            ConsolePrintf("%i ", static_cast<int>((limit - ms) / 1000));
            ClearToEol(0);
            GotoXY(column, row);
        }
        if (keys_pending()) {
            key = upper(keys_read());
            // The range check matters: strchr would find key 0 at the list's terminator, and a
            // code above 255 would be cut down to some other character.
            const char* at = key > 0 && key < 256 ? strchr(list, key) : nullptr;
            if (at) {
                matched = true;
                if (index_out) *index_out = static_cast<int>(at - list) + 1;
            }
        }
        // Escape and Enter end the wait without being listed, unless no_esc is set. Other unlisted
        // keys are ignored.
        if (matched || (!no_esc && (key == 27 || key == 13))) break;
        keys_wait(250);
    }
    if (echo) {
        if (key < 33) ConsolePrintf("-   ");
        else ConsolePrintf("%c   ", key);
    }
    SetTextAttribute(7);
    ConsolePrintf("\r\n");
    return key;
}

// A carriage return does not count as blank, so zanfold_clean trims each line before asking.
int is_blank_line(const char* line) {
    if (!line) return 1;
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t') return 0;
    return 1;
}

// Trims line ends, folds each run of blank lines before a text line into one and ends lines with
// CR LF. "a\n\n\nb" becomes "a\r\n\r\nb\r\n" with a count of 2, as the folded blank line is not
// counted.
char* zanfold_clean(const char* text, int32_t* lines) {
    if (lines) *lines = 0;
    std::vector<std::string> parts;
    // Split at LF; a CR before it belongs to the line end.
    const char* start = text ? text : "";
    for (;;) {
        const char* lf = strchr(start, '\n');
        size_t n = lf ? static_cast<size_t>(lf - start) : strlen(start);
        parts.emplace_back(start, n);
        if (!lf) break;
        start = lf + 1;
    }
    auto trim = [](std::string& s) {
        size_t n = s.size();
        while (n && (s[n - 1] == '\r' || s[n - 1] == '\n' || s[n - 1] == '\t' || s[n - 1] == ' ')) --n;
        s.resize(n);
    };
    Buffer out;
    int32_t count = 0;
    size_t total = parts.size();
    for (size_t i = 0; i < total; ++i) {
        std::string line = parts[i];
        trim(line);
        int blanks = 0;
        // The bound on i keeps the skip from running past the last part when the text ends in
        // blank lines.
        while (is_blank_line(line.c_str()) && i + 1 < total) {
            ++blanks;
            line = parts[++i];
            trim(line);
        }
        if (blanks) out.addstr("\r\n");
        out.addstr(line.c_str());
        out.addstr("\r\n");
        ++count;
    }
    if (lines) *lines = count;
    char* result = out.release();
    if (!result) result = static_cast<char*>(calloc(1, 1));
    return result;
}

// Builds one text that is both a batch file and a script. The command shell takes the first line
// for a label and runs the header; the script reader takes the whole header as one braced value
// and goes on with the script after it. The caller frees the result, which is null when memory
// runs out.
char* zanfold_batch(const char* output_name, const char* date_text, const char* script) {
    std::string hashes(84, '#');
    std::string name = output_name ? output_name : "";
    // The header is a braced value to the script reader: a stray brace in the name must not end it.
    for (char& c : name) {
        if (c == '{') c = '(';
        else if (c == '}') c = ')';
    }
    char version[32];
    format_double(version, sizeof version, "%.2f", ZANFOLD_VERSION);
    std::string b;
    auto line = [&b](const std::string& s) { b += s + "\r\n"; };
    line("::set - {");
    line("@echo off");
    line("REM " + hashes);
    line("REM File:\t\t" + name);
    line(std::string("REM Author:\t\tzanfold v") + version);
    line("REM Language:\tWindows BATCH script and Moxel Tcl v1.26+");
    line(std::string("REM Date:\t\t") + (date_text ? date_text : ""));
    line("REM " + hashes);
    line("set SCRIPT=%~dp0%~nx0");
    line("goto skip");
    line("if /I \"%~x0\" EQU \"\" (");
    line("\tset SCRIPT=%0.bat");
    line(")");
    line("if /I \"%~x0\" NEQ \"\" (");
    line("\tset SCRIPT=%0%~x0");
    line(")");
    line(":skip");
    // Quoted, so that a path with blanks stays one argument.
    line("moxel.exe \"%SCRIPT%\" %1 %2 %3 %4 %5 %6 %7 %8 %9 /na");
    // Ends the batch run before the shell reaches the script text. Where exit /b is not
    // understood, its message is hidden and the goto below jumps over the script to :END.
    line("exit /b 2> nul");
    line("REM For Windows NT4.0");
    line("goto end");
    line("REM End Batch " + std::string(74, '#'));
    line("}");
    b += script ? script : "";
    b += "\r\n";
    // Opens a comment that hides the closing batch label from the script reader; the REM line
    // closes it.
    line("/* # End Tcl / EOF #");
    line(":END");
    line("REM */");
    char* out = static_cast<char*>(malloc(b.size() + 1));
    if (out) memcpy(out, b.c_str(), b.size() + 1);
    return out;
}
