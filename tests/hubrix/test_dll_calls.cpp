// The dynamic DLL calls against libc, libm and the tests' own callee library, and CallDLL's trace
// on a console read back through a pipe.
#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

const char* const kCallee = HUBRIX_TEST_CALLEE;

VARIANT i4(int32_t v) {
    VARIANT x{};
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT of(VARTYPE vt, int64_t bits) {
    VARIANT x{};
    x.vt = vt;
    x.llVal = bits;
    return x;
}
VARIANT r8(VARTYPE vt, double d) {
    VARIANT x{};
    x.vt = vt;
    x.dblVal = d;
    return x;
}
VARIANT str(const char* s) {
    VARIANT x{};
    x.vt = VT_BSTR;
    x.bstrVal = const_cast<char*>(s);
    return x;
}
VARIANT ref(VARTYPE vt, void* p) {
    VARIANT x{};
    x.vt = static_cast<VARTYPE>(vt | VT_BYREF);
    x.byref = p;
    return x;
}

int32_t callee_calls() {
    int32_t e = -1;
    return CallDLL(kCallee, "calls", &e, 0, nullptr);
}

}  // namespace

TEST(CallDLL, LibcAndLibmInEveryForm) {
    int32_t e = -1;
    VARIANT s = str("hello, world");
    EXPECT_EQ(CallDLL("libc.so.6", "strlen", &e, 1, &s), 12);
    EXPECT_EQ(e, 0);
    VARIANT n = i4(-42);
    EXPECT_EQ(CallDLL("libc.so.6", "abs", &e, 1, &n), 42);
    EXPECT_EQ(CallDLLCDecl("libc.so.6", "abs", &e, 1, &n), 42);
    VARIANT args[2] = {r8(VT_R8, 2.0), r8(VT_R8, 10.0)};
    EXPECT_EQ(CallDLLDouble("libm.so.6", "pow", &e, 2, args), 1024.0);
    EXPECT_EQ(CallDLLCDeclDouble("libm.so.6", "pow", &e, 2, args), 1024.0);
    VARIANT f = of(VT_R4, 0);
    f.fltVal = 2.25f;
    EXPECT_EQ(CallDLLSingle("libm.so.6", "sqrtf", &e, 1, &f), 1.5f);
    EXPECT_EQ(CallDLLCDeclSingle("libm.so.6", "sqrtf", &e, 1, &f), 1.5f);
    EXPECT_EQ(e, 0);
}

TEST(CallDLL, ArgumentsKeepTheirPlaceAndWidth) {
    int32_t e = -1;
    // Element 0 is the first argument; a byte and a short are sign-extended, empty is 0.
    VARIANT four[4] = {of(VT_I1, 0xFF), of(VT_I2, 3), i4(5), of(VT_EMPTY, 123)};
    EXPECT_EQ(CallDLL(kCallee, "weigh4", &e, 4, four), -1 + 30 + 500);
    four[3] = of(VT_NULL, 0);
    EXPECT_EQ(CallDLLCDecl(kCallee, "weigh4", &e, 4, four), -1 + 30 + 500);
    // A double and a date in floating-point registers, a 64-bit integer and a float between them.
    VARIANT mixed[4] = {r8(VT_R8, 0.5), of(VT_I8, 7), of(VT_R4, 0), r8(VT_DATE, 2.0)};
    mixed[2].fltVal = 0.25f;
    EXPECT_EQ(CallDLLDouble(kCallee, "mix", &e, 4, mixed), 0.5 + 70 + 25 + 2000);
    EXPECT_EQ(e, 0);
    // Integers go whole: the upper half of a 64-bit value arrives.
    VARIANT wide = of(VT_I8, 0x7654321012345678);
    EXPECT_EQ(CallDLL(kCallee, "high_half", &e, 1, &wide), 0x76543210);
    // No list, or a count of 0, calls with no arguments.
    int32_t calls = callee_calls();
    EXPECT_EQ(CallDLL(kCallee, "calls", &e, 3, nullptr), calls);
    EXPECT_EQ(CallDLL(kCallee, "calls", &e, 0, four), calls);
    EXPECT_EQ(e, 0);
}

TEST(CallDLL, SingleTakesDoublesAndLongIntegersAlike) {
    // The by-value 8-byte kinds every form accepts: a Double, a Date and a 64-bit integer.
    int32_t e = -1;
    VARIANT args[2] = {r8(VT_R8, 1.5), of(VT_I8, 4)};
    EXPECT_EQ(CallDLLSingle(kCallee, "scaled", &e, 2, args), 6.0f);
    EXPECT_EQ(e, 0);
    args[0] = r8(VT_DATE, 2.5);
    EXPECT_EQ(CallDLLCDeclSingle(kCallee, "scaled", &e, 2, args), 10.0f);
    EXPECT_EQ(e, 0);
}

