// Line reads and the CSV reader over real channels: the input (after one byte of settings) is
// written to a file, or into a pipe, and read back by the channel line reader (as gets and
// read -line use it), by `read` whole and by byte counts, and split as CSV, directly and by
// input_csv. Lines joined give back the input without its CRs; a whole read, and counted reads
// joined, give the input (CR LF as LF in text mode) and leave the channel at its end; a limited
// line never passes its limit nor the value limit; the CSV list reads back as its fields.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/channels.h"
#include "core/list_text.h"
#include "lib/strings.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

std::string g_path;

std::string without_cr(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

std::string collapse_crlf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return out;
}

// A channel on the content: a file, or the read end of a pipe already holding it all.
int64_t open_on(const std::string& content, bool pipe_it, bool text_mode) {
    const char* mode = text_mode ? "r" : "rb";
    if (!pipe_it) return moxelOpenChannel(g_path.c_str(), mode, nullptr);
    int fds[2];
    if (pipe(fds) != 0) abort();
    if (!content.empty() && write(fds[1], content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        abort();
    close(fds[1]);
    std::string name = "/proc/self/fd/" + std::to_string(fds[0]);
    int64_t handle = moxelOpenChannel(name.c_str(), mode, nullptr);
    close(fds[0]);
    return handle;
}

// Every line through the line reader; the pieces joined as the codes say.
void lines_back(const std::string& content, bool pipe_it, bool text_mode, size_t limit, int tab_width) {
    int64_t handle = open_on(content, pipe_it, text_mode);
    fuzz_check(handle > 0);
    moxelChannel* ch = moxelGetChannel(handle);
    std::string joined;
    size_t max = g_moxel_value_limit;
    bool refused = false;
    for (size_t calls = 0;; ++calls) {
        fuzz_check(calls <= content.size() + 1);
        char* line = nullptr;
        size_t length = 0;
        int code = moxelChannelReadLine(ch, limit, tab_width, false, &line, &length);
        if (code == -1) {
            fuzz_check(line == nullptr);
            break;
        }
        if (code == -2) {
            // The rest of that line stays unread: nothing more to compare.
            fuzz_check(line == nullptr);
            refused = true;
            break;
        }
        fuzz_check(line != nullptr && line[length] == '\0');
        fuzz_check(length <= max);
        if (limit) fuzz_check(length <= limit);
        joined.append(line, length);
        if (code == 10) joined += '\n';
        free(line);
    }
    moxelCloseChannel(handle);
    if (refused || tab_width) return;
    // A last line without LF ends as a line, unless a limit stopped the read just before the end.
    std::string expected = without_cr(content);
    if (!expected.empty() && expected.back() != '\n' && joined.size() == expected.size() + 1) expected += '\n';
    fuzz_check(joined == expected);
}

moxelInterp* g_interp = nullptr;

// `read handle ?-bytes n?`: the bytes, CR LF as LF in text mode.
void read_back(const std::string& content, bool pipe_it, bool text_mode, long count) {
    int64_t handle = open_on(content, pipe_it, text_mode);
    fuzz_check(handle > 0);
    std::vector<std::string> words = {"read", std::to_string(handle)};
    if (count > 0) words.insert(words.end(), {"-bytes", std::to_string(count)});
    int code = fuzz_call_handler(g_interp, moxelCommandRead, words);
    moxelCloseChannel(handle);
    std::string expected = text_mode ? collapse_crlf(content) : content;
    if (count > 0 && static_cast<size_t>(count) < expected.size()) expected.resize(static_cast<size_t>(count));
    // A count past the value limit is refused before anything is read.
    bool too_many = count > 0 && static_cast<size_t>(count) > g_moxel_value_limit;
    if (too_many || expected.size() > g_moxel_value_limit || (count <= 0 && content.empty())) {
        fuzz_check(code == MOXEL_ERROR);
        return;
    }
    fuzz_check(code == MOXEL_OK);
    std::string got(g_interp->result, static_cast<size_t>(g_interp->result_len));
    fuzz_check(got == expected);
}

// `read -bytes k` again and again: the pieces make up the whole read, and at the end the channel
// stands at the end of the file (`tell`, `eof`).
void pieces_back(const std::string& content, bool pipe_it, bool text_mode, size_t k) {
    int64_t handle = open_on(content, pipe_it, text_mode);
    fuzz_check(handle > 0);
    std::string id = std::to_string(handle);
    std::string joined;
    for (size_t calls = 0;; ++calls) {
        fuzz_check(calls <= content.size() + 1);
        fuzz_check(fuzz_call_handler(g_interp, moxelCommandRead, {"read", id, "-bytes", std::to_string(k)}) == MOXEL_OK);
        size_t got = static_cast<size_t>(g_interp->result_len);
        fuzz_check(got <= k);
        if (got == 0) break;
        joined.append(g_interp->result, got);
    }
    fuzz_check(joined == (text_mode ? collapse_crlf(content) : content));
    fuzz_check(fuzz_call_handler(g_interp, moxelCommandEof, {"eof", id}) == MOXEL_OK);
    fuzz_check(std::string(g_interp->result) == "1");
    if (!pipe_it) {
        fuzz_check(fuzz_call_handler(g_interp, moxelCommandTell, {"tell", id}) == MOXEL_OK);
        fuzz_check(std::string(g_interp->result) == std::to_string(content.size()));
    }
    moxelCloseChannel(handle);
}

bool is_field_char(char c) {
    return c > ' ' && c < 127 && c != '{' && c != '}' && c != '\\' && c != '"' && c != ';';
}

// moxelSplitCsv: bounded, and where the fields are plain the list reads back as them.
void csv_back(const std::string& content, int max_fields, int crlf) {
    char* list = nullptr;
    int count = moxelSplitCsv(content.c_str(), &list, max_fields, crlf);
    if (count <= 0) {
        fuzz_check(list == nullptr);
        return;
    }
    if (max_fields > 0) fuzz_check(count <= max_fields);
    size_t in = strlen(content.c_str());
    fuzz_check(static_cast<size_t>(count) <= in);
    fuzz_check(strlen(list) <= in + 5 * static_cast<size_t>(count));
    // The fields as the reader cuts them: commas outside quotes, quotes and line ends dropped,
    // empty fields left out.
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, plain = true;
    for (size_t i = 0; i <= in; ++i) {
        char c = i < in ? content[i] : '\0';
        if (c == '\0' || (!quoted && (c == ',' || c == '\r' || c == '\n'))) {
            if (!field.empty()) fields.push_back(field);
            field.clear();
            if (max_fields > 0 && static_cast<int>(fields.size()) >= max_fields) break;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c != '\r' && c != '\n') {
            if (c != ' ' && !is_field_char(c)) plain = false;
            field += c;
        }
    }
    fuzz_check(count == static_cast<int>(fields.size()));
    if (plain) {
        char** items = nullptr;
        int n = moxelSplitList(list, &items, 0);
        fuzz_check(n == count);
        for (int i = 0; i < n; ++i) {
            std::string want = fields[static_cast<size_t>(i)];
            if (want.find(' ') != std::string::npos)
                while (!want.empty() && want.back() == ' ') want.pop_back();
            fuzz_check(want == items[i]);
        }
        free_string_array(&items, n);
    }
    free(list);
}

// input_csv over the file gives the same list, its trailing blanks dropped.
void input_csv_back(const std::string& content, int max_fields, int crlf) {
    std::vector<std::string> words = {"input_csv", g_path, "-"};
    if (crlf) words.push_back("-crlf");
    if (max_fields) words.insert(words.end(), {"-max", std::to_string(max_fields)});
    int code = fuzz_call_handler(g_interp, moxelCommandInputCsv, words);
    char* list = nullptr;
    int count = moxelSplitCsv(content.c_str(), &list, max_fields, crlf);
    // A file past the value limit is refused before it is read.
    if (count < 0 || content.size() > g_moxel_value_limit) {
        free(list);
        fuzz_check(code == MOXEL_ERROR);
        return;
    }
    fuzz_check(code == MOXEL_OK);
    std::string expected = list ? list : "";
    free(list);
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    fuzz_check(std::string(g_interp->result, static_cast<size_t>(g_interp->result_len)) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    g_path = fuzz_scratch_file("moxel-fuzz-channels", "lines.txt");
    g_interp = fuzz_new_interp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Settings: bit 0 text mode, bit 1 a pipe, bits 2-3 the line limit, bit 4 tabs as blanks,
    // bit 5 a small value limit, bits 6-7 the CSV field limit.
    uint8_t s = data[0];
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    bool text_mode = s & 1;
    bool pipe_it = (s & 2) && content.size() < 60000;
    static const size_t kLimits[4] = {0, 1, 7, 4096};
    size_t limit = kLimits[(s >> 2) & 3];
    int tab_width = (s & 16) ? 3 : 0;
    size_t saved_limit = g_moxel_value_limit;
    if (s & 32) g_moxel_value_limit = 64;

    FILE* f = fopen(g_path.c_str(), "wb");
    if (!f) abort();
    if (!content.empty() && fwrite(content.data(), 1, content.size(), f) != content.size()) abort();
    fclose(f);

    fuzz_begin_input();
    lines_back(content, pipe_it, text_mode, limit, tab_width);
    read_back(content, pipe_it, text_mode, 0);
    read_back(content, pipe_it, text_mode, static_cast<long>(content.size() / 2 + 1));
    if (limit && limit <= g_moxel_value_limit) pieces_back(content, pipe_it, text_mode, limit);
    csv_back(content, s >> 6, s & 1);
    input_csv_back(content, s >> 6, s & 1);
    g_moxel_value_limit = saved_limit;
    fuzz_check(moxelOpenChannelCount() == 0);
    return 0;
}
