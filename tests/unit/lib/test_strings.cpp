/*
 * Exercises string helpers through their C interface: bounded copies into fixed buffers, heap
 * strings rewritten through a char**, arrays of heap strings with a separate count, searches,
 * trims, replacements and splitters. The tests hand a helper a literal or a fresh buffer and
 * compare the returned text, position or count. Searches such as instr and strchr_pos count
 * positions from 1 and answer 0 for no match. Where a helper allocates through a pointer argument,
 * the test keeps that pointer, passes it to the next call and frees the result in the end. The
 * table-driven tests run one body over structs, each with its own PrintTo and naming function.
 */
#include "lib/strings.h"
#include "tests/unit/param_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Copies a string_array into comparable form; NULL entries become "<null>".
std::vector<std::string> items(char** a, int n) {
    std::vector<std::string> v;
    // A null entry must be replaced here because building a std::string from a null pointer is
    // undefined. With n of 0 the array is not touched, so a null array gives an empty list.
    for (int i = 0; i < n; ++i) v.push_back(a[i] ? a[i] : "<null>");
    return v;
}

using V = std::vector<std::string>;

// Heap copy for the functions that take a char** and may replace the block, which a literal would
// not allow. The caller frees it.
char* heap(const char* s) { return strdup(s); }

}  // namespace

// ---- Fixed buffers ----------------------------------------------------------------------------------

TEST(StringsFixed, CopyAndAppendAreBoundedAndTerminated) {
    char buf[8];
    // The filler makes a stray write visible: "abc" and its terminator take buf[0] to buf[3], so
    // buf[4] must still be 'Z'.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_STREQ(strcpy_max(buf, "abcdef", 3), "abc");
    EXPECT_EQ(buf[4], 'Z');  // nothing written past max + 1
    EXPECT_STREQ(strcpy_max(buf, "ab", 0), "");
    EXPECT_STREQ(strcpy_max(buf, "ab", -5), "");
    strcpy_max(buf, "ab", 7);
    // The limit counts the appended characters, not the total length: "ab" plus two characters of
    // "cdef" gives "abcd".
    strcat_max(buf, "cdef", 2);
    EXPECT_STREQ(buf, "abcd");
    strcat_max(buf, "xyz", 0);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(strcpy_max(nullptr, "x", 3), nullptr);
    strcat_max(buf, nullptr, 3);
    EXPECT_STREQ(buf, "abcd");
}

TEST(StringsFixed, MakestrFillsAndCountsZeroAsOne) {
    char* s = nullptr;
    EXPECT_STREQ(makestr(&s, 0, 'x'), "x");
    free(s);
    // makestr ends the process when its target is not null, so the pointer is reset after each
    // free.
    s = nullptr;
    EXPECT_STREQ(makestr(&s, 4, ' '), "    ");
    free(s);
    s = nullptr;
    // The count of 0 is again taken as 1, but the one fill character is a terminator, so the text
    // reads as empty.
    EXPECT_STREQ(makestr(&s, 0, '\0'), "");
    free(s);
    s = nullptr;
    EXPECT_EQ(makestr(&s, -1, 'x'), nullptr);
    EXPECT_EQ(s, nullptr);
}

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. The
// empty pattern accepts whatever the child prints to stderr.
TEST(StringsFixedDeathTest, MakestrOnUsedTargetStopsWithFatalCode) {
    char dummy[] = "x";
    char* s = dummy;
    EXPECT_EXIT(makestr(&s, 3, 'a'), testing::ExitedWithCode(MOXEL_FATAL_EXIT), "");
}

TEST(StringsFixedDeathTest, FatalExitWritesMessageAndExits) {
    EXPECT_EXIT(
        {
            fatal_exit("bye", 3);
        },
        testing::ExitedWithCode(3), "");
}

// ---- Dynamic strings --------------------------------------------------------------------------------

