// Escapes, URL coding, base64, hexadecimal texts, digests and binary values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/escapes.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Pins the text and byte codings, first as bare routines and then as script commands. The small
// helpers at the top copy a routine's answer into a std::string and free the allocated original,
// with a marker text where the URL routines give null. The command tests call the handlers
// directly with a word list and then look at the return code, the result, the error message and
// the bytes of variables. Several of them build on variables set earlier in the same test, so the
// order of their steps matters.
std::string escaped(const char* t) {
    char* e = moxelEscape(t);
    std::string s = e;
    std::free(e);
    return s;
}
std::string unescaped(std::string t) {
    // The routine works in place on this by-value copy. The string object keeps its old length, so
    // the return goes through c_str() to stop at the new end.
    moxelUnescape(t.data());
    return t.c_str();
}
std::string url_enc(const char* t) {
    char* e = moxelUrlEncode(t);
    // The marker keeps a null answer apart from an empty text; the encoder gives null for "".
    std::string s = e ? e : "<null>";
    std::free(e);
    return s;
}
std::string url_dec(const char* t) {
    char* e = moxelUrlDecode(t);
    std::string s = e ? e : "<null>";
    std::free(e);
    return s;
}

// The double quote is left bare, while $, backslash, brackets and braces gain a backslash.
TEST(EscapeRoutines, EscapeAndUnescapeRoundTrip) {
    EXPECT_EQ(escaped("a$b\\c\"d"), "a\\$b\\\\c\"d");
    EXPECT_EQ(unescaped(escaped("a$b\\c\"d")), "a$b\\c\"d");
    EXPECT_EQ(escaped("[x]{y}"), "\\[x\\]\\{y\\}");
    EXPECT_EQ(escaped(nullptr), "");
    // An unknown escape loses only its backslash, and a lone backslash at the end stays.
    EXPECT_EQ(unescaped("\\q"), "q");
    EXPECT_EQ(unescaped("end\\"), "end\\");
    EXPECT_EQ(unescaped("a\\tb\\nc\\rd\\\\"), "a\tb\nc\rd\\");
    // There is no hexadecimal form here: \x41 becomes x41, while binary set turns it into the
    // letter A.
    EXPECT_EQ(unescaped("\\x41"), "x41");
    EXPECT_EQ(moxelUnescape(nullptr), nullptr);
}

TEST(EscapeRoutines, UrlCoding) {
    EXPECT_EQ(url_enc("x y"), "x+y");
    EXPECT_EQ(url_enc(""), "<null>");
    EXPECT_EQ(url_enc("~"), "%7E");
    EXPECT_EQ(url_enc("a-Z_0.$!*'(),/\xff"), "a-Z_0.$!*'(),%2F%FF");
    // A percent sign with fewer than two characters behind it is copied as it stands.
    EXPECT_EQ(url_dec("%4"), "%4");
    EXPECT_EQ(url_dec("%41%4"), "A%4");
    // Two characters that are no hexadecimal digits end the visible text, so the abc behind them
    // is not seen either.
    EXPECT_EQ(url_dec("%zzabc"), "");
    EXPECT_EQ(url_dec("a+b%2f"), "a b/");
    EXPECT_EQ(url_dec("%"), "%");
    EXPECT_EQ(url_dec(url_enc("any \x01 text/?&=").c_str()), "any \x01 text/?&=");
}

// The run declared here hides the fixture's own overloads, so tests of this class name the handler
// function instead of relying on the first word.
class EscapeCommands : public moxel_test::InterpFixture {
protected:
    // The handler with the words, after a result that shows whether it set one.
    int run(moxelCmdHandler handler, std::vector<std::string> words) {
        moxelSetResult(&interp, "<unset>", 0);
        // The qualified name is needed: a bare run would call this same method again without end.
        return InterpFixture::run(handler, std::move(words));
    }
    std::string bytes_of(const char* name) { return var_bytes(name, "<none>", "<none>"); }
    // Gives -1 for a missing variable, because 0 is a real answer: a plain text variable has size
    // 0.
    int size_of(const char* name) {
        moxelVar* v = moxelGetVar(&interp, name, -1);
        return v ? v->size : -1;
    }
};