TEST(CallDLL, ReferencesStringsAndArrays) {
    int32_t e = -1;
    int32_t cell = 41;
    VARIANT a = ref(VT_I4, &cell);
    EXPECT_EQ(CallDLL(kCallee, "bump", &e, 1, &a), 42);
    EXPECT_EQ(cell, 42);
    double d = 1.25;
    VARIANT b = ref(VT_R8, &d);
    EXPECT_EQ(CallDLLCDecl(kCallee, "twice_double", &e, 1, &b), 1);
    EXPECT_EQ(d, 2.5);
    // A by-reference string passes the BSTR variable's address.
    BSTR text = byte_bstr("four");
    VARIANT c = ref(VT_BSTR, &text);
    EXPECT_EQ(CallDLL(kCallee, "variable_length", &e, 1, &c), 4);
    SysFreeString(text);
    // A by-reference VARIANT passes the VARIANT's address.
    VARIANT inner = i4(1);
    VARIANT v = ref(VT_VARIANT, &inner);
    EXPECT_EQ(CallDLL(kCallee, "variant_type", &e, 1, &v), VT_I4);
    // An array passes a SAFEARRAY** by value (the element's own field) and by reference.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 3);
    VARIANT byval = array_variant(array, VT_I4);
    EXPECT_EQ(CallDLL(kCallee, "element_count", &e, 1, &byval), 3);
    VARIANT byref{};
    byref.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    byref.pparray = &array;
    EXPECT_EQ(CallDLLCDecl(kCallee, "element_count", &e, 1, &byref), 3);
    SafeArrayDestroy(array);
    EXPECT_EQ(e, 0);
}

TEST(CallDLL, VariantResultThroughTheHiddenFirstArgument) {
    int32_t e = -1;
    VARIANT result = i4(5);
    VARIANT n = i4(21);
    EXPECT_EQ(CallDLLVariant(&result, kCallee, "make_variant", &e, 1, &n), &result);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);
    CallDLLVariant(&result, kCallee, "no_variant", &e, 0, nullptr);
    EXPECT_EQ(result.vt, VT_EMPTY);
    result = i4(5);
    CallDLLVariant(&result, kCallee, "missing", &e, 0, nullptr);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(result.vt, VT_EMPTY);
    // Its own name in any case is refused.
    CallDLLVariant(&result, kCallee, "calldllvariant", &e, 0, nullptr);
    EXPECT_EQ(e, 3);
}

