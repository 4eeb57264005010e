// String exports.
#include "hubrix_helpers.h"

using namespace hubrix_test;

using Strings = LeakFree;

// Positions count from 1, which leaves 0 free to mean "not found".
TEST_F(Strings, Searching) {
    EXPECT_EQ(InStrRev("abcabc", "abc", -1, 0), 4);
    EXPECT_EQ(InStrRev("abc", "a", -1, 0), 1);
    // The last argument chooses the comparison: 0 is exact, 1 ignores case and so finds "ABC" at
    // 4. With 2 the answer is 0 even for text that is there.
    EXPECT_EQ(InStrRev("abcABC", "abc", -1, 1), 4);
    EXPECT_EQ(InStrRev("abc", "a", -1, 2), 0);
    // An empty search text matches right at the start position, here 2.
    EXPECT_EQ(InStrRev("abc", "", 2, 0), 2);
    EXPECT_EQ(InChr("abc", 'x'), 0);
    EXPECT_EQ(InChr("abcb", 'b'), 2);
    EXPECT_EQ(InChrRev("abcb", 'b'), 4);
    EXPECT_EQ(InStrI("xxHeLLo", "hello"), 3);
    EXPECT_EQ(InStrI("ab", "abc"), 0);
    // The ? stands for one character of any kind, but the letters around it still obey the case
    // rule, so only InStrIWildcard finds "ABC".
    EXPECT_EQ(InStrWildcard("xabcx", "a?c"), 2);
    EXPECT_EQ(InStrWildcard("xABCx", "a?c"), 0);
    EXPECT_EQ(InStrIWildcard("xABCx", "a?c"), 2);
    // The second argument is a set, not a word: the first character belonging to it is the l at 3.
    EXPECT_EQ(InStrSet("hello", "lo"), 3);
    EXPECT_EQ(InStrSetBool("hello", "xyz"), VB_FALSE);
    EXPECT_EQ(StrCSpan("hello", "o"), 5);
    // The number is the position of the opening bracket. Nested pairs are skipped, here the one at
    // 4 and 6, so the partner is at 8.
    EXPECT_EQ(FindClosingBracket("a(b(c)d)e", 2), 8);
    // A mark that is not a bracket closes itself, so the next slash is the answer.
    EXPECT_EQ(FindClosingBracket("x/abc/y", 2), 6);
    EXPECT_EQ(FindClosingBracket("a(b", 2), 0);
    // The result is opening marks less closing marks, 2 - 1. If both marks are the same, it is
    // their plain count.
    EXPECT_EQ(MatchBrackets("((a)", "(", ")"), 1);
    EXPECT_EQ(MatchBrackets("'a'", "'", "'"), 2);
    EXPECT_EQ(IsAllChar("xxx", "x"), VB_TRUE);
    EXPECT_EQ(IsAllChar("", ""), VB_TRUE);
    EXPECT_EQ(IsAllChar("", "x"), VB_FALSE);
}

TEST_F(Strings, InArrayComparesByteArraysByLength) {
    // The explicit length keeps the bytes after the embedded zero, which a plain literal would
    // lose.
    VARIANT hay = array_variant(byte_array(std::string("a\0bXc", 5)), VT_UI1);
    VARIANT find = array_variant(byte_array(std::string("\0bx", 3)), VT_UI1);
    EXPECT_EQ(InArray(&hay, &find, 0), 0);   // the zero byte does not end the comparison
    // With -1 the case is ignored, so the x matches the X and the match starts at the zero byte.
    EXPECT_EQ(InArray(&hay, &find, -1), 2);
    // The variant owns its array, so it must be cleared before find is assigned again.
    VariantClear(&find);
    find = array_variant(byte_array("c"), VT_UI1);
    EXPECT_EQ(InArray(&hay, &find, 0), 5);
    VariantClear(&find);
    // Arrays of other types are refused, even where the type word shares a bit with 0x11.
    SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 0, 2);
    // VT_UI1 is 0x11 and VT_I4 is 3, so both have the lowest bit set; only a comparison of the
    // whole type tells them apart.
    VARIANT wrong = array_variant(longs, VT_I4);
    EXPECT_EQ(InArray(&hay, &wrong, 0), 0);
    VariantClear(&wrong);
    SAFEARRAY* strings = bstr_array({"a"});
    wrong = array_variant(strings, VT_BSTR);
    // Here the wrong type is on the searched side, so both arguments need the check.
    EXPECT_EQ(InArray(&wrong, &hay, 0), 0);
    VariantClear(&wrong);
    EXPECT_EQ(InArray(nullptr, &hay, 0), 0);
    VariantClear(&hay);
}

