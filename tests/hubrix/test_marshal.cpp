// BSTR, VARIANT and SAFEARRAY marshalling exports.
#include "hubrix/marshal.h"
#include "hubrix_helpers.h"

using namespace hubrix_test;

using Marshal = LeakFree;

TEST_F(Marshal, AnsiAndWideConversions) {
    // The two bytes C3 A9 are one UTF-8 letter, so three bytes become two wide characters.
    BSTR w = AToB("h\xC3\xA9", 0);
    EXPECT_EQ(wide_of(w), u"h\u00E9");
    EXPECT_EQ(take(BToA(w, 0)), "h\xC3\xA9");
    EXPECT_EQ(BToA(w, 2), nullptr);  // the counted size no longer fits the text
    SysFreeString(w);
    EXPECT_EQ(AToB("abc", 2), nullptr);
    EXPECT_EQ(AToB(nullptr, 0), nullptr);
    VARIANT v;
    AToBV(&v, "ab");
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(wide_of(v.bstrVal), u"ab");
    VariantClear(&v);
    AToAV(&v, "ab");
    EXPECT_EQ(v.vt, VT_LPSTR);
    // The type says LPSTR, but the text hangs on `bstrVal` and is read as a counted byte string.
    EXPECT_EQ(bytes_of(v.bstrVal), "ab");
    VariantClear(&v);
    EXPECT_EQ(AToAV(&v, nullptr)->vt, VT_EMPTY);
}

TEST_F(Marshal, DToAWritesFixedPoint) {
    // The decimal point stays even with no decimals, so 7 becomes "7.", and short fractions are
    // filled up with zeros, as in "0.050".
    struct { double value; int decimals; const char* text; } cases[] = {
        {-2.5, 1, "-2.5"}, {7, 0, "7."}, {123.4, 0, "123."}, {0.05, 3, "0.050"}, {1.25, 2, "1.25"},
    };
    for (auto& c : cases) EXPECT_EQ(take(DToA(c.value, c.decimals)), c.text) << c.value;
    // Infinity has no fixed-point form and gives null.
    EXPECT_EQ(DToA(1.0 / 0.0, 2), nullptr);
}

TEST_F(Marshal, ByteStringsAndCHeapStrings) {
    BSTR zeros = byte_bstr(std::string("a\0b", 3));
    EXPECT_EQ(take(ANSIStr(zeros)), std::string("a\0b", 3));  // by the byte length
    EXPECT_EQ(SysLen(zeros), 3);
    SysFreeString(zeros);
    EXPECT_EQ(CStrToVBStr(""), nullptr);
    // The copy is handed out as a plain integer holding its address. The caller owns it and gives
    // it back once through `CStrFree`, which answers a zero address with VB_FALSE.
    intptr_t copy = VBStrToCStr("text");
    EXPECT_STREQ(reinterpret_cast<char*>(copy), "text");
    EXPECT_EQ(CStrLen(reinterpret_cast<char*>(copy)), 4);
    EXPECT_EQ(ANSIStrLen(reinterpret_cast<char*>(copy)), 4);
    EXPECT_EQ(CStrFree(copy), VB_TRUE);
    EXPECT_EQ(CStrFree(0), VB_FALSE);
    EXPECT_EQ(CStrAlloc(0), 0);
    EXPECT_EQ(StrCast(-5), -5);
    EXPECT_EQ(LongCast(INTPTR_MAX), INTPTR_MAX);  // pointer-sized, never cut
}

TEST_F(Marshal, IsUnicodeTellsWideFromByteStrings) {
    // The letters are the same and only the bytes differ: 61 62 against 61 00 62 00. The single
    // byte has an odd length, which wide text cannot have.
    BSTR bytes = byte_bstr("ab"), wide = wide_bstr(u"ab"), one = byte_bstr("a");
    EXPECT_EQ(IsUnicode(bytes), VB_FALSE);
    EXPECT_EQ(IsUnicode(wide), VB_TRUE);
    EXPECT_EQ(IsUnicode(one), VB_FALSE);
    EXPECT_EQ(IsUnicode(nullptr), VB_FALSE);
    SysFreeString(bytes);
    SysFreeString(wide);
    SysFreeString(one);
}

TEST_F(Marshal, FreeANSIStrAnswersTrueAfterAFreeWhateverTheLastError) {
    BSTR s = byte_bstr("x");
    // An error code left over from earlier work must not turn a successful free into VB_FALSE.
    SetLastError(87);
    EXPECT_EQ(FreeANSIStr(&s), VB_TRUE);
    EXPECT_EQ(s, nullptr);
    // The first call set the pointer to null, so a second one finds nothing to free and says so.
    EXPECT_EQ(FreeANSIStr(&s), VB_FALSE);
    EXPECT_EQ(FreeANSIStr(nullptr), VB_FALSE);
    SetLastError(0);
    BSTR t = byte_bstr("y");
    FreeString(&t);
    EXPECT_EQ(t, nullptr);
    FreeString(nullptr);
}