TEST(CallDLL, ErrorCodes) {
    struct row {
        const char* library;
        const char* function;
        int32_t (*form)(const char*, const char*, int32_t*, int32_t, VARIANT*);
        int32_t error;
        int32_t result;
    } rows[] = {
        {nullptr, "abs", CallDLL, 1, 0},
        {"", "abs", CallDLLCDecl, 1, 0},
        {"/nonexistent/lib.so", "abs", CallDLL, 2, 0},
        {kCallee, "", CallDLL, 0, 0},
        {kCallee, nullptr, CallDLLCDecl, 0, 0},
        {kCallee, "@0", CallDLL, 5, 0},
        {kCallee, "@-3", CallDLL, 5, 0},
        {kCallee, "@2", CallDLL, 3, 0},  // an ordinal is never refused, but there are none here
        {kCallee, "no_such_function", CallDLL, 3, 0},
        {kCallee, "CallDLL", CallDLL, 3, 0},
        {kCallee, "CallDLL", CallDLLCDecl, 0, 99},
        {kCallee, "callDLLCDecl", CallDLLCDecl, 0, 77},  // its refusal is exact
        {kCallee, "callDLLCDecl", CallDLL, 0, 77},
    };
    for (const row& r : rows) {
        int32_t e = -1;
        EXPECT_EQ(r.form(r.library, r.function, &e, 0, nullptr), r.result) << (r.function ? r.function : "NULL");
        EXPECT_EQ(e, r.error) << (r.function ? r.function : "NULL");
    }
    int32_t e = -1;
    EXPECT_EQ(CallDLLDouble(kCallee, "calldlldouble", &e, 0, nullptr), 0.0);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(CallDLLCDeclDouble(kCallee, "calldlldouble", &e, 0, nullptr), 99.0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(CallDLL(kCallee, "no_such_function", nullptr, 0, nullptr), 0);  // no error word is fine
}

TEST(CallDLL, AnUnpassableTypeStopsBeforeAnythingIsCalled) {
    int32_t cell = 1;
    int32_t before = callee_calls();
    for (VARTYPE bad : {VT_BOOL, VT_UI1, VT_CY, VT_DISPATCH, VT_DECIMAL}) {
        VARIANT args[2] = {ref(VT_I4, &cell), of(bad, 0)};
        int32_t e = -1;
        EXPECT_EQ(CallDLL(kCallee, "bump", &e, 2, args), 0);
        EXPECT_EQ(e, 4) << bad;
    }
    EXPECT_EQ(cell, 1);
    EXPECT_EQ(callee_calls(), before);
    // A by-reference empty: 0 for the stdcall forms, unpassable for the cdecl ones.
    VARIANT empty = ref(VT_EMPTY, &cell);
    int32_t e = -1;
    EXPECT_EQ(CallDLL(kCallee, "pointer_is_null", &e, 1, &empty), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(CallDLLCDecl(kCallee, "pointer_is_null", &e, 1, &empty), 0);
    EXPECT_EQ(e, 4);
}

namespace {

class CallTrace : public ConsoleOutput {};

}  // namespace

TEST_F(CallTrace, NoConsoleIsOpenedAndNothingWritten) {
    int32_t e = -1;
    VARIANT n = i4(-3);
    EXPECT_EQ(CallDLL("libc.so.6", "abs", &e, 1, &n), 3);
    VARIANT d = r8(VT_DATE, 1.0);
    CallDLLCDecl(kCallee, "ignores_arguments", &e, 1, &d);
    EXPECT_EQ(ConsoleOpen(), VB_FALSE);
    EXPECT_EQ(written(), "");
}

TEST_F(CallTrace, EveryStepOnAnOpenConsole) {
    OpenConsole();
    int32_t e = -1;
    VARIANT args[4] = {i4(5), str("abc"), r8(VT_R8, 1.5), of(VT_NULL, 0)};
    EXPECT_EQ(CallDLL(kCallee, "ignores_arguments", &e, 4, args), 7);
    std::string t = written();
    for (const char* line : {"Enter CallDLL(" HUBRIX_TEST_CALLEE ",ignores_arguments,?,4,",
                             "CallDLL ProcAddress[ignores_arguments]=",
                             "CallDLL() parameter count is 4\n", "CallDLL() data VT_type(3) is VT_0x0001 element addr=",
                             "3: PUSH Variant->VT_EMPTY", "2: PUSH double 1.500000 (0x3ff8000000000000)\n",
                             "1: PUSH string [abc] (0x", "0: PUSH long 5\n",
                             "CallDLL is Calling DLL [" HUBRIX_TEST_CALLEE "] funct->[ignores_arguments]\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << "\nin\n" << t;
    // The elements are taken from the last to the first.
    EXPECT_LT(t.find("3: PUSH"), t.find("0: PUSH"));
    // Only CallDLL traces; the cdecl integer form shows a by-value date alone.
    VARIANT date = r8(VT_DATE, 2.0);
    VARIANT f = of(VT_R4, 0);
    f.fltVal = 3.0f;
    EXPECT_EQ(CallDLLSingle(kCallee, "half", &e, 1, &f), 1.5f);
    EXPECT_EQ(CallDLLCDecl(kCallee, "ignores_arguments", &e, 1, &date), 7);
    EXPECT_EQ(written(), "0: PUSH date 2.000000\n");
    VARIANT bad = of(VT_BOOL, 0);
    CallDLL(kCallee, "ignores_arguments", &e, 1, &bad);
    EXPECT_NE(written().find("CallDll() Unhandled data type in element 0 type=[11]\n"), std::string::npos);
}

TEST_F(CallTrace, SecretsAfterAPasswordOrKeyOptionAreMasked) {
    OpenConsole();
    BSTR by_reference = byte_bstr("ref-secret");
    VARIANT args[5] = {str("-password"), str("hunter2"), str("KEY="), ref(VT_BSTR, &by_reference), str("plain")};
    int32_t e = -1;
    EXPECT_EQ(CallDLL(kCallee, "secret_call", &e, 5, args), 5);
    SysFreeString(by_reference);
    std::string t = written();
    EXPECT_EQ(t.find("hunter2"), std::string::npos) << t;
    EXPECT_EQ(t.find("ref-secret"), std::string::npos) << t;
    EXPECT_NE(t.find("1: PUSH string [********]"), std::string::npos) << t;
    EXPECT_NE(t.find("3: PUSH string [********]"), std::string::npos) << t;
    EXPECT_NE(t.find("0: PUSH string [-password]"), std::string::npos) << t;
    EXPECT_NE(t.find("4: PUSH string [plain]"), std::string::npos) << t;
}