TEST_F(EscapeCommands, TextCommands) {
    EXPECT_EQ(run(moxelCommandEscape, {"escape", "a$b"}), 0);
    EXPECT_EQ(result(), "a\\$b");
    EXPECT_EQ(run(moxelCommandUnescape, {"unescape", "a\\nb"}), 0);
    EXPECT_EQ(result(), "a\nb");
    // The routine's null for an empty text reaches the script as an empty result with code 0.
    EXPECT_EQ(run(moxelCommandUrlEncode, {"urlencode", ""}), 0);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(run(moxelCommandUrlDecode, {"urldecode", "%zz"}), 0);
    EXPECT_EQ(result(), "");
    // Too few or too many words must fail; which code they return is left open.
    EXPECT_NE(run(moxelCommandEscape, {"escape"}), 0);
    EXPECT_NE(run(moxelCommandUrlEncode, {"urlencode", "a", "b"}), 0);
}

TEST_F(EscapeCommands, Base64) {
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "abc"}), 0);
    EXPECT_EQ(result(), "YWJj");
    // The option is matched in any letter case.
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "YWJj", "-DECODE"}), 0);
    EXPECT_EQ(result(), "abc");
    // A text that cannot be decoded gives an empty result with code 0 here, whereas binary base64
    // reports an error.
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "!!", "-decode"}), 0);
    EXPECT_EQ(result(), "");
    // Twelve bytes make 16 digits, which fill two lines of 8.
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "abcdefghijkl", "-wrap", "8"}), 0);
    EXPECT_EQ(result(), "YWJjZGVm\r\nZ2hpamts\r\n");  // a full last line ends with its break too
    // A variable of that name is the input.
    ASSERT_EQ(moxelSetVar(&interp, "abc", "hi"), 0);
    // The same word as in the first check, but now it names a variable, so "hi" is encoded and not
    // "abc".
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "abc"}), 0);
    EXPECT_EQ(result(), "aGk=");
    // All bytes of a binary value, NULs included.
    ASSERT_EQ(moxelSetVarBinary(&interp, "bin", "a\0b", 3), 0);
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "bin"}), 0);
    EXPECT_EQ(result(), "YQBi");
    ASSERT_EQ(moxelSetArrayElement(&interp, "arr", "k", "v", 0, 0, 0), 0);
    EXPECT_EQ(run(moxelCommandBase64, {"base64", "arr"}), 1);
    EXPECT_EQ(error_msg(), "base64: Can't encode type 'array' at level 0 in root\r\n");
}

TEST_F(EscapeCommands, HexTexts) {
    // The third word limits how many bytes are read: 1 of "ab" gives 61, and 10 is cut to the two
    // there are. A limit of 0 or less, or an empty text, succeeds without setting a result. The
    // digits are upper case, unlike those of binary tohex.
    struct {
        std::vector<std::string> words;
        int code;
        std::string result;
    } cases[] = {
        {{"tohex", "ab", "1"}, 0, "61"},     {{"tohex", "ab", "10"}, 0, "6162"},
        {{"tohex", "ab", "0"}, 0, "<unset>"}, {{"tohex", "ab", "-4"}, 0, "<unset>"},
        {{"tohex", "\xff" "a"}, 0, "FF61"},  {{"tohex", ""}, 0, "<unset>"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(moxelCommandToHex, c.words), c.code) << c.words[1];
        EXPECT_EQ(result(), c.result) << c.words[1];
    }
    // The 0x prefix is optional and an odd last digit is dropped, so 414 gives A. Less than one
    // whole pair is an error. A pair that is no number ends the text, and so does 00, as the
    // result is read as plain text.
    struct {
        const char* digits;
        int code;
        std::string result;
    } from[] = {{"0x4142", 0, "AB"}, {"0X6162", 0, "ab"}, {"414", 0, "A"},   {"4", 1, "<unset>"},
                {"0x4", 1, "<unset>"}, {"41zz42", 0, "A"}, {"41004142", 0, "A"}};
    for (auto& c : from) {
        EXPECT_EQ(run(moxelCommandFromHex, {"fromhex", c.digits}), c.code) << c.digits;
        EXPECT_EQ(result(), c.result) << c.digits;
    }
}

