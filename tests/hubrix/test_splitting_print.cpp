// Splitting, joining, sorting and filtering, and the PrintR dump read back from a pipe.
#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

// Exercises the functions that split, join, filter and sort string arrays, and the dump that
// prints VARIANTs. The splitters fill a caller's VARIANT and return its address, so take_array can
// read and clear the result in one expression; a result without pieces is VT_EMPTY. The sorts
// rearrange the source array and also fill a second VARIANT or report success. The dump cases make
// their calls first and then examine the text that written() returns.
class Splitting : public LeakFree {};

// Copies the texts out before it clears the VARIANT, so the list outlives the array. The VT_ARRAY
// bit is tested first because parray has a meaning only when it is set, and "(none)" keeps a
// missing array apart from an empty one.
std::vector<std::string> take_array(VARIANT* v) {
    if (!(v->vt & VT_ARRAY) || !v->parray) return {"(none)"};
    std::vector<std::string> t = texts_of(v->parray);
    VariantClear(v);
    return t;
}
using list = std::vector<std::string>;

class Dump : public ConsoleOutput {};

}  // namespace

TEST_F(Splitting, TokensAndPieces) {
    // v goes in without VariantInit, so the splitters must treat it as pure output and not try to
    // free what it holds.
    VARIANT v;
    EXPECT_EQ(take_array(Tokenise(&v, "a,,b", ",", 0, 0)), (list{"a", "b"}));
    // The last argument keeps empty pieces; with 0, runs of delimiters count as one.
    EXPECT_EQ(take_array(Tokenise(&v, "a,,b", ",", 0, 1)), (list{"a", "", "b"}));
    EXPECT_EQ(take_array(Tokenise(&v, "aXbxc", "x", 0, 1)), (list{"a", "b", "c"}));  // case-insensitive delimiters
    EXPECT_EQ(take_array(Tokenise(&v, "whole", ",", 0, 0)), (list{"whole"}));
    EXPECT_EQ(take_array(Tokenise(&v, "whole", ",", 0, 1)), (list{"whole"}));
    EXPECT_EQ(take_array(Tokenise(&v, "a b", nullptr, 0, 0)), (list{"a", "b"}));
    Tokenise(&v, "", ",", 0, 0);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // The fourth argument becomes the lower bound of the new array.
    Tokenise(&v, "a,b", ",", 3, 0);
    EXPECT_EQ(sa_lower(v.parray), 3);
    VariantClear(&v);
    // Unlike Tokenise, StrSplit matches case unless its last argument is set, and it keeps an
    // empty piece after a final delimiter.
    EXPECT_EQ(take_array(StrSplit(&v, "aXbxc", "x", 0, 0)), (list{"aXb", "c"}));
    EXPECT_EQ(take_array(StrSplit(&v, "aXbxc", "x", 0, 1)), (list{"a", "b", "c"}));
    EXPECT_EQ(take_array(StrSplit(&v, "a,b,", ",", 0, 0)), (list{"a", "b", ""}));
    EXPECT_EQ(take_array(StrSplit(&v, "a b", "", 0, 0)), (list{"a", "b"}));
    // A null delimiter leaves the text whole here, while an empty one splits at blanks; Tokenise
    // splits at blanks for null.
    EXPECT_EQ(take_array(StrSplit(&v, "a b", nullptr, 0, 0)), (list{"a b"}));
    EXPECT_EQ(take_array(CSVSplit(&v, "  \"x\" ,y", 0, 0)), (list{"x", "y"}));
    EXPECT_EQ(take_array(CSVSplit(&v, "a,,b", 0, 0)), (list{"a", "b"}));
    EXPECT_EQ(take_array(CSVSplit(&v, "a;\"b;c\"", 0, ';')), (list{"a", "b", "c"}));  // quotes protect nothing
    EXPECT_EQ(take_array(WordList(&v, "one, two-three  4", 1)), (list{"one", "two-three", "4"}));
    WordList(&v, " ,, ", 0);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(Splitting, ArgumentsReplaceTheArray) {
    SAFEARRAY* args = bstr_array({"old"});
    // Blanks and commas both separate arguments, and the return value is the number of elements in
    // the new array.
    EXPECT_EQ(GetArgs("v=1 name=x,debug", &args, 0), 3);
    EXPECT_EQ(texts_of(args), (list{"v=1", "name=x", "debug"}));
    EXPECT_EQ(ArgFound(&args, "v", 0, 0), VB_TRUE);
    EXPECT_EQ(ArgFound(&args, "verbose", 0, 0), VB_FALSE);  // whole names only
    EXPECT_EQ(ArgFound(&args, "NAME", 1, 0), VB_TRUE);
    EXPECT_EQ(ArgFound(&args, "NAME", 0, 0), VB_FALSE);
    // ArgFound looks for a name followed by "=", so a bare word is not found even though it is in
    // the array.
    EXPECT_EQ(ArgFound(&args, "debug", 0, 0), VB_FALSE);   // no "="
    EXPECT_EQ(take(ArgVal(&args, "name", 0, 0)), "x");
    SafeArrayDestroy(args);
    args = nullptr;
    // The page name counts as an element too, which makes three: page, a=1 and b=. The last has no
    // value, so ArgVal gives null for it.
    EXPECT_EQ(GetCGIArgs("page?a=1&b=", &args, 0), 3);
    EXPECT_EQ(ArgVal(&args, "b", 0, 0), nullptr);
    SafeArrayDestroy(args);
    SAFEARRAY* wide = bstr_array({"x=1", "key=last"}, 0, true);
    EXPECT_EQ(take(ArgVal(&wide, "key", 0, 1)), "last");
    SafeArrayDestroy(wide);
    EXPECT_EQ(GetArgs("", &args, 0), 0);
}

TEST_F(Splitting, JoinAndFilter) {
    VARIANT src = array_variant(bstr_array({"apple", "", "Banana", "cherry"}, 0, true), VT_BSTR);
    // A null delimiter stands for one space, while an empty string joins with nothing in between.
    EXPECT_EQ(take(Join(&src, nullptr, 0)), "apple Banana cherry");  // NULL elements do not count
    EXPECT_EQ(take(Join(&src, "", 0)), "appleBananacherry");
    EXPECT_EQ(take(Join(&src, ", ", 1)), "apple, Banana, cherry");
    VARIANT out;
    // With -1 the elements that contain the text are kept, with 0 those that do not. The NULL
    // element is in neither result.
    EXPECT_EQ(take_array(Filter(&out, &src, "an", -1, 0, 0)), (list{"Banana"}));
    EXPECT_EQ(take_array(Filter(&out, &src, "A", -1, 1, 0)), (list{"apple", "Banana"}));
    EXPECT_EQ(take_array(Filter(&out, &src, "an", 0, 0, 0)), (list{"apple", "cherry"}));
    // Every text contains the empty string, so excluding matches leaves nothing.
    Filter(&out, &src, "", 0, 0, 0);
    EXPECT_EQ(out.vt, VT_EMPTY);
    Filter(&out, &src, "zzz", -1, 0, 0);
    EXPECT_EQ(out.vt, VT_EMPTY);
    VariantClear(&src);
    VARIANT l;
    VariantInit(&l);
    l.vt = VT_I4;
    EXPECT_EQ(Join(&l, ",", 0), nullptr);
    // Pieces that begin beyond Latin-1 (or with a bad byte, stored as U+FFFD) join back as text.
    const struct {
        const char* text;
        const char* joined;
    } splits[] = {{"\xe6\x97\xa5\xe6\x9c\xac,x", "\xe6\x97\xa5\xe6\x9c\xac,x"},
                  {"x,\xd0\x96\xd0\xb0,,y", "x,\xd0\x96\xd0\xb0,y"},
                  {"\xff,a", "\xef\xbf\xbd,a"}};
    for (const auto& c : splits) {
        VARIANT parts;
        StrSplit(&parts, c.text, ",", 0, 0);
        EXPECT_EQ(take(Join(&parts, ",", 0)), c.joined) << c.text;
        Filter(&out, &parts, "x", -1, 0, 0);
        // Both sides are yes-or-no values: the filter result must be empty exactly when the source
        // text has no x. Only the third row is such a case.
        EXPECT_EQ(out.vt == VT_EMPTY, std::string(c.text).find('x') == std::string::npos) << c.text;
        VariantClear(&out);
        VariantClear(&parts);
    }
}

TEST_F(Splitting, SortingInPlaceFreesWhatItDrops) {
    SAFEARRAY* a = bstr_array({"pear", "", "Apple", "apple", "zoo"}, 1);
    ASSERT_EQ(QSortStr(&a, 0, 0, 0), VB_TRUE);
    // The order goes by character code, so the capital A comes before the small one.
    EXPECT_EQ(texts_of(a), (list{"", "Apple", "apple", "pear", "zoo"}));  // NULL first
    ASSERT_EQ(QSortStr(&a, -1, 0, 0), VB_TRUE);
    EXPECT_EQ(texts_of(a), (list{"zoo", "pear", "apple", "Apple", ""}));
    SafeArrayDestroy(a);
    // A Variant array of strings: sorted, each element its own copy, nothing leaks.
    SAFEARRAY* va = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    auto* cells = static_cast<VARIANT*>(va->pvData);
    const char* words[] = {"b", nullptr, "a"};
    for (int i = 0; i < 3; i++)
        if (words[i]) {
            cells[i].vt = VT_BSTR;
            cells[i].bstrVal = byte_bstr(words[i]);
        }
    // The label says VT_BSTR although the cells are VARIANTs, so the sort has to take the element
    // layout from the array itself.
    VARIANT v = array_variant(va, VT_BSTR), out;
    QSort(&out, &v, 0, 0);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
    // The untouched cell stays VT_EMPTY and sorts ahead of the texts, as a NULL string does.
    EXPECT_EQ(cells[0].vt, VT_EMPTY);
    EXPECT_EQ(bytes_of(cells[1].bstrVal), "a");
    EXPECT_EQ(bytes_of(cells[2].bstrVal), "b");
    VariantClear(&out);
    VariantClear(&v);
    // Numbers.
    SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 0, 3);
    // The first two values differ by 4000000000, which overflows 32 bits; a comparison by
    // subtraction would order them wrongly.
    int32_t values[] = {2000000000, -2000000000, 0};
    memcpy(longs->pvData, values, sizeof values);
    VARIANT n = array_variant(longs, VT_I4);
    QSortVal(&out, &n, 0);
    // Points into the source array, which is sorted in place, so the same pointer shows the second
    // sort too.
    auto* sorted = static_cast<int32_t*>(longs->pvData);
    EXPECT_EQ(sorted[0], -2000000000);
    EXPECT_EQ(sorted[1], 0);
    EXPECT_EQ(sorted[2], 2000000000);
    // out holds an array of its own and is cleared before the next call fills it again.
    VariantClear(&out);
    QSortVal(&out, &n, -1);
    EXPECT_EQ(sorted[0], 2000000000);
    VariantClear(&out);
    VariantClear(&n);
    SAFEARRAY* mixed = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    auto* m = static_cast<VARIANT*>(mixed->pvData);
    m[0].vt = VT_R8;
    m[0].dblVal = 2.5;
    m[2].vt = VT_R8;
    m[2].dblVal = -1;
    VARIANT mv = array_variant(mixed, VT_VARIANT);
    QSortVal(&out, &mv, 0);
    EXPECT_EQ(m[0].dblVal, -1.0);
    EXPECT_EQ(m[1].dblVal, 2.5);
    // In a numeric sort the empty cell goes last, the reverse of what the string sort does.
    EXPECT_EQ(m[2].vt, VT_EMPTY);
    VariantClear(&out);
    m[1].vt = VT_I4;  // mixed types: nothing is done
    QSortVal(&out, &mv, 0);
    EXPECT_EQ(out.vt, VT_EMPTY);
    VariantClear(&mv);
}

