/*
 * Checks MD5, Base64, IPv4 conversion, wildcard matching and the XOR scrambler against known
 * results. Most groups feed a table of inputs through a parameterized test, with a PrintTo and a
 * name function that make the rows readable in the report, and small wrappers turn the C-style
 * calls into std::string values. Where two routes to a result exist, they are compared as well:
 * streaming against whole-message MD5, encoding against decoding, scrambling against a second
 * pass. The scrambler tests draw on shared random generator state, so they must seed it before
 * each comparison.
 */
#include "lib/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "lib/random.h"
#include "tests/unit/param_names.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Contains a zero byte at the front, so any code that treats the data as a C string would see it
// as empty; callers have to pass the size along.
std::string bytes_0_to_255() {
    std::string s;
    for (int i = 0; i < 256; i++) s.push_back(static_cast<char>(i));
    return s;
}

std::string md5_of(const std::string& data) {
    char out[33];
    md5_string(out, data.data(), data.size());
    return out;
}

// The output pointer must be null on entry, since EncodeString64 refuses any other value. On
// success it is also the return value, and the caller frees the buffer. A refusal shows up as the
// text <null> instead of crashing the string constructor.
std::string b64(const std::string& data, int line = 0, int crlf = 0) {
    char* out = nullptr;
    char* r = EncodeString64(data.data(), &out, data.size(), line, crlf);
    EXPECT_EQ(r, out);
    std::string s = out ? out : "<null>";
    std::free(out);
    return s;
}

// Decoded bytes, or "<none>" when the decoder gives 0.
std::string unb64(const char* text) {
    char* out = nullptr;
    size_t n = DecodeString64(text, &out);
    if (n == 0) {
        EXPECT_EQ(out, nullptr);
        return "<none>";
    }
    // The decoder puts a terminator after the n decoded bytes. The string is still built from the
    // length, because the data may contain zero bytes of its own.
    EXPECT_EQ(out[n], '\0');
    std::string s(out, n);
    std::free(out);
    return s;
}

// Expected values computed with coreutils md5sum.
struct md5_case {
    std::string data;
    const char* hex;
};

// googletest calls this when it reports a parameter; giving the size keeps raw control bytes out
// of the log.
void PrintTo(const md5_case& c, std::ostream* os) { *os << c.data.size() << " bytes"; }

class Md5Table : public ::testing::TestWithParam<md5_case> {};

std::string md5_name(const ::testing::TestParamInfo<md5_case>& info) {
    return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.data)});
}

TEST_P(Md5Table, MatchesMd5sum) { EXPECT_EQ(md5_of(GetParam().data), GetParam().hex); }