TEST_F(EscapeCommands, Digests) {
    EXPECT_EQ(run(moxelCommandMd5, {"md5", ""}), 0);
    // An empty text has a regular digest, whereas an empty file answers "0" further down.
    EXPECT_EQ(result(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(run(moxelCommandMd5, {"md5", "abc"}), 0);
    EXPECT_EQ(result(), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_EQ(moxelSetVar(&interp, "v", "abc"), 0);
    EXPECT_EQ(run(moxelCommandMd5, {"md5", "v", "-var"}), 0);
    EXPECT_EQ(result(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(run(moxelCommandMd5, {"md5", "nosuch", "-var"}), 1);
    EXPECT_EQ(error_msg(), "md5: Variable 'nosuch' not found at level 0 in root\r\n");

    moxel_test::ScratchDir scratch{"moxel-md5"};
    std::string path = scratch.file("data");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Closing without a write leaves a file of length 0.
    std::fclose(f);
    EXPECT_EQ(run(moxelCommandMd5File, {"md5_file", path}), 0);
    EXPECT_EQ(result(), "0");  // empty
    f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("abc", 1, 3, f);
    std::fclose(f);
    EXPECT_EQ(run(moxelCommandMd5File, {"md5_file", path}), 0);
    EXPECT_EQ(result(), "900150983cd24fb0d6963f7d28e17f72");
    unlink(path.c_str());
    // A missing file also answers "0" with code 0, so a script cannot tell it from an empty one.
    EXPECT_EQ(run(moxelCommandMd5File, {"md5_file", path}), 0);
    EXPECT_EQ(result(), "0");
}

TEST_F(EscapeCommands, BinarySetLengthAndHex) {
    // The command receives a\\b\x41c after the C++ escapes are resolved: the double backslash
    // becomes one and \x41 becomes A, five bytes in all.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "set", "v", "a\\\\b\\x41c"}), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(bytes_of("v"), std::string("a\\bAc"));
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "length", "v"}), 0);
    EXPECT_EQ(result(), "5");
    // The length counts decoded bytes, not typed characters: 2 keeps the a and the single
    // backslash.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "set", "v", "a\\\\b\\x41c", "-LENGTH", "2"}), 0);
    EXPECT_EQ(bytes_of("v"), "a\\");

    // \x takes exactly two digits, so the 41 behind \x00 stays as two ordinary characters.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "set", "z", "\\x0041"}), 0);
    // The literal is split because "\041" in one piece would be read as a single octal escape.
    EXPECT_EQ(bytes_of("z"), std::string("\0" "41", 3));
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "length", "z"}), 0);
    EXPECT_EQ(result(), "3");
    // Seen as a C string the value is empty, since its first byte is 0; only the stored size tells
    // of the three bytes.
    EXPECT_STREQ(moxelGetVar(&interp, "z", -1)->value, "");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "tohex", "z", "-VAR"}), 0);
    EXPECT_EQ(result(), "003431");

    // Other backslash forms: \xg gives byte 0 and decodes on; a short \x ends the text.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "set", "w", "\\xgh\\q!\\x4"}), 0);
    // The unknown pair \q leaves nothing behind, while unescape would keep the q.
    EXPECT_EQ(bytes_of("w"), std::string("\0gh!", 4));

    // No variable has this name, so the word itself is measured.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "length", "hello"}), 0);
    EXPECT_EQ(result(), "5");

    ASSERT_EQ(moxelSetVar(&interp, "t", "abc"), 0);
    // A variable set as plain text has no byte size yet and cannot be encoded with -var. After
    // binary update has given it one, the same call succeeds.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "tohex", "t", "-var"}), 1);
    EXPECT_EQ(error_msg(), "binary tohex: Failed to encode at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "update", "t"}), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "tohex", "t", "-var"}), 0);
    EXPECT_EQ(result(), "616263");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "length", "t"}), 0);
    EXPECT_EQ(result(), "3");
    // Without -var the word itself is encoded, in lower-case digits.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "tohex", "AZ"}), 0);
    EXPECT_EQ(result(), "415a");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "update", "gone"}), 1);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(error_msg(), "binary update: Variable 'gone' not found at level 0 in root\r\n");
}

