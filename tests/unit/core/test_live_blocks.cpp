// The live-block table and the raw-memory checks: writes only inside one live object, frees only
// at a block's start, reads from readable memory without a fault.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/builtin_table.h"
#include "core/interp.h"
#include "core/live_blocks.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/memory_access.h"

namespace {

uintptr_t at(const void* p, size_t offset = 0) { return reinterpret_cast<uintptr_t>(p) + offset; }

TEST(LiveBlocks, RangesMustLieInsideOneBlock) {
    std::vector<char> memory(64);
    char* first = memory.data();
    char* second = memory.data() + 16;  // right behind the first
    size_t before = moxelLiveBlockCount();
    moxelLiveBlockAdd(first, 16, MOXEL_BLOCK_MALLOC);
    moxelLiveBlockAdd(second, 16, MOXEL_BLOCK_STRUCT);
    EXPECT_EQ(moxelLiveBlockCount(), before + 2);
    struct Case {
        uintptr_t address;
        size_t n;
        int kind;
    } cases[] = {
        {at(first), 16, MOXEL_BLOCK_MALLOC},  {at(first, 15), 1, MOXEL_BLOCK_MALLOC},
        {at(first, 15), 2, MOXEL_BLOCK_NONE},  // runs into the next block: not one object
        {at(second, 4), 12, MOXEL_BLOCK_STRUCT}, {at(second, 16), 1, MOXEL_BLOCK_NONE},
        {at(first) - 1, 1, MOXEL_BLOCK_NONE},    {at(first, 3), SIZE_MAX, MOXEL_BLOCK_NONE},
        {at(first), 0, MOXEL_BLOCK_MALLOC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moxelLiveBlockHolding(c.address, c.n), c.kind) << c.address - at(first) << " + " << c.n;
    size_t size = 0;
    EXPECT_EQ(moxelLiveBlockAt(at(second), &size), MOXEL_BLOCK_STRUCT);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(moxelLiveBlockAt(at(first, 1), nullptr), MOXEL_BLOCK_NONE);  // only a block's start
    EXPECT_TRUE(moxelLiveBlockRemove(first));
    EXPECT_FALSE(moxelLiveBlockRemove(first));
    EXPECT_EQ(moxelLiveBlockHolding(at(first), 1), MOXEL_BLOCK_NONE);
    EXPECT_TRUE(moxelLiveBlockRemove(second));
    EXPECT_EQ(moxelLiveBlockCount(), before);
}

TEST(LiveBlocks, ReadsNeverFault) {
    long page = sysconf(_SC_PAGESIZE);
    char* pages = static_cast<char*>(
        mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    memcpy(pages + page - 4, "abcd", 4);
    ASSERT_EQ(mprotect(pages + page, static_cast<size_t>(page), PROT_NONE), 0);
    char out[8] = {};
    EXPECT_TRUE(moxelReadMemory(at(pages, page - 4), out, 4));
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_TRUE(moxelMemoryReadable(at(pages), static_cast<size_t>(page)));
    EXPECT_FALSE(moxelMemoryReadable(at(pages, page - 4), 5));  // the last byte is behind the guard
    EXPECT_FALSE(moxelReadMemory(at(pages, page), out, 1));
    EXPECT_FALSE(moxelMemoryReadable(0, 1));
    EXPECT_FALSE(moxelMemoryReadable(1, 1));
    EXPECT_FALSE(moxelMemoryReadable(UINTPTR_MAX - 2, 8));  // wraps round
    EXPECT_TRUE(moxelMemoryReadable(at(pages), 0));
    munmap(pages, static_cast<size_t>(2 * page));
}

TEST(LiveBlocks, VariableValuesAreLiveObjects) {
    moxelInterp interp{};
    moxelInitInterp(&interp);
    moxelInstallCommands();
    moxelRegisterCoreCommands(&interp, 1);
    ASSERT_EQ(moxelSetVar(&interp, "x", "hello"), 0);
    moxelVar* x = moxelGetVar(&interp, "x", -1);
    ASSERT_TRUE(x && x->value);
    moxelVar* var = nullptr;
    EXPECT_EQ(moxelRawWriteTarget(&interp, at(x->value), 5, &var), MOXEL_WRITE_VALUE);
    EXPECT_EQ(var, x);
    // The terminator is not the value's: writing over it would leave an unterminated text.
    EXPECT_EQ(moxelRawWriteTarget(&interp, at(x->value, 1), 5, &var), MOXEL_WRITE_REFUSED);
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(moxelRawWriteTarget(&interp, 0, 1, &var), MOXEL_WRITE_REFUSED);
    // A record is no place for raw bytes (its fields point at other blocks).
    EXPECT_EQ(moxelRawWriteTarget(&interp, at(x), 1, &var), MOXEL_WRITE_REFUSED);
    // Values of outer frames count too.
    moxelPushCallFrame(&interp, "p");
    EXPECT_EQ(moxelLiveValueHolding(&interp, at(x->value, 2), 2), x);
    moxelDropCallFrame(&interp);
    moxelFreeInterp(&interp);
}

}  // namespace