TEST_F(Strings, BuildingNewStrings) {
    // A result with no characters left comes back as null, not as an empty string.
    EXPECT_EQ(Replace("aaa", "a", ""), nullptr);
    // Matches are taken from the left and do not overlap: the first two letters become b and the
    // third stays.
    EXPECT_EQ(take(Replace("aaa", "aa", "b")), "ba");
    EXPECT_EQ(take(Replace("abc", "", "x")), "abc");
    EXPECT_EQ(take(ReplaceChar("a.b.c", ".", "/")), "a/b/c");
    EXPECT_EQ(take(StrRev("abc")), "cba");
    // Each word is reversed where it stands; the blank and the line break keep their places.
    EXPECT_EQ(take(ReverseWords("ab cd\r\nef")), "ba dc\r\nfe");
    EXPECT_EQ(take(LowerStr("AbC")), "abc");
    EXPECT_EQ(take(UpperStr("AbC")), "ABC");
    // The last argument picks the occurrence, 0 the first and -1 the last, and the result includes
    // the mark itself.
    EXPECT_EQ(take(MidCharStr("a/b/c", "/", 0)), "/b/c");
    EXPECT_EQ(take(MidCharStr("a/b/c", "/", -1)), "/c");
    EXPECT_EQ(take(MidStrStr("xabyab", "ab", -1)), "ab");
    EXPECT_EQ(MidStrStr("xy", "ab", 0), nullptr);
    EXPECT_EQ(take(InsertString("abc", "X", 0)), "Xabc");
    EXPECT_EQ(take(InsertString("abc", "X", 2)), "aXbc");
    // A position past the end appends, while a negative one is refused with null.
    EXPECT_EQ(take(InsertString("abc", "X", 99)), "abcX");
    EXPECT_EQ(InsertString("abc", "X", -1), nullptr);
    // With -1 the brackets are left out, with 0 they are kept. An empty pair without its brackets
    // has nothing to return, hence the null below.
    EXPECT_EQ(take(BracketStr("a(bc)d", 2, -1)), "bc");
    EXPECT_EQ(take(BracketStr("a(bc)d", 2, 0)), "(bc)");
    EXPECT_EQ(BracketStr("a()d", 2, -1), nullptr);
}

TEST_F(Strings, WordWrapBreaksAfterBlanks) {
    int32_t lines = -1;
    // Five characters would end inside "bbb", so the break moves back to just after the blank,
    // which stays on its line.
    EXPECT_EQ(take(WordWrap("aaa bbb ccc", 5, &lines)), "aaa \r\nbbb \r\nccc");
    EXPECT_EQ(lines, 3);
    // Without a blank to break at, the word is cut at the full width: 3 + 3 + 2.
    EXPECT_EQ(take(WordWrap("abcdefgh", 3, &lines)), "abc\r\ndef\r\ngh");
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(take(WordWrap("short", 10, &lines)), "short");
    EXPECT_EQ(lines, 1);
    // A width of 0 is refused, and the line count is reset rather than left at the 1 of the call
    // before.
    EXPECT_EQ(WordWrap("x", 0, &lines), nullptr);
    EXPECT_EQ(lines, 0);
}

TEST_F(Strings, CaseChangesInPlace) {
    BSTR s = byte_bstr("hello world. i am here");
    // Mode 0 raises the first letter and the one after a full stop; -1 raises the first letter of
    // each word.
    EXPECT_EQ(take(ProperCase(s, 0)), "Hello world. I am here");
    SysFreeString(s);
    s = byte_bstr("hello world");
    EXPECT_EQ(take(ProperCase(s, -1)), "Hello World");
    SysFreeString(s);
    // The zero byte in the middle shows that Rot13 goes by the string's length. A becomes N, b
    // becomes o, and N wraps round to A.
    s = byte_bstr(std::string("Ab\0N", 4));
    EXPECT_EQ(take(Rot13(s)), std::string("No\0A", 4));
    SysFreeString(s);
    BSTR v = byte_bstr("MiXed");
    Lower(&v);
    EXPECT_EQ(bytes_of(v), "mixed");
    Upper(&v);
    EXPECT_EQ(bytes_of(v), "MIXED");
    SysFreeString(v);
}

TEST_F(Strings, CStringDecodesEscapes) {
    // Both numeric escapes mean 65, the letter A: octal 101 is 64 + 1 and hexadecimal 41 is 4 * 16
    // + 1.
    BSTR v = byte_bstr("a\\tb\\101\\x41");
    int32_t error = 0;
    EXPECT_EQ(take(CString(&v, &error)), "a\tbAA");
    // The variable receives the decoded text too, as a string separate from the returned one, so
    // it still has to be freed.
    EXPECT_EQ(bytes_of(v), "a\tbAA");
    SysFreeString(v);
    v = byte_bstr("\\N\\e\\\"");
    EXPECT_EQ(take(CString(&v, &error)), "\n\x1b\"");
    SysFreeString(v);
}

