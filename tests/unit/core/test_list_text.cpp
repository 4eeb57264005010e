/*
 * Holds the list text readers and the list writer to tables of expected words and to each other.
 * Small wrappers turn a reader's vector into a plain vector of strings and free it at once, so the
 * tests compare values and own nothing. The table cases fix where the readers part ways on one
 * text, and the round trips write words, read them back and expect the same words. A reader that
 * is given a pointer already set returns 0, so the wrappers start from a null one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/list_text.h"
#include "lib/strings.h"
#include "tests/unit/param_names.h"

namespace {

using Words = std::vector<std::string>;

// Copies the words before the vector is freed. The free call gets the address of this function's
// own copy of the pointer, so the caller must not use its v afterwards. A null slot becomes a
// visible text, because building a std::string from null is undefined.
Words take(char** v, int n) {
    Words w;
    for (int i = 0; i < n; ++i) w.push_back(v[i] ? v[i] : "<null>");
    free_string_array(&v, n);
    return w;
}

Words split(const std::string& t) {
    char** v = nullptr;
    int n = moxelSplitList(t.c_str(), &v, 0);
    return take(v, n);
}
// The default keeps an empty element at the end of the text, which makes the result comparable
// with the other readers: "a {}" gives two words here and one with keep_empty 0.
Words items(const std::string& t, uint16_t keep_empty = 1) {
    char** v = nullptr;
    int n = moxelListItems(t.c_str(), &v, nullptr, 0, keep_empty);
    return take(v, n);
}
// The packed reader: the same elements, laid end to end in the block the first one starts.
Words packed(const std::string& t) {
    char** v = nullptr;
    int qn = 0;
    int n = moxelListItemsPacked(t.c_str(), &v, &qn);
    Words w;
    for (int i = 0; i < n; ++i) {
        w.push_back(v[i]);
        if (i) {
            // Element i must start one byte behind the terminator of its predecessor: for "a bc"
            // the second element lies at offset 2.
            EXPECT_EQ(v[i], v[i - 1] + std::strlen(v[i - 1]) + 1) << "element " << i << " of [" << t << "]";
        }
    }
    if (n == 0) {
        EXPECT_EQ(v, nullptr);
    }
    // The words are copied by now, as they all live in the block released here. The call must also
    // null the pointer.
    moxelFreePackedItems(&v);
    EXPECT_EQ(v, nullptr);
    return w;
}
Words parse_ex(const std::string& t) {
    char** v = nullptr;
    int n = moxelParseListEx(t.c_str(), &v, 0);
    return take(v, n);
}
// This reader has no count-only mode, so expect_counts_agree leaves it out.
Words lines(const std::string& t) {
    char** v = nullptr;
    int n = moxelSplitLines(t.c_str(), &v);
    return take(v, n);
}

// The pointers in v borrow the texts of words, so they are valid just for this call. A limit of 0
// writes all words, 2 the first two. No words give a null text, shown as "<null>"; freeing null
// does nothing.
std::string make(const Words& words, int limit = 0) {
    std::vector<char*> v;
    for (auto& w : words) v.push_back(const_cast<char*>(w.c_str()));
    char* t = moxelMakeList(v.data(), static_cast<int>(v.size()), limit);
    std::string s = t ? t : "<null>";
    std::free(t);
    return s;
}

// The count-only modes must count what the full modes deliver.
void expect_counts_agree(const std::string& t) {
    // One null pointer serves all four calls. A count-only call that stored a vector would be
    // caught by the null checks.
    char** v = nullptr;
    EXPECT_EQ(moxelSplitList(t.c_str(), &v, 1), static_cast<int>(split(t).size())) << t;
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(moxelListItems(t.c_str(), &v, nullptr, 1, 1), static_cast<int>(items(t).size())) << t;
    EXPECT_EQ(moxelListItems(t.c_str(), &v, nullptr, 1, 0), static_cast<int>(items(t, 0).size())) << t;
    EXPECT_EQ(moxelParseListEx(t.c_str(), &v, 1), static_cast<int>(parse_ex(t).size())) << t;
    EXPECT_EQ(v, nullptr);
}

// The three lists are what each reader makes of the same text; the packed reader is held to
// list_items.
struct ReaderCase {
    const char* text;
    Words split_list, list_items, parse_list_ex;
};

class Readers : public ::testing::TestWithParam<ReaderCase> {};

// GoogleTest takes only letters, digits and underscores in a parameter name and wants each name
// once, so the raw text cannot serve.
std::string reader_name(const ::testing::TestParamInfo<ReaderCase>& info) {
    return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.text)});
}

TEST_P(Readers, DeliverTheirOwnElements) {
    const ReaderCase& c = GetParam();
    EXPECT_EQ(split(c.text), c.split_list) << "moxelSplitList of [" << c.text << "]";
    EXPECT_EQ(items(c.text), c.list_items) << "moxelListItems of [" << c.text << "]";
    EXPECT_EQ(packed(c.text), c.list_items) << "moxelListItemsPacked of [" << c.text << "]";
    EXPECT_EQ(parse_ex(c.text), c.parse_list_ex) << "moxelParseListEx of [" << c.text << "]";
    expect_counts_agree(c.text);
}

// The columns differ when quotes, braces or backslashes touch other characters. For a{b c}d the
// first reader takes the braces as ordinary characters and splits at the blank, the second drops
// them and joins the pieces to "ab cd", the third ends an element at each brace. Only the first
// lets a backslash keep a blank inside a word.
INSTANTIATE_TEST_SUITE_P(
    Edges, Readers,
    ::testing::Values(
        ReaderCase{"a\tb", {"a", "b"}, {"a", "b"}, {"a", "b"}},
        ReaderCase{"{a {b c}} d", {"a {b c}", "d"}, {"a {b c}", "d"}, {"a {b c}", "d"}},
        // Empty elements survive in every reader.
        ReaderCase{"{} a", {"", "a"}, {"", "a"}, {"", "a"}},
        ReaderCase{"a \"\"", {"a", ""}, {"a", ""}, {"a", ""}},
        ReaderCase{"\"a b\"c", {"a b", "c"}, {"a bc"}, {"a b", "c"}},
        ReaderCase{"a{b c}d", {"a{b", "c}d"}, {"ab cd"}, {"a", "b c", "d"}},
        // A word glued to a closing brace is not lost.
        ReaderCase{"{a}b c", {"a", "b", "c"}, {"ab", "c"}, {"a", "b", "c"}},
        ReaderCase{"{a}{b}", {"a", "b"}, {"ab"}, {"a", "b"}},
        ReaderCase{"a\\ b c", {"a\\ b", "c"}, {"a\\", "b", "c"}, {"a\\", "b", "c"}},
        ReaderCase{"{a b", {"a b"}, {"a b"}, {"a b"}},
        ReaderCase{"\"a b", {"a b"}, {"a b"}, {"a b"}},
        // Blanks inside braces are the element's own.
        ReaderCase{"{ a } b", {" a ", "b"}, {" a ", "b"}, {" a ", "b"}},
        // A quoted line break stays inside its element.
        ReaderCase{"\"a\nb\"", {"a\nb"}, {"a\nb"}, {"a\nb"}},
        // Braces inside quotes are the element's own.
        ReaderCase{"a \"{b\" c", {"a", "{b", "c"}, {"a", "{b", "c"}, {"a", "{b", "c"}},
        ReaderCase{"  \t \r\n ", {}, {}, {}},
        ReaderCase{"a\r\nb\n\nc", {"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
        // A closing brace that closes nothing is an ordinary character.
        ReaderCase{"a} b", {"a}", "b"}, {"a}", "b"}, {"a}", "b"}},
        ReaderCase{"x\\", {"x\\"}, {"x\\"}, {"x\\"}}),
    reader_name);

// With keep_empty 0 an empty element is dropped at the end of the text and directly before a line
// break. moxelListLength counts as with keep_empty 1, and null counts as an empty text.
TEST(ListItems, EmptyAtTheEndCountsOnlyWhenKept) {
    EXPECT_EQ(items("a {}", 0), (Words{"a"}));
    EXPECT_EQ(items("a {}", 1), (Words{"a", ""}));
    EXPECT_EQ(items("{} \n b", 0), (Words{"", "b"}));  // a blank follows it
    EXPECT_EQ(items("{}\nb", 0), (Words{"b"}));
    EXPECT_EQ(moxelListLength("a {}"), 2);
    EXPECT_EQ(moxelListLength(""), 0);
    EXPECT_EQ(moxelListLength(nullptr), 0);
}

// The flag starts at 7 to prove that the call writes it. It becomes 1 for a closing quote directly
// before the line break and goes back to 0 when a blank follows, also in a count-only call without
// a vector.
TEST(ListItems, ReportsAQuoteBeforeALineBreak) {
    int qn = 7;
    char** v = nullptr;
    EXPECT_EQ(moxelListItems("\"a b\"\nc", &v, &qn, 0, 1), 2);
    free_string_array(&v, 2);
    EXPECT_EQ(qn, 1);
    EXPECT_EQ(moxelListItems("\"a b\" c", nullptr, &qn, 1, 1), 2);
    EXPECT_EQ(qn, 0);
}

TEST(Readers, RefuseAnOccupiedVectorAndEmptyTexts) {
    char* dummy[1] = {nullptr};
    char** v = dummy;
    EXPECT_EQ(moxelSplitList("a b", &v, 0), 0);
    EXPECT_EQ(moxelListItems("a b", &v, nullptr, 0, 1), 0);
    EXPECT_EQ(moxelParseListEx("a b", &v, 1), 0);
    EXPECT_EQ(moxelSplitLines("a b", &v), 0);
    EXPECT_EQ(v, dummy);
    // Back to null, so that the zeros below come from the null and empty texts and not from the
    // refusal above.
    v = nullptr;
    EXPECT_EQ(moxelSplitList(nullptr, &v, 0), 0);
    EXPECT_EQ(moxelSplitList("", &v, 0), 0);
    EXPECT_EQ(v, nullptr);
}

// Lines lose their outer blanks, and empty ones vanish. A brace group is an element of its own
// even in mid-line: its leading blanks go, the line break at its end stays. Quotes are kept as
// text, an empty group gives nothing, and an unclosed one runs to the end.
TEST(SplitLines, LinesAndGroups) {
    EXPECT_EQ(lines("  int a \r\n\n char b[4]\t\n"), (Words{"int a", "char b[4]"}));
    EXPECT_EQ(lines("x y {\t a {b}\n } z"), (Words{"x y", "a {b}\n", "z"}));
    EXPECT_EQ(lines("\"q r\"\n{}\n"), (Words{"\"q r\""}));
    EXPECT_EQ(lines("{a b"), (Words{"a b"}));
}

TEST(MakeList, WritesTheWordsOneBlankApart) {
    EXPECT_EQ(make({"a b", "", "{x y}", "c\td"}), "{a b} {} {{x y}} {c\td}");
    EXPECT_EQ(make({"a b", "", "{x y}", "c\td"}, 2), "{a b} {}");
    EXPECT_EQ(make({"plain", "x\"y", "a\\b"}), "plain {x\"y} a\\b");
    EXPECT_EQ(make({}), "<null>");
    EXPECT_EQ(moxelMakeList(nullptr, 3, 0), nullptr);
    // A null word is written like an empty one, as {}.
    char* words[2] = {nullptr, const_cast<char*>("z")};
    char* t = moxelMakeList(words, 2, 0);
    EXPECT_STREQ(t, "{} z");
    std::free(t);
}

// What the writer can promise for a word: every reader reads it back, or (a word with unbalanced
// braces and a quote or trailing backslash, which list texts cannot escape) only the main reader
// when the word can stand bare, or no reader.
enum Promise { ALL_READERS, MAIN_READER, NONE };
// A word like }{ ends at depth 0 but dips below it, so the dip is remembered apart from the depth.
// For a{" the depth stays 1 and there is a quote, but the word can stand bare: MAIN_READER. A word
// {" x starts with a brace, so it gets NONE.
Promise promise_for(const std::string& w) {
    int depth = 0;
    bool balanced = true;
    for (char c : w) {
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) balanced = false;
    }
    size_t tail = 0;
    while (tail < w.size() && w[w.size() - 1 - tail] == '\\') ++tail;
    if ((balanced && depth == 0) || (w.find('"') == std::string::npos && tail % 2 == 0)) return ALL_READERS;
    bool bare = tail % 2 == 0 && w[0] != '{' && w[0] != '"' && w.find_first_of(" \t\r\n") == std::string::npos;
    return bare ? MAIN_READER : NONE;
}

// The enum runs from the strongest promise to the weakest, so the maximum is the weakest word's,
// and the whole text is judged by it. The list must not be empty: make would return "<null>",
// which reads back as one word.
void expect_round_trip(const Words& words) {
    Promise least = ALL_READERS;
    for (auto& w : words) least = std::max(least, promise_for(w));
    std::string text = make(words);
    if (least <= MAIN_READER) {
        EXPECT_EQ(split(text), words) << "[" << text << "]";
    }
    if (least == ALL_READERS) {
        EXPECT_EQ(items(text), words) << "[" << text << "]";
        EXPECT_EQ(parse_ex(text), words) << "[" << text << "]";
        EXPECT_EQ(moxelListLength(text.c_str()), static_cast<int>(words.size())) << "[" << text << "]";
    }
    expect_counts_agree(text);
}

// Words that need care: each must come back from the readers exactly as written.
TEST(MakeList, AwkwardWordsReadBack) {
    Words words = {"",     " ",       "a b",    "\t",       "line\nbreak", "cr\r\nlf", "{",
                   "}",    "{a",      "a}",     "}{",       "{a}b",        "\"",       "\"q\"",
                   "x\"",  "a\\",     "a\\\\",  "\\",       "$x",          "[exit]",   "a;b",
                   "{}",   "{ }",     "a {b} c", " lead",   "trail ",      "a{ b",     "#c",
                   "\\{",  "x\\ y",  "{\"}",    "\r",       "\n\n",        "a{b",      "} x {{"};
    // A single word with a weaker promise would make expect_round_trip skip comparisons for the
    // whole list, so the list is checked first.
    for (auto& w : words) ASSERT_EQ(promise_for(w), ALL_READERS) << w;
    expect_round_trip(words);
    // No form reads back everywhere: the main reader still does for the bare ones.
    expect_round_trip({"a{\"", "x", "}\"b"});
    EXPECT_EQ(make({"a{\"", "{\" x"}), "a{\" {{\" x}");
}

// Random words over the characters lists care about, and random bytes.
TEST(MakeList, RandomWordsRoundTrip) {
    std::mt19937 rng(12345);
    const char alphabet[] = "ab {}\"\\\t\n\r$[];#";
    for (int round = 0; round < 3000; ++round) {
        Words words(1 + rng() % 6);
        for (auto& w : words) {
            size_t len = rng() % 7;
            // Every third round draws any byte but NUL, which would end the C string early. The
            // other rounds draw from the alphabet, without its terminator.
            for (size_t i = 0; i < len; ++i)
                w.push_back(round % 3 == 2 ? static_cast<char>(1 + rng() % 255)
                                           : alphabet[rng() % (sizeof alphabet - 1)]);
        }
        expect_round_trip(words);
        if (HasFailure()) break;
    }
}

TEST(Readers, LongTextsAndHostileInput) {
    std::string big;
    for (int i = 0; i < 200000; ++i) big += "w{x} ";
    char** v = nullptr;
    EXPECT_EQ(moxelSplitList(big.c_str(), &v, 0), 200000);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v[199999], "w{x}");
    free_string_array(&v, 200000);
    EXPECT_EQ(moxelListLength(big.c_str()), 200000);
    // This reader ends an element at the brace, so each w{x} counts as w and x.
    EXPECT_EQ(moxelParseListEx(big.c_str(), nullptr, 1), 400000);

    // A million unclosed braces form one element. A reader that recursed once per level could run
    // out of stack here.
    std::string deep(1 << 20, '{');
    EXPECT_EQ(moxelSplitList(deep.c_str(), nullptr, 1), 1);
    EXPECT_EQ(moxelListLength(deep.c_str()), 1);
    EXPECT_EQ(moxelParseListEx(deep.c_str(), nullptr, 1), 1);
    std::string closers(1 << 20, '}');
    EXPECT_EQ(moxelListLength(closers.c_str()), 1);
    std::string one(1 << 20, 'q');
    EXPECT_EQ(items(one)[0].size(), one.size());
}

TEST(ListItems, PackedAgreesOnRandomTexts) {
    std::mt19937 rng(777);
    const char alphabet[] = "ab {}\"\\\t\n\r";
    for (int round = 0; round < 20000; ++round) {
        std::string t;
        // One round in a hundred may reach 399 characters, the others stop at 23.
        size_t len = rng() % (round % 100 == 0 ? 400 : 24);
        for (size_t i = 0; i < len; ++i) t.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
        ASSERT_EQ(packed(t), items(t)) << "[" << t << "]";
    }
    std::string big;
    for (int i = 0; i < 100000; ++i) big += i % 3 ? "{} " : "\"x y\" ";
    EXPECT_EQ(packed(big), items(big));
}

// The word end is matched in any case, and a result below 0 is raised to 0: end-9 with last 4
// gives 0. A plain number is not raised, so -3 stays. Other forms, END+1 included, give 0, and so
// does an offset too large to hold.
TEST(ListHelpers, EndIndex) {
    struct {
        const char* text;
        int last, want;
    } cases[] = {{"end", 4, 4},   {"end-2", 4, 2},  {"end-9", 4, 0},  {"END+1", 4, 0},
                 {"end-", 4, 0},  {"7", 4, 7},      {" -3", 4, -3},   {"x", 4, 0},
                 {"End", 9, 9},   {"end-99999999999999999999", 4, 0}, {"endx", 4, 0}};
    for (auto& c : cases) EXPECT_EQ(moxelEndIndex(c.text, c.last), c.want) << c.text;
}

// The text is edited in place, hence the writable arrays. What stands outside the braces is
// dropped; on a return of 0 the text is unchanged.
TEST(ListHelpers, StripBracesAndEscape) {
    char a[] = "x{a {b}}y";
    EXPECT_EQ(moxelStripBraces(a), 1);
    EXPECT_STREQ(a, "a {b}");
    char b[] = "abc";
    EXPECT_EQ(moxelStripBraces(b), 0);
    EXPECT_STREQ(b, "abc");
    char c[] = "{a}{";
    EXPECT_EQ(moxelStripBraces(c), 0);
    EXPECT_STREQ(c, "{a}{");

    char* e = moxelEscapeListChars("a{b}$c[\\]");
    EXPECT_STREQ(e, "a\\{b\\}\\$c\\[\\\\\\]");
    std::free(e);
    // Null gives an allocated empty text, so it is freed like the other.
    e = moxelEscapeListChars(nullptr);
    EXPECT_STREQ(e, "");
    std::free(e);
}

}  // namespace
