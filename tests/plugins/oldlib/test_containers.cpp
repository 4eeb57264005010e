// The older build's string-array routines and its further queue, stack, list and table methods.
#include "plugins/oldlib/containers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/strings.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

// Exercises the string-array functions, the queue, the stack, the linked list and the hash table
// of oldlib. Array results are compared through copies in which a NULL element shows as a marker,
// so a missing string fails the comparison instead of crashing it. Most container tests are one
// long sequence on a single object: each expectation rests on what the lines above left behind, so
// a call added in the middle shifts later counts and positions. Printing methods are checked by
// capturing their output, with the capture set up before the call.
std::vector<std::string> texts(char** array, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(array[i] ? array[i] : "<NULL>");
    return out;
}

}  // namespace

TEST(OldStringArrays, MergeAtPositions) {
    char a0[] = "a", a1[] = "b", b0[] = "x";
    char* a[] = {a0, a1};
    char* b[] = {b0};
    struct merge_case {
        int position;
        std::vector<std::string> want;
    };
    // The position is the index at which b's items start: 1 puts "x" between "a" and "b". Both -1
    // and a position past the end append.
    const merge_case cases[] = {{1, {"a", "x", "b"}}, {-1, {"a", "b", "x"}}, {0, {"x", "a", "b"}}, {9, {"a", "b", "x"}}};
    for (const merge_case& c : cases) {
        char** out = nullptr;
        EXPECT_EQ(3, oldlib::merge_string_arrays(a, 2, b, 1, &out, c.position));
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.want, texts(out, 3)) << c.position;
        // The first item of a sits at index 0, or at 1 when b was put in front of it. A different
        // address there shows that the merge copied the text.
        EXPECT_NE(a[0], out[c.position == 0 ? 1 : 0]);  // copies
        free_string_array(&out, 3);
    }
    char** out = nullptr;
    // With nothing to merge in, the result is still a's count but no array is made, so a caller
    // must test out before reading that many items.
    EXPECT_EQ(2, oldlib::merge_string_arrays(a, 2, nullptr, 1, &out, 1));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(2, oldlib::merge_string_arrays(a, 2, b, 0, &out, 1));
    EXPECT_EQ(nullptr, out);
}

// A failed allocation is a failure (-1), and *out is left alone: a child process whose address
// space is capped just above what it holds cannot have the merged array.
TEST(OldStringArrays, MergeReportsNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own reservations need the address space the cap takes away";
#else
    // The merged array needs 800000 pointers, about 6.4 MB with 8-byte pointers, far above the 1
    // MiB left by the cap. The inputs are built before the fork, so their memory is already part
    // of the measured size.
    std::vector<char*> a(400000, const_cast<char*>("a")), b(400000, const_cast<char*>("b"));
    // The limit is set in a child because it holds for the whole process, and a lowered hard limit
    // cannot be raised again without privilege.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rusage_like { long size, resident; } vm{};
        FILE* f = std::fopen("/proc/self/statm", "r");
        // The first two fields of statm are the total and the resident size in pages, hence the
        // page size in the sum below. Exit codes 3 and 4 mark a failed setup, 1 a wrong result
        // from the merge.
        if (!f || std::fscanf(f, "%ld %ld", &vm.size, &vm.resident) != 2) _exit(3);
        std::fclose(f);
        struct rlimit cap;
        cap.rlim_cur = cap.rlim_max = static_cast<rlim_t>(vm.size) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1 << 20);
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(4);
        // A made-up address that is only compared, never followed: it shows whether the failed
        // call wrote to out.
        char** out = reinterpret_cast<char**>(0x1);
        int n = oldlib::merge_string_arrays(a.data(), 400000, b.data(), 400000, &out, 1);
        _exit(n == -1 && out == reinterpret_cast<char**>(0x1) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so this must hold before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
#endif
}