TEST_F(Marshal, VariantTests) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(IsValidVariant(nullptr), VB_FALSE);  // never True for no Variant
    EXPECT_EQ(IsValidVariant(&v), VB_FALSE);
    EXPECT_EQ(IsSet(&v), VB_FALSE);
    v.vt = VT_I4;
    v.lVal = 3;
    EXPECT_EQ(IsValidVariant(&v), VB_TRUE);
    EXPECT_EQ(IsSet(&v), VB_TRUE);
    // A scalar counts as 0 elements, not as 1.
    EXPECT_EQ(ElementCount(&v), 0);
    // The extra bit turns type 3 into 0x43, which must be refused although the part below it is a
    // known type.
    v.vt = VT_I4 | 0x0040;
    EXPECT_EQ(IsValidVariant(&v), VB_FALSE);
    EXPECT_EQ(EmptyVariant(nullptr), VB_FALSE);

    VARIANT arr = array_variant(byte_array("abcde", 1), VT_UI1);
    EXPECT_EQ(ElementCount(&arr), 5);
    EXPECT_EQ(GetArrayCount(&arr), 5);
    EXPECT_EQ(GetArrayDimensions(&arr), 1);
    SAFEARRAY* inner = arr.parray;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_ARRAY | VT_BYREF | VT_UI1;
    // `ref` borrows the array through `inner` while `arr` owns it. It is therefore not cleared,
    // and after `EmptyVariant` frees the array neither `ref` nor `inner` may be used.
    ref.pparray = &inner;
    EXPECT_EQ(ElementCount(&ref), 5);
    EXPECT_EQ(EmptyVariant(&arr), VB_TRUE);
    EXPECT_EQ(IsSet(&arr), VB_FALSE);
    arr.vt = VT_ARRAY | VT_UI1;  // an array Variant without an array
    EXPECT_EQ(IsSet(&arr), VB_FALSE);
    EXPECT_EQ(GetArrayDimensions(&arr), 0);
}

TEST_F(Marshal, ByteArraysOfText) {
    VARIANT v;
    CArray(&v, "abc", 3);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    // The 3 passed to `CArray` is the lower bound of the array; the length comes from the text and
    // happens to be 3 as well.
    EXPECT_EQ(sa_lower(v.parray), 3);
    EXPECT_EQ(std::string(static_cast<char*>(v.parray->pvData), sa_count(v.parray)), "abc");
    VariantClear(&v);
    EXPECT_EQ(CArray(&v, "", 0)->vt, VT_EMPTY);

    BSTR empty = byte_bstr("");
    CStrConv(&v, &empty);
    ASSERT_EQ(sa_count(v.parray), 1u);  // only the terminator
    EXPECT_EQ(static_cast<char*>(v.parray->pvData)[0], 0);
    VariantClear(&v);
    SysFreeString(empty);
    BSTR ab = byte_bstr("ab");
    CStrConv(&v, &ab);
    // Unlike `CArray`, this one stores the closing zero, so "ab" takes three bytes.
    EXPECT_EQ(std::string(static_cast<char*>(v.parray->pvData), 3), std::string("ab\0", 3));
    VariantClear(&v);
    SysFreeString(ab);
    EXPECT_EQ(CStrConv(&v, nullptr)->vt, VT_EMPTY);
}

TEST_F(Marshal, PutStringElementRefusesIndicesOutsideTheArray) {
    // The bounds are lower bound 1 and two elements, so just 1 and 2 are valid indices.
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 2);
    EXPECT_EQ(put_string_element(a, 0, "x"), 0);
    EXPECT_EQ(put_string_element(a, 1, "one"), 1);
    EXPECT_EQ(put_string_element(a, 2, "two"), 1);
    EXPECT_EQ(put_string_element(a, 3, "past"), 0);  // lower + count is one past the last
    // Empty text is refused and leaves the old element alone: "two" is still there at the end.
    EXPECT_EQ(put_string_element(a, 2, ""), 0);
    EXPECT_EQ(put_string_element(nullptr, 1, "x"), 0);
    // Only the first three characters are stored, in place of "one".
    EXPECT_EQ(put_string_element_len(a, 1, "abcdef", 3), 1);
    EXPECT_EQ(texts_of(a), (std::vector<std::string>{"abc", "two"}));
    EXPECT_EQ(IsUnicode(static_cast<BSTR*>(a->pvData)[1]), VB_TRUE);
    SafeArrayDestroy(a);
}

