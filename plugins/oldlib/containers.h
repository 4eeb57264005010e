// The older library build's container operations: string arrays, and further methods of the
// queue, stack, list and hash table. Each class here is the shared type of the header library (or
// of the plug-in-side library) with the older build's methods added; fields and the other
// operations are the shared type's own.
#pragma once

#include <cstdint>

#include "lib/hash_table.h"
#include "lib/linked_list.h"
#include "lib/stack.h"
#include "plugins/framework/plugin_lib.h"

namespace oldlib {

// ---- String arrays ----------------------------------------------------------------------------
void free_strings(char** array, int n);
void free_strings_dynamic(char** array, int n);
char** copy_string_array(char** array, int n);
// na + nb with the new array in *out; na (nothing built) for a bad argument; -1 (nothing built,
// *out untouched) when memory runs out.
int merge_string_arrays(char** a, int na, char** b, int nb, char*** out, int position);
int string_array_index(char** array, int n, const char* text, uint16_t nocase);

class LongQueue : public ::LongQueue {
public:
    LongQueue();
    explicit LongQueue(int capacity) : ::LongQueue(capacity) {}
    void set_keep(uint16_t keep);
    int push2(uint32_t value) { return push(value); }
    int count() const { return ::LongQueue::count; }
    int capacity() const { return ::LongQueue::capacity; }
    int empty() const { return ::LongQueue::count == 0; }
    int single() const { return ::LongQueue::count == 1; }
    uint32_t front() const;
    uint32_t last() const;
    uint32_t pop_last();
    uint32_t pop_last2() { return pop_last(); }
    uint32_t pop_front_unchecked();
    int remove_value(uint32_t value);
    int32_t average() const;
    int32_t minimum() const;
    int32_t maximum() const;
    void dump_values() const;
    void dump_texts() const;
};

class Stack : public ::Stack {
public:
    uint32_t overflow_report = 0;

    Stack() = default;
    explicit Stack(int32_t capacity, uint16_t strings = 0) : ::Stack(capacity, strings) {}
    stack_item top() const;  // -1 when empty
    // On a strings stack: a copy of the text goes to the bottom. The new count - 1; -1 without
    // slots, full, for a NULL text or no memory; -2 on a stack of words.
    int32_t push_bottom(const char* text);
    int swap(int i, int j);
    void reverse();
    uint32_t set_overflow_report(uint32_t on);
    void dump_texts() const;
    void dump_values() const;
    void print_top_down(uint16_t blank, uint16_t newline) const;
    void print_bottom_up(uint16_t blank, uint16_t newline) const;
};

// Type codes of the further cells.
constexpr uint16_t LL_SHORT = 2;
constexpr uint16_t LL_DOUBLE = 5;

class linked_list : public ::linked_list {
public:
    uint32_t count() const { return ::linked_list::count; }
    linked_list_node* add_double(double key);
    linked_list_node* add_with_short(const char* key, uint16_t value);
    linked_list_node* add_with_double(const char* key, double value);
    linked_list_node* set_short(const char* key, uint16_t value);
    linked_list_node* set_int(const char* key, int value);
    linked_list_node* set_double(const char* key, double value);
    // The address of a node's value slot (the cell's word); NULL when absent.
    intptr_t* value_ptr(const char* key);
    intptr_t* value_ptr_short(uint16_t key);
    intptr_t* value_ptr_int(int key);
    intptr_t* value_ptr_double(double key);
    intptr_t* value_ptr_at(int index);
    static intptr_t node_key(const linked_list_node* node);
    int remove_name(const char* key);
    // The real number a cell of type LL_DOUBLE holds.
    static double double_of(const linked_list_cell& cell);
};

class hash_table : public ::hash_table {
public:
    using ::hash_table::hash_table;
    int16_t set_binary(const char* key, uint32_t value, uint16_t auto_resize);
    int16_t rehash(short direction);
    void set_grow_step(int n);
};

}  // namespace oldlib
