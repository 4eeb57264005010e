// Stacks and stores where a script cannot look: the value limit on a store's text, a failed
// delivery that keeps the store, a capacity no slot array can hold, and stores shared by every
// interpreter of the process.
#include <gtest/gtest.h>

#include <string>

#include "commands/stacks_stores.h"
#include "core/vars.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Runs store and stack commands as script text, then looks at the outcome from C++ through
// variables, a second interpreter and moxelStoreCount. Stores belong to the process and outlive an
// interpreter, so StoreTest empties them before and after a test. A stack is the value of a
// variable and goes with its interpreter.
class StoreTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        eval("store clear");
    }
    void TearDown() override {
        eval("store clear");
        InterpFixture::TearDown();
    }
};

TEST_F(StoreTest, AnAddPastTheValueLimitLeavesTheStoreAsItWas) {
    keep(g_moxel_value_limit, 100);
    std::string piece(60, 'a');
    ASSERT_EQ(eval("store add s " + piece), MOXEL_OK);
    // 60 characters fit the limit of 100, but 120 would not. The refused add must not leave a part
    // of the piece behind.
    EXPECT_EQ(eval("store add s " + piece), MOXEL_ERROR);
    EXPECT_EQ(answer("store length s"), "60");
    EXPECT_EQ(answer("store get s"), piece);
}

TEST_F(StoreTest, AFailedDeliveryKeepsTheStore) {
    ASSERT_EQ(eval("store add s precious; set d [dict create k v]; stack create st 2"), MOXEL_OK);
    // Neither a dictionary nor a stack may be overwritten by text, so the delivery fails. The
    // store has to survive, or its text would be lost.
    for (const char* target : {"d", "st"}) {
        EXPECT_EQ(eval(std::string("store get s -var ") + target), MOXEL_ERROR) << target;
        EXPECT_EQ(answer("store exists s"), "1") << target;
    }
    EXPECT_EQ(moxelGetVar(&interp, "d", -1)->type, VAR_DICTIONARY);
    ASSERT_EQ(eval("store get s -var plain"), MOXEL_OK);
    EXPECT_EQ(var("plain"), "precious");
    // A delivery that succeeds removes the store.
    EXPECT_EQ(answer("store exists s"), "0");
}

TEST_F(StoreTest, StoresAreSharedByEveryInterpreter) {
    ASSERT_EQ(eval("store add shared one"), MOXEL_OK);
    moxelInterp other{};
    moxelInitInterp(&other);
    moxelRegisterCoreCommands(&other, 1);
    EXPECT_EQ(moxelEval(&other, "store add shared two; store exists shared", 0), MOXEL_OK);
    EXPECT_STREQ(other.result, "1");
    // other.result is read before this call, since it belongs to the interpreter being freed. The
    // store stays.
    moxelFreeInterp(&other);
    EXPECT_EQ(answer("store get shared"), "onetwo");
    // Reading the text also removed the store, here without -var.
    EXPECT_EQ(moxelStoreCount(), 0u);
}

class StackTest : public moxel_test::InterpFixture {};

TEST_F(StackTest, ACapacityNoSlotArrayCanHoldIsRefusedAndLeavesNoVariable) {
    keep(g_moxel_value_limit, 1000);
    EXPECT_EQ(eval("stack create s 1000"), MOXEL_ERROR);
    // The refusal comes without a half-made variable.
    EXPECT_EQ(moxelGetVar(&interp, "s", -1), nullptr);
    ASSERT_EQ(eval("stack create s 100"), MOXEL_OK);
    moxelVar* s = moxelGetVar(&interp, "s", -1);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->stack, nullptr);
    // size() is the capacity: nothing has been pushed yet.
    EXPECT_EQ(s->stack->size(), 100);
    EXPECT_EQ(s->type, VAR_STACK);
}

TEST_F(StackTest, ALinkReachesTheStackItStandsFor) {
    ASSERT_EQ(eval("stack create s 4; stack push s a"), MOXEL_OK);
    // global makes s a link inside the procedure, so the push has to follow it to the real stack.
    // The list starts at the top, hence "b a".
    ASSERT_EQ(eval("proc p {} { global s; stack push s b; return [stack list s] }"), MOXEL_OK);
    EXPECT_EQ(answer("p"), "b a");
    EXPECT_EQ(answer("stack count s"), "2");
}

}  // namespace
