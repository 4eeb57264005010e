// Configuration reader and $-macro expander (see config.h).
#include "lib/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "lib/dates.h"
#include "lib/files.h"
#include "lib/strings.h"

namespace {

// Looks up one key in an INI-style text and rewrites $-macros inside a heap string. A lookup opens
// the file, scans it line by line and leaves its answer in s_value, which the yes/no reader then
// trims in place, so a caller must copy a value before asking for another. Macro expansion runs in
// stages on one text: environment names first, then composite forms that turn into smaller macros,
// then single fields, longer names before their own prefixes. Every edit goes through splice,
// which swaps in a new block, so pointers into the earlier text are dead afterwards.
constexpr int VALUE_SIZE = 256;
char s_value[VALUE_SIZE];

bool empty(const char* text) { return text == nullptr || *text == 0; }

// A file that exists but cannot be opened may be held by another program for a moment; a
// refusal of access is final at once.
FILE* open_config(const char* file) {
    // At most 501 tries with 500 pauses of 0.1 second between them, so a file that stays busy
    // holds the caller for about 50 seconds before the NULL.
    for (int attempt = 0; attempt <= 500; ++attempt) {
        FILE* f = fopen(file, "rb");
        if (f) return f;
        if (errno != EINTR && errno != EAGAIN && errno != EBUSY && errno != ENFILE && errno != EMFILE)
            return nullptr;
        if (attempt < 500) usleep(100 * 1000);
    }
    return nullptr;
}

// One whole line into *line (grown as needed, CR and LF kept); false at end of file.
bool read_line(FILE* f, char** line, size_t* cap) {
    size_t n = 0;
    int c;
    while ((c = getc(f)) != EOF) {
        // Two bytes are kept in hand, one for this character and one for the closing zero. With a
        // block of 256 the doubling to 512 comes at n = 255.
        if (n + 2 > *cap) {
            size_t nc = *cap ? *cap * 2 : 256;
            char* grown = static_cast<char*>(realloc(*line, nc));
            if (!grown) break;
            *line = grown;
            *cap = nc;
        }
        (*line)[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0 && c == EOF) return false;
    if (*line) (*line)[n] = 0;
    return *line != nullptr;
}

void trim_blanks_tabs(char* text) {
    rtrim_set(text, " \t");
    ltrim_set(text, " \t");
}

char* find_value(FILE* f, const char* section, const char* key) {
    char* line = nullptr;
    size_t cap = 0;
    size_t key_len = strlen(key);
    bool inside = false;
    char* answer = nullptr;
    while (read_line(f, &line, &cap)) {
        rtrim_set(line, " \r\n");
        if (*line == 0) continue;
        if (!inside) {
            int close = strchr_pos(line, ']');
            // The position counts from 1, so 3 is the smallest one that leaves a character between
            // the brackets: "[a]" passes, "[]" does not.
            if (line[0] == '[' && close >= 3) {
                line[close - 1] = 0;
                char* name = line + 1;
                trim_blanks_tabs(name);
                if (strcasecmp(name, section) == 0) inside = true;
            }
            continue;
        }
        // The next header ends the search, so a second section of the same name further down is
        // not looked at.
        if (line[0] == '[') break;
        char* p = line;
        while (*p == ' ') ++p;
        char* eq = strchr(p, '=');
        // The '=' must follow the key directly: for the key "port", "  port=1" matches and "port
        // =1" does not, since the text before '=' is then 5 characters long.
        if (!eq || static_cast<size_t>(eq - p) != key_len) continue;
        if (strncasecmp(p, key, key_len) != 0) continue;
        strcpy_max(s_value, eq + 1, VALUE_SIZE - 1);
        char* semi = strchr(s_value, ';');
        if (semi) {
            *semi = 0;
            trim_blanks_tabs(s_value);
        }
        answer = s_value;
        break;
    }
    free(line);
    return answer;
}

// ---- Macro expansion -------------------------------------------------------------------------

// Replaces length bytes at offset of the heap text; false when memory runs out.
bool splice(char** text, size_t at, size_t length, const char* replacement) {
    // Example: replacing 3 bytes at offset 2 of "a $dd b" by "05" takes 7 - 3 + 2 + 1 = 7 bytes.
    // The old block is freed only after all copying, so a failure leaves *text as it was.
    size_t total = strlen(*text);
    size_t rl = strlen(replacement);
    char* out = static_cast<char*>(malloc(total - length + rl + 1));
    if (!out) return false;
    memcpy(out, *text, at);
    memcpy(out + at, replacement, rl);
    memcpy(out + at + rl, *text + at + length, total - at - length + 1);
    free(*text);
    *text = out;
    return true;
}

// Replaces every occurrence of macro (ignoring case) by replacement; false when memory ran out.
bool replace_macro(char** text, const char* macro, const char* replacement) {
    size_t ml = strlen(macro);
    int pos;
    // The search starts again at the front after each replacement, so a replacement must not
    // contain its own macro, or the loop would not end.
    while ((pos = InStrI(*text, macro)) > 0)
        if (!splice(text, static_cast<size_t>(pos - 1), ml, replacement)) return false;
    return true;
}

// "$O" is the one macro found in exactly that case (so "$ordweek" is not taken for it).
bool replace_macro_exact(char** text, const char* macro, const char* replacement) {
    size_t ml = strlen(macro);
    const char* hit;
    while ((hit = strstr(*text, macro)) != nullptr)
        if (!splice(text, static_cast<size_t>(hit - *text), ml, replacement)) return false;
    return true;
}

bool expand_env(char** text) {
    // A variable's value may hold further "$env." names, which the next round expands; the limit
    // ends the loop when a value names itself.
    for (int count = 0; count < 20000; ++count) {
        int pos = InStrI(*text, "$env.");
        if (pos <= 0) return true;
        size_t at = static_cast<size_t>(pos - 1);
        const char* name = *text + at + 5;
        // A blank does not end the name, so "$env.HOME dir" asks for a variable called "HOME dir";
        // a tab, a line end or one of <>|^& does.
        size_t name_len = strcspn(name, "\t\r\n<>|^&");
        bool ok;
        if (name_len == 0 || name_len >= 256) {
            // Both markers lack the dot of "$env.", so they are not found again. An empty name
            // loses only the five bytes of the prefix, an overlong one is cut out whole.
            ok = splice(text, at, 5 + (name_len >= 256 ? name_len : 0), "$env-error");
        } else {
            char key[256];
            memcpy(key, name, name_len);
            key[name_len] = 0;
            const char* value = getenv(key);
            ok = splice(text, at, 5 + name_len, value && *value ? value : "$env-missing");
        }
        if (!ok) return false;
    }
    return true;
}

// The zone text while daylight saving time is in effect now: the daylight bias (minutes added to
// local time to give UTC, relative to standard time) as +hhmm; "+0000" otherwise.
void zone_text(char* out, size_t size) {
    time_t now = time(nullptr);
    struct tm local;
    snprintf(out, size, "+0000");
    if (!localtime_r(&now, &local) || local.tm_isdst <= 0) return;
    // localtime_r need not set the global timezone, so tzset comes before it is read.
    tzset();
    // timezone counts seconds west of UTC and tm_gmtoff seconds east, so their sum is the daylight
    // shift: 7200 + -3600 = 3600, negated to -3600 and written as "-0100".
    long bias_seconds = -(local.tm_gmtoff + timezone);
    // A bias is less than a day: the values fit in two digits each.
    int hours = static_cast<int>(bias_seconds / 3600 % 100);
    int minutes = static_cast<int>(labs(bias_seconds % 3600) / 60);
    snprintf(out, size, "%+2.2i%2.2i", hours, minutes);
}

}  // namespace

char* ini_read_value(const char* file, const char* section, const char* key) {
    if (empty(file) || empty(section) || empty(key)) return nullptr;
    if (!file_exists(file)) return nullptr;
    FILE* f = open_config(file);
    if (!f) return nullptr;
    char* answer = find_value(f, section, key);
    fclose(f);
    return answer;
}

int ini_read_bool(const char* file, const char* section, const char* key, int32_t* setting) {
    int32_t value = 0;
    int found = 0;
    char* text = ini_read_value(file, section, key);
    if (text && *text) {
        found = 1;
        trim_set(text, "; \t\"");
        value = strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 || strcmp(text, "1") == 0;
    }
    if (setting) *setting = value;
    return found;
}

void expand_macros(char** text, const struct tm* record) {
    if (!text || !record || empty(*text)) return;
    const struct tm& t = *record;
    int year = t.tm_year + 1900;
    int month = t.tm_mon + 1;
    const char* day_name = day_names[((t.tm_wday % 7) + 7) % 7];
    const char* month_name = month_names[((t.tm_mon % 12) + 12) % 12];
    char v[64];
    char zone[16];
    zone_text(zone, sizeof zone);

    if (!expand_env(text)) return;
    struct fixed {
        const char* macro;
        const char* replacement;
    };
    // Order matters: "$yearday" stands before "$year", which would otherwise turn it into
    // "$yyyyday". "$isodate" becomes "$yyyy$mm$dd", which gives "20240305", while the single macro
    // "$yyyymmdd" gives "2024-03-05".
    static const fixed forms[] = {
        {"$exename", "Moxel"},
        {"$yearday", nullptr},
        {"$fulldate", "$dddd, $d$ordday $mmmm $yyyy"},
        {"$r", "$ddd, $d$ordday $mmm $yyyy $hh:$ii:$ss $O"},
        {"$usdate", "$mm-$dd-$yyyy"},
        {"$ukdate", "$dd-$mm-$yyyy"},
        {"$date", "$dd-$mm-$yyyy"},
        {"$isodate", "$yyyy$mm$dd"},
        {"$year", "$yyyy"},
        {"$day", "$dddd"},
        {"$hhmmss", "$hh:$ii:$ss"},
        {"$time", "$hh:$ii:$ss"},
    };
    for (const fixed& f : forms) {
        const char* r = f.replacement;
        if (!r) {
            snprintf(v, sizeof v, "%i", t.tm_yday + 1);
            r = v;
        }
        if (!replace_macro(text, f.macro, r)) return;
    }

    auto put = [&](const char* macro, const char* format, int a, int b, int c) {
        snprintf(v, sizeof v, format, a, b, c);
        return replace_macro(text, macro, v);
    };
    auto put_text = [&](const char* macro, const char* value, int width) {
        snprintf(v, sizeof v, "%.*s", width, value);
        return replace_macro(text, macro, v);
    };
    char suffix[8];
    snprintf(suffix, sizeof suffix, "%2s", ordinal_suffix_static(t.tm_mday));
    // Longer names go first because the search takes any match: with "$d" ahead of "$dd", the text
    // "$dd" would become "5d" on the fifth. An early return leaves a valid text with the remaining
    // macros still in it.
    if (!put("$yyyymmdd", "%4.4i-%2.2i-%2.2i", year, month, t.tm_mday)) return;
    if (!put("$mmddyyyy", "%2.2i-%2.2i-%4.4i", month, t.tm_mday, year)) return;
    if (!put("$ddmmyyyy", "%2.2i-%2.2i-%4.4i", t.tm_mday, month, year)) return;
    if (!replace_macro(text, "$ordday", suffix)) return;
    if (!put_text("$dddd", day_name, 32)) return;
    if (!put_text("$ddd", day_name, 3)) return;
    if (!put("$dd", "%2.2i", t.tm_mday, 0, 0)) return;
    if (!put("$d", "%i", t.tm_mday, 0, 0)) return;
    if (!put_text("$mmmm", month_name, 32)) return;
    if (!put_text("$mmm", month_name, 3)) return;
    if (!put("$mm", "%2.2i", month, 0, 0)) return;
    if (!put("$m", "%i", month, 0, 0)) return;
    if (!put("$yyyy", "%4.4i", year, 0, 0)) return;
    if (!put("$yy", "%2.2i", ((year % 100) + 100) % 100, 0, 0)) return;
    if (!put("$hh", "%2.2i", t.tm_hour, 0, 0)) return;
    if (!put("$h", "%i", t.tm_hour, 0, 0)) return;
    if (!put("$ii", "%2.2i", t.tm_min, 0, 0)) return;
    if (!put("$i", "%i", t.tm_min, 0, 0)) return;
    if (!put("$ss", "%2.2i", t.tm_sec, 0, 0)) return;
    if (!put("$s", "%i", t.tm_sec, 0, 0)) return;
    if (!replace_macro_exact(text, "$O", zone)) return;
    int week = week_number(record);
    if (week > 0) {
        if (!put("$week", "%i", week, 0, 0)) return;
        snprintf(suffix, sizeof suffix, "%2s", ordinal_suffix_static(week));
        replace_macro(text, "$ordweek", suffix);
    }
}

void expand_macros_now(char** text) {
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return;
    expand_macros(text, &local);
}
