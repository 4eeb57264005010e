// The table of live objects that carray, linkedlist and db hand out as handles. A handle is a
// number from the plug-in's own counter, never an address, and every use checks it against the
// table first: a released handle is refused, and no number is given out twice.
#pragma once

#include <cstdint>

struct handle_record {
    void* object;
    int64_t id;
};

struct handle_table {
    int32_t count = 0;
    handle_record* records = nullptr;  // count entries, in order of registration
    int32_t capacity = 0;
    int64_t next_id = 1;
};

// The plug-in's one table.
extern handle_table g_handle_table;

// Registers object under a new id; 0 when the table cannot grow.
int64_t register_handle_item(handle_table& table, void* object);
// The object registered under id, NULL when none.
void* find_handle_item(const handle_table& table, int64_t id);
// 1 when a record was removed (later ones keep their order), 0 when none matched.
int remove_handle_item(handle_table& table, int64_t id);
// A script's handle word as a number (leading blanks and a sign, then digits, as atol reads it);
// 0 for anything else.
int64_t handle_from_text(const char* text);
