// Number conversion and bit operations, with python3 as the oracle for bases, shifts and rotations.
#include <cmath>
#include <cstring>
#include <sstream>

#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

// Holds number conversions, shifts, rotations, rounding, digit grouping, Roman numerals and nibble
// packing to known answers. The first case builds a python3 program and the library's own output
// from one sample table, then compares the two texts as a whole; the later cases use literal
// expectations. Text results are read through take(), while refused input shows up as a null
// pointer and is compared directly. No case leaves a value behind for a later one.
class Numbers : public LeakFree {};

// The values sit at the sign and width limits of 8, 16 and 32 bits. 0x81818181 has the top and
// bottom bit of each byte set, so a bit lost while rotating over an edge changes the result.
const int32_t samples[] = {0, 1, 5, 127, 128, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x12345678,
                           0x7FFFFFFF, INT32_MIN, -1, -2, -255, -65536, static_cast<int32_t>(0x81818181)};

}  // namespace

// Both sides must print the same lines in the same order: per value 15 lines for bases 2 to 16,
// one line of fixed-width texts and 14 lines of shifts.
TEST_F(Numbers, BasesShiftsAndRotationsAgreeWithPython) {
    std::ostringstream ours, program;
    program << "vals=[";
    // The comma after the last value is legal in a Python list, so the loop needs no special case.
    for (int32_t v : samples) program << v << ",";
    program << "]\n"
               "D='0123456789ABCDEF'\n"
               "def base(v,b):\n s=''\n while True:\n  s=D[v%b]+s; v//=b\n  if not v: return s\n"
               "def rotl(v,c,w): m=(1<<w)-1; v&=m; c%=w; return ((v<<c)|(v>>(w-c)))&m\n"
               "def s16(v): v&=0xFFFF; return v-65536 if v>32767 else v\n"
               "def s32(v): v&=0xFFFFFFFF; return v-2**32 if v>2**31-1 else v\n"
               "for v in vals:\n u=v&0xFFFFFFFF\n"
               " for b in range(2,17): print(base(u,b), s32(int(base(u,b),b)))\n"
               " print(format(v&0xFF,'08b'), format(v&0xFFFF,'016b'), format(u,'032b'), format(u,'o'), format(v&0xFF,'02X'), format(v&0xFFFF,'04X'))\n"
               " for c in range(0,40,3):\n"
               "  print((v&0xFF)<<(c&7)&0xFF, (v&0xFF)>>(c&7), s16((v&0xFFFF)<<(c&15)), s16((v&0xFFFF)>>(c&15)),"
               " s32(u<<(c&31)), s32(u>>(c&31)), rotl(v,c,8), rotl(v,-c,8), s16(rotl(v,c,16)), s16(rotl(v,-c,16)),"
               " s32(rotl(v,c,32)), s32(rotl(v,-c,32)))\n";
    for (int32_t v : samples) {
        for (int b = 2; b <= 16; b++) {
            // Digits come from the unsigned 32-bit pattern: -1 in base 16 is FFFFFFFF, and
            // ConvBase must turn that back into -1.
            std::string digits = take(BaseConv(v, b, 0));
            ours << digits << " " << ConvBase(digits.c_str(), b) << "\n";
        }
        ours << take(Bin8(v)) << " " << take(Bin16(v)) << " " << take(Bin32(v)) << " "
             << take(BaseConv(v, 8, 0)) << " " << take(CharToHex(v)) << " " << take(IntToHex(v)) << "\n";
        // Counts run to 39, past each width, to pin how they are reduced: 9 shifts a byte by 1, 18
        // an Integer by 2, 33 a Long by 1. Python expresses a right rotation as a left one by -c,
        // because its % never goes negative here: -3 % 8 is 5.
        for (int c = 0; c < 40; c += 3)
            ours << int(ShlByte(v, c)) << " " << int(ShrByte(v, c)) << " " << ShlInt(v, c) << " " << ShrInt(v, c) << " "
                 << ShlLong(v, c) << " " << ShrLong(v, c) << " " << int(RotlByte(v, c)) << " " << int(RotrByte(v, c))
                 << " " << RotlInt(v, c) << " " << RotrInt(v, c) << " " << RotlLong(v, c) << " " << RotrLong(v, c)
                 << "\n";
    }
    EXPECT_EQ(ours.str(), python_output(program.str()));
}

