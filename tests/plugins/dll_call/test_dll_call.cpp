// The DLL-call routines against libc, libm and the callee library built beside the tests: every
// argument and result kind at full width, both forms (handle and name), and each error code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "plugins/framework/dll_call.h"

namespace {

// An empty VARIANT of the type; the makers below fill in its value.
VARIANT typed(uint16_t type) {
    VARIANT x;
    VariantInit(&x);
    x.vt = type;
    return x;
}
VARIANT i8(int64_t v) {
    VARIANT x = typed(VT_I8);
    x.llVal = v;
    return x;
}
VARIANT i4(int32_t v) {
    VARIANT x = typed(VT_I4);
    x.lVal = v;
    return x;
}
VARIANT r8(double v) {
    VARIANT x = typed(VT_R8);
    x.dblVal = v;
    return x;
}
// The VARIANT borrows the pointer and owns nothing, so the string must outlive the call. The cast
// only satisfies the field's type: a callee that writes to its text must not be given a literal
// this way.
VARIANT text(const char* s) {
    VARIANT x = typed(VT_BSTR);
    x.bstrVal = const_cast<char*>(s);
    return x;
}
// The cell must outlive the call and have the width that the type names, since the callee writes
// straight through the pointer.
VARIANT byref(uint16_t type, void* cell) {
    VARIANT x = typed(static_cast<uint16_t>(VT_BYREF | type));
    x.byref = cell;
    return x;
}

// Every test gets its own load of the callee library, matched by one free in TearDown.
class DllCall : public ::testing::Test {
protected:
    void SetUp() override {
        callee = dll_load(MOXEL_TEST_CALLEE);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the handle for null.
        ASSERT_NE(callee, nullptr) << dll_load_error();
    }
    void TearDown() override {
        if (callee) {
            EXPECT_EQ(dll_free(callee), 0);
        }
    }
    dll_module callee = nullptr;
    // Starts at a value other than 0, so that a later check for 0 shows that the call wrote it.
    int32_t error = -1;
};

TEST_F(DllCall, LibcAndLibm) {
    // The second slot is a spare: the count passed with each call, not the array size, says how
    // many arguments are used.
    VARIANT args[2] = {text("hello, world"), VARIANT{}};
    EXPECT_EQ(CallDLLCDecl("libc.so.6", "strlen", &error, 1, args), 12);
    EXPECT_EQ(error, 0);
    args[0] = i4(-5);
    EXPECT_EQ(CallDLLCDecl("libc.so.6", "abs", &error, 1, args), 5);
    args[0] = i8(-1234567890123LL);
    // The value does not fit in 32 bits, so an argument or result cut to an int would show.
    EXPECT_EQ(CallDLL("libc.so.6", "labs", &error, 1, args), 1234567890123LL);
    args[0] = r8(2.0);
    args[1] = r8(10.0);
    EXPECT_EQ(CallDLLCDeclDouble("libm.so.6", "pow", &error, 2, args), 1024.0);
    args[0] = r8(2.0);
    EXPECT_DOUBLE_EQ(CallDLLDouble("libm.so.6", "sqrt", &error, 1, args), std::sqrt(2.0));
    EXPECT_EQ(error, 0);
}

TEST_F(DllCall, ZeroToSevenArguments) {
    EXPECT_EQ(CallDLLCDecl(callee, "callee_zero", &error, 0, nullptr), 42);
    VARIANT one[] = {i8(21)};
    EXPECT_EQ(CallDLLCDecl(callee, "callee_one", &error, 1, one), 42);
    VARIANT two[] = {i4(7), r8(2.5)};
    // 7 + 2.5: an integer and a double in one call, which common 64-bit calling conventions pass
    // in different registers.
    EXPECT_EQ(CallDLLCDeclDouble(callee, "callee_mix2", &error, 2, two), 9.5);
    VARIANT three[] = {i4(1), i4(2), i4(3)};
    // 1 + 10 * 2 + 100 * 3 = 321. The weights make each argument one decimal digit of the answer,
    // so a swapped pair changes it.
    EXPECT_EQ(CallDLL(callee, "callee_sum3", &error, 3, three), 321);
    VARIANT seven[] = {i8(1), i8(2), i8(3), i8(4), i8(5), i8(6), i8(7)};
    EXPECT_EQ(CallDLLCDecl(callee, "callee_sum7", &error, 7, seven), 7654321);
    // Doubles, integers and a text interleaved: each lands in its own place.
    VARIANT mixed[] = {r8(1), i8(2), text("abc"), r8(4), i8(5), r8(6), i8(7)};
    // The text counts by its length: "abc" adds 100 * 3, giving the same digits as the all-integer
    // call above.
    EXPECT_EQ(CallDLLCDeclDouble(callee, "callee_mix7", &error, 7, mixed), 7654321.0);
    EXPECT_EQ(error, 0);
}

TEST_F(DllCall, FullWidthValuesAndSmallTypes) {
    EXPECT_EQ(CallDLLCDecl(callee, "callee_wide", &error, 0, nullptr), 0x123456789ABCDEF0);
    EXPECT_EQ(CallDLLCDecl(callee, "callee_negative", &error, 0, nullptr), -5);
    VARIANT big[] = {i8(int64_t{1} << 40)};
    // Doubling 2^40 gives 2^41; had either the argument or the result been cut to 32 bits, the
    // answer would be 0.
    EXPECT_EQ(CallDLLCDecl(callee, "callee_one", &error, 1, big), int64_t{1} << 41);
    // Bytes and 16-bit values are widened with their sign.
    VARIANT small[3];
    for (VARIANT& v : small) VariantInit(&v);
    small[0].vt = VT_UI1;
    small[0].bVal = 0xFF;
    small[1].vt = VT_I2;
    small[1].iVal = -2;
    small[2].vt = VT_EMPTY;
    // The byte 0xFF arrives as -1, the 16-bit -2 is weighted to -20, and the empty VARIANT passes
    // as 0.
    EXPECT_EQ(CallDLLCDecl(callee, "callee_sum3", &error, 3, small), -1 - 20);
}

TEST_F(DllCall, TextsReferencesAndVariantResults) {
    VARIANT arg[] = {text("four")};
    EXPECT_EQ(CallDLLCDecl(callee, "callee_length", &error, 1, arg), 4);
    // The text result comes back as an address in an integer. It points into the callee library,
    // so it may be read only while the fixture keeps that library loaded.
    int64_t address = CallDLLCDecl(callee, "callee_text", &error, 0, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(address), "from the callee");
    int32_t cell = 7;
    VARIANT ref[] = {byref(VT_I4, &cell)};
    EXPECT_EQ(CallDLLCDecl(callee, "callee_bump", &error, 1, ref), 8);
    EXPECT_EQ(cell, 8);
    double real = 1.25;
    ref[0] = byref(VT_R8, &real);
    CallDLLCDecl(callee, "callee_scale", &error, 1, ref);
    // The result is the changed cell, not the return value. 1.25 and 2.5 are exact in binary, so
    // plain equality is enough.
    EXPECT_EQ(real, 2.5);
    VARIANT value[] = {i8(-77)};
    VARIANT v = CallDLLCDeclVariant(callee, "callee_variant", &error, 1, value);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(v.vt, VT_I8);
    EXPECT_EQ(v.llVal, -77);
    // The same call by library name. The result carries a plain integer, so reading it does not
    // depend on the library.
    v = CallDLLVariant(MOXEL_TEST_CALLEE, "callee_variant", &error, 1, value);
    EXPECT_EQ(v.llVal, -77);
}

TEST_F(DllCall, TwentyArguments) {
    VARIANT args[20];
    int64_t want = 0;
    for (int i = 0; i < 20; ++i) {
        args[i] = i8(i + 1);
        // Argument i + 1 has weight i + 1 in the callee, so the total is the sum of the squares
        // from 1 to 20, which is 2870.
        want += static_cast<int64_t>(i + 1) * (i + 1);
    }
    EXPECT_EQ(CallDLLCDecl(callee, "callee_sum20", &error, 20, args), want);
}

TEST_F(DllCall, Errors) {
    // Lambdas without captures convert to this plain function pointer, so each row makes its own
    // call and gets the handle and error cell as arguments.
    struct probe {
        const char* what;
        int32_t code;
        int64_t (*call)(dll_module, int32_t*);
    };
    // Every row must return 0, including the empty function name, whose code is DLL_CALL_OK; so
    // only the code tells a failure from a result of 0. The cast in the first row picks the handle
    // overload, since a bare nullptr would also fit a library name.
    const probe probes[] = {
        {"handle 0", DLL_CALL_NOT_LOADED,
         [](dll_module, int32_t* e) { return CallDLLCDecl(static_cast<dll_module>(nullptr), "f", e, 0, nullptr); }},
        {"unknown function", DLL_CALL_NO_FUNCTION,
         [](dll_module m, int32_t* e) { return CallDLLCDecl(m, "no_such_function", e, 0, nullptr); }},
        {"ordinal 0", DLL_CALL_BAD_ORDINAL, [](dll_module m, int32_t* e) { return CallDLLCDecl(m, "@0", e, 0, nullptr); }},
        {"ordinal 3", DLL_CALL_NO_FUNCTION, [](dll_module m, int32_t* e) { return CallDLLCDecl(m, "@3", e, 0, nullptr); }},
        {"empty function", DLL_CALL_OK, [](dll_module m, int32_t* e) { return CallDLLCDecl(m, "", e, 0, nullptr); }},
        {"empty library name", DLL_CALL_NO_NAME, [](dll_module, int32_t* e) { return CallDLL("", "f", e, 0, nullptr); }},
        {"no such library", DLL_CALL_NOT_LOADED,
         [](dll_module, int32_t* e) { return CallDLL("no_such_library_here", "f", e, 0, nullptr); }},
        {"a handle never loaded", DLL_CALL_BAD_HANDLE,
         [](dll_module, int32_t* e) {
             // A real, non-null address that dll_load never returned, so a null check alone could
             // not produce DLL_CALL_BAD_HANDLE.
             static int not_a_library;
             return CallDLLCDecl(reinterpret_cast<dll_module>(&not_a_library), "callee_zero", e, 0, nullptr);
         }},
        {"own name refused", DLL_CALL_NO_FUNCTION,
         [](dll_module m, int32_t* e) { return CallDLLCDecl(m, "CallDLLCDecl", e, 0, nullptr); }},
        {"a type that cannot be passed", DLL_CALL_BAD_TYPE,
         [](dll_module m, int32_t* e) {
             VARIANT v;
             VariantInit(&v);
             // callee_one does exist in the library, so the error comes from the argument's type
             // and not from the function lookup.
             v.vt = 0x2003;  // an array
             return CallDLLCDecl(m, "callee_one", e, 1, &v);
         }},
    };
    for (const probe& p : probes) {
        int32_t code = -1;
        EXPECT_EQ(p.call(callee, &code), 0) << p.what;
        EXPECT_EQ(code, p.code) << p.what;
    }
    // Both VARIANT routines refuse their name in any case.
    int32_t code = -1;
    // A refused VARIANT call answers with an empty VARIANT, the counterpart of the 0 expected
    // above.
    VARIANT v = CallDLLCDeclVariant(callee, "calldllVARIANT", &code, 0, nullptr);
    EXPECT_EQ(code, DLL_CALL_NO_FUNCTION);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

// Kept out of the fixture on purpose: the load made in SetUp would keep the library live after
// both frees here.
TEST(DllLoad, HandlesStayLiveUntilEveryLoadIsFreed) {
    dll_module a = dll_load(MOXEL_TEST_CALLEE);
    dll_module b = dll_load(MOXEL_TEST_CALLEE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(dll_module_from_value(reinterpret_cast<uintptr_t>(a)), a);
    // Two loads gave one handle, so it takes two frees. The first leaves it live, the second ends
    // it, and a third is refused with -1.
    EXPECT_EQ(dll_free(a), 0);
    EXPECT_TRUE(dll_is_live(a));
    EXPECT_EQ(dll_free(b), 0);
    EXPECT_FALSE(dll_is_live(a));
    EXPECT_EQ(dll_free(a), -1);
    // An integer turns back into a handle only while that handle is live; the same value was
    // accepted before the frees.
    EXPECT_EQ(dll_module_from_value(reinterpret_cast<uintptr_t>(a)), nullptr);
    EXPECT_EQ(dll_load("no_such_library_here.dll"), nullptr);
    EXPECT_STRNE(dll_load_error(), "");
}

}  // namespace