TEST(StringsDynamic, AppendGrowsFromNull) {
    char* s = nullptr;
    // The last argument caps how many characters are taken, and 0 means the whole text: 3 takes
    // "hel" from "hello", then 0 appends both characters of "xy".
    EXPECT_STREQ(append_dynamic(&s, "hello", 3), "hel");
    EXPECT_STREQ(append_dynamic(&s, "xy", 0), "helxy");
    EXPECT_STREQ(append_dynamic(&s, "ab", 99), "helxyab");  // never more than the text holds
    char* before = s;
    // A null text adds nothing and must leave the block where it is, hence the pointer comparison
    // instead of a text comparison.
    EXPECT_EQ(append_dynamic(&s, nullptr, 0), before);
    EXPECT_EQ(free_dynamic(&s), nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(free_dynamic(&s), nullptr);  // second call harmless

    EXPECT_STREQ(append_dynamic(&s, "", 0), "");  // allocated empty text, not NULL
    ASSERT_NE(s, nullptr);
    free_dynamic(&s);

    // Appending a string to itself survives the block moving.
    append_dynamic(&s, "abcdefgh", 0);
    // The source points into the block being grown. Each pass appends everything after the first 4
    // characters, so that part doubles: 4, 8, 16 and so on up to 256 after six passes. With the
    // first 4 characters this makes 260, which is 8 + 4 * 63.
    for (int i = 0; i < 6; ++i) append_dynamic(&s, s + 4, 0);
    EXPECT_EQ(std::strlen(s), 8u + 4u * 63u);
    EXPECT_EQ(std::string(s).substr(0, 16), "abcdefghefghefgh");
    free_dynamic(&s);

    EXPECT_STREQ(append_char_dynamic(&s, 'a'), "a");
    EXPECT_STREQ(append_char_dynamic(&s, 'b'), "ab");
    free_dynamic(&s);
}

// ---- String arrays ----------------------------------------------------------------------------------

TEST(StringsArray, AllocMakesEmptyBuffersOrNullEntries) {
    char** a = nullptr;
    ASSERT_NE(alloc_string_array(&a, 3, 5), nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(a[i], nullptr);
        EXPECT_STREQ(a[i], "");
        strcpy_max(a[i], "12345", 5);  // room for length + 1
    }
    // The array does not carry its length, so the count must be the one it was allocated with. The
    // call also sets the pointer to null, ready for the next allocation.
    free_string_array(&a, 3);
    EXPECT_EQ(a, nullptr);
    // A text length of 0 allocates only the array of pointers and leaves its entries null.
    ASSERT_NE(alloc_string_array(&a, 2, 0), nullptr);
    EXPECT_EQ(a[0], nullptr);
    EXPECT_EQ(a[1], nullptr);
    free_string_array(&a, 2);
    EXPECT_EQ(alloc_string_array(&a, 0, 4), nullptr);  // n < 1 returns the current array
}

TEST(StringsArray, AppendCopiesRespectsLimitAndHandlesNulls) {
    char** a = nullptr;
    int n = 0;
    const char* one[] = {"a"};
    // The last argument limits the total number of entries, and 0 means no limit. The result is
    // the new total, which the caller has to store because nothing else records it.
    n = append_string_array(&a, n, one, 1, 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(items(a, n), (V{"a"}));
    EXPECT_NE(a[0], one[0]);  // a copy

    EXPECT_EQ(append_string_array(&a, n, one, 1, 1), 1);  // limit reached: nothing
    EXPECT_EQ(append_string_array(&a, n, one, 1, -1), 1);
    EXPECT_EQ(append_string_array(&a, n, one, 0, 0), 1);
    // Without a target array the answer is 0 and not the count passed in.
    EXPECT_EQ(append_string_array(nullptr, n, one, 1, 0), 0);

    const char* three[] = {"b", nullptr, "d"};
    // One entry is present and the limit is 3, so only two of the three sources fit: "b" and the
    // null entry. "d" is dropped.
    n = append_string_array(&a, n, three, 3, 3);  // capped to the limit
    EXPECT_EQ(n, 3);
    EXPECT_EQ(items(a, n), (V{"a", "b", "<null>"}));

    // Source NULL: rebuilt with n more NULL entries, keeping copies of the first limit texts.
    n = append_string_array(&a, n, nullptr, 2, 2);
    // Three old entries and two new ones make 5. With a null source the limit says how many texts
    // are kept and does not cap the total, so 5 may exceed the limit of 2.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(items(a, n), (V{"a", "b", "<null>", "<null>", "<null>"}));
    free_string_array(&a, n);

    char** none = nullptr;
    // With nothing to keep and a null source, no array is allocated and the count stays 0.
    EXPECT_EQ(append_string_array(&none, 0, nullptr, 2, 0), 0);
    EXPECT_EQ(none, nullptr);
    free_string_array(&none, 0);  // NULL array: nothing
}

TEST(StringsArray, RemoveMovesLastIntoSlot) {
    const char* src[] = {"a", "b", "c"};
    char** a = nullptr;
    int n = append_string_array(&a, 0, src, 3, 0);
    EXPECT_EQ(remove_string_from_array(&a, &n, "x", 0), 3);
    EXPECT_EQ(items(a, n), (V{"a", "b", "c"}));
    EXPECT_EQ(remove_string_from_array(&a, &n, "B", 0), 3);  // exact by default
    EXPECT_EQ(remove_string_from_array(&a, &n, "", 0), 3);
    // Order is not preserved: taking "a" out of {a, b, c} moves "c" into its slot and gives {c,
    // b}. Code that walks the array while removing must look at the same index again.
    EXPECT_EQ(remove_string_from_array(&a, &n, "a", 0), 2);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(items(a, n), (V{"c", "b"}));
    // A last argument of 1 ignores case, so "B" now finds "b", which it did not do above.
    EXPECT_EQ(remove_string_from_array(&a, &n, "B", 1), 1);
    // Removing the last entry also releases the array and nulls the pointer, so no
    // free_string_array call follows.
    EXPECT_EQ(remove_string_from_array(&a, &n, "c", 0), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(n, 0);
}

// ---- Character positions ------------------------------------------------------------------------

TEST(StringsSearch, CharacterPositions) {
    EXPECT_EQ(strchr_pos("abc", 'c'), 3);
    EXPECT_EQ(strchr_pos("abc", 'x'), 0);
    EXPECT_EQ(strchr_pos("abc", '\0'), 0);
    EXPECT_EQ(strchr_pos(nullptr, 'a'), 0);
    EXPECT_EQ(strchr_pos_nocase("abC", 'c'), 3);
    EXPECT_EQ(strrchr_pos("abca", 'a'), 4);
    EXPECT_EQ(strrchr_pos("abc", 'x'), 0);
    // Searching backwards for the terminator finds it, at length + 1, while the forward search
    // above answers 0 for the same character.
    EXPECT_EQ(strrchr_pos("abc", '\0'), 4);
    EXPECT_EQ(strchr_pos_int("a\xE9", -23), 2);  // 0xE9 is -23 as a signed byte
    // 233 is outside the range of a signed byte, so no character can equal it.
    EXPECT_EQ(strchr_pos_int("a\xE9", 0xE9), 0);
    EXPECT_EQ(strchr_pos_int("abc", 0), 0);
    EXPECT_EQ(strpbrk_pos("hello", "lo"), 3);
    // Unlike the standard strcspn, which would give the length 5 here, this answers 0 when no
    // character of the set occurs.
    EXPECT_EQ(StrCSpan("hello", "xyz"), 0);
    EXPECT_EQ(first_of_set_pos("hello", "oh"), 1);
    EXPECT_EQ(strpbrk_pos_nocase("hello", "LO"), 3);
    EXPECT_EQ(strrpbrk_pos("hello", "le"), 4);
    EXPECT_EQ(strrpbrk_pos_nocase("hello", "LE"), 4);
    EXPECT_EQ(strrpbrk_pos("hello", ""), 0);
    // Case folding is ASCII only: bytes above 127 compare as they are.
    EXPECT_EQ(casefold_ascii(0xE9), 0xE9);
    EXPECT_EQ(toupper_ascii('q'), 'Q');
    EXPECT_EQ(tolower_ascii('Q'), 'q');
    EXPECT_EQ(tolower_ascii('['), '[');
}

TEST(StringsSearch, TextPositions) {
    EXPECT_EQ(instr("abcbc", "bc"), 2);
    EXPECT_EQ(rinstr("abcbc", "bc"), 4);
    EXPECT_EQ(InStrI("abc", "BC"), 2);
    EXPECT_EQ(InStrI("abc", "ABCD"), 0);
    EXPECT_EQ(rinstr_nocase("abc", "abcd"), 0);
    EXPECT_EQ(rinstr_nocase("xABxab", "ab"), 5);
    // The backward search must still try the very start of the text, where the only match lies.
    EXPECT_EQ(rinstr("aaa", "aaa"), 1);
    // An empty search text counts as not found, whereas strstr would match it at the start.
    EXPECT_EQ(instr("abc", ""), 0);
    EXPECT_EQ(instr(nullptr, "a"), 0);
    EXPECT_EQ(rinstr("abc", nullptr), 0);
}

TEST(StringsSearch, LengthsAndCounts) {
    EXPECT_EQ(strlen_max("abcdef", 3), 3);
    EXPECT_EQ(strlen_max("ab", 5), 2);
    EXPECT_EQ(strlen_limit("ab", 0), 0);
    EXPECT_EQ(strlen_max(nullptr, 3), 0);
    EXPECT_EQ(count_char("a,b,,c", ','), 3);
    EXPECT_EQ(count_chars_in_set("a\\\\b\\c", "\\"), 2);  // a doubled backslash counts once
    // The pair rule is special to backslashes: two colons in a row count as 2.
    EXPECT_EQ(count_chars_in_set("a::b", ":"), 2);
    EXPECT_EQ(count_chars_in_set_nocase("aAbB", "ab"), 4);
    // The result is the surplus of opening brackets: two opened and one closed leave 1.
    EXPECT_EQ(MatchBrackets("((a)", "(", ")"), 1);
    EXPECT_EQ(MatchBrackets("", "(", ")"), 0);
    EXPECT_EQ(MatchBrackets("(", nullptr, ")"), 0);
    // Only the first character decides, so "+1" qualifies and "a+" does not.
    EXPECT_EQ(is_operator_char("+1"), 1);
    EXPECT_EQ(is_operator_char("a+"), 0);
    EXPECT_EQ(is_operator_char(""), 0);
}

// One text with the results expected from bracket_match and bracket_end for round brackets.
// Positions count from 1. Negative values of match are codes for no result, where end answers 0.
struct BracketCase {
    const char* text;
    int match;
    int end;
};

// gtest finds this overload by argument lookup and uses it to show the parameter. Without it the
// struct would be printed as raw bytes.
void PrintTo(const BracketCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StringsBrackets : public testing::TestWithParam<BracketCase> {};

// gtest demands unique test names made of letters, digits and underscores, and these texts are
// largely brackets. So the text goes through spelled() and the index is passed along with it.
std::string bracket_name(const testing::TestParamInfo<BracketCase>& info) {
    return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.text)});
}

TEST_P(StringsBrackets, MatchAndEnd) {
    const BracketCase& c = GetParam();
    EXPECT_EQ(bracket_match(c.text, '(', ')'), c.match) << c.text;
    EXPECT_EQ(bracket_end(c.text, '(', ')'), c.end) << c.text;
}

// The expected values follow the nesting depth after each character. In "(a(b)c)d" it runs 1, 1,
// 2, 2, 1, 1, 0 and so reaches zero at position 7. In "x(y)" it is zero right after the x, which
// gives 1. In ")(" it goes to -1 and then 0: bracket_match stops at position 1, bracket_end goes
// on to 2.
INSTANTIATE_TEST_SUITE_P(Cases, StringsBrackets,
                         testing::Values(BracketCase{"(a(b)c)d", 7, 7}, BracketCase{"(a", -1, 0},
                                         BracketCase{"x(y)", 1, 1}, BracketCase{"", -3, 0},
                                         BracketCase{"((", -1, 0}, BracketCase{")(", 1, 2}),
    bracket_name);

TEST(StringsSearch, BracketsWithSameOpenAndClose) {
    // With one character for both ends, nesting cannot be counted, so a code of its own comes
    // back. A null text gets -3, the same as the empty text in the table.
    EXPECT_EQ(bracket_match("\"a\"", '"', '"'), -4);
    EXPECT_EQ(bracket_match(nullptr, '(', ')'), -3);
}

TEST(StringsSearch, CopyUntilAny) {
    char out[16];
    EXPECT_STREQ(copy_until_any(out, "key=value", "=;", 0), "key");
    // The copy ends at the first delimiter or at the limit, whichever comes first, and a limit of
    // 0 means none. Without a delimiter the whole text is copied, so the buffer must have room for
    // it.
    EXPECT_STREQ(copy_until_any(out, "key=value", "=;", 2), "ke");
    EXPECT_STREQ(copy_until_any(out, "plain", "=", 0), "plain");
}

// ---- Trimming and in-place edits ---------------------------------------------------------------

struct TrimCase {
    const char* text;
    const char* set;
    const char* left;
    const char* right;
    const char* both;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" set \"" << c.set << '"';
}

class StringsTrim : public testing::TestWithParam<TrimCase> {};

std::string trim_name(const testing::TestParamInfo<TrimCase>& info) {
    const TrimCase& c = info.param;
    return moxel_test::param_name(info.index, {moxel_test::spelled(c.text), moxel_test::spelled(c.set)});
}

TEST_P(StringsTrim, EachEnd) {
    const TrimCase& c = GetParam();
    // The trim functions take a writable buffer and may change it, so each gets its own copy.
    // data() is used because c_str() is const.
    std::string a = c.text, b = c.text, d = c.text;
    EXPECT_STREQ(ltrim_set(a.data(), c.set), c.left);
    EXPECT_STREQ(rtrim_set(b.data(), c.set), c.right);
    EXPECT_STREQ(trim_set(d.data(), c.set), c.both);
}

// The cases cover a text made up entirely of trimmed characters, blanks inside the text that must
// stay, an empty set that trims nothing, and an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, StringsTrim,
                         testing::Values(TrimCase{"  x  ", " ", "x  ", "  x", "x"},
                                         TrimCase{"    ", " ", "", "", ""},
                                         TrimCase{"\t a b \t", " \t", "a b \t", "\t a b", "a b"},
                                         TrimCase{"abc", "", "abc", "abc", "abc"},
                                         TrimCase{"", " ", "", "", ""}),
    trim_name);