// MD5 padding adds at least one byte and an 8-byte length to blocks of 64. So 55 bytes fill one
// block exactly (55 + 1 + 8 = 64), 56 spill into a second, and 64 leave a full block followed by
// one of padding alone. The binary row gives its length of 6 explicitly, as it starts with a zero
// byte.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Md5Table,
    ::testing::Values(
        md5_case{"", "d41d8cd98f00b204e9800998ecf8427e"}, md5_case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        md5_case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        md5_case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        md5_case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        md5_case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                 "d174ab98d277d9f5a5611c2c9f419d9f"},
        md5_case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                 "57edf4a22be3c955ac49da2e2107b67a"},
        // Padding boundaries: 55, 56 and 64 bytes.
        md5_case{std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        md5_case{std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        md5_case{std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        md5_case{std::string("\x00\x01\x02\xff\xfe\x80", 6), "8f6700ba1587cb7345bf739fcf7eb126"},
        md5_case{bytes_0_to_255(), "e2c865db4162bed963bfaa9ef6ac18f0"}),
    md5_name);

TEST(Md5, UpdateInPiecesEqualsOneCall) {
    std::string big(1000000, 'a');
    md5_context ctx;
    md5_init(&ctx);
    // Odd piece sizes cross block boundaries at every offset.
    for (size_t pos = 0; pos < big.size();) {
        // The piece size follows from the position: 1, 2, 4, 8 and so on up to 64 at position 63,
        // then 31 at position 127. It is at least 1, so the loop ends, and min keeps the last
        // piece inside the string.
        size_t n = std::min<size_t>(big.size() - pos, 1 + pos % 97);
        md5_update(&ctx, big.data() + pos, n);
        pos += n;
    }
    unsigned char digest[16];
    md5_final(&ctx, digest);
    char hex[33];
    EXPECT_STREQ(md5_hex(digest, hex), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(md5_of(big), "7707d6ae4e027c70eea2a935c2296f21");
}

// The one-block form for short messages and the streaming form agree at every length around
// the block's limits.
TEST(Md5, WholeMessageEqualsStreaming) {
    std::string text;
    for (int i = 0; i < 140; ++i) text += static_cast<char>('A' + i % 53);
    // Lengths 0 to 55 need one padded block, 56 to 119 need two and 120 to 140 need three, so both
    // sides of two limits are covered. The text repeats after 53 characters, not 64, so
    // neighbouring blocks differ and a block used twice or in the wrong order would change the
    // digest.
    for (size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(n);
        md5_context ctx;
        md5_init(&ctx);
        md5_update(&ctx, text.data(), n);
        unsigned char streamed[16], whole[16];
        md5_final(&ctx, streamed);
        md5_digest(text.data(), n, whole);
        EXPECT_EQ(std::memcmp(streamed, whole, 16), 0);
    }
}

class Md5File : public ::testing::Test {
protected:
    // Must stay declared before dir, which is initialized from its path; members are built in
    // order of declaration.
    moxel_test::ScratchDir scratch{"moxel-md5"};
    std::string dir = scratch.path();
    std::string write(const char* name, const std::string& data) {
        std::string path = dir + "/" + name;
        moxel_test::write_bytes(path, data);
        return path;
    }
};

TEST_F(Md5File, DigestOfContentsAndFailures) {
    char out[33];
    std::string path = write("bin.dat", bytes_0_to_255());
    EXPECT_EQ(md5_file(path.c_str(), out), 1);
    EXPECT_STREQ(out, "e2c865db4162bed963bfaa9ef6ac18f0");

    // Larger than one read piece.
    path = write("big.dat", std::string(1000000, 'a'));
    EXPECT_EQ(md5_file(path.c_str(), out), 1);
    EXPECT_STREQ(out, "7707d6ae4e027c70eea2a935c2296f21");

    // Backslashes count as separators.
    std::string back = dir + "\\bin.dat";
    EXPECT_EQ(md5_file(back.c_str(), out), 1);
    EXPECT_STREQ(out, "e2c865db4162bed963bfaa9ef6ac18f0");

    // An empty file counts as a failure here, although md5_string has a digest for empty data. The
    // other cases are a missing file, a directory and an empty path.
    const std::string failures[] = {write("empty", ""), dir + "/missing", dir, ""};
    for (const std::string& p : failures) {
        // Filled with x beforehand, so the check below proves that a failing call clears all 33
        // bytes and leaves no earlier digest behind.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(md5_file(p.c_str(), out), 0) << p;
        EXPECT_EQ(std::string(out, 33), std::string(33, '\0')) << p;
    }
    EXPECT_EQ(md5_file(nullptr, out), 0);
}

// ---- Base64 -----------------------------------------------------------------------------------
struct b64_case {
    std::string data;
    const char* text;
};

void PrintTo(const b64_case& c, std::ostream* os) { *os << c.data.size() << " bytes"; }

class Base64Table : public ::testing::TestWithParam<b64_case> {};

std::string b64_name(const ::testing::TestParamInfo<b64_case>& info) {
    return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.data)});
}

// Expected texts computed with coreutils base64 -w 0.
TEST_P(Base64Table, EncodesAndDecodesBack) {
    EXPECT_EQ(b64(GetParam().data), GetParam().text);
    if (!GetParam().data.empty()) {
        EXPECT_EQ(unb64(GetParam().text), GetParam().data);
    }
}

