/*
 * Maps the numbers a script holds to object pointers, kept in one growing array that is searched
 * from the front. handle_from_text turns a script's word into the number that find_handle_item and
 * remove_handle_item look up. Ids start at 1, so 0 can stand for failure throughout. The objects
 * themselves are neither created nor freed here.
 */
#include "plugins/framework/handle_table.h"

#include <cstdlib>
#include <cstring>

handle_table g_handle_table;

int64_t register_handle_item(handle_table& table, void* object) {
    if (table.count == table.capacity) {
        // Keeps the doubling within int32_t; capacities run 16, 32, 64 and so on.
        if (table.capacity > INT32_MAX / 2) return 0;
        int32_t capacity = table.capacity ? table.capacity * 2 : 16;
        void* grown = realloc(table.records, static_cast<size_t>(capacity) * sizeof(handle_record));
        if (!grown) return 0;
        table.records = static_cast<handle_record*>(grown);
        table.capacity = capacity;
    }
    if (table.next_id == INT64_MAX) return 0;
    int64_t id = table.next_id++;
    table.records[table.count++] = {object, id};
    return id;
}

void* find_handle_item(const handle_table& table, int64_t id) {
    if (id <= 0) return nullptr;
    for (int32_t i = 0; i < table.count; ++i)
        if (table.records[i].id == id) return table.records[i].object;
    return nullptr;
}

int remove_handle_item(handle_table& table, int64_t id) {
    if (id <= 0) return 0;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.records[i].id != id) continue;
        // Removing the last record moves zero bytes.
        memmove(table.records + i, table.records + i + 1,
                static_cast<size_t>(table.count - i - 1) * sizeof(handle_record));
        --table.count;
        return 1;
    }
    return 0;
}

// Reading stops at the first non-digit, so "12x" gives 12; "-5" gives -5, which the lookups
// refuse.
int64_t handle_from_text(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > static_cast<uint64_t>(INT64_MAX)) return 0;
    }
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}
