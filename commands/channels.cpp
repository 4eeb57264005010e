// channels.cpp -- the channel table and the commands that read and write open streams.
#include "commands/channels.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>

#include "commands/escapes.h"
#include "commands/file_path.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/error_numbers.h"
#include "platform/filesystem.h"

namespace {

moxelChannel* g_table = nullptr;  // slot i holds handle i + 1
size_t g_capacity = 0;
size_t g_lowest_free = 0;  // no free slot below this index
int g_open_count = 0;
moxelChannel g_stdin_channel = {nullptr, 0, 0, 0};

void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The result takes over a heap block of n bytes (terminated at n) without another copy.
void give_result(moxelInterp* interp, char* block, size_t n) {
    moxelAdoptResult(interp, block, n);
}

// A file name as the user gave it, with the escape option applied to a copy: the words belong
// to the evaluator, which may run the same parsed words again.
char* argument_path(const char* word) {
    char* name = moxelCopyText(word);
    if (g_backslash_escapes) moxelUnescape(name);
    return name;
}

// Native form of a path: "\" counts as "/", drive letters map through the drive table. False for
// an empty path or one past the length limit (never used cut).
bool native_path(const char* path, char* native, size_t size) {
    size_t n = strlen(path);
    if (n == 0 || n > MAX_PATH_TEXT) return false;
    char slashed[MAX_PATH_TEXT + 1];
    for (size_t i = 0; i <= n; i++) slashed[i] = path[i] == '\\' ? '/' : path[i];
    return fs_map_drive_path(slashed, native, size) != 0;
}

bool mode_writes(const char* mode) { return strpbrk(mode, "wa+") != nullptr; }

// Writes a held CR: the next byte was not an LF, or the channel is used another way.
bool settle(moxelChannel* ch) {
    if (!ch->held_cr) return true;
    ch->held_cr = 0;
    return putc('\r', ch->stream) != EOF;
}

// stdio needs a flush or seek between a write and a read on the same stream.
void prepare_read(moxelChannel* ch) {
    settle(ch);
    if (ch->last_op == 2) fflush(ch->stream);
    ch->last_op = 1;
}

void prepare_write(moxelChannel* ch) {
    if (ch->last_op == 1) fseeko(ch->stream, 0, SEEK_CUR);
    ch->last_op = 2;
}

void prepare_position(moxelChannel* ch) {
    settle(ch);
    if (ch->last_op == 2) fflush(ch->stream);
    ch->last_op = 0;
}

// Grows a byte buffer to hold at least need bytes plus a terminator.
bool reserve(char** buffer, size_t* capacity, size_t need) {
    if (need + 1 <= *capacity) return true;
    size_t cap = *capacity < 64 ? 64 : *capacity;
    while (cap < need + 1) cap *= 2;
    char* grown = static_cast<char*>(realloc(*buffer, cap));
    if (!grown) fatal_exit("FATAL: out of memory in channels\r\n", MOXEL_FATAL_EXIT);
    *buffer = grown;
    *capacity = cap;
    return true;
}

// Up to count bytes from the current position; text mode reads CR LF as LF.
size_t read_bytes(moxelChannel* ch, size_t count, char** out) {
    FILE* f = ch->stream;
    char* buffer = static_cast<char*>(malloc(count + 1));
    if (!buffer) fatal_exit("FATAL: out of memory in read\r\n", MOXEL_FATAL_EXIT);
    size_t n = 0;
    if (!ch->text_mode) {
        n = fread(buffer, 1, count, f);
    } else {
        while (n < count) {
            int c = getc_unlocked(f);
            if (c == EOF) break;
            if (c == '\r') {
                int next = getc_unlocked(f);
                if (next == '\n')
                    c = '\n';
                else if (next != EOF)
                    ungetc(next, f);
            }
            buffer[n++] = static_cast<char>(c);
        }
    }
    buffer[n] = 0;
    *out = buffer;
    return n;
}

// Everything from the current position to the end of input; text mode collapses CR LF. Reading
// stops once the text passes max bytes: *too_long is then set and nothing is delivered, so that
// an endless input (a pipe, a device) or a huge file never grows past the value limit.
size_t read_to_end(moxelChannel* ch, size_t expected, char** out, size_t max, bool* too_long) {
    *out = nullptr;
    *too_long = false;
    size_t capacity = (expected < max ? expected : max) + 2, n = 0;
    size_t done = 0;  // bytes before this are final (CR LF already collapsed)
    char* buffer = static_cast<char*>(malloc(capacity));
    if (!buffer) fatal_exit("FATAL: out of memory in read\r\n", MOXEL_FATAL_EXIT);
    for (;;) {
        size_t room = capacity - 1 - n;
        size_t got = fread(buffer + n, 1, room, ch->stream);
        n += got;
        bool end = got < room;
        if (ch->text_mode) {
            // A CR at the end of what is read so far waits for the next byte.
            size_t w = done;
            for (size_t r = done; r < n; r++) {
                if (buffer[r] == '\r' && r + 1 == n && !end) {
                    buffer[w] = '\r';
                    done = w;
                    n = w + 1;
                    w = SIZE_MAX;
                    break;
                }
                if (buffer[r] == '\r' && r + 1 < n && buffer[r + 1] == '\n') continue;
                buffer[w++] = buffer[r];
            }
            if (w != SIZE_MAX) done = n = w;
        } else {
            done = n;
        }
        if (done > max) {
            free(buffer);
            *too_long = true;
            return 0;
        }
        if (end) break;
        // Room for one byte past the limit at most: enough to tell that the input passes it.
        size_t want = capacity * 2;
        if (want > max + 3) want = max + 3;
        if (want <= capacity) want = capacity + 1;
        char* grown = static_cast<char*>(realloc(buffer, want));
        if (!grown) fatal_exit("FATAL: out of memory in read\r\n", MOXEL_FATAL_EXIT);
        buffer = grown;
        capacity = want;
    }
    buffer[n] = 0;
    *out = buffer;
    return n;
}

// The value limit in force.
size_t value_limit() { return g_moxel_value_limit < MOXEL_MAX_VALUE ? g_moxel_value_limit : MOXEL_MAX_VALUE; }

// The report of a read whose text would pass the value limit; without a known length the reading
// stopped one byte past the limit.
int report_too_long(moxelInterp* interp, const char* command, uint64_t length = 0) {
    moxelCheckValueSize(interp, length > value_limit() ? length : value_limit() + 1, command);
    moxelSetResult(interp, "", 0);
    return MOXEL_ERROR;
}

// The channel a handle word names for the commands that accept "stdin" as a name.
moxelChannel* channel_or_stdin(const char* word, int64_t* handle) {
    if (strcasecmp(word, "stdin") == 0) {
        *handle = -1;
        return moxelStdinChannel();
    }
    *handle = moxelParseHandle(word);
    return moxelGetChannel(*handle);
}

}  // namespace

