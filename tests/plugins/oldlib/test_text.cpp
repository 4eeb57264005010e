// The older build's text and hex routines, against python3's str.find and binascii.
#include "plugins/oldlib/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/plugins/oldlib/oracle.h"
#include "tests/unit/platform/stream_capture.h"

using namespace oldlib;
using oldlib_test::lines;
using oldlib_test::python;

namespace {

// The start counts from 1 and is used by the case-sensitive searches only; the case-insensitive
// ones cover the whole text.
struct search_case {
    const char* text;
    const char* find;
    int start;
};

// The starts fall before, on and after a match, and past the end. "aaab" with "aab" needs a search
// that steps back after a partial match, and "ababab" with "bab" from 3 must skip the match at 2
// and answer 4.
const search_case kSearches[] = {
    {"abcabc", "abc", 1}, {"abcabc", "abc", 2}, {"abcabc", "abc", 4}, {"abcabc", "abc", 5},
    {"abcabc", "abc", 7}, {"abcabc", "c", 6},   {"aaab", "aab", 1},   {"xyz", "xyzw", 1},
    {"Hello World", "world", 1}, {"Hello World", "o W", 3}, {"ababab", "bab", 3}, {"a", "a", 1},
};

// Only the single quote is escaped, so a text in the table must hold no backslash or line break.
std::string py_text(const char* s) {
    std::string out = "'";
    for (const char* p = s; *p; ++p) out += *p == '\'' ? std::string("\\'") : std::string(1, *p);
    return out + "'";
}

}  // namespace

// Case-sensitive and case-insensitive searches from a start position, as python's str.find (on
// the text and on its lower-case form) answers them.
TEST(OldText, SearchesAgreeWithPythonFind) {
    std::string program = "cases = [";
    for (const search_case& c : kSearches)
        program += "(" + py_text(c.text) + "," + py_text(c.find) + "," + std::to_string(c.start) + "),";
    // Python counts from 0 and answers -1 for no match, so s - 1 goes in and + 1 comes out,
    // turning -1 into 0. For "abcabc", "abc", 2 the line is "4 1 4": from the start position,
    // first in any case, last in any case.
    program += "]\nfor t, f, s in cases:\n"
               "    print(t.find(f, s - 1) + 1 if s <= len(t) else 0, t.lower().find(f.lower()) + 1,"
               " t.lower().rfind(f.lower()) + 1)\n";
    std::vector<std::string> want = lines(python(program));
    ASSERT_EQ(std::size(kSearches), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const search_case& c = kSearches[i];
        // The full length is passed as the limit, so it cuts nothing off here; limits that do are
        // tested in SearchEdges.
        int n = static_cast<int>(std::strlen(c.text));
        std::string got = std::to_string(instr_from(c.text, c.find, c.start)) + " " +
                          std::to_string(InStrI_empty_one(c.text, c.find)) + " " +
                          std::to_string(rinstr_nocase_max(n, c.text, c.find));
        EXPECT_EQ(want[i], got) << c.text << " / " << c.find << " from " << c.start;
        // Both forms must agree as long as the searched text is not empty; for an empty one they
        // differ, as SearchEdges shows.
        EXPECT_EQ(instr_from(c.text, c.find, c.start), instr_from_cs(c.text, c.find, c.start)) << c.text;
        EXPECT_EQ(InStrI_empty_one(c.text, c.find), find_text_nocase(c.text, n, c.find)) << c.text;
    }
}

TEST(OldText, SearchEdges) {
    EXPECT_EQ(4, instr_from("abcabc", "abc", 2));
    EXPECT_EQ(0, instr_from("abcabc", "abc", 7));
    EXPECT_EQ(0, instr_from("", "a", 1));
    EXPECT_EQ(0, instr_from("abc", "", 1));
    // An empty search text is found at 1 even with a start past the end, while instr_from answers
    // 0 for it.
    EXPECT_EQ(1, instr_from_cs("abc", "", 9));
    EXPECT_EQ(0, instr_from_cs("ab", "abc", 1));
    EXPECT_EQ(1, InStrI_empty_one("abc", nullptr));
    EXPECT_EQ(0, InStrI_empty_one("", "a"));
    EXPECT_EQ(4, instr_nocase_max("ABCDEF", "def", 6));
    // "def" takes up places 4 to 6, so a limit of 5 cuts its last character and there is no match.
    EXPECT_EQ(0, instr_nocase_max("ABCDEF", "def", 5));
    EXPECT_EQ(1, instr_nocase_max("ABC", "", 0));
    EXPECT_EQ(1, rinstr_nocase_max(5, "abcabc", "ABC"));  // the second one ends past 5
    EXPECT_EQ(4, find_n_nocase("xxxABC", 6, "abc", 3));   // the last place is tried
    EXPECT_EQ(0, find_n("xxxABC", 6, "abc", 3));
    EXPECT_EQ(4, find_n("xxxabc", 6, "abc", 3));
    EXPECT_EQ(0, find_n("xxxabc", 5, "abc", 3));
    EXPECT_EQ(0, find_n(nullptr, 5, "abc", 3));
    // A search length of 0 finds nothing here, unlike the empty text given to instr_nocase_max.
    EXPECT_EQ(0, find_n("abc", 3, "abc", 0));
}