TEST_F(Numbers, HexReaders) {
    // Blanks and the prefix are skipped and reading ends at the x; FFFF then comes back as a
    // signed 16-bit value.
    EXPECT_EQ(HexToInt("  &hFFFFx"), -1);
    EXPECT_EQ(HexToInt("0x12345"), 0x1234);  // four digits at most
    EXPECT_EQ(HexToInt(""), 0);
    // The result is a double, so FFFFFFFF stays positive here instead of becoming -1.
    EXPECT_EQ(HexToLong("0xFFFFFFFF"), 4294967295.0);
    EXPECT_EQ(HexToLong("\t&H1fz9"), 31.0);
    EXPECT_EQ(HexToLong(nullptr), 0.0);
    // A character that is no hex digit does not end the reading in this function: G1 gives 0xF1.
    EXPECT_EQ(HexToChar("G1"), 241);
    EXPECT_EQ(HexToChar("0xA"), 10);
    EXPECT_EQ(HexToChar("Z"), 255);
    EXPECT_EQ(HexToChar("&h"), 0);
    // Sixteen digits are taken as a signed 64-bit pattern, so all F is -1.
    EXPECT_EQ(HexToDouble("FFFFFFFFFFFFFFFF"), -1.0);
    EXPECT_EQ(HexToDouble("100000000"), 4294967296.0);
    EXPECT_EQ(HexToDouble("1FFFFFFFFFFFFFFFF"), 0.0);  // 17 characters
}

TEST_F(Numbers, LongToHexRefusesWhatDoesNotFit) {
    EXPECT_EQ(take(LongToHex(4294967295.0)), "FFFFFFFF");
    EXPECT_EQ(take(LongToHex(-1)), "FFFFFFFF");
    // The fraction is cut, not rounded, and the text is padded to eight digits.
    EXPECT_EQ(take(LongToHex(255.9)), "000000FF");
    EXPECT_EQ(LongToHex(4294967296.0), nullptr);  // was "0"
    EXPECT_EQ(LongToHex(NAN), nullptr);
}

TEST_F(Numbers, HexTextsOfStringsAndBack) {
    // The zero byte inside the text shows whether the length comes from the BSTR or from a search
    // for a terminator.
    BSTR abc = byte_bstr(std::string("ab\0c", 4));
    EXPECT_EQ(take(StrToHex(abc, 0, 2)), "6162\r\n0063");  // the BSTR's byte length
    EXPECT_EQ(take(StrToHex(abc, 99, 0)), "61620063");    // never past its end
    EXPECT_EQ(StrToHex(abc, -1, 0), nullptr);
    SysFreeString(abc);
    // A plain char pointer has no stored length, so the count is passed; the last argument puts a
    // line break after every 2 bytes.
    EXPECT_EQ(take(StrToHex(const_cast<char*>("abc"), 3, 2)), "6162\r\n63");
    EXPECT_EQ(take(StringToHex("Hi")), "4869");
    EXPECT_EQ(take(HexToStr("41004243", 0)), std::string("A\0BC", 4));
    // The limit counts hex digits, not bytes: 4 digits give 2 characters.
    EXPECT_EQ(take(HexToStr("414243", 4)), "AB");
    EXPECT_EQ(HexToStr("414", 0), nullptr);
    EXPECT_EQ(HexToStr("4", 0), nullptr);
}

TEST_F(Numbers, ByteArrayHexFormsKeepAnyLowerBound) {
    for (int32_t lower : {0, 5, -3}) {
        SAFEARRAY* a = byte_array("abc", lower);
        // The contents change size in place, 3 bytes becoming 6 digits plus CR LF, so pvData and
        // the count are read again after the call.
        ASSERT_EQ(StrToHexB(&a, 0, 2), VB_TRUE);
        EXPECT_EQ(std::string(static_cast<char*>(a->pvData), sa_count(a)), "6162\r\n63");
        EXPECT_EQ(sa_lower(a), lower);
        SafeArrayDestroy(a);
        a = byte_array("414243", lower);
        ASSERT_EQ(HexToStrB(&a), VB_TRUE);
        EXPECT_EQ(std::string(static_cast<char*>(a->pvData), sa_count(a)), "ABC");
        EXPECT_EQ(sa_lower(a), lower);
        SafeArrayDestroy(a);
    }
    SAFEARRAY* odd = byte_array("414");
    // An odd number of digits is refused, and the array is still the caller's to destroy.
    EXPECT_EQ(HexToStrB(&odd), VB_FALSE);
    SafeArrayDestroy(odd);
    SAFEARRAY* none = nullptr;
    EXPECT_EQ(StrToHexB(&none, 0, 0), VB_FALSE);
}