// ---- The handle table ---------------------------------------------------------------------------

int64_t moxelParseHandle(const char* word) { return word ? atoi64(word) : 0; }

moxelChannel* moxelGetChannel(int64_t handle) {
    if (handle < 1 || static_cast<uint64_t>(handle) > g_capacity) return nullptr;
    moxelChannel* ch = &g_table[handle - 1];
    return ch->stream ? ch : nullptr;
}

moxelChannel* moxelStdinChannel() {
    g_stdin_channel.stream = stdin;
    return &g_stdin_channel;
}

int64_t moxelOpenChannel(const char* path, const char* mode, uint32_t* win_error) {
    uint32_t dummy = 0;
    if (!win_error) win_error = &dummy;
    *win_error = 0;
    char native[MAX_PATH_TEXT + 1];
    if (!path || !mode) {
        *win_error = WIN_ERROR_INVALID_PARAMETER;
        return 0;
    }
    if (!native_path(path, native, sizeof native)) {
        *win_error = win_error_from_errno(*path ? ENAMETOOLONG : ENOENT);
        return 0;
    }
    // Overwriting a read-only file is refused even for the superuser.
    if (mode_writes(mode)) {
        uint32_t attributes = fs_get_attributes(native);
        if (attributes != FS_INVALID_ATTRIBUTES && (attributes & FS_ATTR_READONLY) &&
            !(attributes & FS_ATTR_DIRECTORY)) {
            *win_error = WIN_ERROR_ACCESS_DENIED;
            return 0;
        }
    }
    errno = 0;
    FILE* f = fopen(native, mode);
    if (!f) {
        *win_error = errno == EISDIR ? WIN_ERROR_ACCESS_DENIED : win_error_from_errno(errno ? errno : EINVAL);
        return 0;
    }
    // A folder is no stream: opening one is refused as access denied.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        *win_error = WIN_ERROR_ACCESS_DENIED;
        return 0;
    }
    size_t slot = g_lowest_free;
    while (slot < g_capacity && g_table[slot].stream) slot++;
    if (slot == g_capacity) {
        size_t capacity = g_capacity ? g_capacity * 2 : 16;
        auto* grown = static_cast<moxelChannel*>(realloc(g_table, capacity * sizeof(moxelChannel)));
        if (!grown) fatal_exit("FATAL: out of memory in open\r\n", MOXEL_FATAL_EXIT);
        memset(grown + g_capacity, 0, (capacity - g_capacity) * sizeof(moxelChannel));
        g_table = grown;
        g_capacity = capacity;
    }
    static bool exit_flush_registered = false;
    if (!exit_flush_registered) {
        // A CR held back at the end of a text channel still reaches the file.
        atexit([] { moxelFlushAllChannels(); });
        exit_flush_registered = true;
    }
    moxelChannel* ch = &g_table[slot];
    ch->stream = f;
    ch->text_mode = strchr(mode, 'b') == nullptr;
    ch->held_cr = 0;
    ch->last_op = 0;
    g_lowest_free = slot + 1;
    g_open_count++;
    return static_cast<int64_t>(slot + 1);
}

