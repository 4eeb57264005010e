// BASIC-style binary strings, with python3's struct.pack as the oracle of the byte images.
#include <cstring>
#include <random>
#include <sstream>

#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

// Packs numbers and Variants into byte images, as strings and as byte arrays, and unpacks them
// again. Images pass through hex where they meet Python's output, so zero and unprintable bytes
// compare as plain text. The later tests pin down the edges: null and short input, Variants that
// hold pointers, and arrays with other lower bounds.
class BinaryStrings : public LeakFree {};

// Gives two lower-case digits per byte, high half first, which is the form Python's .hex() prints.
// The loop variable is unsigned because a negative char would index before the table.
std::string hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}
// Uses the Variant up: the bytes are copied out before VariantClear destroys the array that holds
// them. Anything but a byte array yields a marker text, so the caller's comparison fails instead
// of reading a wrong field.
std::string array_bytes(VARIANT* v) {
    if (v->vt != (VT_ARRAY | VT_UI1) || !v->parray) return "(not a byte array)";
    std::string s(static_cast<char*>(v->parray->pvData), sa_count(v->parray));
    VariantClear(v);
    return s;
}
// Copies the bit pattern and does not convert the value: 1.0f gives 0x3F800000, not 1. Mkf and
// MkfB take their float in this form.
int32_t bits_of(float f) {
    int32_t b;
    memcpy(&b, &f, 4);
    return b;
}

}  // namespace

TEST_F(BinaryStrings, ImagesAgreeWithStructPack) {
    const int32_t ints[] = {0, 1, -1, 255, 32767, -32768, 65535, 0x12345678, INT32_MIN};
    const double doubles[] = {0.0, 2.0, -1.5, 1e300, 5e-324, 3.141592653589793};
    const float singles[] = {0.0f, 1.0f, -2.5f, 3.4028235e38f, 1e-45f};
    std::ostringstream ours, program;
    program << "import struct\n";
    VARIANT v;
    for (int32_t i : ints) {
        int16_t i16 = static_cast<int16_t>(i);
        // Mki keeps the low 16 bits and adds two zero bytes (hxx), MkiB sign-extends those 16 bits
        // to four bytes, and Mkl stores all 32. So 65535 gives ffff0000, ffffffff and ffff0000.
        program << "print(struct.pack('<hxx',"  << i16 << ").hex(), struct.pack('<i'," << i16 << ").hex(), struct.pack('<i'," << i << ").hex())\n";
        ours << hex(take(Mki(i))) << " " << hex(array_bytes(MkiB(&v, i))) << " " << hex(take(Mkl(i))) << "\n";
    }
    for (double d : doubles) {
        // Enough digits for Python to parse back exactly the same double; fewer could change the
        // last bits of the image.
        program.precision(17);
        program << "print(struct.pack('<d'," << std::scientific << d << ").hex())\n";
        std::string a = hex(take(Mkd(d))), b = hex(array_bytes(MkdB(&v, d)));
        // Prints one image when both forms agree and both when they differ, so a disagreement
        // fails the comparison and shows its two sides.
        ours << (a == b ? a : a + " vs " + b) << "\n";
    }
    for (float f : singles) {
        program.precision(9);
        program << "print(struct.pack('<f'," << std::scientific << f << ").hex())\n";
        std::string a = hex(take(Mkf(bits_of(f)))), b = hex(array_bytes(MkfB(&v, bits_of(f))));
        ours << (a == b ? a : a + " vs " + b) << "\n";
    }
    EXPECT_EQ(ours.str(), python_output(program.str()));
}