TEST_F(Marshal, VariantArrayToSafeArraySkipsByteStrings) {
    VARIANT list[3];
    for (auto& v : list) VariantInit(&v);
    list[0].vt = VT_I4;
    list[0].lVal = 7;
    list[1].vt = VT_BSTR;
    list[1].bstrVal = byte_bstr("ab");  // not wide: skipped
    list[2].vt = VT_BSTR;
    list[2].bstrVal = wide_bstr(u"w");
    int32_t error = -1;
    VARIANT out;
    VariantArrayToSafeArray(&out, list, 3, -4, &error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_VARIANT);
    // The lower bound of -4 that was asked for is raised to 0.
    EXPECT_EQ(sa_lower(out.parray), 0);
    auto* cells = static_cast<VARIANT*>(out.parray->pvData);
    EXPECT_EQ(cells[0].lVal, 7);
    // A skipped entry leaves an empty cell instead of closing the gap, so later entries keep their
    // index.
    EXPECT_EQ(cells[1].vt, VT_EMPTY);
    EXPECT_EQ(wide_of(cells[2].bstrVal), u"w");
    VariantClear(&out);
    VariantArrayToSafeArray(&out, nullptr, 3, 0, &error);
    EXPECT_EQ(error, 1);
    // The list still owns its strings after the call. Since `out` was cleared before, the two must
    // not share any.
    for (auto& v : list) VariantClear(&v);
}

TEST_F(Marshal, GetVariantArrayReadsVisualBasicOrder) {
    // Each bound is a pair of element count and lower bound: two elements from 1.
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {2, 1}};
    SAFEARRAY* a = SafeArrayCreate(VT_BSTR, 2, bounds);
    // Zero-based indices whatever the bounds: element (a-1, b-1) sits at index vector (b-1, a-1).
    auto* cells = static_cast<BSTR*>(a->pvData);
    cells[0] = wide_bstr(u"11");
    cells[1] = byte_bstr("21");
    cells[2] = wide_bstr(u"12");
    // `v` merely wraps `a`. The array is destroyed through `a`, so clearing `v` as well would free
    // it twice.
    VARIANT v = array_variant(a, VT_BSTR);
    EXPECT_EQ(GetVariantArray(&v, 0, 1), nullptr);
    // These bounds start at 1: the zero-based vector of (1, 1) lies outside, so nothing is read.
    EXPECT_EQ(GetVariantArray(&v, 1, 1), nullptr);
    SafeArrayDestroy(a);
    SAFEARRAYBOUND zero[2] = {{2, 0}, {2, 0}};
    a = SafeArrayCreate(VT_BSTR, 2, zero);
    cells = static_cast<BSTR*>(a->pvData);
    cells[0] = wide_bstr(u"11");
    cells[1] = byte_bstr("21");
    // In memory the first index of the vector runs fastest, so cell 1 is vector (1, 0), asked for
    // as (2, 1), and cell 2 is vector (0, 1), asked for as (1, 2).
    cells[2] = wide_bstr(u"12");
    v = array_variant(a, VT_BSTR);
    EXPECT_EQ(take(GetVariantArray(&v, 1, 1)), "11");
    EXPECT_EQ(take(GetVariantArray(&v, 2, 1)), "21");
    EXPECT_EQ(take(GetVariantArray(&v, 1, 2)), "12");
    // `SafeArrayDestroy` refuses a locked array, so a lock left behind by the reads would leak it.
    EXPECT_EQ(a->cLocks, 0u);
    SafeArrayDestroy(a);
}

TEST_F(Marshal, VariantToArrayConvertsEveryElement) {
    VARIANT v = array_variant(bstr_array({"a", "b", "c"}, 1, true), VT_BSTR);
    SAFEARRAY* target = bstr_array({"old"});  // replaced, and freed
    // The flag -1 asks for byte strings and 0 keeps the wide ones. The lower bound of the source
    // is kept, and the source itself can be converted again below.
    EXPECT_EQ(VariantToArray(&v, &target, -1), 3);
    EXPECT_EQ(sa_lower(target), 1);
    EXPECT_EQ(texts_of(target), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(IsUnicode(static_cast<BSTR*>(target->pvData)[2]), VB_FALSE);  // the last one too
    SafeArrayDestroy(target);
    target = nullptr;
    EXPECT_EQ(VariantToArray(&v, &target, 0), 3);
    EXPECT_EQ(IsUnicode(static_cast<BSTR*>(target->pvData)[0]), VB_TRUE);  // a plain copy
    SafeArrayDestroy(target);
    VariantClear(&v);

    SAFEARRAY* va = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    auto* cells = static_cast<VARIANT*>(va->pvData);
    cells[0].vt = VT_BSTR;
    cells[0].bstrVal = wide_bstr(u"s");
    cells[1].vt = VT_I4;
    v = array_variant(va, VT_VARIANT);
    target = nullptr;
    EXPECT_EQ(VariantToArray(&v, &target, 0), 2);
    // The number yields empty text, yet it still takes its place and counts towards the 2.
    EXPECT_EQ(texts_of(target), (std::vector<std::string>{"s", ""}));
    SafeArrayDestroy(target);
    VariantClear(&v);
    v = array_variant(byte_array("ab"), VT_UI1);
    target = nullptr;
    // An array of bytes holds no strings: the result is 0 and there is no new array to free.
    EXPECT_EQ(VariantToArray(&v, &target, 0), 0);
    VariantClear(&v);
}
