// The OLE layer and the identity exports.
#include <unistd.h>

#include "hubrix_helpers.h"
#include "lib/strings.h"

using namespace hubrix_test;

using Ole = LeakFree;

// A BSTR points at its first text byte, with the byte length in the 4 bytes before it. The zero
// inside the text must count toward that length, and the 8-byte alignment applies to the text, not
// to the start of the frame.
TEST_F(Ole, BstrFrameHoldsLengthBytesAndTwoZeros) {
    BSTR b = byte_bstr(std::string("a\0b", 3));
    uint32_t length;
    memcpy(&length, b - 4, 4);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(ole_live_bstrs(), bstrs_ + 1);
    SysFreeString(b);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
}

TEST_F(Ole, FreeingForeignOrFreedStringsDoesNothing) {
    // A caller's own frame: 4-byte length, bytes, two zeros.
    alignas(8) char frame[16] = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0};
    // The frame lives on the stack, so SysFreeString has to recognise its own strings before it
    // releases anything. The length check at the end shows that the frame is unchanged.
    SysFreeString(frame + 4);
    BSTR b = byte_bstr("x");
    SysFreeString(b);
    SysFreeString(b);  // a second free is refused, not a double free
    EXPECT_EQ(SysStringByteLen(frame + 4), 3u);
}

TEST_F(Ole, WideTextRoundTripsThroughUtf8) {
    const char* text = "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80";
    std::u16string wide = utf8_to_utf16(text, strlen(text));
    EXPECT_EQ(wide, u"gr\u00FC\u00DF \U0001F600");
    EXPECT_EQ(utf16_to_utf8(wide.data(), wide.size()), text);
    // The literal is split in two because "\xFFa" would be read as one long hex escape. The bad
    // byte becomes U+FFFD and decoding goes on with the next one.
    EXPECT_EQ(utf8_to_utf16("\xFF" "a", 2), u"\uFFFDa");
    char16_t out[4];
    // A length of -1 includes the terminator, and a null buffer of size 0 asks for the room
    // needed: 3 + 1.
    EXPECT_EQ(MultiByteToWideChar("abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar("abc", -1, out, 3), 0);  // no room for the terminator
    EXPECT_EQ(MultiByteToWideChar("abc", -1, out, 4), 4);
}

TEST_F(Ole, ArraysCheckBoundsLocksAndCopyTheirElements) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 2);
    EXPECT_EQ(a->cbElements, sizeof(void*));
    EXPECT_EQ(a->fFeatures & FADF_BSTR, FADF_BSTR);
    BSTR s = byte_bstr("v");
    int32_t i = 2;
    EXPECT_EQ(SafeArrayPutElement(a, &i, s), S_OK);
    SysFreeString(s);  // the array holds its own copy
    i = 3;
    // The index must be refused before the element is looked at, as s has been freed by now.
    EXPECT_EQ(SafeArrayPutElement(a, &i, s), DISP_E_BADINDEX);
    i = 0;
    EXPECT_EQ(SafeArrayPutElement(a, &i, s), DISP_E_BADINDEX);
    i = 2;
    BSTR got = nullptr;
    EXPECT_EQ(SafeArrayGetElement(a, &i, &got), S_OK);
    EXPECT_EQ(take(got), "v");
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(texts_of(copy), (std::vector<std::string>{"", "v"}));
    EXPECT_EQ(SafeArrayLock(a), S_OK);
    // A locked array survives the refused destroy, so it can still be unlocked and then destroyed.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), E_INVALIDARG);  // already gone
}

TEST_F(Ole, TwoDimensionalArraysAreColumnMajor) {
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};  // a(0 to 1, 0 to 2)
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
    for (int32_t x = 0; x < 2; x++)
        for (int32_t y = 0; y < 3; y++) {
            // The indices go in with the last dimension first. Element (x, y) lands in cell x + 2
            // * y, so cell 1 holds 10 and cell 2 holds 1.
            int32_t idx[2] = {y, x};
            int32_t value = x * 10 + y;
            ASSERT_EQ(SafeArrayPutElement(a, idx, &value), S_OK);
        }
    auto* cells = static_cast<int32_t*>(a->pvData);
    EXPECT_EQ(cells[1], 10);  // a(1, 0) follows a(0, 0)
    EXPECT_EQ(cells[2], 1);
    int32_t upper;
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &upper), S_OK);
    EXPECT_EQ(upper, 2);
    SafeArrayDestroy(a);
}

TEST_F(Ole, VariantClearFreesWhatItHolds) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = byte_bstr("x");
    VARIANT copy;
    VariantInit(&copy);
    EXPECT_EQ(VariantCopy(&copy, &v), S_OK);
    // Different pointers mean that the copy owns its own string, so both VARIANTs must be cleared.
    EXPECT_NE(copy.bstrVal, v.bstrVal);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    VARIANT arr = array_variant(byte_array("ab"), VT_UI1);
    EXPECT_EQ(VariantClear(&arr), S_OK);
    EXPECT_EQ(arr.vt, VT_EMPTY);
}

TEST_F(Ole, IdentityExports) {
    EXPECT_EQ(take(LibName()), "hubrix145.so");
    EXPECT_EQ(LibVersion(), 144);  // while the file name says 145
    EXPECT_EQ(take(LibDate()), "20180620");
    EXPECT_EQ(take(LibTime()), "00:36:16");
    EXPECT_EQ(LibUnicode(), 0);
    EXPECT_EQ(CheckNull(), 0);
    EXPECT_EQ(GetPID(), static_cast<int32_t>(getpid()));
    SetLastError(5);
    EXPECT_EQ(GetError(), 5);
    // Puts the error value back to 0, so the 5 does not outlast this case.
    SetLastError(0);
}

TEST(OleFatal, MakestrWithATargetExitsWithTheFatalCode) {
    // The statement runs in a child process, so the exit does not end the test run; the empty
    // pattern accepts any text on standard error.
    EXPECT_EXIT(
        {
            char* target = strdup("x");
            makestr(&target, 4, 'a');
        },
        ::testing::ExitedWithCode(70), "");  // the message goes to standard output
}