TEST(OldText, CharacterPositionsAndSets) {
    EXPECT_EQ(4, strchr_pos_from("a=b=c", '=', 3));
    // The start position itself is tested: starts 3 and 4 both find the '=' at 4.
    EXPECT_EQ(4, strchr_pos_from("a=b=c", '=', 4));
    EXPECT_EQ(0, strchr_pos_from("a=b", '=', 3));
    // The terminator cannot be searched for with this form, although strchr would find it. The int
    // form below answers 1 for character 0.
    EXPECT_EQ(0, strchr_pos_from("a=b", '\0', 1));
    EXPECT_EQ(0, strchr_pos_from("a=b", '=', 9));
    EXPECT_EQ(1, strchr_pos_int_from("abc", 0, 1));
    EXPECT_EQ(3, strchr_pos_int_from("abc", 'c', 2));
    // The int -1 has to match the byte 0xFF, which it equals once both are narrowed to a char.
    EXPECT_EQ(2, strchr_pos_int_from("a\xff", -1, 1));
    const char16_t wide[] = u"h\u00e9llo h\u00e9";
    // Positions count UTF-16 units, not bytes. The accented letter stands at 2 and 8, and a start
    // of 3 skips the first.
    EXPECT_EQ(8, wcschr_pos_from(wide, u'\u00e9', 3));
    EXPECT_EQ(1, wcsinstr(wide, u"h\u00e9"));
    EXPECT_EQ(6, wcsinstr(wide, u" h\u00e9"));
    EXPECT_EQ(0, wcsinstr(wide, u""));
    EXPECT_EQ(5, strrchr_pos_nocase("aBcAb", 'B'));
    EXPECT_EQ(0, strrchr_pos_nocase(nullptr, 'b'));
    // The answer is where the word begins after the blanks: a space and a tab put it at 3.
    EXPECT_EQ(3, prefix_pos_nocase(" \tSELECT x", "select", 0));
    EXPECT_EQ(1, prefix_pos_nocase("selector", "sel", 0));
    EXPECT_EQ(0, prefix_pos_nocase("  insert", "select", 0));
    // A third argument of 3 compares just three characters, so the differing 'x' and 'z' do not
    // matter; with 0 the whole prefix must match.
    EXPECT_EQ(1, prefix_pos_nocase("SELx", "selz", 3));
    // The order in the text decides, not the order in the set: '=' comes before ':' in the text.
    EXPECT_EQ('=', first_set_char("key=val:x", ":="));
    EXPECT_EQ(0, first_set_char("key", ":="));
    EXPECT_EQ('#', first_set_char_after_blanks(" \t# note", "#;"));
    // Only the first character after the blanks is tested. It is 'x', so the later '#' does not
    // count.
    EXPECT_EQ(0, first_set_char_after_blanks(" x # note", "#;"));
    const char* text = "key=value";
    EXPECT_EQ(text + 3, strpbrk_ptr(text, "=:"));
    char buffer[] = "  \t word";
    char* cursor = buffer;
    EXPECT_STREQ("word", skip_chars_in_set(&cursor, " \t"));
}

TEST(OldText, Tests) {
    EXPECT_EQ(1, is_blank_text("  \t"));
    EXPECT_EQ(1, is_blank_text(nullptr));
    EXPECT_EQ(1, is_blank_text(""));
    EXPECT_EQ(0, is_blank_text(" a "));
    EXPECT_EQ(1, all_in_set("abba", "ab"));
    EXPECT_EQ(0, all_in_set("abc", "ab"));
    // An empty text has no character outside the set, so it passes; is_digit_pattern treats it the
    // same way.
    EXPECT_EQ(1, all_in_set("", "ab"));
    EXPECT_EQ(1, all_in_set_int("abba", "ab"));
    EXPECT_EQ(0, all_in_set_int("abc", "ab"));
    // Dots, spaces and the wildcards '*' and '?' are accepted beside digits; a letter is not.
    EXPECT_EQ(1, is_digit_pattern("12.3 4*?"));
    EXPECT_EQ(1, is_digit_pattern(""));
    EXPECT_EQ(0, is_digit_pattern("12a"));
}