TEST_F(EscapeCommands, BinaryFromHexAndBase64) {
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "fromhex", "410042", "h"}), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(bytes_of("h"), std::string("A\0B", 3));
    // An odd number of digits is refused here, while the fromhex command drops the last one.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "fromhex", "414", "h"}), 1);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(error_msg(), "binary fromhex: Failed to encode at level 0 in root\r\n");
    // The name of the target variable is required.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "fromhex", "4142"}), 1);

    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "h", "-var"}), 0);
    EXPECT_EQ(result(), "QQBC");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "QQBC", "-decode", "d"}), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(bytes_of("d"), std::string("A\0B", 3));
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "abc", "-decode"}), 0);
    EXPECT_EQ(result(), "YWJj");  // no variable behind -decode: encodes
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "abc", "-encode", "e"}), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(bytes_of("e"), "YWJj");
    // The encoded text is stored as a binary value with its size, not as plain text of size 0.
    EXPECT_EQ(size_of("e"), 4);
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "!!!!", "-decode", "d"}), 1);
    EXPECT_EQ(error_msg(), "binary base64: Failed to decode at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "missing", "-var"}), 1);
    EXPECT_EQ(error_msg(), "binary base64: Variable 'missing' not found at level 0 in root\r\n");
    ASSERT_EQ(moxelSetArrayElement(&interp, "arr", "k", "v", 0, 0, 0), 0);
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "arr", "-var"}), 1);
    EXPECT_EQ(error_msg(), "binary base64: Invalid variable 'arr' at level 0 in root\r\n");
    ASSERT_EQ(moxelSetVar(&interp, "plain", "text"), 0);  // size 0: no bytes
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "base64", "plain", "-var"}), 0);
    EXPECT_EQ(result(), "");
}

TEST_F(EscapeCommands, BinaryFailures) {
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "foo", "x"}), 1);
    EXPECT_EQ(error_msg(), "Exception in binary foo x at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "set", "x"}), 1);
    EXPECT_EQ(error_msg(), "Exception in binary set x at level 0 in root\r\n");
    // The failed set must not leave an empty variable behind.
    EXPECT_EQ(moxelGetVar(&interp, "x", -1), nullptr);
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "memcpy", "m", "0", "4"}), 1);
    EXPECT_EQ(error_msg(), "Exception in binary memcpy m at level 0 in root\r\n");
    EXPECT_NE(run(moxelCommandBinary, {"binary", "set"}), 0);

    ASSERT_EQ(moxelSetArrayElement(&interp, "arr", "k", "v", 0, 0, 0), 0);
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "set", "arr", "x"}), 1);
    // The message gives the type found both as a number and as a word.
    EXPECT_EQ(error_msg(), "binary set: Requires a simple variable, Found 2 (array) at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "readfile", "/nonexistent/file", "r"}), 1);
    EXPECT_EQ(error_msg(), "binary readfile: Unexpected error at level 0 in root\r\n");
}

TEST_F(EscapeCommands, BinaryMemcpyReadsOnlyReadableMemory) {
    static const char source[] = "memory\0bytes";
    // The command takes the address as decimal text.
    std::string address = std::to_string(reinterpret_cast<uintptr_t>(source));
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "memcpy", "m", address, "12"}), 0);
    EXPECT_EQ(result(), "1");
    // Six letters, the NUL and five more letters make 12 bytes; the literal's own closing NUL is
    // not among them.
    EXPECT_EQ(bytes_of("m"), std::string("memory\0bytes", 12));
    // An unmapped page is refused, never read.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "memcpy", "m", "16", "8"}), 1);
    // The refused copy leaves the earlier value of m as it was.
    EXPECT_EQ(bytes_of("m"), std::string("memory\0bytes", 12));
}

TEST_F(EscapeCommands, BinaryReadFile) {
    moxel_test::ScratchDir scratch{"moxel-bin"};
    std::string path = scratch.file("data");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The count is checked, so a short write is not mistaken for a reading fault later.
    ASSERT_EQ(std::fwrite("a\0\xff", 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "readfile", path, "f"}), 0);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(bytes_of("f"), std::string("a\0\xff", 3));
    // Shows that the variable read from the file counts as binary at once, with no binary update
    // in between.
    EXPECT_EQ(run(moxelCommandBinary, {"binary", "tohex", "f", "-var"}), 0);
    EXPECT_EQ(result(), "6100ff");
}

}  // namespace