TEST_F(Numbers, BaseConversionEdges) {
    EXPECT_EQ(take(BaseConv(5, 2, 8)), "00000101");
    EXPECT_EQ(take(BaseConv(5, 2, 99)), std::string(30, '0') + "101");  // at most 33 digits
    EXPECT_EQ(BaseConv(5, 17, 0), nullptr);
    EXPECT_EQ(take(CharToOctal(255)), "377");
    // This is 2^52 - 1, thirteen F digits and the largest value accepted; one more is refused.
    EXPECT_EQ(take(BaseConvDouble(4503599627370495.0, 16)), "FFFFFFFFFFFFF");
    EXPECT_EQ(BaseConvDouble(4503599627370496.0, 16), nullptr);
    EXPECT_EQ(BaseConvDouble(-1, 10), nullptr);
    EXPECT_EQ(ConvBase("1011", 2), 11);
    // The result is what follows the bad digit: 1021 gives 1. BinToDec below keeps what comes
    // before it instead, so 10x1 gives 2.
    EXPECT_EQ(ConvBase("1021", 2), 1);
    EXPECT_EQ(ConvBase("ff  ", 16), 255);
    EXPECT_EQ(ConvBase("zz", 16), 0);
    EXPECT_EQ(ConvBase("FFFFFFFF", 16), -1);        // the 32-bit pattern
    EXPECT_EQ(ConvBase("100000000", 16), 0);        // 2^32 does not fit: refused, not wrapped
    EXPECT_EQ(ConvBase(("1" + std::string(40, '0')).c_str(), 2), 0);
    EXPECT_EQ(ConvBase("0000000000000000000000000000000000000000101", 2), 5);  // leading zeros are fine
    EXPECT_EQ(OctalToChar("  377"), 255);
    EXPECT_EQ(BinToDec("&b101"), 5);
    EXPECT_EQ(BinToDec("10x1"), 2);
    EXPECT_EQ(BinToDec(std::string(32, '1').c_str()), -1);
    EXPECT_EQ(take(DecToBin(5, 0)), "00000101");
    // With 0 as second argument the width grows from 8 to 16 to 32 digits with the value. With 1
    // the leading zeros go, which leaves nothing of 0 and so a null result.
    EXPECT_EQ(take(DecToBin(256, 0)), "0000000100000000");
    EXPECT_EQ(take(DecToBin(-1, 0)), std::string(32, '1'));
    EXPECT_EQ(take(DecToBin(5, 1)), "101");
    EXPECT_EQ(DecToBin(0, 1), nullptr);
    EXPECT_EQ(DetectNumberBase("0101"), 2);
    EXPECT_EQ(DetectNumberBase("777"), 8);
    EXPECT_EQ(DetectNumberBase("x9"), 10);
    EXPECT_EQ(DetectNumberBase("beef"), 16);
    EXPECT_EQ(DetectNumberBase("000"), 0);
}

TEST_F(Numbers, WordsBytesAndInPlaceSwaps) {
    // Zeros are shifted in from the left; a sign-keeping shift would give -1.
    EXPECT_EQ(ShrLong(-1, 28), 15);
    EXPECT_EQ(RotlByte(0x81, 1), 3);
    EXPECT_EQ(HiWord(0x12345678), 0x1234);
    EXPECT_EQ(LoWord(static_cast<int32_t>(0x1234FFFF)), -1);
    EXPECT_EQ(HiByte(0x1234), 0x12);
    EXPECT_EQ(LoByte(0x1234), 0x34);
    uint8_t b = 0x1F;
    // The two nibbles trade places in the variable itself, and the new value is also returned.
    EXPECT_EQ(RotateByte(&b), 0xF1);
    EXPECT_EQ(b, 0xF1);
    int16_t i = 0x1234;
    EXPECT_EQ(RotateInt(&i), 0x3412);
    int32_t l = 0x12345678;
    EXPECT_EQ(RotateLong(&l), 0x78563412);
    EXPECT_EQ(l, 0x78563412);
    EXPECT_EQ(RotateLong(nullptr), 0);
}

TEST_F(Numbers, ArithmeticHelpers) {
    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Gcd(12, 18), 6);
    EXPECT_EQ(Gcd(12, -18), 6);  // was 12
    EXPECT_EQ(Gcd(-12, 0), 12);
    EXPECT_EQ(Gcd(0, 0), 0);
    EXPECT_EQ(GcdDouble(12, -18), 6.0);
    EXPECT_EQ(Round(2.5, 0), 3.0);
    EXPECT_EQ(Round(-2.345, 2), -2.35);
    // Only the low 16 bits of 0x10001 count, which leaves 1 decimal place.
    EXPECT_EQ(Round(1.25, 0x10001), 1.3);  // the places are an Integer
    // Fraction and Integral cut toward zero and both keep the sign, so -2 and -0.75 add up to
    // -2.75 again.
    EXPECT_EQ(Fraction(-2.75), -0.75);
    EXPECT_EQ(Integral(-2.75), -2.0);
    EXPECT_EQ(Ceil(1.2), 2.0);
    EXPECT_EQ(Floor(-1.2), -2.0);
    EXPECT_EQ(FMod(7, 3), 1.0);
}

