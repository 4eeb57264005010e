// plugin_lib.cpp -- small routines only the plug-ins compile in.
#include "plugins/framework/plugin_lib.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/dates.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/filesystem.h"
#include "platform/keys.h"

// fmod by 0 gives NaN, which never equals 0, so b = 0 returns 0. A zero a is refused separately,
// because its remainder would be 0.
int is_exact_multiple(double a, double b) { return a != 0 && std::fmod(a, b) == 0 ? 1 : 0; }
// Infinity leaves NaN and returns 0; -3.0 leaves -0.0, which compares equal to 0, and returns 1.
int is_whole_number(double x) { return std::fmod(x, 1.0) == 0 ? 1 : 0; }

// Opens a gap of count characters at position without lengthening the text: what is pushed past
// the old end is lost. "abcdef" with count 2, position 1 and fill '-' becomes "a--bcd". The buffer
// therefore needs no spare room.
char* insert_fill(char* buffer, int count, int position, char fill) {
    if (!buffer || !*buffer || count < 1 || position < 0) return buffer;
    int length = static_cast<int>(strlen(buffer));
    // Works from the end down, so each character is read before its own place is overwritten.
    for (int i = length - count - 1; i >= position; --i) buffer[i + count] = buffer[i];
    // With a fill of '\0' the gap keeps its old characters, since writing NUL there would cut the
    // text short.
    if (fill) {
        int end = position + count < length ? position + count : length;
        for (int i = position; i < end; ++i) buffer[i] = fill;
    }
    return buffer;
}

char* insert_char(char* buffer, char c, int position) {
    if (buffer && *buffer && position >= 0) insert_fill(buffer, 1, position, c);
    return buffer;
}

// Returns a pointer into text, not a copy. Text that ends in a line break gives an empty string,
// because the last line then starts at the terminator.
const char* last_line(const char* text) {
    if (!text) return nullptr;
    const char* after = text;
    for (const char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n') after = p + 1;
    return after;
}

// The last colon counts, so "a:b: 45" gives "45"; text without a colon is copied whole, and NULL
// text gives "". The copy is limited to 259, so out should hold 260 bytes.
char* value_after_colon(const char* text, char* out) {
    const char* colon = text ? strrchr(text, ':') : nullptr;
    const char* from = text ? text : "";
    if (colon) {
        from = colon + 1;
        while (*from == ' ') ++from;
    }
    strcpy_max(out, from, 259);
    return out;
}

int set_file_normal(const char* path) {
    if (!path || !*path) return 0;
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    // Adds the owner's write permission and leaves the other mode bits as stat read them.
    return chmod(path, st.st_mode | S_IWUSR) == 0 ? 1 : 0;
}

// Joins in place, so path must be a buffer of at least 260 bytes. Exactly one separator ends up at
// the joint: "a/" and "/b" give "a/b", as do "a" and "b" with '/'. An empty name returns path
// untouched, without the separator rewrite below.
char* path_append(char* path, const char* name, char separator) {
    if (!path) return nullptr;
    if (!name || !*name) return path;
    size_t n = strlen(path);
    bool path_ends = n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/');
    bool name_begins = name[0] == '\\' || name[0] == '/';
    if (path_ends && name_begins) ++name;
    else if (!path_ends && !name_begins && n < 259) {
        path[n] = separator;
        path[n + 1] = '\0';
    }
    strcat_max(path, name, static_cast<int64_t>(259 - strlen(path)));
    // Both kinds of slash become the chosen separator over the whole path, including the part that
    // was there before.
    for (char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') *p = separator;
    return path;
}

namespace {
const char* skip_blanks(const char* s) {
    while (*s == ' ') ++s;
    return s;
}
}  // namespace

char* format_int64_commas(int64_t value, char* out, char c, int group, uint16_t sign) {
    char scratch[32];
    snprintf(scratch, sizeof scratch, sign ? "%+lld" : "%lld", static_cast<long long>(value));
    return format_thousands(skip_blanks(scratch), out, 0, c, group, sign);
}

char* format_double_commas(double value, char* out, int decimals, char c, int group, uint16_t sign) {
    char scratch[400];
    if (decimals > 0)
    {
        char fmt[16];
        // The cap of 340 decimals leaves room in scratch for the integer digits of ordinary
        // values; "%%" puts the literal percent sign into the built format.
        snprintf(fmt, sizeof fmt, sign ? "%%+.%df" : "%%.%df", decimals > 340 ? 340 : decimals);
        format_double(scratch, sizeof scratch, fmt, value);
    }
    else
        format_double(scratch, sizeof scratch, sign ? "%+.0f" : "%.0f", value);
    // Cuts the text to the 31 characters that out receives, so out needs at least 32 bytes.
    scratch[31] = '\0';
    strcpy_max(out, skip_blanks(scratch), 31);
    // The grouped text may lie outside out, so callers must use the returned pointer;
    // format_double_commas_static compares the two for this reason.
    char* grouped = format_thousands_static(out, decimals, c, group, sign);
    return grouped;
}

// The result lives in one static buffer: the next call overwrites it, and threads share it.
char* format_double_commas_static(double value, int decimals, char c, int group, uint16_t sign) {
    static char buffer[256];
    memset(buffer, 0, sizeof buffer);
    char* grouped = format_double_commas(value, buffer, decimals, c, group, sign);
    if (grouped && grouped != buffer) strcpy_max(buffer, grouped, sizeof buffer - 1);
    return buffer;
}

// Only radix 10 writes a minus sign; other radixes print the unsigned bit pattern, so -1 in radix
// 16 is all f digits. The static buffer is overwritten by the next call.
char* ltoa_static(long value, int radix) {
    static char buffer[68];
    if (radix < 2 || radix > 36) radix = 10;
    bool negative = value < 0 && radix == 10;
    // Negating as unsigned also works for LONG_MIN, whose positive value does not fit in a long.
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    char digits[68];
    int n = 0;
    // Digits come out lowest first and are reversed below: 255 in radix 16 gives 15, then 15,
    // hence "ff". The do loop makes 0 print as "0".
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % static_cast<unsigned long>(radix)];
        v /= static_cast<unsigned long>(radix);
    } while (v);
    int k = 0;
    if (negative) buffer[k++] = '-';
    while (n) buffer[k++] = digits[--n];
    buffer[k] = '\0';
    return buffer;
}