int moxelCloseChannel(int64_t handle) {
    moxelChannel* ch = moxelGetChannel(handle);
    if (!ch) return 0;
    // A write that failed earlier (a full disk) lost data: the close says so too.
    bool ok = settle(ch) && !ferror(ch->stream);
    ok = fclose(ch->stream) == 0 && ok;
    memset(ch, 0, sizeof *ch);
    size_t slot = static_cast<size_t>(handle - 1);
    if (slot < g_lowest_free) g_lowest_free = slot;
    g_open_count--;
    return ok ? 1 : 0;
}

void moxelCloseAllChannels() {
    for (size_t i = 0; i < g_capacity; i++)
        if (g_table[i].stream) moxelCloseChannel(static_cast<int64_t>(i + 1));
    free(g_table);
    g_table = nullptr;
    g_capacity = 0;
    g_lowest_free = 0;
    g_open_count = 0;
}

int moxelOpenChannelCount() { return g_open_count; }

// ---- Channel I/O --------------------------------------------------------------------------------

bool moxelChannelWrite(moxelChannel* ch, const char* data, size_t length) {
    if (!ch || !ch->stream) return false;
    if (length == 0) return true;
    prepare_write(ch);
    FILE* f = ch->stream;
    if (!ch->text_mode) return fwrite(data, 1, length, f) == length;
    bool ok = true;
    size_t i = 0;
    if (ch->held_cr) {
        ch->held_cr = 0;
        if (data[0] != '\n') ok = putc('\r', f) != EOF;
    }
    while (i < length) {
        const char* cr = static_cast<const char*>(memchr(data + i, '\r', length - i));
        size_t end = cr ? static_cast<size_t>(cr - data) : length;
        if (end > i && fwrite(data + i, 1, end - i, f) != end - i) ok = false;
        if (!cr) break;
        if (end + 1 == length) {
            ch->held_cr = 1;  // the next write decides
            break;
        }
        if (data[end + 1] != '\n' && putc('\r', f) == EOF) ok = false;
        i = end + 1;
    }
    return ok;
}

bool moxelChannelFlush(moxelChannel* ch) {
    if (!ch || !ch->stream) return false;
    bool ok = settle(ch);
    return fflush(ch->stream) == 0 && ok && !ferror(ch->stream);
}

bool moxelFlushAllChannels() {
    bool ok = true;
    for (size_t i = 0; i < g_capacity; i++)
        if (g_table[i].stream && !moxelChannelFlush(&g_table[i])) ok = false;
    return ok;
}