TEST_F(BinaryStrings, ValuesComeBack) {
    BSTR s = Mki(-1);
    // The explicit length keeps the two zero bytes, which would otherwise end the literal.
    EXPECT_EQ(bytes_of(s), std::string("\xFF\xFF\0\0", 4));
    EXPECT_EQ(Cvi(s), -1);
    SysFreeString(s);
    VARIANT v;
    MkiB(&v, -1);
    EXPECT_EQ(bytes_of(nullptr), "");
    EXPECT_EQ(std::string(static_cast<char*>(v.parray->pvData), 4), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(sa_lower(v.parray), 0);
    VariantClear(&v);
    s = Mkd(2.0);  // its first byte is 0
    EXPECT_EQ(Cvd(s), 2.0);
    SysFreeString(s);
    s = Mkl(-123456);
    EXPECT_EQ(Cvl(s), -123456);
    SysFreeString(s);
    s = Mkf(bits_of(-2.5f));
    EXPECT_EQ(Cvf(s), -2.5f);
    SysFreeString(s);
    EXPECT_EQ(Cvi(nullptr), 0);
    EXPECT_EQ(Cvd(nullptr), 0.0);
}

TEST_F(BinaryStrings, MklAndMkfAreOneEntryPoint) {
    EXPECT_EQ(reinterpret_cast<void*>(&Mkl), reinterpret_cast<void*>(&Mkf));
    EXPECT_EQ(reinterpret_cast<void*>(&MklB), reinterpret_cast<void*>(&MkfB));
    VARIANT a, b;
    EXPECT_EQ(array_bytes(MklB(&a, 0x01020304)), array_bytes(MkfB(&b, 0x01020304)));
}

TEST_F(BinaryStrings, ShortInputsAreRefused) {
    BSTR one = byte_bstr("\x05");
    EXPECT_EQ(Cvi(one), 0);
    EXPECT_EQ(Cvl("abc"), 0);
    EXPECT_EQ(Cvf("abc"), 0.0f);
    EXPECT_EQ(Cvd("1234567"), 0.0);
    // Exactly four bytes are enough, and the first is the lowest: 'a' is 0x61.
    EXPECT_EQ(Cvl("abcd"), 0x64636261);
    VARIANT v;
    // 15 bytes, one short of a Variant's image.
    Cvv(&v, "0123456789abcde");
    EXPECT_EQ(v.vt, VT_EMPTY);
    SysFreeString(one);
}

TEST_F(BinaryStrings, VariantImagesCopyValuesNeverPointers) {
    VARIANT l;
    VariantInit(&l);
    l.vt = VT_I4;
    l.lVal = 77;
    BSTR image = Mkv(&l);
    ASSERT_EQ(SysStringByteLen(image), 16u);
    VARIANT back;
    Cvv(&back, image);
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(back.lVal, 77);
    SysFreeString(image);

    // By reference: the value is taken, not the address.
    int32_t target = 99;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.byref = &target;
    image = Mkv(&ref);
    Cvv(&back, image);
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(back.lVal, 99);
    SysFreeString(image);

    // A string Variant's image would hold its pointer: refused, so no second owner appears.
    VARIANT str;
    VariantInit(&str);
    str.vt = VT_BSTR;
    str.bstrVal = byte_bstr("text");
    EXPECT_EQ(Mkv(&str), nullptr);
    VARIANT out;
    MkvB(&out, &str);
    EXPECT_EQ(out.vt, VT_EMPTY);
    // Copies the raw Variant, pointer included, to show that Cvv checks the type itself and does
    // not rely on Mkv having refused it. Accepting it would leave two Variants owning one string.
    std::string forged(reinterpret_cast<char*>(&str), 16);
    BSTR forged_b = byte_bstr(forged);
    Cvv(&out, forged_b);
    EXPECT_EQ(out.vt, VT_EMPTY);
    SysFreeString(forged_b);
    VariantClear(&str);
    EXPECT_EQ(Mkv(nullptr), nullptr);
}

TEST_F(BinaryStrings, ByteArrayVariants) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_R8;
    d.dblVal = 1.25;
    VARIANT arr, back;
    MkvB(&arr, &d);
    ASSERT_EQ(arr.vt, VT_ARRAY | VT_UI1);
    CvvB(&back, &arr);
    EXPECT_EQ(back.vt, VT_R8);
    EXPECT_EQ(back.dblVal, 1.25);
    VariantClear(&arr);
    // Any lower bound, by reference too.
    std::string raw(reinterpret_cast<char*>(&d), 16);
    // The 16 elements are numbered 7 to 22, so CvvB must not assume that the first index is 0.
    SAFEARRAY* a = byte_array(raw, 7);
    VARIANT by_ref;
    VariantInit(&by_ref);
    by_ref.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    by_ref.pparray = &a;
    CvvB(&back, &by_ref);
    EXPECT_EQ(back.dblVal, 1.25);
    SafeArrayDestroy(a);
    SAFEARRAY* small = byte_array("abcd");
    VARIANT sv = array_variant(small, VT_UI1);
    CvvB(&back, &sv);
    EXPECT_EQ(back.vt, VT_EMPTY);
    VARIANT array_in;
    MkvB(&array_in, &sv);  // an array Variant has no image
    EXPECT_EQ(array_in.vt, VT_EMPTY);
    VariantClear(&sv);
}
