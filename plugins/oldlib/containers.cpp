// containers.cpp -- the older library build's string-array routines and container methods.
#include "plugins/oldlib/containers.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/strings.h"

namespace oldlib {

// ---- String arrays ----------------------------------------------------------------------------
void free_strings(char** array, int n) {
    if (!array) return;
    // Frees the texts and clears their slots, so a second call does no harm. The array itself
    // still belongs to the caller.
    for (int i = 0; i < n; ++i) {
        std::free(array[i]);
        array[i] = nullptr;
    }
}

void free_strings_dynamic(char** array, int n) {
    if (!array) return;
    // Each text goes through free_dynamic, which is given the address of the slot rather than the
    // text. The array block isn't released here.
    for (int i = 0; i < n; ++i) free_dynamic(&array[i]);
}

// Makes a deep copy that the caller owns, texts and array both. A null return can mean no input, n
// below 1 or no memory.
char** copy_string_array(char** array, int n) {
    if (!array || n < 1) return nullptr;
    char** out = nullptr;
    if (!alloc_string_array(&out, n, 0)) return nullptr;
    for (int i = 0; i < n; ++i) {
        if (!array[i]) continue;
        if (!(out[i] = strdup(array[i]))) {
            // Half a copy is never handed out: what was copied so far is released together with
            // the array.
            free_string_array(&out, n);
            return nullptr;
        }
    }
    return out;
}

int merge_string_arrays(char** a, int na, char** b, int nb, char*** out, int position) {
    // Unusable input returns na and leaves *out untouched, while lack of memory returns -1. A
    // positive return alone doesn't prove that *out was set.
    if (!a || !b || !out || na < 1 || nb < 1) return na;
    int total = na + nb;
    char** merged = nullptr;
    if (!alloc_string_array(&merged, total, 0)) return -1;
    // A position outside 0 to na means "append". With na = 3, nb = 2 and position 1 the order is
    // a0, b0, b1, a1, a2.
    int head = position < 0 || position > na ? na : position;
    int k = 0;
    bool ok = true;
    // k moves on even for a null entry or a failed copy, so later texts keep their places. A
    // failure is only noted here and cleaned up once, after the three loops.
    auto take = [&](const char* s) {
        if (s && !(merged[k] = strdup(s))) ok = false;
        ++k;
    };
    for (int i = 0; i < head; ++i) take(a[i]);
    for (int i = 0; i < nb; ++i) take(b[i]);
    for (int i = head; i < na; ++i) take(a[i]);
    if (!ok) {
        free_string_array(&merged, total);
        return -1;
    }
    *out = merged;
    return total;
}

int string_array_index(char** array, int n, const char* text, uint16_t nocase) {
    if (!array || !text) return 0;
    // The answer counts from 1, leaving 0 free to mean "not found".
    for (int i = 0; i < n; ++i)
        if (array[i] && (nocase ? strcasecmp(array[i], text) : std::strcmp(array[i], text)) == 0) return i + 1;
    return 0;
}

// ---- LongQueue --------------------------------------------------------------------------------
LongQueue::LongQueue() : ::LongQueue(0) {}

// Any non-zero argument is stored as 1.
void LongQueue::set_keep(uint16_t k) { keep = k ? 1 : 0; }

// The qualified name ::LongQueue::count picks out the base class's counter. An empty queue answers
// 0, which a caller can't tell from a stored 0.
uint32_t LongQueue::front() const { return allocated && ::LongQueue::count > 0 ? items[0] : 0; }

uint32_t LongQueue::last() const {
    return allocated && ::LongQueue::count > 0 ? items[::LongQueue::count - 1] : 0;
}

uint32_t LongQueue::pop_last() {
    if (!allocated || ::LongQueue::count < 1) return 0;
    // The decrement comes first, so the new count is the index of the last value. The slot it
    // leaves is cleared.
    uint32_t v = items[--::LongQueue::count];
    items[::LongQueue::count] = 0;
    return v;
}

uint32_t LongQueue::pop_front_unchecked() {
    // The caller vouches for a value; an empty queue still answers 0 rather than reading outside.
    if (!allocated || ::LongQueue::count < 1) return 0;
    uint32_t v = items[0];
    // The ranges overlap, so this must be memmove. Each call shifts what is left, at a cost that
    // grows with the queue's length.
    std::memmove(items, items + 1, static_cast<size_t>(::LongQueue::count - 1) * sizeof *items);
    items[--::LongQueue::count] = 0;
    return v;
}

int LongQueue::remove_value(uint32_t value) {
    if (!allocated || ::LongQueue::count < 1) return 0;
    // Closes the gaps in place; kept never passes i, so no unread value is overwritten. Removing 5
    // from {5, 7, 5, 9} leaves {7, 9, 0, 0} with a count of 2, and the return is 1, not the number
    // removed.
    int kept = 0;
    for (int i = 0; i < ::LongQueue::count; ++i)
        if (items[i] != value) items[kept++] = items[i];
    int removed = ::LongQueue::count - kept;
    for (int i = kept; i < ::LongQueue::count; ++i) items[i] = 0;
    ::LongQueue::count = kept;
    return removed > 0;
}

int32_t LongQueue::average() const {
    if (!allocated || ::LongQueue::count < 1) return 0;
    // Summing in double avoids 32-bit overflow. The values are taken as signed, so 0xFFFFFFFF
    // counts as -1, and the final cast cuts towards zero: 3 and 4 average to 3, -3 and -4 to -3.
    double sum = 0;
    for (int i = 0; i < ::LongQueue::count; ++i) sum += static_cast<int32_t>(items[i]);
    return static_cast<int32_t>(sum / ::LongQueue::count);
}

int32_t LongQueue::minimum() const {
    if (!allocated || ::LongQueue::count < 1) return 0;
    // Items are stored unsigned but compared as signed, so 0xFFFFFFFF is -1 and lies below 0.
    int32_t m = static_cast<int32_t>(items[0]);
    for (int i = 1; i < ::LongQueue::count; ++i)
        if (static_cast<int32_t>(items[i]) < m) m = static_cast<int32_t>(items[i]);
    return m;
}

int32_t LongQueue::maximum() const {
    if (!allocated || ::LongQueue::count < 1) return 0;
    // Starting from the first item rather than 0 keeps the answer right when all the values are
    // negative.
    int32_t m = static_cast<int32_t>(items[0]);
    for (int i = 1; i < ::LongQueue::count; ++i)
        if (static_cast<int32_t>(items[i]) > m) m = static_cast<int32_t>(items[i]);
    return m;
}

void LongQueue::dump_values() const {
    for (int i = 0; allocated && i < ::LongQueue::count; ++i)
        ConsolePrintf("%i: %li\n", i + 1, static_cast<long>(static_cast<int32_t>(items[i])));
}

// The values are 32-bit: a text pointer of this platform does not fit in one, so each value is
// shown as the number it is.
void LongQueue::dump_texts() const {
    for (int i = 0; allocated && i < ::LongQueue::count; ++i) ConsolePrintf("%i: %u\n", i + 1, items[i]);
}

// ---- Stack ------------------------------------------------------------------------------------
stack_item Stack::top() const { return n < 1 ? -1 : items[n - 1]; }

// Returns the number of items held before the push, so 0 is a success. -2 means that the stack
// doesn't hold strings; -1 covers a full stack, a null text and lack of memory.
int32_t Stack::push_bottom(const char* text) {
    if (!items || n >= capacity) return -1;
    if (!is_strings) return -2;
    if (!text) return -1;
    char* copy = strdup(text);  // a strings stack frees what it holds, so it must own a copy
    if (!copy) return -1;
    // The bottom is items[0] and the top items[n - 1], so everything moves up one slot. The
    // capacity test above guarantees room for it.
    std::memmove(items + 1, items, static_cast<size_t>(n) * sizeof *items);
    items[0] = reinterpret_cast<stack_item>(copy);
    return n++;
}

int Stack::swap(int i, int j) {
    // Positions count from 0 at the bottom. Two equal positions also return 0, although nothing is
    // wrong with them.
    if (i == j || i < 0 || j < 0 || i >= n || j >= n) return 0;
    stack_item t = items[i];
    items[i] = items[j];
    items[j] = t;
    return 1;
}

void Stack::reverse() {
    if (!items || n < 1) return;
    // Sized by capacity rather than n, because capacity is unchanged and later pushes may fill up
    // to it. If there is no memory, the old order stays.
    stack_item* fresh = static_cast<stack_item*>(std::calloc(static_cast<size_t>(capacity), sizeof *fresh));
    if (!fresh) return;
    for (int32_t i = 0; i < n; ++i) fresh[i] = items[n - 1 - i];
    // Only the old block is freed. The texts of a strings stack live on, now pointed to from the
    // new block.
    std::free(items);
    items = fresh;
}

// Returns the new setting as 0 or 1, not the one it replaces.
uint32_t Stack::set_overflow_report(uint32_t on) { return overflow_report = on ? 1 : 0; }

void Stack::dump_texts() const {
    if (!is_strings) return;
    // Printed from the top down but numbered from the bottom: with three texts the first line is
    // number 3.
    for (int32_t i = n - 1; i >= 0; --i) ConsolePrintf("%i: '%s'\n", i + 1, reinterpret_cast<const char*>(items[i]));
}

void Stack::dump_values() const {
    for (int32_t i = n - 1; i >= 0; --i)
        ConsolePrintf("%i: 0x%lx (%li)\n", i + 1, static_cast<unsigned long>(items[i]), static_cast<long>(items[i]));
}

namespace {

void print_item(const char* text, uint16_t blank, uint16_t newline) {
    // The text goes in as an argument, not as the format, so a percent sign in it prints as
    // itself. A null prints as nothing.
    ConsolePrintf(blank ? "%s " : "%s", text ? text : "");
    if (newline) ConsolePrintf("\n");
}

}  // namespace

void Stack::print_top_down(uint16_t blank, uint16_t newline) const {
    if (!is_strings) return;
    for (int32_t i = n - 1; i >= 0; --i) print_item(reinterpret_cast<const char*>(items[i]), blank, newline);
}

void Stack::print_bottom_up(uint16_t blank, uint16_t newline) const {
    if (!is_strings) return;
    for (int32_t i = 0; i < n; ++i) print_item(reinterpret_cast<const char*>(items[i]), blank, newline);
}

// ---- linked_list ------------------------------------------------------------------------------
namespace {

intptr_t word_of(double d) {
    intptr_t w;
    static_assert(sizeof w == sizeof d);
    // Copies the bits. An ordinary conversion would turn 1.5 into 1.
    std::memcpy(&w, &d, sizeof w);
    return w;
}

void set_value(linked_list_node* node, uint16_t vt, intptr_t word) {
    // An old text must be freed while vt still marks it as one; once the tag is overwritten,
    // nothing would show that the word was owned. The word is stored as given, so doubles have to
    // pass through word_of first.
    if ((node->value.vt & 0x3F) == LL_TEXT) std::free(node->value.text());
    node->value.vt = vt;
    node->value.word = word;
}

linked_list_node* find_key(linked_list& list, uint16_t vt, intptr_t word) {
    // Compares raw words, which suits shorts and ints. Doubles are compared as numbers in loops of
    // their own, since 0.0 and -0.0 are equal but differ in their bits.
    for (linked_list_node* node = list.head; node; node = node->next)
        if ((node->key.vt & 0x3F) == vt && node->key.word == word) return node;
    return nullptr;
}

}  // namespace

double linked_list::double_of(const linked_list_cell& cell) {
    double d;
    std::memcpy(&d, &cell.word, sizeof d);
    return d;
}

linked_list_node* linked_list::add_double(double key) {
    // A key already present returns nullptr, just as lack of memory does. A NaN equals nothing,
    // itself included, so it is added each time and value_ptr_double can't find it.
    for (linked_list_node* node = head; node; node = node->next)
        if ((node->key.vt & 0x3F) == LL_DOUBLE && double_of(node->key) == key) return nullptr;
    linked_list_node* node = static_cast<linked_list_node*>(std::calloc(1, sizeof(linked_list_node)));
    if (!node) return nullptr;
    node->key.vt = LL_DOUBLE;
    node->key.word = word_of(key);
    // The zeroed node already ends the chain with a null next. In an empty list it becomes head as
    // well as tail.
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    ++::linked_list::count;
    return node;
}

linked_list_node* linked_list::add_with_short(const char* key, uint16_t value) {
    linked_list_node* node = add(key);
    // A null from add() is passed on to the caller, and no value is stored.
    if (node) set_value(node, LL_SHORT, value);
    return node;
}

linked_list_node* linked_list::add_with_double(const char* key, double value) {
    linked_list_node* node = add(key);
    if (node) set_value(node, LL_DOUBLE, word_of(value));
    return node;
}

linked_list_node* linked_list::set_short(const char* key, uint16_t value) {
    // Changes an existing entry only. Where add_with_short would insert, an unknown key here
    // returns nullptr.
    linked_list_node* node = find(key, 0);
    if (node) set_value(node, LL_SHORT, value);
    return node;
}

linked_list_node* linked_list::set_int(const char* key, int value) {
    linked_list_node* node = find(key, 0);
    if (node) set_value(node, LL_INT, value);
    return node;
}

linked_list_node* linked_list::set_double(const char* key, double value) {
    linked_list_node* node = find(key, 0);
    if (node) set_value(node, LL_DOUBLE, word_of(value));
    return node;
}

intptr_t* linked_list::value_ptr(const char* key) {
    linked_list_node* node = key ? find(key, 0) : nullptr;
    // The pointer leads into the node itself, so a write through it changes the value but not its
    // type tag. It holds only as long as the node does.
    return node ? &node->value.word : nullptr;
}

intptr_t* linked_list::value_ptr_short(uint16_t key) {
    linked_list_node* node = find_key(*this, LL_SHORT, key);
    return node ? &node->value.word : nullptr;
}

intptr_t* linked_list::value_ptr_int(int key) {
    linked_list_node* node = find_key(*this, LL_INT, key);
    return node ? &node->value.word : nullptr;
}

intptr_t* linked_list::value_ptr_double(double key) {
    for (linked_list_node* node = head; node; node = node->next)
        if ((node->key.vt & 0x3F) == LL_DOUBLE && double_of(node->key) == key) return &node->value.word;
    return nullptr;
}

intptr_t* linked_list::value_ptr_at(int index) {
    // Must come before the cast, which would turn -1 into 4294967295.
    if (index < 0) return nullptr;
    linked_list_node* node = item(static_cast<uint32_t>(index));
    return node ? &node->value.word : nullptr;
}

intptr_t linked_list::node_key(const linked_list_node* node) {
    // A null node, and a key whose vt has none of the masked bits, both give 0, the same as a key
    // that is 0.
    return node && (node->key.vt & 0x1E) ? node->key.word : 0;
}

int linked_list::remove_name(const char* key) {
    if (!key || !head) return 0;
    linked_list_node* prev = nullptr;
    // prev is moved on in the loop header, so it stays right through the continue statements too.
    for (linked_list_node* node = head; node; prev = node, node = node->next) {
        if ((node->key.vt & 0x3F) != LL_TEXT) continue;
        const char* k = node->key.text();
        // Only the part of a stored key before "(" is compared, so "colour" removes "colour(red)".
        // The lengths must agree as well, or "col" would match. The first hit is removed and the
        // rest stay.
        size_t len = std::strcspn(k, "(");
        bool same = std::strlen(key) == len &&
                    (nocase ? strncasecmp(k, key, len) : std::strncmp(k, key, len)) == 0;
        if (!same) continue;
        if (prev) prev->next = node->next;
        else head = node->next;
        // When the last node goes, the tail steps back to prev, which is null if it was also the
        // only one.
        if (tail == node) tail = prev;
        std::free(node->key.text());
        if ((node->value.vt & 0x3F) == LL_TEXT) std::free(node->value.text());
        std::free(node);
        --::linked_list::count;
        return 1;
    }
    return 0;
}

// ---- hash_table -------------------------------------------------------------------------------
int16_t hash_table::set_binary(const char* key, uint32_t value, uint16_t auto_resize) {
    // Only a binary table may take a bare number. In any other, the word would pass for a pointer
    // to text.
    if (!buckets || !key || !is_binary) return 0;
    // The shared insertion stores a binary table's value word as it is, second in its chain.
    return set(key, reinterpret_cast<const char*>(static_cast<uintptr_t>(value)), auto_resize);
}

int16_t hash_table::rehash(short direction) {
    if (direction == 0) return 0;
    // Growing adds one step; shrinking halves the table but not below one step. With a step of
    // 300, a table of 1000 shrinks to 500 and one of 400 to 300. The 64-bit type keeps the
    // addition from overflowing.
    int64_t size = direction > 0 ? static_cast<int64_t>(table_size) + grow_step
                                 : (table_size / 2 > grow_step ? table_size / 2 : grow_step);
    if (size < 1 || size > 0x7fffffff) return 1;
    hash_node** fresh = static_cast<hash_node**>(std::calloc(static_cast<size_t>(size), sizeof(hash_node*)));
    // Without memory the table stays as it was, yet 1 is returned, as it is for a size out of
    // range. The return doesn't prove that the size changed.
    if (!fresh) return 1;
    hash_node** old = buckets;
    int32_t old_size = table_size;
    touch();  // the walk order changes
    buckets = fresh;
    table_size = static_cast<int32_t>(size);
    // Every counter starts again: the re-insertion counts each entry once. The nodes themselves
    // move (their kept hash places them), so no entry can be lost to a failed allocation and a
    // binary table's values stay the words they are.
    bucket_count = max_depth = used_buckets = total_nodes = 0;
    for (int32_t i = 0; old && i < old_size; ++i) {
        for (hash_node* node = old[i]; node;) {
            // Saved first, because linking the node into its new chain overwrites node->next.
            hash_node* next = node->next;
            // The place depends on the table size, so each node has to be placed anew: hash 1150
            // sits at 50 in a table of 100 and at 150 in one of 200.
            uint32_t idx = node->hash % static_cast<uint32_t>(table_size);
            hash_node* first = buckets[idx];
            int32_t depth;
            if (!first) {
                node->next = nullptr;
                node->chain_length = 1;
                buckets[idx] = node;
                ++used_buckets;
                depth = 1;
            } else {
                // Goes in second, so that the first node stays at the head, where the chain's
                // length is kept. A chain A, B that receives C becomes A, C, B.
                node->next = first->next;
                first->next = node;
                depth = ++first->chain_length;
            }
            if (max_depth < depth) max_depth = depth;
            ++bucket_count;
            ++total_nodes;
            node = next;
        }
    }
    // Frees only the old array of chain heads; the nodes now hang in the new one.
    std::free(old);
    return 1;
}

void hash_table::set_grow_step(int n) {
    // Values below 1 are ignored and small ones raised: 20 becomes 100, 250 stays 250. The step is
    // also the floor when rehash shrinks the table.
    if (n >= 1) grow_step = n > 100 ? n : 100;
}

}  // namespace oldlib
