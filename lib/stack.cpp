// stack.cpp -- a fixed-capacity stack of words or texts.
#include "lib/stack.h"

#include <cstdlib>
#include <cstring>

// Keeps a fixed number of slots that hold either plain words or heap copies of texts, one kind per
// stack, chosen in init. pushstr copies a text in, popstr passes that copy to the caller, and
// clear and free release the texts still held. Throughout, n stays between 0 and capacity, and
// only slots below n count as owned.
Stack::Stack() : items(nullptr), default_size(0), capacity(0), n(0), is_strings(0) {}

Stack::Stack(int32_t cap, uint16_t strings) : Stack() { init(cap, strings); }

Stack::~Stack() { free(); }

uint16_t Stack::init(int32_t cap, uint16_t strings) {
    // Drops earlier content first, and must precede the default_size assignment because free
    // resets that field.
    free();
    if (cap < 1) {
        cap = 100;
        default_size = 1;
    }
    is_strings = strings;
    items = static_cast<stack_item*>(std::calloc(static_cast<size_t>(cap), sizeof(stack_item)));
    // capacity is still 0 here, so later pushes are refused.
    if (!items) return 0;
    capacity = cap;
    return 1;
}

void Stack::free() {
    if (items && is_strings) {
        // The std:: prefix is required: inside the class, plain free means this method.
        for (int32_t i = 0; i < n; ++i) std::free(reinterpret_cast<char*>(items[i]));
    }
    std::free(items);
    items = nullptr;
    default_size = 0;
    capacity = 0;
    n = 0;
    is_strings = 0;
}

int Stack::valid() const { return items != nullptr && capacity > 0; }

void Stack::clear() {
    if (!items) return;
    for (int32_t i = 0; i < n; ++i) {
        if (is_strings) std::free(reinterpret_cast<char*>(items[i]));
        items[i] = 0;
    }
    n = 0;
}

int32_t Stack::push(stack_item word) {
    // Tested first, so a full strings stack answers -1, not -2.
    if (n >= capacity) return -1;
    if (is_strings) return -2;
    items[n] = word;
    return n++;
}

int32_t Stack::pushstr(const char* text) {
    if (!text || !*text || !is_strings || n >= capacity) return -1;
    char* copy = strdup(text);
    if (!copy) return -1;
    items[n] = reinterpret_cast<stack_item>(copy);
    return n++;
}

stack_item Stack::get(int32_t index) const {
    if (index < 0 || index >= n) return 0;
    return items[index];
}

stack_item Stack::pop() {
    if (n < 1) return 0;
    return items[--n];
}

char* Stack::popstr() {
    if (n < 1) return nullptr;
    stack_item top = items[--n];
    // Ownership has passed to the caller, so the stack keeps no stale pointer.
    items[n] = 0;
    return reinterpret_cast<char*>(top);
}

stack_item Stack::peek() const { return n < 1 ? 0 : items[n - 1]; }