// The short rows go through the three possible remainders of a division by 3: one byte left gives
// two characters and ==, two give three and =, none gives no padding. The 256-byte row uses the
// whole alphabet and ends with one byte left over.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Base64Table,
    ::testing::Values(b64_case{"", ""}, b64_case{"f", "Zg=="}, b64_case{"fo", "Zm8="}, b64_case{"foo", "Zm9v"},
                      b64_case{"foob", "Zm9vYg=="}, b64_case{"fooba", "Zm9vYmE="}, b64_case{"foobar", "Zm9vYmFy"},
                      b64_case{"a", "YQ=="}, b64_case{"ab", "YWI="}, b64_case{"abc", "YWJj"},
                      b64_case{std::string("\x00\x01\x02\xff\xfe\x80", 6), "AAEC//6A"},
                      b64_case{bytes_0_to_255(),
                               "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7"
                               "PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3"
                               "eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKz"
                               "tLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v"
                               "8PHy8/T19vf4+fr7/P3+/w=="}),
    b64_name);

TEST(Base64, LineBreaks) {
    std::string s60(60, 'z'), s57(57, 'z');
    // 60 bytes encode to 80 characters: a full line of 76, the two-byte break, then the last 4.
    std::string enc60 = b64(s60, 76, 1);
    EXPECT_EQ(enc60.size(), 76u + 2 + 4);
    EXPECT_EQ(enc60.substr(76, 2), "\r\n");
    EXPECT_EQ(enc60.find('\n', 78), std::string::npos);  // the final group adds no break

    // 57 bytes encode to exactly 76 characters. The break is written as soon as a line is full,
    // even when nothing follows, so the text ends with a newline, while a partly filled last line
    // gets none.
    std::string enc57 = b64(s57, 76, 0);
    EXPECT_EQ(enc57.size(), 77u);
    EXPECT_EQ(enc57.back(), '\n');

    // 70 rounds up to 72.
    std::string enc = b64(std::string(108, 'q'), 70, 0);  // 144 characters: two full lines
    EXPECT_EQ(enc.size(), 144u + 2);
    EXPECT_EQ(enc[72], '\n');
    EXPECT_EQ(enc[145], '\n');

    // Below 4: one line.
    EXPECT_EQ(b64(s60, 3, 1).find('\n'), std::string::npos);

    // Same lines as coreutils base64 -w 76, which also ends the last partial line with a break.
    std::string wrapped = b64(bytes_0_to_255(), 76, 0);
    EXPECT_EQ(wrapped,
              "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
              "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx\n"
              "cnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmq\n"
              "q6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj\n"
              "5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==");
    EXPECT_EQ(unb64(wrapped.c_str()), bytes_0_to_255());
}

TEST(Base64, EncodeRefusals) {
    char keep[] = "x";
    // A pointer that is not null is refused and left as it was, so a caller reusing a variable has
    // to reset it first. Null data with a size above 0 is refused too.
    char* out = keep;
    EXPECT_EQ(EncodeString64("abc", &out, 3, 0, 0), nullptr);
    EXPECT_EQ(out, keep);
    out = nullptr;
    EXPECT_EQ(EncodeString64(nullptr, &out, 2, 0, 0), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(Base64, DecodeCases) {
    // YQ==YWI= decodes as two groups, a and then ab, so padding does not end the input. In Zm9vYg
    // the last two characters carry 12 bits, enough for one more byte.
    struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"YWJj", "abc"},
        {"YW Jj", "abc"},          // a blank is skipped
        {"YW\r\nJj\n", "abc"},     // so are line breaks
        {"YQ", "<none>"},          // shorter than 4 characters
        {"", "<none>"},
        {"****", "<none>"},        // nothing of the alphabet
        {"YQ==YWI=", "aab"},       // padded groups one after another
        {"Zm9vYg", "foob"},        // unpadded final group keeps its byte
        {"Zm9vYmE", "fooba"},
        {"====", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(unb64(c.text), c.expected) << c.text;

    EXPECT_EQ(DecodeString64(nullptr, nullptr), 0u);
    char keep[] = "x";
    char* out = keep;
    EXPECT_EQ(DecodeString64("YWJj", &out), 0u);
    EXPECT_EQ(out, keep);
}

TEST(Base64, EncodeBlock) {
    // The block is encoded in place: three bytes go in and four characters come out, so the array
    // needs room for four. Man is 24 bits, split into 19, 22, 5 and 46, which are T, W, F and u.
    // No terminator is written, hence the explicit length below.
    unsigned char work[4] = {'M', 'a', 'n', 0};
    base64_encode_block(work);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(work), 4), "TWFu");
}