// ---- LongQueue ---------------------------------------------------------------------------------------

LongQueue::LongQueue(int capacity_) : keep(0), items(nullptr), count(0), capacity(0), allocated(0) { init(capacity_); }
LongQueue::~LongQueue() { free(); }

// Refuses a queue that already has storage, so call free() first to change the capacity. After a
// failure the queue stays unallocated, and push and pop return 0.
int LongQueue::init(int capacity_) {
    if (allocated || capacity_ <= 0) return 0;
    items = static_cast<uint32_t*>(calloc(static_cast<size_t>(capacity_), sizeof(uint32_t)));
    if (!items) return 0;
    capacity = capacity_;
    allocated = 1;
    return 1;
}

void LongQueue::free() {
    ::free(items);
    items = nullptr;
    allocated = 0;
    count = 0;
    capacity = 0;
}

// A full queue drops its oldest value to make room, unless keep is set, in which case the new
// value is refused. With capacity 3, pushing 4 onto 1, 2, 3 leaves 2, 3, 4.
int LongQueue::push(uint32_t value) {
    if (!allocated) return 0;
    if (count < capacity) {
        items[count++] = value;
        return 1;
    }
    if (keep) return 0;
    memmove(items, items + 1, sizeof(uint32_t) * static_cast<size_t>(capacity - 1));
    items[capacity - 1] = value;
    return 1;
}

// An empty queue returns 0, which looks the same as a stored 0.
uint32_t LongQueue::pop() {
    if (!allocated || count == 0) return 0;
    uint32_t front = items[0];
    memmove(items, items + 1, sizeof(uint32_t) * static_cast<size_t>(count - 1));
    items[--count] = 0;
    return front;
}

// ---- Printing in turn ----------------------------------------------------------------------------------

namespace {
// g_turns holds the ids of threads waiting to print, g_nesting counts the calls under way, and
// g_owner is the thread whose turn has come, 0 when the queue was empty.
LongQueue* g_turns = nullptr;
int g_nesting = 0;
uint32_t g_owner = 0;

void release_turns() {
    delete g_turns;
    g_turns = nullptr;
}

uint32_t thread_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }
}  // namespace

// Prints prefix in colour, then the formatted text in grey, and returns how many other calls are
// still under way. A call that finds another one running queues its thread id and waits until the
// finishing call names it in g_owner.
int colour_printf(uint16_t colour, const char* prefix, const char* format, ...) {
    if (!g_turns) {
        g_turns = new LongQueue(100);
        atexit(release_turns);
    }
    uint32_t me = thread_id();
    if (g_nesting++ > 0) {
        g_turns->push(me);
        // Waits at most 1000 times 5 ms, about five seconds, then prints without having been given
        // the turn.
        for (int i = 0; i < 1000 && g_owner != me; ++i) usleep(5000);
    }
    uint16_t current = GetTextAttribute();
    if (prefix) {
        // A colour with a background part is used whole; otherwise the current background stays.
        // Colour 0x0C over 0x17 gives 0x1C.
        if (colour & 0xF0) SetTextAttribute(colour & 0xFF);
        else SetTextAttribute(static_cast<uint16_t>((current & 0xF0) | (colour & 0x0F)));
        ConsolePrintf("%s", prefix);
    }
    SetTextAttribute(static_cast<uint16_t>((GetTextAttribute() & 0xF0) | 7));
    if (format) {
        va_list ap;
        va_start(ap, format);
        char stack_text[1024];
        va_list copy;
        // The first vsnprintf uses up its argument list, so it gets a copy and ap stays fresh for
        // the second pass over long text.
        va_copy(copy, ap);
        int n = vsnprintf(stack_text, sizeof stack_text, format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < sizeof stack_text) {
            ConsolePrintf("%s", stack_text);
        } else if (n > 0) {
            // vsnprintf returned the full length without the NUL, hence the extra byte.
            std::string text(static_cast<size_t>(n) + 1, '\0');
            vsnprintf(text.data(), text.size(), format, ap);
            SafeWriteFile(text.c_str());  // whole: a formatted print is cut at its buffer
        }
        va_end(ap);
    }
    // Hands the turn to the longest waiting thread; this must come after the last write.
    g_owner = g_turns->pop();
    return --g_nesting;
}