TEST(OldText, CopiesAndLengths) {
    char out[32];
    // The fill makes a stray terminator visible: out[3] has to be 'x' still after copying three
    // characters.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(3, copy_n(out, "abcdef", 3));
    EXPECT_EQ('x', out[3]);  // no terminator
    // The count includes the terminator: three letters and the NUL make 4.
    EXPECT_EQ(4, strcpy_count(out, "abc"));
    // The limit of 4 counts characters without the terminator, and the result points at that
    // terminator, ready for appending.
    char* end = strcpy_max_end(out, "abcdef", 4);
    EXPECT_STREQ("abcd", out);
    EXPECT_EQ(out + 4, end);
    std::strcpy(out, "ab");
    // The test writes the terminator through the returned end itself, so it does not depend on the
    // routine having done so.
    end = strncat_end(out, "cdef", 2);
    *end = '\0';
    EXPECT_STREQ("abcd", out);
    end = strcat_end(out, "XY");
    *end = '\0';
    EXPECT_STREQ("abcdXY", out);
    char16_t w[8];
    EXPECT_EQ(0, std::u16string(u"ab").compare(wcscpy_max(w, u"abc", 2)));
    EXPECT_EQ(0, strlen_safe(nullptr));
    EXPECT_EQ(3, strlen_nonnull("abc"));
    EXPECT_STREQ("q", char_text_static('q'));
    // A null pointer is a valid start: the first append creates the block, and the caller frees it
    // in the end.
    char* s = nullptr;
    append_bytes_dynamic(&s, "ab", 2);
    append_bytes_dynamic(&s, "c\0d", 3);
    EXPECT_EQ(0, std::memcmp(s, "abc\0d", 6));  // the NUL is kept; the terminator follows
    std::free(s);
    char* d = strdup_plain("xy");
    EXPECT_STREQ("xy", d);
    std::free(d);
    EXPECT_EQ(nullptr, strdup_plain(nullptr));
}

TEST(OldText, EditsAndPieces) {
    char words[] = "hello-world foo_bar baz";
    // Only a blank starts a new word, so the letters after '-' and '_' stay small. With 0 just the
    // first letter of the text changes. The edit is made in place, which is why the inputs are
    // arrays and not literals.
    EXPECT_STREQ("Hello-world Foo_bar Baz", capitalise_words(words, 1));
    char first[] = "one two";
    EXPECT_STREQ("One two", capitalise_words(first, 0));

    // The text must come from malloc and is passed by address, since an insertion may move the
    // block.
    char* t = strdup("abef");
    insert_text_dynamic(&t, "cd", 2);
    EXPECT_STREQ("abcdef", t);
    insert_text_dynamic(&t, "!", 99);  // beyond the end: unchanged
    EXPECT_STREQ("abcdef", t);
    // The clamped form treats 99 as the end of the text, place 6, and so appends; the plain form
    // left the text alone.
    insert_text_dynamic_clamped(&t, "!", 99);
    EXPECT_STREQ("abcdef!", t);
    std::free(t);
    char* e = strdup("");
    insert_text_dynamic_clamped(&e, "new", 3);
    EXPECT_STREQ("new", e);
    std::free(e);
    char* none = nullptr;
    // A null text stays null: nothing is allocated for the insertion.
    EXPECT_EQ(nullptr, insert_text_dynamic_clamped(&none, "x", 0));

    char out[300];
    EXPECT_STREQ("key", text_before_char("key=value", out, sizeof out, '='));
    EXPECT_STREQ("value", text_after_char("key=value", out, sizeof out, '='));
    // Without the separator both pieces are empty; the whole text is never taken as the key.
    EXPECT_STREQ("", text_before_char("key", out, sizeof out, '='));
    EXPECT_STREQ("", text_after_char("key", out, sizeof out, '='));
    EXPECT_STREQ("key", text_before_char_static("key=value", '='));
    EXPECT_STREQ("value", text_after_char_static("key=value", '='));
}

// The output size is kept: a small buffer gets what fits, and a long piece stops at 256.
TEST(OldText, PiecesRespectTheirOutputSize) {
    char small[6];
    std::memset(small, '#', sizeof small);
    char guard[8];
    std::memset(guard, '#', sizeof guard);
    // Six bytes hold five characters and the terminator, so "abcdefgh" is cut to "abcde".
    EXPECT_STREQ("abcde", text_before_char("abcdefgh=1", small, sizeof small, '='));
    EXPECT_STREQ("12345", text_after_char("k=123456789", small, sizeof small, '='));
    EXPECT_EQ(std::string(8, '#'), std::string(guard, 8));
    std::string long_value(400, 'v');
    char big[400];
    // The buffer would hold 399 characters, so the stop at 256 comes from the routine's own limit
    // and not from the size passed.
    EXPECT_EQ(256u, std::strlen(text_after_char(("k=" + long_value).c_str(), big, sizeof big, '=')));
    // With one byte there is room for the terminator alone.
    char one[1];
    EXPECT_STREQ("", text_before_char("a=b", one, 1, '='));
}