// ---- IPv4 -------------------------------------------------------------------------------------
struct ip_case {
    const char* text;
    uint32_t value;
};

void PrintTo(const ip_case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IpToLong : public ::testing::TestWithParam<ip_case> {};

std::string ip_name(const ::testing::TestParamInfo<ip_case>& info) {
    return moxel_test::param_name(info.index, {info.param.text});
}

TEST_P(IpToLong, Reads) { EXPECT_EQ(ip_to_long(GetParam().text), GetParam().value) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Texts, IpToLong,
    ::testing::Values(ip_case{"192.168.1.1", 3232235777u}, ip_case{"0.0.1.2", 258u},
                      ip_case{"255.255.255.255", 4294967295u}, ip_case{"010.0.0.1", 0x08000001u},
                      ip_case{"0377.0.0.1", 0xFF000001u}, ip_case{"09.0.0.0", 0x09000000u},
                      ip_case{"10.1", 0x0A010000u},              // missing components are 0
                      ip_case{"1.2.3.4 trailing", 0x01020304u},  // a blank ends the address
                      ip_case{"1a.2.3.4", 0x01020304u},          // other characters are ignored
                      ip_case{"1.2.3.4.5", 0u}, ip_case{"256.1.1.1", 0u}, ip_case{"1.2.3.1000", 0u},
                      ip_case{"0777.0.0.0", 0u}, ip_case{"00377.1.1.1", 0u},  // too many digits
                      ip_case{"99999999999999999999.1.1.1", 0u}, ip_case{"", 0u}),
    ip_name);

TEST(Ip, NullAndHelpers) {
    EXPECT_EQ(ip_to_long(nullptr), 0u);
    EXPECT_EQ(count_dots("1.2.3.4"), 3);
    EXPECT_EQ(count_dots(nullptr), 0);
    EXPECT_EQ(octal_component_value("010"), 8u);
    // The helper does not enforce the limit of 255 itself.
    EXPECT_EQ(octal_component_value("0777"), 511u);
    // 1 * 8 + 9 = 17.
    EXPECT_EQ(octal_component_value("019"), 17u);  // 8 and 9 count as digit values
    EXPECT_EQ(octal_component_value("01x"), 0u);
}

TEST(Ip, LongToIp) {
    char out[16];
    const struct {
        uint32_t value;
        const char* text;
    } cases[] = {{3232235777u, "192.168.1.1"}, {258u, "0.0.1.2"}, {0u, "0.0.0.0"}, {4294967295u, "255.255.255.255"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(long_to_ip(out, c.value), c.text);
        EXPECT_STREQ(long_to_ip_static(c.value), c.text);
        EXPECT_EQ(ip_to_long(c.text), c.value);
    }
}

// ---- Wildcards --------------------------------------------------------------------------------
struct wild_case {
    const char* text;
    const char* pattern;
    int nocase;
    int expected;
};

void PrintTo(const wild_case& c, std::ostream* os) {
    *os << '"' << c.text << "\" ~ \"" << c.pattern << '"' << (c.nocase ? " nocase" : "");
}

class Wildcard : public ::testing::TestWithParam<wild_case> {};

std::string wild_name(const ::testing::TestParamInfo<wild_case>& info) {
    const wild_case& c = info.param;
    return moxel_test::param_name(info.index, {c.text, moxel_test::spelled(c.pattern), c.nocase ? "nocase" : "case"});
}

TEST_P(Wildcard, Matches) {
    const wild_case& c = GetParam();
    EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.nocase), c.expected) << c.text << " ~ " << c.pattern;
}