// Does not wait: returns 0 at once when no key is pending. A key other than Esc is read too, and
// is not passed on to the caller.
int esc_pressed(uint16_t verbose) {
    if (!keys_pending()) return 0;
    int key = keys_read();
    // The end of the input reads as Esc, but nobody pressed it.
    if (key != 27 || keys_input_ended()) return 0;
    if (verbose) {
        SetTextAttribute(14);
        ConsolePrintf(" * Cancelled *");
        SetTextAttribute(7);
        ConsolePrintf("\n");
    }
    return 1;
}

// ---- Files ----------------------------------------------------------------------------------------------

int get_file_list(const char* mask, char*** out, int max_files) {
    if (!out) return 0;
    char pattern[261];
    strcpy_max(pattern, mask ? mask : "", 260);
    for (char* p = pattern; *p; ++p)
        if (*p == '\\') *p = '/';
    const char* ext = get_file_ext_static(pattern);
    if (!ext || !*ext) {
        size_t n = strlen(pattern);
        if (n > 0 && pattern[n - 1] != '/') strcat_max(pattern, "/", 1);
        strcat_max(pattern, "*.*", 3);
    }
    std::string prefix = pattern;
    size_t slash = prefix.rfind('/');
    prefix = slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);

    auto is_file_entry = [](const fs_find_data& d) {
        return strcmp(d.name, ".") != 0 && strcmp(d.name, "..") != 0 && !(d.attributes & FS_ATTR_DIRECTORY);
    };
    int size = max_files;
    // Without a limit, a first pass counts the files to size the array.
    if (size <= 0) {
        size = 0;
        fs_find_data d;
        if (fs_find* h = fs_find_first(pattern, &d)) {
            do {
                if (is_file_entry(d)) ++size;
            } while (fs_find_next(h, &d));
            fs_find_close(h);
        }
    }
    char** names = static_cast<char**>(calloc(static_cast<size_t>(size > 0 ? size : 1), sizeof(char*)));
    if (!names) return -2;
    int stored = 0;
    fs_find_data d;
    if (fs_find* h = fs_find_first(pattern, &d)) {
        do {
            // In a do loop, continue still evaluates the condition, so the search moves on to the
            // next entry.
            if (!is_file_entry(d)) continue;
            // Also guards the array when files appeared after the counting pass.
            if (stored >= size) break;
            std::string full = prefix + d.name;
            char* copy = nullptr;
            if (!makestr(&copy, static_cast<int64_t>(full.size()), ' ')) {
                fs_find_close(h);
                *out = names;
                return -3;
            }
            memcpy(copy, full.c_str(), full.size() + 1);
            names[stored++] = copy;
        } while (fs_find_next(h, &d));
        fs_find_close(h);
    }
    *out = names;
    return stored;
}

namespace {
int g_logging = 1;
const int64_t kLogLimit = 1048576;
}  // namespace

// Appends one line of time stamp and count fields, which must all be passed as const char*. Style
// 1 is quoted and comma separated, 2 uses tabs, 3 uses spaces; any other style writes only the
// line break.
int write_log_line(const char* path, int style, int count, ...) {
    if (!g_logging || !path || !*path) return 0;
    // A log that has passed 1 MiB is deleted rather than trimmed, so the new line starts an empty
    // file.
    if (file_exists(path) && get_file_size64(path) > kLogLimit) remove(path);
    FILE* f = fopen(path, "ab");
    if (!f) return 0;
    time_t now = time(nullptr);
    std::string date = php_date_default("Y/m/d", &now);
    std::string clock = php_date_default("H:i:s", &now);
    va_list ap;
    va_start(ap, count);
    std::string line;
    if (style >= 1 && style <= 3) {
        if (style == 1) line = "\"" + date + "@" + clock + "\"";
        else line = date + "@" + clock;
        for (int i = 0; i < count; ++i) {
            const char* field = va_arg(ap, const char*);
            bool empty = !field || !*field;
            // Empty fields keep their place: "a" and NULL append ,"a","" to the stamp.
            if (style == 1) line += empty ? ",\"\"" : std::string(",\"") + field + "\"";
            else if (style == 2) line += empty ? "\t\"\"" : std::string("\t") + field;
            else line += empty ? " " : std::string(" ") + field;
        }
    }
    va_end(ap);
    line += "\r\n";
    fwrite(line.data(), 1, line.size(), f);
    fclose(f);
    return 1;
}

