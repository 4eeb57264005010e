/*
 * Drives a list whose keys and values may each be text or integers, then checks both the results
 * and the public fields head, tail and count. Nodes sit in the order they were added, and that
 * order gives the positions that item, key_at and value_at take. Those last two return
 * pointer-sized integers, so text comes back as an address that has to be cast. Each test builds
 * its own list, so no state passes between them.
 */
#include "lib/linked_list.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(LinkedList, AddKeepsKeysUnique) {
    linked_list l;
    linked_list_node* a = l.add("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(l.add("a"), a);
    EXPECT_EQ(l.count, 1u);
    EXPECT_EQ(l.add(""), nullptr);
    EXPECT_EQ(l.add(nullptr), nullptr);
    ASSERT_NE(l.add_int(42), nullptr);
    // A repeated integer key gives null, while a repeated text key above gives the node that
    // already holds it.
    EXPECT_EQ(l.add_int(42), nullptr);
    EXPECT_EQ(l.count, 2u);
    EXPECT_EQ(l.head, a);
    EXPECT_EQ(l.tail->key.vt, LL_INT);
}

TEST(LinkedList, SetGetAndEmptyValues) {
    linked_list l;
    EXPECT_EQ(l.set("X", ""), nullptr);
    ASSERT_NE(l.find("X", 0), nullptr);  // the node stays, without a value
    EXPECT_EQ(l.get("X"), nullptr);
    EXPECT_EQ(l.value_at(0), 0);
    linked_list_node* n = l.set("k", "one");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(l.set("k", "two"), n);
    EXPECT_EQ(l.count, 2u);
    EXPECT_STREQ(l.get("k"), "two");
    EXPECT_EQ(l.value_at(1), reinterpret_cast<intptr_t>(l.get("k")));
    EXPECT_EQ(l.set("k", nullptr), nullptr);
    EXPECT_STREQ(l.get("k"), "two");  // a refused value keeps the old one
    EXPECT_EQ(l.get(nullptr), nullptr);
}

TEST(LinkedList, IntegerValuesAndPositions) {
    linked_list l;
    l.add_with_int("apple", 3);
    l.add_with_int("apple", 4);  // same node, new value
    l.add_int(-7);
    EXPECT_EQ(l.count, 2u);
    EXPECT_EQ(l.get_int("apple"), 4);
    EXPECT_EQ(l.get_int("pear"), 0);
    EXPECT_EQ(l.get("apple"), nullptr);
    EXPECT_EQ(l.key_at(1), -7);
    EXPECT_STREQ(reinterpret_cast<const char*>(l.key_at(0)), "apple");
    EXPECT_EQ(l.key_at(2), 0);
    EXPECT_EQ(l.item(2), nullptr);
    EXPECT_EQ(l.find_int(-7), l.item(1));
    // A record's address fits a key whole.
    int record = 0;
    intptr_t address = reinterpret_cast<intptr_t>(&record);
    ASSERT_NE(l.add_int(address), nullptr);
    EXPECT_EQ(l.key_at(2), address);
}

TEST(LinkedList, FindByPrefixAndCase) {
    linked_list l;
    l.add("abc");
    l.add_int(1);
    EXPECT_NE(l.find("ab", 2), nullptr);
    // With n at 2 only "ab" is compared, so the x against the stored c does not count.
    EXPECT_NE(l.find("abx", 2), nullptr);
    EXPECT_EQ(l.find("abc", 0), l.head);
    linked_list m;
    m.add("ab");
    EXPECT_EQ(m.find("abc", 0), nullptr);
    EXPECT_EQ(m.find("ABC", 3), nullptr);
    EXPECT_EQ(m.remove("a", 2), 0);  // a prefix match needs n characters in the given key
    EXPECT_EQ(m.remove("a", 1), 1);
    EXPECT_EQ(l.find("ABC", 0), nullptr);
    // The flag is read at lookup, not when a key is added: the same search failed one line earlier
    // and now finds the node.
    l.nocase = 1;
    EXPECT_EQ(l.find("ABC", 0), l.head);
    EXPECT_EQ(l.remove("AB", 2), 1);
    EXPECT_EQ(l.count, 1u);
}

// Takes out the last node, then the first, then the only one left, since each case has to repair a
// different end pointer.
TEST(LinkedList, RemoveFixesHeadAndTail) {
    linked_list l;
    l.add("a");
    l.add("b");
    l.add("c");
    EXPECT_EQ(l.remove("c", 0), 1);
    EXPECT_STREQ(l.tail->key.text(), "b");
    EXPECT_EQ(l.tail->next, nullptr);
    EXPECT_EQ(l.remove("a", 0), 1);
    EXPECT_EQ(l.head, l.tail);
    EXPECT_EQ(l.remove("zz", 0), 0);
    EXPECT_EQ(l.remove("b", 0), 1);
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    EXPECT_EQ(l.count, 0u);
    // Adding to an emptied list must set both ends again; a stale tail would link the new node to
    // a removed one.
    ASSERT_NE(l.add("d"), nullptr);
    EXPECT_EQ(l.head, l.tail);
    EXPECT_EQ(l.count, 1u);
}

TEST(LinkedList, ClearFreesAndResetsFlag) {
    linked_list l;
    l.clear();
    EXPECT_EQ(l.count, 0u);
    l.nocase = 1;
    l.set("a", "x");
    l.add_with_int("b", 2);
    l.clear();
    EXPECT_EQ(l.count, 0u);
    EXPECT_EQ(l.nocase, 0);
    EXPECT_EQ(l.head, nullptr);
    // This list is deleted while it still holds a node, so the destructor does the cleaning here
    // without a call to clear.
    linked_list* heap = new linked_list;
    heap->set("k", "v");
    delete heap;
}