TEST_F(Dump, SingleValues) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 5;
    EXPECT_EQ(PrintR(&v, -1, 0, 0), 4);
    EXPECT_EQ(PrintR(&v, -1, 0, 1), 4);
    v.vt = 0x8000;
    EXPECT_EQ(PrintR(&v, -1, 0, 0), 0);
    v.vt = VT_CY;
    // Currency is a whole number of ten-thousandths, so -123456 prints as -12.3456.
    v.llVal = -123456;
    PrintR(&v, 0, 0, 1);
    // A decimal of 2^64 + 5, scale 2: the high mantissa word counts.
    unsigned char d[16] = {VT_DECIMAL, 0, 2, 0x80, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    // A decimal fills the first 16 bytes of the VARIANT, type field included, so it is copied over
    // the whole and not into one member. The value is -(2^64 + 5) / 100, about -1.84467e17.
    memcpy(&v, d, 16);
    PrintR(&v, 0, 0, 1);
    // One comparison covers all five calls, so their order above fixes the order of these lines.
    EXPECT_EQ(written(),
              "Variant ByVal  VT_0x0003: Variant->Long    => 5\n"
              "Variant (VT_I4): Variant->Long    => 5\n"
              "Variant  (Invalid: VT_8000)\n"
              "Variant Variant->Currency=> -12.3456\n"
              "Variant Variant->Decimal => -1.84467e+017\n");
}

