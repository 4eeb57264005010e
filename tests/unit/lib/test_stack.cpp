/*
 * Checks a bounded stack in its two modes, word items by default and string items when the second
 * constructor argument is 1. Each test builds its own stacks, so none depends on another. Refused
 * pushes answer negative codes, while reads outside the live items answer 0 or null. After free()
 * the stack has no slots and takes items again only once init() has run.
 */
#include "lib/stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Stack, DefaultCapacityAndOverflow) {
    // A size of 0 selects a capacity of 100. push returns the index of the new item, so the loop
    // sees 0 to 99.
    Stack s(0);
    EXPECT_EQ(s.size(), 100);
    EXPECT_EQ(s.default_size, 1);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(s.push(i * 10), i);
    EXPECT_EQ(s.push(7), -1);
    EXPECT_EQ(s.count(), 100);
    EXPECT_EQ(s.peek(), 990);
    EXPECT_EQ(s.get(0), 0);
    EXPECT_EQ(s.get(99), 990);
    EXPECT_EQ(s.get(100), 0);
    EXPECT_EQ(s.get(-1), 0);
}

TEST(Stack, WrongKindPushes) {
    Stack strings(3, 1);
    EXPECT_EQ(strings.push(1), -2);  // room left, still refused
    EXPECT_EQ(strings.pushstr(""), -1);
    EXPECT_EQ(strings.pushstr(nullptr), -1);
    EXPECT_EQ(strings.count(), 0);
    Stack words(3, 0);
    EXPECT_EQ(words.pushstr("a"), -1);
    Stack full(1, 1);
    EXPECT_EQ(full.pushstr("a"), 0);
    EXPECT_EQ(full.push(1), -1);  // full test first
}

TEST(Stack, PopOnWordStackHidesTheIndex) {
    Stack s(4);
    s.push(5);
    s.push(6);
    EXPECT_EQ(s.pop(), 6);
    // One item is left after the pop, so index 1, where 6 lay, is now out of range.
    EXPECT_EQ(s.get(1), 0);
    EXPECT_EQ(s.pop(), 5);
    // A stored 0 would look the same as this answer, so empty() is what tells the two apart.
    EXPECT_EQ(s.pop(), 0);
    EXPECT_EQ(s.peek(), 0);
    EXPECT_TRUE(s.empty());
}

TEST(Stack, StringsAreCopiesAndPopstrHandsOwnership) {
    Stack s(4, 1);
    std::string text = "alpha";
    EXPECT_EQ(s.pushstr(text.c_str()), 0);
    // Changing the source after the push would show through if the stack kept only the pointer.
    text[0] = 'X';
    EXPECT_STREQ(s.getstr(0), "alpha");
    s.pushstr("beta");
    EXPECT_STREQ(s.peekstr(), "beta");
    char* top = s.popstr();
    EXPECT_STREQ(top, "beta");
    free(top);
    char* last = s.popstr();
    EXPECT_STREQ(last, "alpha");
    free(last);
    EXPECT_TRUE(s.empty());
    Stack e(2, 1);
    EXPECT_EQ(e.popstr(), nullptr);
}

TEST(Stack, ClearReusesSlotsAndFreeResets) {
    Stack s(2, 1);
    s.pushstr("a");
    s.pushstr("b");
    EXPECT_EQ(s.pushstr("c"), -1);
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.get(0), 0);
    EXPECT_EQ(s.pushstr("c"), 0);
    EXPECT_STREQ(s.getstr(0), "c");
    EXPECT_EQ(s.valid(), 1);
    s.free();
    EXPECT_EQ(s.valid(), 0);
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.push(1), -1);  // no slots: treated as full, nothing written
    EXPECT_EQ(s.init(3, 1), 1);
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(s.pushstr("d"), 0);
}

TEST(Stack, UnconstructedStackIsInvalidAndSafe) {
    Stack s;
    EXPECT_EQ(s.valid(), 0);
    EXPECT_EQ(s.push(1), -1);
    EXPECT_EQ(s.pushstr("x"), -1);
    EXPECT_EQ(s.pop(), 0);
    s.clear();
}

TEST(Stack, HoldsPointerSizedWords) {
    Stack s(2);
    int value = 0;
    s.push(reinterpret_cast<stack_item>(&value));
    EXPECT_EQ(reinterpret_cast<int*>(s.pop()), &value);
}