int moxelChannelReadLine(moxelChannel* ch, size_t limit, int tab_width, bool discard, char** line,
                         size_t* length) {
    *line = nullptr;
    *length = 0;
    if (!ch || !ch->stream) return -1;
    FILE* f = ch->stream;
    prepare_read(ch);
    if (feof(f)) return -1;
    size_t capacity = 0, n = 0;
    char* buffer = nullptr;
    size_t first = limit && limit < 256 ? limit : 256;
    reserve(&buffer, &capacity, first);
    int last = -1;
    bool at_lf = false, at_eof = false;
    // A line never grows past the value limit: one byte beyond it tells that the line is too long.
    size_t max = value_limit();
    if (limit == 0 || limit > max + 1) limit = max + 1;
    while (n < limit) {
        int c = getc_unlocked(f);
        if (c == EOF) {
            at_eof = true;
            break;
        }
        if (c == '\n') {
            at_lf = true;
            last = 10;
            break;
        }
        if (c == '\r') continue;
        if (c == '\t' && tab_width >= 1) {
            for (int k = 0; k < tab_width && n < limit; k++) {
                reserve(&buffer, &capacity, n + 1);
                buffer[n++] = ' ';
            }
            last = 9;
            continue;
        }
        reserve(&buffer, &capacity, n + 1);
        buffer[n++] = static_cast<char>(c);
        last = c;
    }
    if (discard && !at_lf && !at_eof) {
        // The rest of the line goes; every byte value is data here, only LF and the end stop it.
        int c;
        while ((c = getc_unlocked(f)) != EOF && c != '\n') {
        }
        if (c == EOF)
            at_eof = true;
        else
            at_lf = true;
    }
    buffer[n] = 0;
    if (at_eof && n == 0) {
        free(buffer);
        return -1;
    }
    if (n > max) {
        free(buffer);
        return -2;
    }
    *line = buffer;
    *length = n;
    if (at_eof || at_lf) return 10;
    return last;
}

// ---- CSV ----------------------------------------------------------------------------------------

namespace {

// The exact length of the list text moxelSplitCsv writes for these fields.
size_t csv_length(char** fields, int count, int crlf) {
    size_t n = 0;
    for (int i = 0; i < count; i++) {
        const char* field = fields[i] ? fields[i] : "";
        size_t len = strlen(field), add = len;
        if (strchr(field, ' ')) {
            while (len > 0 && field[len - 1] == ' ') len--;
            add = len + 2;
        }
        if (i > 0) ++add;
        if (crlf) add += 2;
        n = moxelValueSum(n, add);
    }
    return n;
}

}  // namespace

int moxelSplitCsv(const char* line, char** out, int max_fields, int crlf) {
    if (!line || !out) return 0;
    char** fields = nullptr;
    int count = split_csv(line, &fields, ",", max_fields > 0 ? max_fields : 0);
    if (count < 1) {
        free_string_array(&fields, count);
        return 0;
    }
    // Each field grows by at most its braces, a blank and CR LF.
    size_t total = 0;
    for (int i = 0; i < count; i++) total = moxelValueSum(total, (fields[i] ? strlen(fields[i]) : 0) + 5);
    if (total > value_limit() && csv_length(fields, count, crlf) > value_limit()) {
        free_string_array(&fields, count);
        return -1;
    }
    char* text = static_cast<char*>(malloc(total + 1));
    if (!text) fatal_exit("FATAL: out of memory in moxelSplitCsv\r\n", MOXEL_FATAL_EXIT);
    size_t n = 0;
    for (int i = 0; i < count; i++) {
        char* field = fields[i] ? fields[i] : const_cast<char*>("");
        if (i > 0) text[n++] = ' ';
        if (strchr(field, ' ')) {
            size_t len = strlen(field);
            while (len > 0 && field[len - 1] == ' ') len--;
            text[n++] = '{';
            memcpy(text + n, field, len);
            n += len;
            text[n++] = '}';
        } else {
            size_t len = strlen(field);
            memcpy(text + n, field, len);
            n += len;
        }
        if (crlf) {
            text[n++] = '\r';
            text[n++] = '\n';
        }
    }
    text[n] = 0;
    free_string_array(&fields, count);
    *out = text;
    return count;
}

// ---- Commands -----------------------------------------------------------------------------------

