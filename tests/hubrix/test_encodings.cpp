// RLE containers, bitmaps with lying length fields, JPEG frames past a thumbnail, the scrambler.
#include "hubrix_helpers.h"
#include "scratch.h"

using namespace hubrix_test;

using Encodings = LeakFree;

namespace {
// The container is four magic bytes, then the count of coded bytes as four bytes, low byte first,
// then the coded bytes. The count is not the size of the plain text: for 17 plain bytes packed
// into 4 coded ones, `n` is 4.
std::string rz(const std::string& coded, uint32_t n) {
    // The explicit length 4 keeps the closing zero byte, which a plain C string would drop.
    std::string c = std::string("RZ\x01\0", 4);
    for (int i = 0; i < 4; i++) c += static_cast<char>(n >> (8 * i));
    return c + coded;
}
}  // namespace

TEST_F(Encodings, RLERoundTrips) {
    BSTR out = nullptr;
    int32_t n = 0;
    BSTR in = byte_bstr(std::string(16, 'A') + "B");
    EXPECT_EQ(RLECompress(in, 0, &out, &n), VB_TRUE);
    // Two equal bytes announce a run and the next byte counts the further repeats: 2 + 0x0e = 16
    // letters A, then a lone B. The literal is split because `\x0eB` would be read as one hex
    // escape.
    EXPECT_EQ(bytes_of(out), rz(std::string("AA\x0e" "B", 4), 4));
    EXPECT_EQ(n, 12);
    BSTR back = nullptr;
    EXPECT_EQ(RLEUncompress(out, &back, &n), VB_TRUE);
    EXPECT_EQ(bytes_of(back), bytes_of(in));
    EXPECT_EQ(RLEUncompressedByteCount(out), 17);
    SysFreeString(in);
    in = byte_bstr(std::string(300, 'A'));
    EXPECT_EQ(RLECompress(in, 0, &out, &n), VB_TRUE);
    // A count byte holds at most 255, so one group covers 2 + 255 = 257 of the 300 bytes and the
    // other 43 need another group. Offset 8 skips the magic and the count.
    EXPECT_EQ(bytes_of(out).substr(8, 3), "AA\xff");
    EXPECT_EQ(RLEUncompress(out, &back, &n), VB_TRUE);
    EXPECT_EQ(bytes_of(back), std::string(300, 'A'));
    SysFreeString(in);
    // 0xFF is data here although it is also the highest count, so the decoder has to tell the two
    // apart by position.
    std::string tricky = std::string(30, 'x') + "\xff\xff\xff" + "tail data here";
    in = byte_bstr(tricky);
    RLECompress(in, 0, &out, &n);
    EXPECT_EQ(RLEUncompress(out, &back, &n), VB_TRUE);
    EXPECT_EQ(bytes_of(back), tricky);
    SysFreeString(in);
    in = byte_bstr("0123456789AB");
    // VB_FALSE does not mean an empty result: text without runs still comes back in `out`,
    // unpacked.
    EXPECT_EQ(RLECompress(in, 0, &out, &n), VB_FALSE);
    EXPECT_EQ(bytes_of(out), "0123456789AB") << "a plain copy";
    SysFreeString(in);
    in = byte_bstr(std::string(11, 'z'));
    // Packing would gain nothing here: 8 header bytes plus the three of one run make 11, as long
    // as the input.
    EXPECT_EQ(RLECompress(in, 0, &out, &n), VB_FALSE);
    EXPECT_EQ(n, 0);
    SysFreeString(in);
    // A stored count past the data is refused, not read.
    BSTR lying = byte_bstr(rz("AA\x05", 1000));
    // The header claims 1000 coded bytes where three follow.
    EXPECT_EQ(RLEUncompress(lying, &back, &n), VB_FALSE);
    EXPECT_EQ(RLEStoredByteCount(lying), 0);
    SysFreeString(lying);
    SysFreeString(out);
    SysFreeString(back);
}