// Hex texts of every byte value agree with binascii; the grouped form with its separators.
TEST(OldText, HexAgreesWithBinascii) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // binascii writes small letters, hence the upper() to match the routines under test.
    std::string want = lines(python("import binascii\nprint(binascii.hexlify(bytes(range(256))).decode().upper())"))[0];
    EXPECT_EQ(want, bytes_to_hex_held(bytes.data(), 256));
    // This form stops at the first NUL, so it starts at byte 1, and the two digits "00" of byte 0
    // are dropped from the expected text.
    EXPECT_EQ(want.substr(2), text_to_hex_held(bytes.c_str() + 1));
    unsigned char* back = hex_to_bytes_alloc(want.c_str());
    ASSERT_NE(nullptr, back);
    // The length is explicit because the first byte is 0; a string comparison would end there at
    // once.
    EXPECT_EQ(0, std::memcmp(back, bytes.data(), 256));
    std::free(back);
    // An odd last digit pairs with the terminator, inside the block.
    unsigned char* odd = hex_to_bytes_alloc("41f");
    ASSERT_NE(nullptr, odd);
    EXPECT_EQ(0x41, odd[0]);
    EXPECT_EQ(0, odd[2]);
    std::free(odd);
    EXPECT_EQ(nullptr, hex_to_bytes_alloc("4"));
    EXPECT_EQ(nullptr, text_to_hex_held(""));
    EXPECT_EQ(nullptr, bytes_to_hex_held("a", 0));

    const unsigned char four[] = {1, 2, 3, 4};
    // With groups of 2 a space follows the first byte of a pair and a dash the second, also after
    // the last pair. Size 0 means no separators. With size 1 the first byte still gets a space and
    // the others a dash.
    EXPECT_STREQ("01 02-03 04-", bytes_to_hex_grouped_held(four, 4, 2));
    EXPECT_STREQ("01020304", bytes_to_hex_grouped_held(four, 4, 0));
    EXPECT_STREQ("01 02-03-04-", bytes_to_hex_grouped_held(four, 4, 1));
    EXPECT_EQ(nullptr, bytes_to_hex_grouped_held(four, 0, 2));

    EXPECT_EQ(127, hex2_value("7f"));
    EXPECT_EQ(255, hex2_value("FF"));
    // Exactly two hex digits are needed. Anything shorter, longer or with another letter gives 0,
    // so a caller cannot tell bad input from "00".
    EXPECT_EQ(0, hex2_value("7"));
    EXPECT_EQ(0, hex2_value("7g"));
    EXPECT_EQ(0, hex2_value("7ff"));
    EXPECT_EQ(11, hex_digit_value_or_zero('b'));
    EXPECT_EQ(0, hex_digit_value_or_zero('z'));
}

TEST(OldText, HexDumps) {
    capture::pipe_stream p;
    const unsigned char two[] = {0x41, 0xFF};
    // A line length of 0 means no line ends. This form writes small letters, the HTML form
    // capitals in brackets.
    print_hex(two, 2, 0);
    EXPECT_EQ("41ff", p.text());
    print_hex("abc", 0, 2);  // up to the NUL, a line end after the second byte
    EXPECT_EQ("6162\n63", p.text());
    print_hex_html(two, 2, 1);
    EXPECT_EQ("<pre>[41][FF]\n</pre>", p.text());  // never a line end after the first byte
}

TEST(OldText, StreamToHex) {
    FILE* in = tmpfile();
    FILE* out = tmpfile();
    ASSERT_TRUE(in && out);
    // The zero byte shows that the length comes from the stream and not from a NUL. 0xFF shows
    // that a byte is not mistaken for the end of the file, which it would equal as a signed char.
    fwrite("\x00\x7f\xff", 1, 3, in);
    // Moving back is needed before reading what was just written; C also requires a repositioning
    // or flush between writing and reading the same stream.
    rewind(in);
    // The result counts the bytes read, 3, not the 6 digits written.
    EXPECT_EQ(3, stream_to_hex(in, out));
    rewind(out);
    char buf[16] = {};
    // One byte less than the zeroed buffer is read, so the text is terminated whatever its length.
    fread(buf, 1, sizeof buf - 1, out);
    EXPECT_STREQ("007fff", buf);
    fclose(in);
    fclose(out);
}