// open filename ?mode? ?retries?
int moxelCommandOpen(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    const char* mode = argc > 2 ? argv[2] : "rb";
    int32_t retries = argc > 3 ? atol32(argv[3]) : 0;
    if (retries < 0) retries = 0;
    if (retries > 100) retries = 100;
    char* name = argument_path(argv[1]);
    uint32_t error = 0;
    int64_t handle = 0;
    if (retries == 0) {
        handle = moxelOpenChannel(name, mode, &error);
    } else {
        for (int32_t attempt = 0; attempt < retries && handle == 0; attempt++) {
            handle = moxelOpenChannel(name, mode, &error);
            if (handle == 0) sleep_ms(1000);
        }
    }
    if (handle > 0) {
        free(name);
        moxelSetResultInt(interp, handle);
        return MOXEL_OK;
    }
    moxelSetResult(interp, "0", 1);
    if (error == WIN_ERROR_ACCESS_DENIED)
        moxelReportError(interp, "%s: Access denied opening '%s' for %s access at level %i in %s\r\n", argv[0],
                         name, mode, moxelFrameLevel(interp), moxelProcName(interp));
    else if (retries > 0)
        moxelReportError(interp, "%s: Failed to open '%s' (%s) after %li retries at level %i in %s\r\n", argv[0],
                         name, mode, static_cast<long>(retries), moxelFrameLevel(interp), moxelProcName(interp));
    else
        moxelReportError(interp, "%s: Failed to open '%s' (%s) at level %i in %s\r\n", argv[0], name, mode,
                         moxelFrameLevel(interp), moxelProcName(interp));
    free(name);
    return MOXEL_ERROR;
}

// close handle
int moxelCommandClose(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    int64_t handle = moxelParseHandle(argv[1]);
    if (handle == 0) {
        moxelSetResult(interp, "0", 1);
        moxelReportError(interp, "%s: %s handle at level %i in %s\r\n", argv[0], "Invalid", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!moxelGetChannel(handle)) {
        moxelSetResult(interp, "0", 1);
        moxelExceptionReport(argv[0], "Invalid handle");
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, moxelCloseChannel(handle) ? "1" : "0", 1);
    return MOXEL_OK;
}

// eof handle
int moxelCommandEof(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    const char* word = argv[1];
    if (strcasecmp(word, "stdout") == 0 || strcasecmp(word, "stderr") == 0) {
        // Output streams never reach an end of input.
        moxelSetResult(interp, "0", 1);
        return MOXEL_OK;
    }
    int64_t handle = 0;
    moxelChannel* ch = channel_or_stdin(word, &handle);
    if (handle == 0) {
        moxelSetResult(interp, "1", 1);
        return MOXEL_OK;
    }
    if (!ch) {
        moxelExceptionReport(argv[0], "Invalid handle");
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, feof(ch->stream) ? "1" : "0", 1);
    return MOXEL_OK;
}

// gets ?handle? ?varname or -? ?-length n?
int moxelCommandGets(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc > 5) return moxelWrongArgs(interp, argc, argv);
    moxelChannel* ch = moxelStdinChannel();
    const char* var_name = nullptr;
    int64_t limit = 4096;
    if (argc > 1) {
        if (is_numeric_text(argv[1])) {
            int64_t handle = moxelParseHandle(argv[1]);
            if (handle == 0) {
                moxelReportError(interp, "%s: Exception. Check file handle at level %i in %s\r\n", argv[0],
                                 moxelFrameLevel(interp), moxelProcName(interp));
                return MOXEL_ERROR;
            }
            ch = moxelGetChannel(handle);
            if (!ch) {
                moxelExceptionReport(argv[0], nullptr);
                return MOXEL_ERROR;
            }
            if (argc > 2 && strcmp(argv[2], "-") != 0) var_name = argv[2];
        } else {
            var_name = argv[1];
            if (argc > 2 && strcmp(argv[2], "-") != 0) var_name = argv[2];
        }
    }
    for (int i = 3; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-length") == 0) {
            limit = atoi64(argv[i + 1]);
            if (limit < 1) limit = 1;
            i++;
        }
    }
    char* line = nullptr;
    size_t length = 0;
    int code = moxelChannelReadLine(ch, static_cast<size_t>(limit), 0, false, &line, &length);
    if (code == -2) return report_too_long(interp, argv[0]);
    if (code == -1) {
        if (var_name) moxelSetVar(interp, var_name, "");
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) line[--length] = 0;
    if (!var_name) {
        give_result(interp, line, length);
        return MOXEL_OK;
    }
    // A line holding NUL bytes keeps them as a binary value.
    bool binary = memchr(line, 0, length) != nullptr && length <= 0x7fffffffu;
    int refused = binary ? moxelSetVarBinary(interp, var_name, line, static_cast<int>(length))
                         : moxelSetVar(interp, var_name, line);
    free(line);
    if (refused) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    moxelSetResultInt(interp, static_cast<int64_t>(length));
    return MOXEL_OK;
}