TEST_F(Strings, CStringLeavesTheStringAloneOnABadEscape) {
    // Three good escapes stand before the unknown \q, so decoding straight into the variable would
    // already have changed it when the error turns up.
    BSTR v = byte_bstr("a\\tb\\101\\x41\\q");
    BSTR before = v;
    int32_t error = 0;
    EXPECT_EQ(CString(&v, &error), nullptr);
    EXPECT_EQ(error, 14);
    EXPECT_EQ(v, before);
    EXPECT_EQ(bytes_of(v), "a\\tb\\101\\x41\\q");
    SysFreeString(v);
}

TEST_F(Strings, StrippingReplacesTheVariable) {
    struct { const char* text; const char* chars; bool set; bool left; const char* result; } cases[] = {
        {"xxabx", "x", false, true, "abx"},  {"xxx", "x", false, false, ""},
        {"abc", "", false, false, "abc"},    {"abc", nullptr, false, true, "abc"},
        {"  \tab", " \t", true, true, "ab"}, {"ab.,", ",.", true, false, "ab"},
    };
    for (auto& c : cases) {
        BSTR v = byte_bstr(c.text);
        // The flags select one of four functions: left gives the end to strip, set tells whether
        // chars is a set of characters or is handed to the plain variant.
        BSTR r = c.left ? (c.set ? StripLStr(&v, c.chars) : StripL(&v, c.chars))
                        : (c.set ? StripRStr(&v, c.chars) : StripR(&v, c.chars));
        EXPECT_EQ(bytes_of(v), c.result) << c.text;
        EXPECT_EQ(take(r), c.result) << c.text;
        SysFreeString(v);
    }
}

TEST_F(Strings, VariablesAreFreedWhenReplaced) {
    BSTR v = byte_bstr("abcdef");
    EXPECT_EQ(SliceLeft(&v, 2), VB_TRUE);
    EXPECT_EQ(bytes_of(v), "cdef");
    // Four bytes are left, so this asks for the whole string; that is refused just like a count of
    // 0.
    EXPECT_EQ(SliceLeft(&v, 4), VB_FALSE);
    EXPECT_EQ(SliceLeft(&v, 0), VB_FALSE);
    BSTR w = byte_bstr("w");
    SwapStr(&v, &w);
    EXPECT_EQ(bytes_of(v), "w");
    // The join uses up its first argument and sets it to null, so v must not be freed afterwards.
    BSTR joined = AddString(&v, "+x");
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(take(joined), "w+x");
    BSTR data = byte_bstr(std::string("\0z", 2));
    // A length of 0 takes the whole second string, its leading zero byte included; the count of 1
    // further down takes that byte alone.
    joined = AddBinaryString(&w, data, 0);
    EXPECT_EQ(take(joined), std::string("cdef\0z", 6));
    BSTR a = byte_bstr("ab");
    int16_t error = -1;
    joined = AddHugeBinaryString(&a, &data, 1, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(take(joined), std::string("ab\0", 3));
    SysFreeString(data);
}

TEST_F(Strings, AllocStringHandsOutZeroedBytes) {
    // A fill code of 200 yields zero bytes, whereas 'x', code 120, is used as it is.
    BSTR b = AllocString(4, 200);
    EXPECT_EQ(bytes_of(b), std::string(4, '\0'));
    SysFreeString(b);
    EXPECT_EQ(take(AllocString(3, 'x')), "xxx");
    EXPECT_EQ(AllocString(0, 'x'), nullptr);
    char text[] = "abc";
    // The buffer is overwritten in place and its address returned as an integer, so the text must
    // be a writable array, not a literal.
    EXPECT_EQ(FillString(text, "z"), reinterpret_cast<intptr_t>(text));
    EXPECT_STREQ(text, "zzz");
}

TEST_F(Strings, Counting) {
    // A hyphen inside a word does not split it, and one standing alone is no word.
    EXPECT_EQ(WordCount("well-known words - here"), 3);
    EXPECT_EQ(WordCount(""), 0);
    // Of the seven bytes the two that encode the accented letter drop out, leaving c, a, f, the
    // tab and the exclamation mark.
    EXPECT_EQ(CharCount("caf\xC3\xA9\t!"), 5);  // accented letters do not count
    EXPECT_EQ(CharCount(nullptr), 0);
}