TEST(OldStringArrays, CopyIndexAndFree) {
    char** arr = nullptr;
    const char* src[] = {"one", "Two", "three"};
    append_string_array(&arr, 0, src, 3, 0);
    char** copy = oldlib::copy_string_array(arr, 3);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(texts(arr, 3), texts(copy, 3));
    // Positions count from 1 and 0 means not found: "Two" at index 1 gives 2. The last argument
    // set to 1 ignores case.
    EXPECT_EQ(2, oldlib::string_array_index(copy, 3, "two", 1));
    EXPECT_EQ(0, oldlib::string_array_index(copy, 3, "two", 0));
    EXPECT_EQ(3, oldlib::string_array_index(copy, 3, "three", 0));
    EXPECT_EQ(nullptr, oldlib::copy_string_array(arr, 0));
    // Only the strings are released and their slots set to NULL. The array of pointers still
    // belongs to the caller, which is why std::free follows; the same goes for
    // free_strings_dynamic below.
    oldlib::free_strings(copy, 3);
    EXPECT_EQ(nullptr, copy[0]);
    std::free(copy);
    oldlib::free_strings_dynamic(arr, 3);
    EXPECT_EQ(nullptr, arr[2]);
    std::free(arr);
}

TEST(OldLongQueue, Operations) {
    // A queue made without a size has no storage: pushes are refused and pops give 0 until init
    // supplies it.
    oldlib::LongQueue unallocated;
    EXPECT_EQ(0, unallocated.push(1));
    EXPECT_EQ(0u, unallocated.pop_last());
    EXPECT_EQ(0, unallocated.remove_value(1));
    ASSERT_EQ(1, unallocated.init(3));

    oldlib::LongQueue q(4);
    for (uint32_t v : {1u, 2u, 4u}) q.push2(v);
    // The average is cut to a whole number: 7 / 3 gives 2.
    EXPECT_EQ(2, q.average());
    EXPECT_EQ(3, q.count());
    EXPECT_EQ(4, q.capacity());
    EXPECT_EQ(1u, q.front());
    EXPECT_EQ(4u, q.last());
    EXPECT_EQ(4u, q.pop_last2());
    EXPECT_EQ(1u, q.pop_front_unchecked());
    EXPECT_EQ(1, q.single());
    EXPECT_EQ(2u, q.pop());
    EXPECT_EQ(1, q.empty());
    // An empty queue reads as 0, which a stored 0 would too; empty() or count() tells them apart.
    EXPECT_EQ(0u, q.front());
    EXPECT_EQ(0, q.average());

    for (uint32_t v : {5u, 1u, 5u}) q.push(v);
    // Both fives go, yet the result is 1: it says whether something was removed, not how many.
    EXPECT_EQ(1, q.remove_value(5));
    EXPECT_EQ(1, q.count());
    EXPECT_EQ(1u, q.front());
    EXPECT_EQ(0, q.remove_value(9));

    // Values are stored unsigned, but minimum and maximum compare them as signed; otherwise -7,
    // held as 4294967289, would be the maximum.
    q.push(static_cast<uint32_t>(-7));
    q.push(3);
    EXPECT_EQ(-7, q.minimum());
    EXPECT_EQ(3, q.maximum());
    // Any nonzero setting is stored as 1, as the 5 here. The queue holds 1, -7 and 3, so 8 takes
    // the last of the four places and 9 is turned away.
    q.set_keep(5);
    EXPECT_EQ(1, q.keep);
    q.push(8);
    EXPECT_EQ(0, q.push(9));  // full and keeping
    capture::pipe_stream p;
    q.dump_values();
    EXPECT_EQ("1: 1\n2: -7\n3: 3\n4: 8\n", p.text());
}