TEST_F(Numbers, ThousandsGrouping) {
    EXPECT_EQ(take(CommaStr("1234567.891", 44)), "1,234,567.891");
    EXPECT_EQ(take(CommaStr("-123456", 44)), "-123,456");
    EXPECT_EQ(take(CommaStr("  999.5", 44)), "999.5");
    EXPECT_EQ(take(CommaStr("1234", '.')), "1.234");
    EXPECT_EQ(CommaStr(std::string(513, '1').c_str(), 44), nullptr);
    // 120 digits need 39 separators, 159 characters in all.
    EXPECT_EQ(CommaStr(std::string(120, '1').c_str(), 44), nullptr);  // over 100 characters grouped
    EXPECT_EQ(take(Comma(1234.5, 44)), "1,234.5000000000");
    EXPECT_EQ(take(Comma(-1, 44)), "-1.0000000000");
    // The largest doubles need over 300 characters: refused, never written past a buffer.
    EXPECT_EQ(Comma(1e300, 44), nullptr);
    EXPECT_EQ(Comma(-1.7976931348623157e308, 44), nullptr);
    EXPECT_EQ(Comma(INFINITY, 44), nullptr);
    EXPECT_EQ(take(Comma(1e20, 44)), "100,000,000,000,000,000,000.0000000000");
}

TEST_F(Numbers, OrdinalsAndNumberTypes) {
    struct { int n; const char* suffix; } ords[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"},
                                                    {12, "th"}, {21, "st"}, {111, "st"}, {113, "rd"}};
    for (auto& o : ords) EXPECT_EQ(take(NumOrd(o.n)), o.suffix) << o.n;
    EXPECT_EQ(NumOrd(0), nullptr);
    // The type follows the range: 40000 is past 32767, 3000000000 is past 2^31 - 1, and 1e39 is
    // past the largest float, about 3.4e38. Blank text gives 0 and text that is no number gives 9.
    struct { const char* text; int type; } types[] = {
        {"200", 2}, {"3.5", 7}, {"-5", 1}, {"-200", 3}, {"40000", 4}, {"-40000", 5}, {"3000000000", 6},
        {"-3000000000", 7}, {"1e39", 8}, {"100", 1}, {" 7 ", 1}, {"x1", 9}, {"-", 9}, {"", 0}, {" \t", 0}};
    for (auto& t : types) EXPECT_EQ(NumberType(t.text), t.type) << t.text;
    EXPECT_EQ(NumberType(nullptr), 0);
}

TEST_F(Numbers, RomanNumerals) {
    EXPECT_EQ(take(DecimalToRoman(1994)), "MCMXCIV");
    EXPECT_EQ(take(DecimalToRoman(10000)), std::string(10, 'M'));
    EXPECT_EQ(take(DecimalToRoman(9999)), "MMMMMMMMMCMXCIX");
    EXPECT_EQ(take(DecimalToRoman(-4)), "-IV");
    EXPECT_EQ(DecimalToRoman(0), nullptr);
    EXPECT_EQ(DecimalToRoman(10001), nullptr);
    EXPECT_EQ(RomanToDecimal("mcmxciv"), 1994);
    EXPECT_EQ(RomanToDecimal("- X I V"), -14);
    EXPECT_EQ(RomanToDecimal("XIZ"), 0);
    // Steps of 7 reach every final digit with 572 round trips instead of 3999.
    for (int v = 1; v < 4000; v += 7) {
        BSTR r = DecimalToRoman(v);
        EXPECT_EQ(RomanToDecimal(r), v);
        SysFreeString(r);
    }
    EXPECT_EQ(RomanDigitToDecimal('d'), 500);
    EXPECT_EQ(RomanDigitToDecimal('Q'), 0);
}

TEST_F(Numbers, NibblePacking) {
    // Each digit is stored as itself plus one, a space as F, and 0 fills the last half byte: 1, 2,
    // space, 3, 4 become 2 3 F 4 5 0.
    EXPECT_EQ(take(BitPack("12 34", 0)), "\x23\xF4\x50");
    BSTR packed = BitPack("12 34", 0);
    EXPECT_EQ(take(BitUnPack(packed, 0)), "12 34");
    SysFreeString(packed);
    // Packing ends at the first character it has no code for.
    EXPECT_EQ(take(BitPack("12x34", 0)), "\x23");
    EXPECT_EQ(take(BitPack("1234", 2)), "\x23");
    EXPECT_EQ(BitPack("", 0), nullptr);
}