TEST_F(Encodings, BMPLengthsAreChecked) {
    BSTR data = byte_bstr("xyz"), bmp = nullptr, back = nullptr;
    int32_t size = 0, n = 0, w, h, image, bits;
    ASSERT_EQ(StringToBMP(data, 3, &bmp, &size, 0xFF, 0), VB_TRUE);
    // 66 bytes are 14 + 40 of headers, 8 of palette and one pixel row, where the 3 data bytes are
    // padded to 4.
    EXPECT_EQ(size, 66);
    EXPECT_EQ(BMPInfo(bmp, &w, &h, &image, &bits), VB_TRUE);
    EXPECT_EQ(w * 1000 + h, 32001);
    EXPECT_EQ(bits, 1);
    // The two palette entries start at 54 and 58 and are stored blue, green, red, so byte 60 is
    // the red of the second entry.
    EXPECT_EQ(static_cast<unsigned char>(bmp[60]), 0xFF) << "red goes to the palette's third byte";
    std::string raw = bytes_of(bmp);
    // Offset 34 is the low byte of the image size in the info header. It now says at least 240
    // where 4 pixel bytes follow.
    raw[34] = static_cast<char>(0xF0);  // an image size past the end
    BSTR lying = byte_bstr(raw);
    EXPECT_EQ(BMPToString(lying, &back, &n), VB_FALSE);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(BMPToString(bmp, &back, &n), VB_TRUE);
    EXPECT_EQ(take(back), "xyz");
    SysFreeString(lying);
    SysFreeString(bmp);
    SysFreeString(data);
}

TEST_F(Encodings, JPEGFrameAfterAThumbnail) {
    Scratch s;
    // A segment's length is stored high byte first and counts its own two bytes, hence the + 2.
    auto seg = [](unsigned char m, const std::string& body) {
        size_t len = body.size() + 2;
        return std::string("\xff") + static_cast<char>(m) + static_cast<char>(len >> 8) + static_cast<char>(len & 255) + body;
    };
    // The EXIF segment carries a thumbnail with its own frame marker (40 x 30); the image is 640 x 480.
    std::string thumb = std::string("\xff\xd8") + seg(0xC0, std::string("\x08\x00\x1e\x00\x28\x01", 6));
    // Frame bodies give the height before the width: 0x01e0 = 480, 0x0280 = 640. A reader has to
    // step over the first segment by its length, since a search for the frame marker would stop
    // inside it.
    std::string file = std::string("\xff\xd8") + seg(0xE1, "Exif" + std::string(2, '\0') + thumb) +
                       seg(0xDB, std::string(65, '\x01')) + seg(0xC0, std::string("\x08\x01\xe0\x02\x80\x03", 6)) +
                       std::string("\xff\xd9");
    std::string path = s.write("p.jpg", file);
    int16_t w = 0, h = 0;
    int32_t size = 0;
    EXPECT_EQ(JPEGHeader(path.c_str(), &w, &h, &size), VB_TRUE);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(size, static_cast<int32_t>(file.size()));
    EXPECT_EQ(JPEGCheck(s.write("no.jpg", "not a jpeg at all").c_str()), VB_FALSE);
}

TEST_F(Encodings, ScramblerRoundTripsEveryLength) {
    for (size_t len : {1u, 255u, 256u, 70000u}) {
        for (int mode : {0, 1}) {
            std::string text(len, '\0');
            // 31 is odd, so the text runs through all 256 byte values, zero included, before it
            // repeats.
            for (size_t i = 0; i < len; i++) text[i] = static_cast<char>(i * 31 % 256);
            BSTR b = byte_bstr(text);
            ASSERT_EQ(EncryptString(b, static_cast<int32_t>(len), "key", mode ? "second" : "", mode), VB_TRUE);
            // A very short text could come out unchanged by chance, so the difference is asked of
            // the longer ones.
            if (len > 16) {
                EXPECT_NE(bytes_of(b), text);
            }
            // The same call with the same keys and mode undoes itself, in place.
            EncryptString(b, static_cast<int32_t>(len), "key", mode ? "second" : "", mode);
            EXPECT_EQ(bytes_of(b), text) << len << " mode " << mode;
            // A length past the string's end stops at its end.
            EXPECT_EQ(EncryptString(b, static_cast<int32_t>(len) + 100, "key", "", mode), VB_TRUE);
            SysFreeString(b);
        }
    }
    EXPECT_EQ(EncryptString(nullptr, 4, "k", "", 0), VB_FALSE);
    EXPECT_EQ(RGBVal("#FF8000"), 0xFF8000);
    // The top byte 0x11 is dropped and the outer two of the other three change places.
    EXPECT_EQ(BGRToRGB(0x11223344), 0x443322);
    int32_t hl = 0;
    EXPECT_EQ(take(RTFGetHeader("{\\rtf1\\ansi\\deff0 {\\fonttbl x} Hello", &hl)), "{\\rtf1\\ansi\\deff0 {\\fonttbl ");
}
