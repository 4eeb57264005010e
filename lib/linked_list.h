// Singly linked list of key/value nodes in insertion order, searched linearly. Keys and values
// are owned texts or integers (pointer-sized, so a record's address can serve as a key).
#pragma once

#include <cstdint>

// Type codes of a cell, as in VARIANT.
constexpr uint16_t LL_NONE = 0;
constexpr uint16_t LL_INT = 3;    // VT_I4
constexpr uint16_t LL_TEXT = 30;  // VT_LPSTR, owned heap copy

struct linked_list_cell {
    uint16_t vt;
    intptr_t word;  // the integer, or the char* of a text cell
    char* text() const { return reinterpret_cast<char*>(word); }
};

struct linked_list_node {
    linked_list_cell key;
    linked_list_cell value;
    linked_list_node* next;
};

class linked_list {
public:
    uint32_t count;
    uint16_t nocase;  // text keys compared ignoring ASCII case
    linked_list_node* tail;
    linked_list_node* head;

    linked_list();
    ~linked_list();
    linked_list(const linked_list&) = delete;
    linked_list& operator=(const linked_list&) = delete;

    void clear();
    linked_list_node* add(const char* key);          // existing node for a known key
    linked_list_node* add_int(intptr_t key);         // NULL for a known key
    linked_list_node* add_with_int(const char* key, intptr_t value);
    linked_list_node* set(const char* key, const char* value);
    const char* get(const char* key);                // NULL unless the value is a text
    intptr_t get_int(const char* key);               // value payload, 0 when absent
    linked_list_node* find(const char* key, int prefix_length);
    linked_list_node* find_int(intptr_t key);
    uint16_t remove(const char* key, int prefix_length);
    linked_list_node* item(uint32_t position);
    intptr_t key_at(uint32_t position);
    intptr_t value_at(uint32_t position);
};
