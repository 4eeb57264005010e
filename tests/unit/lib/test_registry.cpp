// The file-backed registry store: what a damaged values file reads as, and keys that clash with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/registry.h"
#include "tests/unit/scratch_dir.h"

namespace {

class RegistryStore : public ::testing::Test {
protected:
    moxel_test::ScratchDir scratch{"moxel-registry"};
    void SetUp() override { setenv("MOXEL_REGISTRY", scratch.c_str(), 1); }
    void TearDown() override { unsetenv("MOXEL_REGISTRY"); }
};

TEST_F(RegistryStore, DamagedLinesAreNotRead) {
    ASSERT_EQ(reg_create_key(REG_ROOT_CURRENT_USER, "damaged"), 0);
    // Each pair must be two hex digits: a sign or "0x" is no digit, and such a line is skipped.
    moxel_test::write_bytes(scratch.file("hkey_current_user/damaged/values"),
                            "+a 1 41\n6161 1 -f\n6262 1 0x\n6363 1\nzz 1 41\n6f6b 1 6869\n- 4 -\n");
    std::vector<std::string> names;
    ASSERT_EQ(reg_list_values(REG_ROOT_CURRENT_USER, "damaged", &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"", "ok"}));
    uint32_t type = 0;
    std::string data;
    EXPECT_EQ(reg_read_value(REG_ROOT_CURRENT_USER, "damaged", "ok", &type, &data), 0);
    EXPECT_EQ(data, "hi");
    EXPECT_EQ(reg_read_value(REG_ROOT_CURRENT_USER, "damaged", "aa", &type, &data), 2);
    // A write keeps what read, and what read back stays the same.
    ASSERT_EQ(reg_write_value(REG_ROOT_CURRENT_USER, "damaged", "New", REG_TYPE_SZ, "x"), 0);
    EXPECT_EQ(reg_read_value(REG_ROOT_CURRENT_USER, "damaged", "OK", &type, &data), 0);
    EXPECT_EQ(data, "hi");
}

TEST_F(RegistryStore, AKeyNamedLikeTheValuesFileIsRefused) {
    ASSERT_EQ(reg_write_value(REG_ROOT_CURRENT_USER, "soft", "name", REG_TYPE_SZ, "kept"), 0);
    for (const char* key : {"soft\\values", "soft\\VALUES\\deeper"}) {
        EXPECT_EQ(reg_create_key(REG_ROOT_CURRENT_USER, key), 1018) << key;
        EXPECT_FALSE(reg_key_exists(REG_ROOT_CURRENT_USER, key)) << key;
    }
    std::string data;
    EXPECT_EQ(reg_read_value(REG_ROOT_CURRENT_USER, "soft", "name", nullptr, &data), 0);
    EXPECT_EQ(data, "kept");
}

}  // namespace
