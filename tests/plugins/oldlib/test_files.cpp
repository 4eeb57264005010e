// The older build's path, file, folder and stream routines. Sizes and times against stat, free
// space against df, copies against cmp; a sparse file past 4 GiB shows sizes and offsets whole.
#include "plugins/oldlib/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugins/oldlib/oracle.h"
#include "tests/unit/scratch_dir.h"

using namespace oldlib;
using moxel_test::ScratchDir;
using moxel_test::read_bytes;
using moxel_test::write_bytes;

namespace {

// Standard output of a shell command, its last line end removed.
std::string shell(const std::string& command) {
    // The qualified name matters: a plain shell here would call this function again without end.
    // The loop takes off every trailing newline, so the text can be compared directly with
    // std::to_string.
    std::string out = oldlib_test::shell(command);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The stream is positioned at its first byte. The caller closes it, and closing also removes the
// temporary file.
FILE* stream_of(const std::string& bytes) {
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

}  // namespace

TEST(OldPaths, PathTexts) {
    char a[64] = "c:\\a\\b\\";
    EXPECT_STREQ("c:\\a\\", parent_dir_text(a));
    char b[64] = "c:\\a\\b";
    EXPECT_STREQ("a\\b", drop_first_component(b));
    char c[64] = "plain";
    EXPECT_STREQ("", parent_dir_text(c));
    char d[64] = "plain";
    EXPECT_STREQ("", drop_first_component(d));
    char e[64] = "/usr/lib/";
    EXPECT_STREQ("/usr/", parent_dir_text(e));
    char empty[1] = "";
    EXPECT_EQ(nullptr, parent_dir_text(empty));

    // One row holds the expected answers of four predicates for the same path. The answers are not
    // exclusive: ".." is full and ends with dotdot, "C:" is bare but neither full nor rooted, and
    // "C:\" is rooted but not full.
    struct test_case {
        const char* path;
        int full, bare, rooted, dotdot;
    };
    const test_case cases[] = {{"C:\\x", 1, 0, 1, 0}, {"C:\\", 0, 0, 1, 0}, {"C:", 0, 1, 0, 0},
                               {".\\x", 1, 0, 0, 0},  {"\\", 0, 0, 1, 0},   {"a\\..", 0, 0, 0, 1},
                               {"..", 1, 0, 0, 1},    {"C:ab", 1, 0, 0, 0}, {"/", 0, 0, 1, 0}};
    for (const test_case& t : cases) {
        EXPECT_EQ(t.full, is_full_path(t.path)) << t.path;
        EXPECT_EQ(t.bare, is_bare_drive(t.path)) << t.path;
        EXPECT_EQ(t.rooted, is_drive_rooted(t.path)) << t.path;
        EXPECT_EQ(t.dotdot, ends_with_dotdot(t.path)) << t.path;
    }

    char out[300];
    EXPECT_STREQ("txt", file_ext_nodot("dir/report.txt", out));
    EXPECT_STREQ("gz", file_ext_static_nodot("a.tar.gz"));
    EXPECT_EQ(nullptr, file_ext_nodot("", out));
    EXPECT_STREQ("a.tar", strip_extension("a.tar.gz", out, sizeof out));
    // The size counts the terminator: 4 bytes leave room for three characters, so the stem abcdef
    // is cut to abc.
    EXPECT_STREQ("abc", strip_extension("abcdef.x", out, 4));
    EXPECT_STREQ("noext", strip_extension_static("noext"));
    EXPECT_STREQ("value", value_after_colon_static("key:  value"));
    EXPECT_STREQ("report", get_basename_static("/x/report.txt"));
}

TEST(OldPaths, FileNames) {
    for (char c : std::string(":*?/|<>")) EXPECT_EQ(0, is_filename_char(c)) << c;
    EXPECT_EQ(1, is_filename_char('a'));
    EXPECT_EQ(1, is_valid_filename("name.txt"));
    EXPECT_EQ(0, is_valid_filename("a?b"));
    EXPECT_EQ(0, is_valid_filename(""));
    EXPECT_STREQ("file", clean_filename_static("c:\\dir/file:stream"));
    EXPECT_STREQ("name.txt", clean_filename_static("name.txt"));
    // Eight different forbidden characters stand between nine letters, and each must become one
    // underscore, so the length stays the same.
    char t[] = "a/b\\c:d*e?f\"g<h>i";
    EXPECT_STREQ("a_b_c_d_e_f_g_h_i", replace_filename_chars(t, '_'));
    // The buffer starts as x so that the later check shows that the call emptied it. The eight
    // characters of file.txt could not fit in these four bytes, so the returned text must lie
    // elsewhere. With a null path the buffer itself comes back.
    char scratch[4] = "x";
    EXPECT_STREQ("file.txt", full_path_file_part("/tmp/../tmp/file.txt", scratch));
    EXPECT_STREQ("", scratch);
    EXPECT_EQ(nullptr, full_path_file_part("/", scratch));
    EXPECT_EQ(scratch, full_path_file_part(nullptr, scratch));
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The comparison is made only when the folder's path and its terminator fit in 260 bytes; a
    // deeper working folder skips it and does not fail the test.
    if (std::strlen(cwd) < 260) {
        EXPECT_STREQ(cwd, current_dir_static());
    }
}

TEST(OldPaths, AttributesAndKilobytes) {
    // The letters have fixed places and the second argument fills the unset ones. 0x21 has two
    // bits set and shows R and A. A value of 0 reads as N, and a filler of 0 becomes a space.
    EXPECT_STREQ("RA------", attribute_letters(0x21, '-'));
    EXPECT_STREQ("------N-", attribute_letters(0, '-'));
    EXPECT_STREQ("      N ", attribute_letters(0x80, 0));
    EXPECT_STREQ("RASHDVN.", attribute_letters(0xBF, '.'));
    // Whole kilobytes are rounded down, except that a size from 1 to 1023 still counts as 1: 2047
    // gives 1 and 2048 gives 2. The last row does its shifts in 64 bits, since 5 << 32 would not
    // fit an int.
    const std::pair<uint64_t, uint64_t> kb[] = {{0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {2047, 1}, {2048, 2},
                                                {uint64_t{5} << 32, uint64_t{5} << 22}};
    for (const auto& [n, want] : kb) EXPECT_EQ(want, bytes_to_kb(n)) << n;
}

TEST(OldPaths, Wildcards) {
    struct match_case {
        const char* name;
        const char* pattern;
        int simple, name_ext;
    };
    // A name without an extension is not held to the one in the pattern, so report matches r*.txt.
    // The last row shows that the extension must match to its end: cpp is not c.
    const match_case cases[] = {
        {"report.txt", "r*.doc", 0, 0}, {"report.txt", "r*.txt", 1, 1}, {"report", "r*.txt", 1, 1},
        {"report", "r?port", 1, 1},     {"report", "x*", 0, 0},         {"ab", "abc", 0, 0},
        {"abc", "a?c", 1, 1},           {"abc.c", "*.c", 1, 1},         {"abc.cpp", "*.c", 1, 0},
    };
    for (const match_case& c : cases) {
        EXPECT_EQ(c.name_ext, name_ext_wildcard_match(c.name, c.pattern)) << c.name << " ~ " << c.pattern;
        // The simple matcher is compared only for names without a dot, so its column has no effect
        // in the other rows.
        if (!std::strchr(c.name, '.')) {
            EXPECT_EQ(c.simple, simple_wildcard_match(c.name, c.pattern)) << c.name;
        }
    }
    // The star does not match everything: an empty name and a name of 261 characters are both
    // refused.
    EXPECT_EQ(0, simple_wildcard_match("", "*"));
    EXPECT_EQ(0, simple_wildcard_match(std::string(261, 'a').c_str(), "*"));
}

TEST(OldStreams, FindInStreamFindsOverlappingMatches) {
    struct find_case {
        const char* bytes;
        const char* text;
        int64_t at;
    };
    // The result is the offset just past the match, and 0 means not found. In aaab the text aab
    // starts at 1 and ends at 4. Finding it means falling back by one character at the third a;
    // starting afresh there would miss the match.
    const find_case cases[] = {{"aaab", "aab", 4}, {"aaab", "ab", 4}, {"abcabd", "abd", 6},
                               {"ababac", "abac", 6}, {"xyz", "q", 0}, {"aaaa", "aaaaa", 0}};
    for (const find_case& c : cases) {
        // Each row gets a new stream, because a search moves the position.
        FILE* f = stream_of(c.bytes);
        EXPECT_EQ(c.at, find_in_stream(f, c.text)) << c.bytes << " / " << c.text;
        fclose(f);
    }
    EXPECT_EQ(0, find_in_stream(nullptr, "a"));
}

TEST(OldStreams, SeeksPeeksAndReads) {
    FILE* f = stream_of("a\nb\nc\n");
    // The result is the offset of the newline before the wanted lines, and the stream stands just
    // after it: 3 is the newline following b, and the next read gives c. With no earlier newline
    // the result is 0, and with zero lines it is the end, 6.
    EXPECT_EQ(3, seek_before_last_lines(f, 1));
    EXPECT_EQ('c', fgetc(f));
    EXPECT_EQ(1, seek_before_last_lines(f, 2));
    EXPECT_EQ('b', fgetc(f));
    EXPECT_EQ(0, seek_before_last_lines(f, 3));
    EXPECT_EQ(6, seek_before_last_lines(f, 0));
    EXPECT_EQ(6, file_stream_length32(f));
    // The position is back at the start by now, although the last seek went to the end. The second
    // call sees the same character, so peeking uses nothing up.
    EXPECT_EQ('a', peek_char(f));
    EXPECT_EQ('a', peek_char(f));
    EXPECT_EQ('b', char_at_offset(f, 2));
    EXPECT_EQ(-1, char_at_offset(f, -1));
    char* buf = nullptr;
    // A limit of 0 reads the whole stream, any other limit caps the bytes. The buffer is allocated
    // by the call and freed by the caller.
    EXPECT_EQ(6, read_stream_alloc(&buf, f, 0));
    EXPECT_EQ(0, std::memcmp(buf, "a\nb\nc\n", 6));
    std::free(buf);
    buf = nullptr;
    EXPECT_EQ(3, read_stream_alloc(&buf, f, 3));
    std::free(buf);
    FILE* out = tmpfile();
    rewind(f);
    EXPECT_EQ(6, copy_chars(f, out));
    EXPECT_EQ(6, file_stream_length32(out));
    fclose(out);
    fclose(f);
    FILE* none = tmpfile();
    buf = nullptr;
    // An empty stream allocates nothing: buf stays null and there is nothing to free.
    EXPECT_EQ(0, read_stream_alloc(&buf, none, 0));
    EXPECT_EQ(nullptr, buf);
    fclose(none);
}

TEST(OldFiles, TextFiles) {
    ScratchDir dir("oldlib-text");
    struct count_case {
        const char* bytes;
        int64_t want;
    };
    // A last line without a line end counts; the Part's own answers otherwise.
    const count_case counts[] = {{"", 0}, {"one", 1}, {"a\nb", 2}, {"a\nb\n", 3}, {"\n", 2}};
    // Each non-empty row expects its newlines plus one, so a final newline adds a line: a\nb\n has
    // two newlines and gives 3. An empty file gives 0, as a missing one does.
    for (const count_case& c : counts) {
        write_bytes(dir.file("n.txt"), c.bytes);
        EXPECT_EQ(c.want, count_newlines_plus_one(dir.file("n.txt").c_str(), "rb")) << c.bytes;
    }
    EXPECT_EQ(0, count_newlines_plus_one(dir.file("missing").c_str(), "rb"));

    // The null entry is skipped, not written as an empty line, though it is included in the count
    // of 3 passed below.
    const char* lines[] = {"one", nullptr, "two"};
    std::string path = dir.file("w.txt");
    EXPECT_EQ(1, write_lines(path.c_str(), const_cast<char**>(lines), 3, 1));
    // With a last argument of 0 the line is added after the existing ones. Each line ends in CR LF
    // whatever the platform, and a count of zero lines is reported as 0.
    EXPECT_EQ(1, write_lines(path.c_str(), const_cast<char**>(lines), 1, 0));
    EXPECT_EQ("one\r\ntwo\r\none\r\n", read_bytes(path));
    EXPECT_EQ(0, write_lines(path.c_str(), const_cast<char**>(lines), 0, 1));

    write_bytes(dir.file("h.txt"), "<a>\r\nb");
    FILE* out = tmpfile();
    // Both calls write to the same stream, one after the other, so their results sit side by side
    // in buf. The escaped copy turns the angle brackets into entities and drops the carriage
    // return; the plain copy keeps every byte. Here 0 is the answer of a call that worked.
    EXPECT_EQ(0, append_file_html_escaped(dir.file("h.txt").c_str(), out, "rb"));
    EXPECT_EQ(0, append_file_to_stream(dir.file("h.txt").c_str(), out, "rb"));
    rewind(out);
    char buf[64] = {};
    // One byte less than the buffer is read, so the zeroed last byte ends the text.
    fread(buf, 1, sizeof buf - 1, out);
    EXPECT_STREQ("&lt;a&gt;\nb<a>\r\nb", buf);
    fclose(out);
}

// Success returns at once; a missing file is tried every time with its waits.
TEST(OldFiles, FopenRetry) {
    ScratchDir dir("oldlib-retry");
    write_bytes(dir.file("f"), "x");
    auto start = std::chrono::steady_clock::now();
    FILE* f = fopen_retry(dir.file("f").c_str(), "rb", 5, 2000);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_LT(took, std::chrono::milliseconds(1500));  // far below the 2 s a retry waits
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, fopen_retry(dir.file("none").c_str(), "rb", 3, 50));
    // Three tries with a 50 ms wait each come to 150 ms, so the wait also follows the last failed
    // try. The bound of 140 leaves room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    EXPECT_EQ(nullptr, fopen_retry("", "rb", 3, 50));
}

TEST(OldFiles, SizesAndTimesAgreeWithStat) {
    ScratchDir dir("oldlib-stat");
    std::string path = dir.file("f.bin");
    write_bytes(path, std::string(12345, 'x'));
    // A fixed moment in summer, where a zone with daylight saving would shift a local reading.
    ASSERT_EQ(0, system(("touch -d '2021-07-01 12:34:56 UTC' " + path).c_str()));
    EXPECT_EQ(shell("stat -c %s " + path), std::to_string(file_size_stat(path.c_str())));
    EXPECT_EQ(shell("stat -c %Y " + path), std::to_string(file_mtime(path.c_str())));
    // On the first of July this zone is two hours ahead of UTC, so a time read as local would be
    // 7200 seconds off. tzset is needed for the C library to take up the changed variable, and the
    // zone is unset again below so that later tests do not run in it.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    EXPECT_EQ(INT64_C(1625142896), file_mtime(path.c_str()));
    unsetenv("TZ");
    tzset();
    EXPECT_EQ(0, file_mtime(dir.file("missing").c_str()));
    EXPECT_EQ(0, file_size_stat(nullptr));

    FILETIME ft{};
    // A FILETIME counts 100 ns ticks from 1601. The Unix time is moved back by the 11644473600
    // seconds between 1601 and 1970, then multiplied by ten million and split into two 32-bit
    // halves.
    uint64_t ticks = (UINT64_C(1625142896) + UINT64_C(11644473600)) * 10000000u;
    ft.low = static_cast<uint32_t>(ticks);
    ft.high = static_cast<uint32_t>(ticks >> 32);
    EXPECT_EQ(INT64_C(1625142896), filetime_to_time_t(&ft));
    EXPECT_EQ(0, filetime_to_time_t(nullptr));

    // The call keeps the time it saw in stamp. The zero start therefore reports a change, the
    // second call finds the same time, and the touch to 2022 makes the third report a change
    // again.
    int64_t stamp = 0;
    EXPECT_EQ(1, file_changed(path.c_str(), &stamp));
    EXPECT_EQ(0, file_changed(path.c_str(), &stamp));
    ASSERT_EQ(0, system(("touch -d '2022-01-01 00:00:00 UTC' " + path).c_str()));
    EXPECT_EQ(1, file_changed(path.c_str(), &stamp));
    EXPECT_EQ(0, file_changed(dir.file("missing").c_str(), &stamp));

    EXPECT_EQ(1, has_archive_attribute(path.c_str()));
    EXPECT_EQ(0, has_archive_attribute(dir.c_str()));
}

TEST(OldFiles, FreeSpaceAgreesWithDf) {
    double ours = drive_free_space('C');
    // The option -B1 asks for bytes, and tail drops the heading line. atof gives 0 for a text that
    // is no number, which the assertion below catches. Drive C is compared with the root file
    // system.
    double df = std::atof(shell("df -B1 --output=avail / | tail -1").c_str());
    ASSERT_GT(df, 0);
    EXPECT_NEAR(df, ours, 256.0 * 1024 * 1024);  // other writers may change it in between
    EXPECT_EQ(0.0, drive_free_space('Z' + 1));
}

// Sizes and offsets past 4 GiB are whole: a sparse file shows them without writing gigabytes.
TEST(OldFiles, SparseFilePast4GiB) {
    ScratchDir dir("oldlib-big");
    std::string path = dir.file("sparse");
    ASSERT_EQ(0, system(("truncate -s 5G " + path).c_str()));
    // INT64_C makes the shift a 64-bit one; a plain int could not hold 5 GiB.
    const int64_t five = INT64_C(5) << 30;
    EXPECT_EQ(five, file_size_stat(path.c_str()));
    EXPECT_EQ(shell("stat -c %s " + path), std::to_string(file_size_stat(path.c_str())));
    // This offset is 4294967303, which cut to 32 bits would be 7. The file is shortened to end one
    // byte after it, so the Z written below is its last byte.
    const int64_t past = (INT64_C(4) << 30) + 7;
    ASSERT_EQ(1, set_file_length(path.c_str(), past + 1));
    EXPECT_EQ(shell("stat -c %s " + path), std::to_string(past + 1));
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(past + 1, file_stream_length32(f));
    ASSERT_EQ(0, fseeko(f, past, SEEK_SET));
    fputc('Z', f);
    // A stream open for update needs a flush or a seek between writing and reading.
    fflush(f);
    EXPECT_EQ('Z', char_at_offset(f, past));
    // The hole before the Z reads as a zero byte, which differs from the -1 of a failed read.
    EXPECT_EQ(0, char_at_offset(f, past - 1));
    EXPECT_EQ(past + 1, seek_before_last_lines(f, 0));
    char* buf = nullptr;
    // The limit matters here: 0 would ask for the whole file, over 4 GiB of memory.
    EXPECT_EQ(16, read_stream_alloc(&buf, f, 16));
    std::free(buf);
    fclose(f);
}

TEST(OldFiles, CopiesAgreeWithCmp) {
    ScratchDir dir("oldlib-copy");
    // Exactly two chunks, a few megabytes with a remainder, and one byte.
    for (size_t size : {size_t{40960}, size_t{3 * 1024 * 1024 + 777}, size_t{1}}) {
        std::string bytes(size, '\0');
        // Multiplying by 131 alone repeats every 256 bytes, which would make all 20480-byte chunks
        // the same. The i / 977 term shifts the pattern by about 21 from one chunk to the next, so
        // a repeated or swapped chunk shows in cmp.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
        std::string src = dir.file("src"), dst = dir.file("dst");
        write_bytes(src, bytes);
        EXPECT_EQ(1, copy_file(src.c_str(), dst.c_str(), 1)) << size;
        EXPECT_EQ(0, system(("cmp -s " + src + " " + dst).c_str())) << size;
        EXPECT_EQ(0, copy_file(src.c_str(), dst.c_str(), 0));  // no overwrite
    }
    std::string sub = dir.file("sub");
    mkdir(sub.c_str(), 0755);
    EXPECT_EQ(1, copy_file(dir.file("src").c_str(), sub.c_str(), 0));  // into the folder, its name kept
    EXPECT_EQ(0, system(("cmp -s " + dir.file("src") + " " + sub + "/src").c_str()));
    EXPECT_EQ(0, copy_file(dir.file("missing").c_str(), dir.file("x").c_str(), 1));
    EXPECT_EQ(0, copy_file("", dir.file("x").c_str(), 1));

    FILE* a = stream_of(std::string(40960, 'q'));
    FILE* b = tmpfile();
    fputs("keep", b);
    // The 4 bytes of keep stay in front of the 40960 copied ones, which gives 40964. An empty
    // source, below, is reported as 0.
    EXPECT_EQ(1, copy_stream(a, b, 1));  // appended
    EXPECT_EQ(40964, file_stream_length32(b));
    FILE* e = tmpfile();
    EXPECT_EQ(0, copy_stream(e, b, 0));
    fclose(a);
    fclose(b);
    fclose(e);
}

// The source goes only after a complete copy; a read-only target is never overwritten, even
// for root.
TEST(OldFiles, MoveFile) {
    ScratchDir dir("oldlib-move");
    std::string src = dir.file("a"), dst = dir.file("b");
    write_bytes(src, "payload");
    EXPECT_EQ(1, move_file(src.c_str(), dst.c_str(), 0));
    // read_bytes gives this text for an absent file, which tells a moved source from an emptied
    // one.
    EXPECT_EQ("<missing>", read_bytes(src));
    EXPECT_EQ("payload", read_bytes(dst));

    write_bytes(src, "new");
    // Root may write whatever the permission bits say, so the refusal has to come from looking at
    // the mode. It is restored below so that the next move meets a writable target.
    chmod(dst.c_str(), 0444);
    EXPECT_EQ(0, move_file(src.c_str(), dst.c_str(), 1));
    EXPECT_EQ("new", read_bytes(src));
    EXPECT_EQ("payload", read_bytes(dst));
    chmod(dst.c_str(), 0644);

    // An empty source copies nothing: it is not deleted.
    write_bytes(src, "");
    EXPECT_EQ(0, move_file(src.c_str(), dst.c_str(), 1));
    EXPECT_EQ("", read_bytes(src));
}

TEST(OldFiles, FolderOperations) {
    ScratchDir dir("oldlib-folder");
    std::string in = dir.file("in"), out = dir.file("out");
    mkdir(in.c_str(), 0755);
    mkdir(out.c_str(), 0755);
    mkdir((in + "/sub").c_str(), 0755);
    // Each file holds its own name, so the contents show which file arrived where.
    for (const char* n : {"a.txt", "b.txt", "c.log"}) write_bytes(in + "/" + n, n);

    EXPECT_EQ(1, matches_a_file((in + "/*.txt").c_str()));
    EXPECT_EQ(0, matches_a_file((in + "/*.doc").c_str()));
    EXPECT_EQ(1, matches_a_folder((in + "/*").c_str()));
    EXPECT_EQ(0, matches_a_folder((in + "/*.txt").c_str()));
    EXPECT_EQ(1, matches_a_folder((in + "/").c_str()));
    // Widening byte by byte is right only for an ASCII path, which the scratch folder is taken to
    // have.
    std::u16string wide(in.begin(), in.end());
    EXPECT_EQ(1, dir_exists_wide(wide.c_str()));
    EXPECT_EQ(0, dir_exists_wide(u""));

    EXPECT_EQ(1, move_files_matching((in + "/*.txt").c_str(), out.c_str()));
    EXPECT_EQ("a.txt", read_bytes(out + "/a.txt"));
    EXPECT_EQ("<missing>", read_bytes(in + "/a.txt"));
    EXPECT_EQ(0, move_files_matching("*.txt", out.c_str()));  // no folder part

    write_bytes(out + "/keep.log", "k");
    chmod((out + "/b.txt").c_str(), 0444);  // a read-only file is refused, even for root
    // The count covers the files tried, not those gone: a.txt and b.txt do not match *.log and
    // give 2, although the read-only b.txt stays.
    EXPECT_EQ(2, delete_all_but_matching((out + "/*").c_str(), "*.log"));
    EXPECT_EQ("k", read_bytes(out + "/keep.log"));
    EXPECT_EQ("<missing>", read_bytes(out + "/a.txt"));
    EXPECT_EQ("b.txt", read_bytes(out + "/b.txt"));
    chmod((out + "/b.txt").c_str(), 0644);

    EXPECT_EQ(2, delete_all_in_folder((in + "/*").c_str()));  // c.log and the folder sub
    EXPECT_EQ("<missing>", read_bytes(in + "/c.log"));
    struct stat st;
    EXPECT_EQ(0, stat((in + "/sub").c_str(), &st));  // a folder is not deleted
}

// A lock another process holds is refused; once it is released the file can be locked.
TEST(OldFiles, CanLockFile) {
    ScratchDir dir("oldlib-lock");
    std::string path = dir.file("f");
    write_bytes(path, "x");
    EXPECT_EQ(1, can_lock_file(path.c_str(), 10, 2));
    std::string fifo = dir.file("ready");
    // Opening the pipe for reading waits for a writer, and the other process writes only once it
    // has the lock. After the fgetc the lock is surely held; without this step the check could run
    // too early.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The program is passed inside double quotes to the shell, so it uses only single quotes
    // itself. The variable f keeps the file open, and with it the lock, through the sleep.
    std::string program = "import fcntl, time\nf = open('" + path + "')\nfcntl.flock(f, fcntl.LOCK_EX)\n"
                          "open('" + fifo + "', 'w').write('x')\ntime.sleep(1.5)\n";
    FILE* holder = popen(("python3 -c \"" + program + "\"").c_str(), "r");
    ASSERT_NE(nullptr, holder);
    FILE* ready = fopen(fifo.c_str(), "r");
    ASSERT_NE(nullptr, ready);
    fgetc(ready);
    fclose(ready);
    EXPECT_EQ(0, can_lock_file(path.c_str(), 10, 3));
    // pclose waits for the process to end, and its end releases the lock, so the next check cannot
    // overlap it.
    pclose(holder);
    EXPECT_EQ(1, can_lock_file(path.c_str(), 10, 1));
    EXPECT_EQ(0, can_lock_file(dir.file("missing").c_str(), 10, 1));
}

TEST(OldFiles, SetFileLengthAndAttributes) {
    ScratchDir dir("oldlib-length");
    std::string path = dir.file("new");
    EXPECT_EQ(1, set_file_length(path.c_str(), 100));  // made when missing
    EXPECT_EQ(100, file_size_stat(path.c_str()));
    EXPECT_EQ(1, set_file_length(path.c_str(), 10));
    EXPECT_EQ(10, file_size_stat(path.c_str()));
    chmod(path.c_str(), 0444);
    EXPECT_EQ(0, set_file_length(path.c_str(), 50));  // read-only, even for root
    // Clearing the attributes makes the file writable again, which the next call proves by setting
    // the length that was just refused.
    EXPECT_EQ(1, clear_file_attributes(path.c_str()));
    EXPECT_EQ(1, set_file_length(path.c_str(), 50));
    EXPECT_EQ(0, clear_file_attributes(""));
}