TEST(StringsEdit, TrimCharAndSingleRemovals) {
    char a[] = "xxaxx";
    ltrim_char(a, 'x');
    EXPECT_STREQ(a, "axx");
    rtrim_char(a, 'x');
    EXPECT_STREQ(a, "a");
    rtrim_char(a, '\0');
    EXPECT_STREQ(a, "a");
    char b[] = "[ab]]";
    // At most one character goes per call, unlike the trim functions: "[ab]]" becomes "ab]]" and
    // then "ab]", with one bracket left.
    EXPECT_STREQ(remove_first_if_in(b, "["), "ab]]");
    EXPECT_STREQ(remove_last_if_in(b, "]"), "ab]");
    EXPECT_STREQ(remove_first_if_in(b, "x"), "ab]");
    EXPECT_EQ(trim_set(nullptr, " "), nullptr);
    // A null set answers null, while an empty set returns the text unchanged, so callers must not
    // treat the two alike.
    EXPECT_EQ(trim_set(b, nullptr), nullptr);
}

TEST(StringsEdit, DeleteLeft) {
    char a[] = "hello";
    EXPECT_STREQ(delete_left(a, 2, '\0'), "llo");
    char b[] = "hello";
    // A fill character other than the terminator keeps the length: the two places freed at the end
    // are overwritten with it. With '\0' the text becomes shorter instead.
    EXPECT_STREQ(delete_left(b, 2, '*'), "llo**");
    char c[] = "hello";
    // Deleting more than the 5 characters present is refused and changes nothing, but deleting
    // exactly 5 leaves an empty text.
    EXPECT_STREQ(delete_left(c, 6, '\0'), "hello");
    EXPECT_STREQ(delete_left(c, 0, '\0'), "hello");
    EXPECT_STREQ(delete_left(c, 5, '\0'), "");
}