TEST_F(Dump, Arrays) {
    // The lower bound of 1 is there to show that the dump prints real indices, [1] and [2], and
    // not offsets.
    SAFEARRAY* ints = SafeArrayCreateVector(VT_I2, 1, 2);
    static_cast<int16_t*>(ints->pvData)[0] = 7;
    static_cast<int16_t*>(ints->pvData)[1] = -8;
    VARIANT v = array_variant(ints, VT_I2);
    EXPECT_EQ(PrintR(&v, 0, 0, 1), 2);
    VariantClear(&v);
    SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    auto* cells = static_cast<VARIANT*>(outer->pvData);
    cells[0].vt = VT_I4;
    cells[0].lVal = 1;
    SAFEARRAY* inner = SafeArrayCreateVector(VT_I4, 0, 1);
    static_cast<int32_t*>(inner->pvData)[0] = 9;
    cells[1].vt = VT_ARRAY | VT_I4;
    // The outer array takes over inner here; clearing v frees both, so inner must not be destroyed
    // separately.
    cells[1].parray = inner;
    v = array_variant(outer, VT_VARIANT);
    PrintR(&v, 0, 0, 1);
    VariantClear(&v);
    v = array_variant(bstr_array({"x", ""}), VT_BSTR);
    EXPECT_EQ(PrintR(&v, -1, 0, 1), 2);
    VariantClear(&v);
    EXPECT_EQ(written(),
              "Variant Array->Integer(2)\n(\n\t[1] Integer => 7\n\t[2] Integer => -8\n)\n"
              "Variant Array->Variant(2) [0x200c]\n(\n\t[0] Long    => 1\n\t[1] Array ByVal [VT_0x2003] (1)\n\t(\n\t\t[0] Long    => 9\n\t)\n)\n"
              "Variant (VT_ARRAY|VT_BSTR): Array->String(2)\n(\n\t[0] => String \"x\"\n\t[1] (ByVal) => \"(Null)\"\n)\n");
}

TEST_F(Dump, StrSplitCDeclShowsItsResult) {
    VARIANT v;
    StrSplitCDecl(&v, "a|b", "|", 0, 0);
    EXPECT_EQ(take_array(&v), (list{"a", "b"}));
    std::string out = written();
    // Looks for a part of the text only, so whatever else is printed around the array is left
    // open.
    EXPECT_NE(out.find("(VT_ARRAY|VT_BSTR): Array->String(2)"), std::string::npos) << out;
    SAFEARRAY* a = bstr_array({"p", ""});
    EXPECT_EQ(PrintStringArray(&a, -1), VB_TRUE);
    SafeArrayDestroy(a);
    EXPECT_NE(written().find("\t[0] => String \"p\"\n\t[1] => \"(Null)\"\n)\n"), std::string::npos);
}