// A '\0' fill is refused, since it could not make a text of the asked length.
char* repeat_char(int count, char c) {
    if (count <= 0 || !c) return nullptr;
    char* text = nullptr;
    return makestr(&text, count, c);
}

// When *buffer is NULL, a zeroed block with one spare byte is allocated, so the content ends in
// NUL and the caller frees it. A caller's own buffer must hold the bytes to be read and gets no
// terminator. A positive max caps the read: 5000 bytes with max 1024 reads 1024.
int64_t read_file_to_buffer(const char* path, char** buffer, int64_t max, const char* mode) {
    if (!path || !buffer || !file_exists(path)) return 0;
    int64_t size = get_file_size64(path);
    if (size <= 0) return size;
    if (max > 0 && max < size) size = max;
    bool allocated = false;
    if (!*buffer) {
        *buffer = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
        if (!*buffer) return 0;
        allocated = true;
    }
    FILE* f = fopen(path, mode ? mode : "rb");
    if (!f) return size;
    size_t n = fread(*buffer, 1, static_cast<size_t>(size), f);
    fclose(f);
    if (n == 0) {
        if (allocated) {
            free(*buffer);
            *buffer = nullptr;
        }
        return 0;
    }
    return size;
}

// *out must be NULL on entry, and stays NULL for a missing or empty file. Line lengths under 4,
// the size of one base64 group, are passed on as 0.
char* file_to_base64(const char* path, char** out, int line_length, int) {
    if (!out || *out) return nullptr;
    char* bytes = nullptr;
    int64_t n = read_file_to_buffer(path, &bytes, 0, "rb");
    if (n > 0 && bytes) EncodeString64(bytes, out, static_cast<size_t>(n), line_length >= 4 ? line_length : 0, 1);
    free(bytes);
    return *out;
}

// The argument after format must really be a time_t; a plain int, such as a literal 0, is not
// converted in a variadic call.
char* php_date_default_va(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    time_t when = va_arg(ap, time_t);
    va_end(ap);
    return php_date_default(format, &when);
}

// Empty text never matches, and NULL or empty entries are skipped, so the array may have gaps.
int string_in_array(char** array, int count, const char* text, uint16_t nocase) {
    if (!array || !text || !*text || count < 1) return 0;
    for (int i = 0; i < count; ++i) {
        if (!array[i] || !*array[i]) continue;
        if ((nocase ? strcasecmp(array[i], text) : strcmp(array[i], text)) == 0) return 1;
    }
    return 0;
}

// Compares just the first three letters, ignoring case, so "june" passes and so does "Marble".
int is_month_abbrev(const char* text) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!text || strlen(text) < 3) return 0;
    for (const char* m : months)
        if (strncasecmp(text, m, 3) == 0) return 1;
    return 0;
}

const char* colour_name(int index) {
    static const char* const names[] = {"black", "darkblue", "darkgreen", "darkcyan", "darkred", "darkmagenta",
                                        "orange", "grey", "darkgrey", "blue", "green", "aqua",
                                        "red", "magenta", "yellow", "white"};
    // Index 0 and values outside the table give the text "0"; the first entry keeps the other
    // names at their own index.
    return index >= 1 && index <= 15 ? names[index] : "0";
}

// Empty text returns 0, not 1.
int consists_of_char(const char* text, char c) {
    if (!text || !*text) return 0;
    for (const char* p = text; *p; ++p)
        if (*p != c) return 0;
    return 1;
}

// Copies up to n characters or to the NUL, whichever comes first; the block is n + 1 bytes even
// for shorter text, and the caller frees it.
char* strdup_n(const char* text, int n) {
    if (!text || n < 0) return nullptr;
    char* out = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (!out) return nullptr;
    size_t i = 0;
    for (; i < static_cast<size_t>(n) && text[i]; ++i) out[i] = text[i];
    out[i] = '\0';
    return out;
}

// The buffer needs room for one more character and the NUL, which is not checked here.
char* append_char_in_place(char* buffer, char c) {
    if (!buffer) return nullptr;
    size_t n = strlen(buffer);
    buffer[n] = c;
    buffer[n + 1] = '\0';
    return buffer;
}
