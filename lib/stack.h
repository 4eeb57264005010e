// Fixed-capacity stack of words or of owned texts.
#pragma once

#include <cstdint>

// One slot: a word, or a char* on a strings stack.
using stack_item = intptr_t;

class Stack {
public:
    stack_item* items;
    int32_t default_size;  // 1 when the capacity defaulted to 100
    int32_t capacity;
    int32_t n;             // items held; the top one is items[n - 1]
    uint16_t is_strings;   // texts are copied in and freed by the stack

    // Every field 0 and no slots; init makes it usable.
    Stack();
    // capacity < 1 means 100.
    explicit Stack(int32_t capacity, uint16_t strings = 0);
    ~Stack();
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    uint16_t init(int32_t capacity, uint16_t strings);  // 1, or 0 when the slots can't be had
    void free();
    int valid() const;
    void clear();
    // Index of the new item; -1 full, -2 on a strings stack.
    int32_t push(stack_item word);
    // Index of the new item; -1 for a NULL or empty text, a word stack, a full stack or no memory.
    int32_t pushstr(const char* text);
    stack_item get(int32_t index) const;     // 0 outside 0..count-1
    stack_item pop();                        // 0 when empty; the slot keeps its content
    char* popstr();                          // 0 when empty; the caller owns the text
    stack_item peek() const;                 // 0 when empty
    int32_t count() const { return n; }
    int32_t size() const { return capacity; }
    int empty() const { return n < 1; }

    // Texts of a strings stack, for readability at call sites.
    const char* getstr(int32_t index) const { return reinterpret_cast<const char*>(get(index)); }
    const char* peekstr() const { return reinterpret_cast<const char*>(peek()); }
};