TEST(OldStack, TopSwapReverse) {
    oldlib::Stack s(5);
    EXPECT_EQ(-1, s.top());
    for (int v : {1, 2, 3}) s.push(v);
    EXPECT_EQ(3, s.top());
    // Swapping an item with itself, index 3 in a stack of three and a negative index are all
    // refused with 0. Index 0 is the bottom item.
    EXPECT_EQ(0, s.swap(1, 1));
    EXPECT_EQ(0, s.swap(0, 3));
    EXPECT_EQ(0, s.swap(-1, 0));
    EXPECT_EQ(1, s.swap(0, 2));  // the top item can be swapped
    EXPECT_EQ(1, s.get(2));
    EXPECT_EQ(3, s.get(0));
    EXPECT_EQ(1, s.swap(0, 2));
    s.reverse();
    EXPECT_EQ(3, s.get(0));
    EXPECT_EQ(2, s.get(1));
    EXPECT_EQ(1, s.get(2));
    // The result is the new setting reduced to 0 or 1, not the previous one.
    EXPECT_EQ(1u, s.set_overflow_report(7));
    EXPECT_EQ(0u, s.set_overflow_report(0));
    // The stack was made for numbers, so a text is refused with -2; -1 stands for no room or no
    // storage.
    EXPECT_EQ(-2, s.push_bottom("x"));
    oldlib::Stack none;
    EXPECT_EQ(0, none.count());
    EXPECT_EQ(-1, none.push_bottom("x"));
    none.reverse();
}

// push_bottom keeps a copy, so the stack frees its own text and the caller's stays untouched.
TEST(OldStack, PushBottomOwnsACopy) {
    // The second argument makes this a stack of texts, which push_bottom requires.
    oldlib::Stack s(3, 1);
    s.pushstr("top");
    std::string mine = "bottom";
    EXPECT_EQ(1, s.push_bottom(mine.c_str()));
    mine[0] = 'X';
    EXPECT_STREQ("bottom", s.getstr(0));
    EXPECT_NE(static_cast<const void*>(mine.c_str()), static_cast<const void*>(s.getstr(0)));
    s.push_bottom("b2");
    EXPECT_EQ(-1, s.push_bottom("full"));
    capture::pipe_stream p;
    s.dump_texts();
    // Lines are numbered from the bottom but printed from the top, so the first number equals the
    // count.
    EXPECT_EQ("3: 'top'\n2: 'bottom'\n1: 'b2'\n", p.text());
    s.print_top_down(1, 0);
    EXPECT_EQ("top bottom b2 ", p.text());
    s.print_bottom_up(0, 1);
    EXPECT_EQ("b2\nbottom\ntop\n", p.text());
    oldlib::Stack w(2);
    w.push(255);
    w.dump_values();
    EXPECT_EQ("1: 0xff (255)\n", p.text());
}

TEST(OldLinkedList, TypedValuesAndKeys) {
    oldlib::linked_list l;
    ASSERT_NE(nullptr, l.add_double(2.5));
    // A key that is already there is refused with NULL.
    EXPECT_EQ(nullptr, l.add_double(2.5));
    l.add_with_short("s", 7);
    l.add_with_double("d", 1.25);
    l.set("t", "text");
    EXPECT_EQ(4u, l.count());
    // The typed setters change only an entry that exists; for "missing" below the result is NULL
    // and nothing is added.
    EXPECT_NE(nullptr, l.set_int("t", 9));  // the text value is freed
    EXPECT_EQ(9, *l.value_ptr("t"));
    EXPECT_EQ(nullptr, l.set_short("missing", 1));
    l.set_double("s", 0.5);
    // value_ptr leads to the word member inside the cell, so stepping back by its offset recovers
    // the cell and its type tag. This breaks if value_ptr ever points at something else.
    linked_list_cell* cell = reinterpret_cast<linked_list_cell*>(reinterpret_cast<char*>(l.value_ptr("s")) -
                                                                 offsetof(linked_list_cell, word));
    EXPECT_EQ(oldlib::LL_DOUBLE, cell->vt);
    EXPECT_EQ(0.5, oldlib::linked_list::double_of(*cell));
    EXPECT_NE(nullptr, l.value_ptr_double(2.5));
    EXPECT_EQ(nullptr, l.value_ptr_double(3.5));
    EXPECT_EQ(nullptr, l.value_ptr(nullptr));
    l.add_int(42);
    EXPECT_NE(nullptr, l.value_ptr_int(42));
    // The type of the key is part of the match: 42 stored as an int is not found as a short.
    EXPECT_EQ(nullptr, l.value_ptr_short(42));
    // Positions start at 0 in order of insertion: 2.5, "s", "d", "t", then 42 at 4.
    EXPECT_EQ(l.value_ptr("s"), l.value_ptr_at(1));
    EXPECT_EQ(nullptr, l.value_ptr_at(99));
    EXPECT_EQ(42, oldlib::linked_list::node_key(l.item(4)));
    EXPECT_EQ(0, oldlib::linked_list::node_key(nullptr));
}