TEST(StringsEdit, CollapsePairs) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"a\\\\\\b", "a\\\\b"}, {"a\\\\b", "a\\b"}, {"\\\\\\\\", "\\\\"}, {"abc", "abc"}};
    // Each pair becomes one character, and a run is not reduced to a single one: three backslashes
    // give two, four give two, two give one. The result points at the new terminator, so its
    // distance from the start is the new length.
    for (auto& c : cases) {
        std::string s = c.in;
        char* end = collapse_char(s.data(), '\\');
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
        EXPECT_EQ(*end, '\0');
        EXPECT_EQ(end - s.data(), static_cast<long>(std::strlen(c.out)));
    }
}

TEST(StringsEdit, ReplaceCharacters) {
    char a[] = "a/b/c";
    EXPECT_STREQ(replace_char(a, '/', '\\'), "a\\b\\c");
    char b[] = "a-b_c";
    EXPECT_STREQ(replace_chars(b, "-_", ' '), "a b c");
    char c[] = "a-b_c";
    // A terminator as replacement removes the characters and closes the gaps. It does not cut the
    // text off at the first match.
    EXPECT_STREQ(replace_chars(c, "-_", '\0'), "abc");
}

// ---- Replacing texts ------------------------------------------------------------------------------

TEST(StringsReplace, FirstInPlaceMovesTailBothWays) {
    char buf[16] = "aXYb";
    // Matching ignores case. The shorter "z" pulls the tail left, and the next call pushes it
    // right for "123", giving 5 characters and a terminator in a buffer of 16.
    EXPECT_STREQ(replace_first_in_place(buf, sizeof buf, "xy", "z"), "azb");
    EXPECT_STREQ(replace_first_in_place(buf, sizeof buf, "Z", "123"), "a123b");
    EXPECT_EQ(replace_first_in_place(buf, sizeof buf, "q", "1"), nullptr);
    EXPECT_STREQ(buf, "a123b");
    // Result must fit with its terminator.
    char small[6] = "abcde";
    // "abcdxy" needs 7 bytes with its terminator and the buffer has 6, so the call answers null
    // and the text must stay whole.
    EXPECT_EQ(replace_first_in_place(small, sizeof small, "e", "xy"), nullptr);
    EXPECT_STREQ(small, "abcde");
    // An empty search text returns the buffer itself, which sets it apart from the null given for
    // no match.
    EXPECT_EQ(replace_first_in_place(small, sizeof small, "", "x"), small);
    // A text that is not terminated inside the given size is left alone.
    char raw[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(replace_first_in_place(raw, sizeof raw, "a", "b"), nullptr);
    EXPECT_EQ(raw[0], 'a');
}

TEST(StringsReplace, FirstChecked) {
    char buf[8] = "abc";
    EXPECT_EQ(replace_first_checked(buf, sizeof buf, nullptr, "x"), nullptr);
    EXPECT_EQ(replace_first_checked(buf, 3, "a", "x"), nullptr);  // the text does not fit
    // Two remaining characters, eight new ones and the terminator make 11 bytes, too many for 8.
    EXPECT_EQ(replace_first_checked(buf, sizeof buf, "a", "12345678"), nullptr);
    EXPECT_STREQ(replace_first_checked(buf, sizeof buf, "b", "BB"), "aBBc");
}

TEST(StringsReplace, FirstAlloc) {
    char* s = heap("ab");
    // The result is the length of the new text, or 0 when nothing was replaced. The block may
    // move, so s must be read again after each call.
    EXPECT_EQ(replace_first_alloc(&s, "b", "xyz"), 4);
    EXPECT_STREQ(s, "axyz");
    EXPECT_EQ(replace_first_alloc(&s, "q", "xyzw"), 0);
    EXPECT_STREQ(s, "axyz");
    EXPECT_EQ(replace_first_alloc(&s, "XYZ", "b"), 2);
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(replace_first_alloc(&s, "", "b"), 0);
    free(s);
}

struct ReplaceAllCase {
    const char* text;
    const char* find;
    const char* repl;
    const char* want;
};

// The replacement is shown beside the text because several cases differ only in how it relates to
// the search text.
void PrintTo(const ReplaceAllCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" " << c.find << " -> " << c.repl;
}

class StringsReplaceAllAlloc : public testing::TestWithParam<ReplaceAllCase> {};

std::string replace_name(const testing::TestParamInfo<ReplaceAllCase>& info) {
    const ReplaceAllCase& c = info.param;
    return moxel_test::param_name(info.index, {c.text, moxel_test::spelled(c.find), moxel_test::spelled(c.repl)});
}

TEST_P(StringsReplaceAllAlloc, Result) {
    const ReplaceAllCase& c = GetParam();
    char* s = heap(c.text);
    // Matching ignores case here too, which is why "A" as a replacement for "a" counts as holding
    // its target: "aA" gives "AA" and the search ends.
    EXPECT_STREQ(replace_all_alloc(&s, c.find, c.repl), c.want);
    free(s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringsReplaceAllAlloc,
    testing::Values(ReplaceAllCase{"a.b.c", ".", "::", "a::b::c"},
                    ReplaceAllCase{"aXbx", "x", "-", "a-b-"},  // ignores case
                    // Rescanning: "aab" -> "ab" -> "b", as repeated first replacement gives.
                    ReplaceAllCase{"aab", "ab", "b", "b"},
                    ReplaceAllCase{"abc", "b", "", "abc"},  // empty replacement: nothing
                    // Replacements holding the target would rescan for ever; each original
                    // occurrence is replaced once.
                    ReplaceAllCase{"a-a", "a", "ab", "ab-ab"},
                    ReplaceAllCase{"x", "x", "yxy", "yxy"},
                    ReplaceAllCase{"aA", "a", "A", "AA"}),
    replace_name);

// Where the replacement does not hold find, the result equals replacing the first occurrence
// until none is left (cascades across the replacement included).
TEST(StringsReplace, AllAllocMatchesRepeatedFirstReplacement) {
    struct {
        const char* text;
        const char* find;
        const char* repl;
    } cases[] = {{"aaaab", "ab", "b"},      {"aabb", "ab", "ba"},   {"abab", "AB", "b"},
                 {"xaaabbby", "ab", "bba"}, {"aXaXa", "xa", "yx"},  {"abcabc", "bc", "cb"},
                 {"aaaa", "aa", "a"},       {"aaa", "a", "bb"},     {"zzz", "zz", "y"}};
    for (auto& c : cases) {
        // Replacing the first match until none is left serves as the reference. For "aabb" with
        // "ab" to "ba" it passes through "abab", "baab" and "baba" to "bbaa". A new case must not
        // have a replacement that contains its search text, ignoring case, or the loop would not
        // end.
        char* want = heap(c.text);
        while (InStrI(want, c.find) > 0) ASSERT_GT(replace_first_alloc(&want, c.find, c.repl), 0);
        char* got = heap(c.text);
        EXPECT_STREQ(replace_all_alloc(&got, c.find, c.repl), want) << c.text << " " << c.find;
        free(want);
        free(got);
    }
}

TEST(StringsReplace, AllAllocIsLinearOnLargeTexts) {
    std::string big;
    // Each of the 200000 pairs grows from "ab" to "acd", hence 600000 characters. No time is
    // measured, so work that grows with the square of the length would show only as a long run.
    for (int i = 0; i < 200000; ++i) big += "ab";
    char* s = heap(big.c_str());
    replace_all_alloc(&s, "b", "cd");
    EXPECT_EQ(std::strlen(s), 600000u);
    EXPECT_EQ(std::string(s, 6), "acdacd");
    free(s);
}

TEST(StringsReplace, AllDynamic) {
    char* s = heap("aaa");
    // An empty replacement deletes the matches here, whereas replace_all_alloc leaves the text
    // alone in that case.
    EXPECT_STREQ(replaces_all_dynamic(&s, "a", ""), "");
    free(s);
    s = heap("abab");
    EXPECT_STREQ(replaces_all_dynamic(&s, "b", "cc"), "accacc");
    EXPECT_STREQ(replaces_all_dynamic(&s, "c", "c"), "accacc");  // no loop, no rescan
    EXPECT_STREQ(replaces_all_dynamic(&s, "", "x"), "accacc");
    EXPECT_STREQ(replaces_all_dynamic(&s, "B", "x"), "accacc");  // byte-wise
    EXPECT_STREQ(replaces_all_dynamic(&s, "aa", "x"), "accacc");
    free(s);
    s = heap("aaaa");
    EXPECT_STREQ(replaces_all_dynamic(&s, "aa", "b"), "bb");  // without overlap
    free(s);
}

TEST(StringsReplace, AllInPlace) {
    char a[] = "aXbX";
    // The function is given no buffer size, so a replacement longer than the search text is
    // refused outright.
    EXPECT_STREQ(replace_all(a, "X", "YY", 0), "aXbX");  // cannot grow
    EXPECT_STREQ(replace_all(a, "X", "Y", 0), "aYbY");
    char b[] = "abAB";
    // The last argument selects matching without case: with 1 both "ab" and "AB" are replaced,
    // with 0 only the first.
    EXPECT_STREQ(replace_all(b, "ab", "c", 1), "cc");
    char c[] = "abAB";
    EXPECT_STREQ(replace_all(c, "ab", "c", 0), "cAB");
}

TEST(StringsSort, OrdersAndCase) {
    const char* src[] = {"b", "A", "c", "a"};
    char** a = nullptr;
    int n = append_string_array(&a, 0, src, 4, 0);
    // The third argument is ascending for 1 and descending for the other values used here, 0 and
    // 2. The fourth ignores case when it is 1.
    sort_strings(a, n, 1, 0);
    EXPECT_EQ(items(a, n), (V{"A", "a", "b", "c"}));
    sort_strings(a, n, 0, 0);
    EXPECT_EQ(items(a, n), (V{"c", "b", "a", "A"}));
    sort_strings(a, n, 1, 1);
    // Without case "A" and "a" compare equal and may come in either order, so only the entries
    // with a fixed place are checked.
    EXPECT_EQ(items(a, n)[3], "c");
    EXPECT_EQ(items(a, n)[2], "b");
    sort_strings(a, n, 2, 1);
    EXPECT_EQ(items(a, n)[0], "c");
    free_string_array(&a, n);
}

// ---- Splitting ------------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    int (*split)(const char*, char***);
    const char* text;
    V want;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name << " \"";
    // Line breaks are spelled out to keep the message on one line. A null text is replaced first
    // because the loop dereferences it.
    for (const char* p = c.text ? c.text : "NULL"; *p; ++p) {
        if (*p == '\r')
            *os << "\\r";
        else if (*p == '\n')
            *os << "\\n";
        else
            *os << *p;
    }
    *os << '"';
}

class StringsSplit : public testing::TestWithParam<SplitCase> {};

std::string split_name(const testing::TestParamInfo<SplitCase>& info) {
    std::string text = moxel_test::spelled(moxel_test::text_or(info.param.text));
    return moxel_test::param_name(info.index, {info.param.name, text});
}

TEST_P(StringsSplit, Fields) {
    const SplitCase& c = GetParam();
    // The array has to start as null, since split_csv refuses a target that is already in use.
    char** a = nullptr;
    int n = c.split(c.text, &a);
    EXPECT_EQ(items(a, n), c.want) << c.name << " '" << (c.text ? c.text : "NULL") << "'";
    // No fields must also mean no allocation, so that a caller may skip the free when the count is
    // 0.
    if (n == 0) {
        EXPECT_EQ(a, nullptr);
    }
    free_string_array(&a, n);
}

// These wrappers fix the delimiters and options so that splitters with different parameters fit
// the one function pointer type in SplitCase. split_tokens treats a run of blanks as one separator
// and adds nothing for trailing ones, but a leading blank yields a null first entry.
int tokens_blank(const char* t, char*** a) { return split_tokens(t, a, " "); }
// Here each comma separates, and an empty field becomes a null entry. Even an empty text counts as
// one such field.
int chars_comma(const char* t, char*** a) { return split_chars(t, a, ","); }
// The last argument decides about empty fields between separators: "a--b----c" gives three fields
// with 0 and four with 1. A separator at the very end adds no field even with 1.
int string_dash(const char* t, char*** a) { return split_string(t, a, "--", 0); }
int string_dash_keep(const char* t, char*** a) { return split_string(t, a, "--", 1); }
int string_nocase_and(const char* t, char*** a) { return split_string_nocase(t, a, "and"); }
// Runs made of either delimiter are skipped at the start, in the middle and at the end, so no
// empty fields appear.
int strtok_blank(const char* t, char*** a) { return split_strtok(t, a, " ,"); }
// Quotes protect the comma in "y,z" and are themselves removed, and empty fields are dropped. A
// line break inside quotes vanishes, joining c and d to "cd", while one outside ends the field.
// The last argument caps the number of fields, with 0 for no cap.
int csv_any(const char* t, char*** a) { return split_csv(t, a, ",", 0); }
int csv_two(const char* t, char*** a) { return split_csv(t, a, ",", 2); }

INSTANTIATE_TEST_SUITE_P(
    Cases, StringsSplit,
    testing::Values(SplitCase{"tokens", tokens_blank, "a  b ", {"a", "b"}},
                    SplitCase{"tokens", tokens_blank, " a", {"<null>", "a"}},
                    SplitCase{"tokens", tokens_blank, "", {}},
                    SplitCase{"chars", chars_comma, "a,,b", {"a", "<null>", "b"}},
                    SplitCase{"chars", chars_comma, "a,", {"a", "<null>"}},
                    SplitCase{"chars", chars_comma, "", {"<null>"}},
                    SplitCase{"string", string_dash, "a--b----c", {"a", "b", "c"}},
                    SplitCase{"string keep", string_dash_keep, "a--b----c", {"a", "b", "", "c"}},
                    SplitCase{"string keep", string_dash_keep, "--a--", {"", "a"}},
                    SplitCase{"string", string_dash, "abc", {"abc"}},
                    SplitCase{"string", string_dash, "", {}},
                    SplitCase{"string", string_dash, nullptr, {}},
                    SplitCase{"nocase", string_nocase_and, "xANDyandAndz", {"x", "y", "z"}},
                    SplitCase{"strtok", strtok_blank, " a, b  c,", {"a", "b", "c"}},
                    SplitCase{"csv", csv_any, "x,\"y,z\",,w", {"x", "y,z", "w"}},
                    SplitCase{"csv max 2", csv_two, "x,\"y,z\",,w", {"x", "y,z"}},
                    SplitCase{"csv", csv_any, "a\"\"b,\"c\r\nd\"\r\ne", {"ab", "cd", "e"}},
                    SplitCase{"csv", csv_any, ",,", {}}),
    split_name);

TEST(StringsSplit, CsvNeedsEmptyTarget) {
    char* one = heap("keep");
    // The target points at a local variable and not at a heap array, so split_csv must neither
    // free nor grow it.
    char** a = &one;
    char** before = a;
    EXPECT_EQ(split_csv("x,y", &a, ",", 0), 0);
    EXPECT_EQ(a, before);
    free(one);
}

TEST(FindClosing, CountsNestingAndAnswersNullWhenUnclosed) {
    const char* text = "{a {b} c} d";
    // The inner pair raises the depth to 2 and brings it back to 1, so the match is the brace at
    // offset 8. The result is a pointer into the text, not a position from 1.
    EXPECT_EQ(find_closing(text, '{', '}'), text + 8);
    EXPECT_EQ(find_closing("[x [y]", '[', ']'), nullptr);
    EXPECT_EQ(find_closing(nullptr, '(', ')'), nullptr);
    const char* paren = "(1)(2)";
    // The search ends as soon as the first group closes, so the second group plays no part.
    EXPECT_EQ(find_closing(paren, '(', ')'), paren + 2);
}
