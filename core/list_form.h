// The written form of a list text, kept so that lset can change one element without reading and
// writing the whole list again: where each element's written word lies in the text, and the same
// for the elements that nested indexes reached.
//
// A form describes a text only when the text is exactly what the list writer makes of the
// elements lset's reader finds in it; an element that lset puts in is checked to read back alone
// as itself, so a text changed through its form keeps that property.
#pragma once

#include <cstddef>
#include <cstdint>

struct moxelListForm {
    int count;
    size_t text_len;
    size_t* off;             // element k's written word starts at off[k] ...
    size_t* len;             // ... and is len[k] bytes long
    moxelListForm** inner;   // by element, made as nested indexes reach them; may be NULL
};

// The form of the n bytes at text (no terminator needed); NULL when the text is not the writer's
// form of its elements, or memory runs out.
moxelListForm* moxelNewListForm(const char* text, size_t n);
void moxelFreeListForm(moxelListForm* form);

// The deepest path moxelListFormSet takes.
constexpr int kListFormLevels = 32;

// lset of value at path (levels indexes) into text, the text form describes: the new text (heap,
// *new_len bytes) with form changed to describe it. NULL with form and text unchanged when that
// cannot be done so: more than kListFormLevels indexes, an index past the elements, a nested element that is no list in the
// writer's form, a value that would not read back alone, a text past the value limit, or memory.
char* moxelListFormSet(moxelListForm* form, const char* text, const int32_t* path, int levels, const char* value,
                       size_t* new_len);