// A star stands for any run of characters, also an empty one, and a question mark for exactly one;
// the pattern must cover the whole text. For abcabcabd and *abd the matcher has to give up two
// early hits on ab and let the star take more, up to position 6. In m*iss*pi? nothing is left for
// the question mark.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcard,
    ::testing::Values(wild_case{"hello.txt", "*.txt", 0, 1}, wild_case{"Hello", "h*", 0, 0},
                      wild_case{"Hello", "h*", 1, 1}, wild_case{"abc", "a?c", 0, 1}, wild_case{"abc", "a*b", 0, 0},
                      wild_case{"", "", 0, 1}, wild_case{"", "*", 0, 1}, wild_case{"", "?", 0, 0},
                      wild_case{"abc", "abc***", 0, 1}, wild_case{"abc", "", 0, 0}, wild_case{"abc", "ab", 0, 0},
                      wild_case{"ab", "abc", 0, 0}, wild_case{"aaab", "*a*b", 0, 1},
                      wild_case{"mississippi", "m*iss*ppi", 0, 1}, wild_case{"mississippi", "m*iss*pi?", 0, 0},
                      wild_case{"abcabcabd", "*abd", 0, 1}, wild_case{"a.b.c", "*.*", 0, 1},
                      wild_case{"abc", "*", 0, 1}, wild_case{"ABC", "a?c", 1, 1}, wild_case{"ABC", "a?c", 0, 0},
                      wild_case{"x*y", "x*y", 0, 1}),
    wild_name);

TEST(Wildcard, NullArguments) {
    EXPECT_EQ(WildcardMatch(nullptr, "*", 0), 0);
    EXPECT_EQ(WildcardMatch("a", nullptr, 0), 0);
}

// ---- Scrambler --------------------------------------------------------------------------------
TEST(Scrambler, KeySum) {
    // The value fits a sum of each character times its position from 0: 101 + 2 * 99 + 3 * 114 + 4
    // * 101 + 5 * 116 = 1625. The first character adds nothing, which is why a one-character key
    // needs the special case below.
    EXPECT_EQ(scramble_key_sum("secret"), 1625);
    EXPECT_EQ(scramble_key_sum("a"), 'a');          // sum 0: the first character
    EXPECT_EQ(scramble_key_sum("\xe9"), -23);       // characters are signed
    EXPECT_EQ(scramble_key_sum(""), 0);
    EXPECT_EQ(scramble_key_sum(nullptr), 0);
    std::string long_key(100000, 'z');              // the sum wraps instead of overflowing
    EXPECT_NE(scramble_key_sum(long_key.c_str()), 0);
}

// Expected bytes worked out independently from the generator's formula; stored values depend on
// exactly this sequence.
TEST(Scrambler, KnownBytesAndRoundTrip) {
    const struct {
        const char* key;
        std::string data;
        const char* hex;
    } cases[] = {
        {"secret", "Hello, world", "372ed2b953b0376552847985"},
        {"\xe9", "abc", "544f74"},
        {"a", std::string(4, '\0'), "07d75791"},
    };
    // Scrambling uses up random numbers, so the same seed is set again before the second pass;
    // only then does the same byte sequence cancel out and restore the data. A negative key sum
    // such as -23 wraps to a large unsigned seed. The row of zero bytes shows the mask itself,
    // since XOR with 0 changes nothing.
    for (const auto& c : cases) {
        std::string buf = c.data;
        seed_rand(static_cast<uint32_t>(scramble_key_sum(c.key)));
        xor_scramble(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), c.key);
        // Each snprintf writes two digits and a terminator that the next one overwrites, so the
        // buffer takes at most 31 data bytes.
        char hex[64] = {0};
        for (size_t i = 0; i < buf.size(); i++)
            std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(buf[i]));
        EXPECT_STREQ(hex, c.hex) << c.key;
        seed_rand(static_cast<uint32_t>(scramble_key_sum(c.key)));
        xor_scramble(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), c.key);
        EXPECT_EQ(buf, c.data);
    }
}

TEST(Scrambler, NothingWithoutKeyOrBuffer) {
    std::string buf = "unchanged";
    crt_srand(7);
    xor_scramble(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), "");
    xor_scramble(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), nullptr);
    xor_scramble(reinterpret_cast<unsigned char*>(buf.data()), 0, "k");
    xor_scramble(nullptr, 5, "k");
    EXPECT_EQ(buf, "unchanged");
    // The generator was not advanced either.
    crt_srand(7);
    // Records the first number after seeding with 7. If the call with an empty key below drew from
    // the generator, the next crt_rand would return a later number of the sequence instead.
    int first = crt_rand();
    crt_srand(7);
    xor_scramble(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), "");
    EXPECT_EQ(crt_rand(), first);
}

}  // namespace