TEST(OldLinkedList, RemoveName) {
    oldlib::linked_list l;
    l.set("func(a,b)", "body");
    l.set("other", "x");
    // The name is compared with the part before the parenthesis and must match it whole, so "fun"
    // does not remove "func(a,b)".
    EXPECT_EQ(0, l.remove_name("fun"));
    EXPECT_EQ(1, l.remove_name("func"));
    EXPECT_EQ(1u, l.count());
    l.nocase = 1;
    EXPECT_EQ(1, l.remove_name("OTHER"));
    EXPECT_EQ(0u, l.count());
    // Removing the last cell must clear both ends, or a later add would link to a freed cell.
    EXPECT_EQ(nullptr, l.head);
    EXPECT_EQ(nullptr, l.tail);
}

TEST(OldHashTable, SetBinaryAndGrowStep) {
    oldlib::hash_table text(100, 0);
    // A table made for texts refuses a binary word and stays empty.
    EXPECT_EQ(0, text.set_binary("k", 5, 1));
    EXPECT_EQ(0, text.count());
    oldlib::hash_table bin(100, 1);
    EXPECT_EQ(1, bin.set_binary("k", 0xdeadbeef, 1));
    EXPECT_EQ(1, bin.set_binary("k", 7, 1));
    EXPECT_EQ(1, bin.count());
    char* v = nullptr;
    ASSERT_EQ(1, bin.get("k", &v));
    // In a binary table the pointer handed back is the stored word itself and must not be
    // followed.
    EXPECT_EQ(7u, reinterpret_cast<uintptr_t>(v));
    // Steps of 50 and 0 leave the current step as it was; 500 is accepted.
    bin.set_grow_step(50);
    EXPECT_EQ(100, bin.grow_step);
    bin.set_grow_step(500);
    EXPECT_EQ(500, bin.grow_step);
    bin.set_grow_step(0);
    EXPECT_EQ(500, bin.grow_step);
}

// After a rebuild in either direction every entry is found with its value: texts stay texts,
// a binary table's words stay the same words, and the counters count each entry once.
TEST(OldHashTable, RehashKeepsEntries) {
    for (int binary = 0; binary < 2; ++binary) {
        oldlib::hash_table t(100, static_cast<int16_t>(binary));
        for (int i = 0; i < 500; ++i) {
            std::string k = "key" + std::to_string(i);
            if (binary) t.set_binary(k.c_str(), static_cast<uint32_t>(i * 3), 0);
            else t.set(k.c_str(), ("value" + std::to_string(i)).c_str(), 0);
        }
        EXPECT_EQ(0, t.rehash(0));
        // Growing adds 100 and shrinking halves, with a floor of 100: from a size of 100 the three
        // passes give 200, 300 and 150. The size is read afresh on each pass, so the check does
        // not depend on how far the inserts had already grown the table.
        for (short direction : {1, 1, -1}) {
            int before = t.table_size;
            ASSERT_EQ(1, t.rehash(direction));
            EXPECT_EQ(direction > 0 ? before + 100 : std::max(before / 2, 100), t.table_size);
            EXPECT_EQ(500, t.count());
            EXPECT_EQ(500, t.total_nodes);
            for (int i = 0; i < 500; ++i) {
                std::string k = "key" + std::to_string(i);
                char* v = nullptr;
                ASSERT_EQ(1, t.get(k.c_str(), &v)) << k;
                if (binary) EXPECT_EQ(static_cast<uintptr_t>(i * 3), reinterpret_cast<uintptr_t>(v));
                else EXPECT_STREQ(("value" + std::to_string(i)).c_str(), v);
            }
        }
    }
}
