// linked_list.cpp -- a singly linked key/value list in insertion order.
#include "lib/linked_list.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "lib/strings.h"

namespace {

// Only the low six bits of vt select the type; higher bits are ignored.
inline bool is_text(const linked_list_cell& c) { return (c.vt & 0x3F) == LL_TEXT; }
inline bool is_int(const linked_list_cell& c) { return (c.vt & 0x3F) == LL_INT; }

// Only a text cell owns heap memory. Resetting the type afterwards keeps a second call from
// freeing the same text again.
void free_cell(linked_list_cell& c) {
    if (is_text(c)) std::free(c.text());
    c.vt = LL_NONE;
    c.word = 0;
}

linked_list_node* new_node() {
    return static_cast<linked_list_node*>(std::calloc(1, sizeof(linked_list_node)));
}

}  // namespace

linked_list::linked_list() : count(0), nocase(0), tail(nullptr), head(nullptr) {}

linked_list::~linked_list() { clear(); }

// Also puts nocase back to 0, so a caller reusing the list for case-blind keys must set it again.
void linked_list::clear() {
    linked_list_node* node = head;
    while (node) {
        linked_list_node* next = node->next;
        free_cell(node->key);
        free_cell(node->value);
        std::free(node);
        node = next;
    }
    head = tail = nullptr;
    count = 0;
    nocase = 0;
}

namespace {

// Leaves node->next alone and relies on calloc in new_node having made it null; a node with a
// stale next would break the end of the list.
void append_node(linked_list& list, linked_list_node* node) {
    if (list.tail)
        list.tail->next = node;
    else
        list.head = node;
    list.tail = node;
    ++list.count;
}

}  // namespace

// Returns the existing node for a key already present, with its value untouched. Under nocase,
// "KEY" finds "key" and the first spelling stays. The node is linked only once its key copy
// exists, so running out of memory leaves the list unchanged.
linked_list_node* linked_list::add(const char* key) {
    if (!key || !*key) return nullptr;
    if (linked_list_node* found = find(key, 0)) return found;
    linked_list_node* node = new_node();
    if (!node) return nullptr;
    char* copy = strdup(key);
    if (!copy) {
        std::free(node);
        return nullptr;
    }
    node->key.word = reinterpret_cast<intptr_t>(copy);
    node->key.vt = LL_TEXT;
    append_node(*this, node);
    return node;
}

// Unlike add, a duplicate key gives null rather than the existing node.
linked_list_node* linked_list::add_int(intptr_t key) {
    if (find_int(key)) return nullptr;
    linked_list_node* node = new_node();
    if (!node) return nullptr;
    node->key.vt = LL_INT;
    node->key.word = key;
    append_node(*this, node);
    return node;
}

linked_list_node* linked_list::add_with_int(const char* key, intptr_t value) {
    linked_list_node* node = add(key);
    if (!node) return nullptr;
    // The key may already hold a text value, which must be freed before word is overwritten.
    free_cell(node->value);
    node->value.vt = LL_INT;
    node->value.word = value;
    return node;
}

linked_list_node* linked_list::set(const char* key, const char* value) {
    if (!key || !*key) return nullptr;
    // The key is added before the value is examined, so a null or empty value returns null yet
    // leaves a new key in the list; an existing key keeps its value.
    linked_list_node* node = add(key);
    if (!node || !value || !*value) return nullptr;
    // Copying before freeing also lets value point at the text this node already holds, such as a
    // pointer from get.
    char* copy = strdup(value);
    if (!copy) return nullptr;  // the old value stays
    free_cell(node->value);
    node->value.vt = LL_TEXT;
    node->value.word = reinterpret_cast<intptr_t>(copy);
    return node;
}

// The pointer returned is the list's own text, valid until that value is replaced or its node is
// removed.
const char* linked_list::get(const char* key) {
    linked_list_node* node = find(key, 0);
    return node && is_text(node->value) ? node->value.text() : nullptr;
}

// Returns word whatever the value's type: for a text value it is the pointer as a number, and 0
// can mean either a missing key or a stored zero.
intptr_t linked_list::get_int(const char* key) {
    linked_list_node* node = find(key, 0);
    return node ? node->value.word : 0;
}

// A prefix_length of 0 or less compares whole keys. Otherwise only leading characters count, and
// the earliest added match wins. Integer keys are skipped because their word is not a pointer to
// text.
linked_list_node* linked_list::find(const char* key, int prefix_length) {
    if (!key || !*key || !head) return nullptr;
    size_t n = 0;
    if (prefix_length > 0) n = static_cast<size_t>(strlen_max(key, prefix_length));
    for (linked_list_node* node = head; node; node = node->next) {
        if (!is_text(node->key)) continue;
        const char* k = node->key.text();
        int diff;
        if (n > 0)
            diff = nocase ? strncasecmp(k, key, n) : std::strncmp(k, key, n);
        else
            diff = nocase ? strcasecmp(k, key) : std::strcmp(k, key);
        if (diff == 0) return node;
    }
    return nullptr;
}

linked_list_node* linked_list::find_int(intptr_t key) {
    for (linked_list_node* node = head; node; node = node->next)
        if (is_int(node->key) && node->key.word == key) return node;
    return nullptr;
}

uint16_t linked_list::remove(const char* key, int prefix_length) {
    if (!key || !*key || !head) return 0;
    // The length is used as given, and the comparison still stops at a terminator: remove("ab", 5)
    // takes "ab" but not "abc".
    size_t n = prefix_length > 0 ? static_cast<size_t>(prefix_length) : 0;
    linked_list_node* prev = nullptr;
    for (linked_list_node* node = head; node; prev = node, node = node->next) {
        if (!is_text(node->key)) continue;
        const char* k = node->key.text();
        int diff;
        if (n > 0)
            diff = nocase ? strncasecmp(k, key, n) : std::strncmp(k, key, n);
        else
            diff = nocase ? strcasecmp(k, key) : std::strcmp(k, key);
        if (diff != 0) continue;
        if (prev)
            prev->next = node->next;
        else
            head = node->next;
        // Removing the last node moves tail back to its predecessor, or to null when the list
        // becomes empty, which append_node relies on.
        if (tail == node) tail = prev;
        free_cell(node->key);
        free_cell(node->value);
        std::free(node);
        --count;
        return 1;
    }
    return 0;
}

// Positions start at 0, and one past the end gives null. Each call walks from the head, so
// visiting a long list by position costs quadratic time.
linked_list_node* linked_list::item(uint32_t position) {
    linked_list_node* node = head;
    for (uint32_t i = 0; node && i < position; ++i) node = node->next;
    return node;
}

// For a text key the result is the address of the list's own copy, which the caller must not free.
intptr_t linked_list::key_at(uint32_t position) {
    linked_list_node* node = item(position);
    return node ? node->key.word : 0;
}

intptr_t linked_list::value_at(uint32_t position) {
    linked_list_node* node = item(position);
    // A node whose value was never set gives 0, the same answer as a position past the end.
    if (!node || !(is_int(node->value) || is_text(node->value))) return 0;
    return node->value.word;
}
