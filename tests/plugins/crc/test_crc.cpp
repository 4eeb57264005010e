// The CRC-32 routine.
#include <gtest/gtest.h>

#include <string>

#include "plugins/crc/crc32.h"

namespace {

TEST(Crc32, KnownValues) {
    EXPECT_EQ(crc32_text("abc"), 891568578u);
    EXPECT_EQ(crc32_text("123456789"), 0xCBF43926u);  // the check value of the standard
    EXPECT_EQ(crc32_text(""), 0u);
    EXPECT_EQ(crc32_text(nullptr), 0u);
    std::string with_nul("a\0b", 3);
    EXPECT_EQ(crc32_bytes(with_nul.data(), with_nul.size()), 0x15E87871u);
    EXPECT_NE(crc32_bytes(with_nul.data(), with_nul.size()), crc32_text(with_nul.c_str()));
}

// Blocks fed one after another give the checksum of the whole.
TEST(Crc32, UpdatesInPieces) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 37 + i / 7);
    uint32_t whole = crc32_bytes(data.data(), data.size());
    for (size_t cut : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}, data.size()}) {
        uint32_t reg = crc32_update(CRC32_PRESET, data.data(), cut);
        reg = crc32_update(reg, data.data() + cut, data.size() - cut);
        EXPECT_EQ(~reg, whole) << cut;
    }
}

}  // namespace