// read handle ?-line? ?-tab? ?-bytes n?
int moxelCommandRead(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int64_t handle = moxelParseHandle(argv[1]);
    moxelChannel* ch = moxelGetChannel(handle);
    if (!ch) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    bool line_mode = false, tabs = false, counted = false;
    int64_t count = 0;
    for (int i = 2; i < argc; i++) {
        if (strcasecmp(argv[i], "-line") == 0) {
            line_mode = true;
        } else if (strcasecmp(argv[i], "-tab") == 0) {
            tabs = true;
        } else if (strcasecmp(argv[i], "-bytes") == 0 && i + 1 < argc) {
            count = atoi64(argv[++i]);
            counted = true;
        }
    }
    bool whole = !counted && !line_mode;
    int64_t expected = 0;
    if (whole) {
        // The whole file, from its first byte whatever the position.
        prepare_position(ch);
        rewind(ch->stream);
        if (fseeko(ch->stream, 0, SEEK_END) == 0) {
            expected = ftello(ch->stream);
            rewind(ch->stream);
        } else {
            expected = -1;  // not seekable: read to the end of input
            clearerr(ch->stream);
        }
        count = expected;
    }
    // More bytes than a value may hold: refused before anything is read or allocated (a text-mode
    // file may still fit once CR LF pairs are collapsed, so only the reading finds out).
    if (((counted && !line_mode) || (whole && !ch->text_mode)) && count > 0 &&
        static_cast<uint64_t>(count) > value_limit())
        return report_too_long(interp, argv[0], static_cast<uint64_t>(count));
    bool out_of_range = (counted || whole) && (count < 1 || (count > 2147483646 && !whole));
    if (out_of_range && !(whole && expected < 0)) {
        if (line_mode)
            moxelReportError(interp, "%s -line: Error reading file at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                             moxelProcName(interp));
        else
            moxelReportError(interp, "%s: Error reading file at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                             moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    if (line_mode) {
        // Without a count the whole line comes back, however long; a count is a limit the
        // script asked for, and the rest of that line is dropped.
        char* line = nullptr;
        size_t length = 0;
        int code = moxelChannelReadLine(ch, counted ? static_cast<size_t>(count) : 0, tabs ? 1 : 0, true, &line,
                                        &length);
        if (code == -2) return report_too_long(interp, argv[0]);
        if (code == -1)
            moxelSetResult(interp, "", 0);
        else
            give_result(interp, line, length);
        return MOXEL_OK;
    }
    prepare_read(ch);
    char* data = nullptr;
    bool too_long = false;
    size_t n = whole ? read_to_end(ch, expected > 0 ? static_cast<size_t>(expected) : 0, &data, value_limit(),
                                   &too_long)
                     : read_bytes(ch, static_cast<size_t>(count), &data);
    if (too_long) return report_too_long(interp, argv[0]);
    if (whole && n == 0) {
        free(data);
        moxelReportError(interp, "%s: Error reading file at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    give_result(interp, data, n);
    return MOXEL_OK;
}

// rewind handle
int moxelCommandRewind(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    int64_t handle = 0;
    moxelChannel* ch = channel_or_stdin(argv[1], &handle);
    if (handle == 0) return MOXEL_ERROR;
    if (!ch) {
        moxelExceptionReport(argv[0], nullptr);
        return MOXEL_ERROR;
    }
    prepare_position(ch);
    rewind(ch->stream);
    moxelSetResult(interp, ftello(ch->stream) == 0 ? "1" : "0", 1);
    return MOXEL_OK;
}

// tell handle
int moxelCommandTell(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    int64_t handle = 0;
    moxelChannel* ch = channel_or_stdin(argv[1], &handle);
    if (!ch) return MOXEL_ERROR;
    prepare_position(ch);
    moxelSetResultInt(interp, ftello(ch->stream));
    return MOXEL_OK;
}

// handle offset ?origin?
int moxelSeekHelper(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int64_t handle = 0;
    moxelChannel* ch = channel_or_stdin(argv[1], &handle);
    if (handle == 0) return MOXEL_ERROR;
    if (!ch || argc < 3) {
        moxelExceptionReport(argv[0], nullptr);
        return MOXEL_ERROR;
    }
    int whence = SEEK_SET;
    if (argc > 3) {
        int32_t origin = atol32(argv[3]);
        whence = origin <= 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    }
    prepare_position(ch);
    bool ok = fseeko(ch->stream, static_cast<off_t>(atoi64(argv[2])), whence) == 0;
    moxelSetResult(interp, ok ? "1" : "0", 1);
    return MOXEL_OK;
}

// input_csv filename ?varname or -? ?-crlf? ?-max n? ?-array name? ?-r? ?-retries n?
int moxelCommandInputCsv(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelRefuseNulNames(interp, argc, argv, 1)) return MOXEL_ERROR;
    const char* var_name = argc > 2 && strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
    int crlf = 0, reverse = 0;
    int32_t max_fields = 0, retries = 0;
    const char* array_name = nullptr;
    for (int i = 2; i < argc; i++) {
        const char* word = argv[i];
        bool has_value = i + 1 < argc;
        if (strcmp(word, "-crlf") == 0) {
            crlf = 1;
        } else if (strcmp(word, "-r") == 0) {
            reverse = 1;
        } else if (strcmp(word, "-max") == 0 && has_value) {
            max_fields = atol32(argv[++i]);
            if (max_fields < 0) max_fields = 0;
        } else if (strcmp(word, "-array") == 0 && has_value) {
            array_name = argv[++i];
        } else if (strcmp(word, "-retries") == 0 && has_value) {
            retries = atol32(argv[++i]);
            if (retries < 0) retries = 0;
            if (retries > 200) retries = 200;
        }
    }
    const char* path = argv[1];
    char native[MAX_PATH_TEXT + 1];
    if (!native_path(path, native, sizeof native) || !file_exists(native) || get_file_size64(native) <= 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    if (array_name) {
        char** lines = nullptr;
        uint16_t error = 0;
        int32_t count = read_file_lines(native, &lines, &error, 0, "rb", nullptr, 0, retries);
        if (count < 1) {
            free_string_array(&lines, count);
            moxelReportError(interp, "%s: Failed to read file '%s' at level %i in %s\r\n", argv[0], path,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        int code = MOXEL_OK;
        for (int32_t i = 0; i < count && code == MOXEL_OK; i++) {
            char* list = nullptr;
            int fields = moxelSplitCsv(lines[i], &list, max_fields, crlf);
            if (fields < 0) {
                code = report_too_long(interp, argv[0]);
                break;
            }
            if (fields < 1) continue;
            char index[24];
            snprintf(index, sizeof index, "%li", static_cast<long>(i));
            int failed = reverse ? moxelSetArrayElement(interp, array_name, list, index, 0, 0, 0)
                                 : moxelSetArrayElement(interp, array_name, index, list, 0, 0, 0);
            if (failed) {
                moxelReportError(interp, "%s: Failed to set array %s(%s)=%s at level %i in %s\r\n", argv[0],
                                 array_name, index, list, moxelFrameLevel(interp), moxelProcName(interp));
                code = MOXEL_ERROR;
            }
            free(list);
        }
        free_string_array(&lines, count);
        return code;
    }
    FILE* f = nullptr;
    for (int32_t attempt = 0;; attempt++) {
        f = fopen(native, "rb");
        if (f || attempt >= retries) break;
        sleep_ms(1000);
    }
    if (!f) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    moxelChannel reader = {f, 0, 0, 0};
    int64_t size = get_file_size64(native);
    char* text = nullptr;
    bool too_long = false;
    if (static_cast<uint64_t>(size) > value_limit()) {
        fclose(f);
        return report_too_long(interp, argv[0], static_cast<uint64_t>(size));
    }
    size_t n = read_to_end(&reader, static_cast<size_t>(size), &text, value_limit(), &too_long);
    fclose(f);
    if (too_long) return report_too_long(interp, argv[0]);
    if (n < static_cast<size_t>(size)) {
        free(text);
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    char* list = nullptr;
    int fields = moxelSplitCsv(text, &list, max_fields, crlf);
    free(text);
    if (fields < 0) return report_too_long(interp, argv[0]);
    if (list) rtrim_char(list, ' ');
    if (var_name) {
        int refused = moxelSetVar(interp, var_name, list ? list : "");
        free(list);
        if (refused) return MOXEL_ERROR;
        moxelSetResultInt(interp, fields);
        return MOXEL_OK;
    }
    if (list)
        give_result(interp, list, strlen(list));
    else
        moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}
