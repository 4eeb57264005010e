// The variable store.
#include "core/vars.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "core/list_form.h"
#include "core/list_text.h"
#include "core/block_recycling.h"
#include "core/compile.h"
#include "core/element_names.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/live_blocks.h"
#include "core/ops_math.h"
#include "lib/digest.h"
#include "lib/hash_table.h"
#include "lib/linked_list.h"
#include "lib/stack.h"
#include "lib/strings.h"

namespace {

// Short value texts of records that went, kept for the next ones (a call binds its arguments and
// drops them again). They stay malloc blocks of the smallest size, so whoever gets one may free
// or grow it as any other value.
struct ShortTextPool {
    static constexpr size_t kRoom = 24;
    static constexpr int kMax = 256;
    char* items[kMax];
    int n = 0;
    char* take(size_t len) { return MOXEL_RECYCLE_BLOCKS && n > 0 && len < kRoom ? items[--n] : nullptr; }
    void give(char* block) {
        if (MOXEL_RECYCLE_BLOCKS && block && n < kMax && malloc_usable_size(block) == kRoom) items[n++] = block;
        else free(block);
    }
};
ShortTextPool g_short_texts;

char* copy_bytes(const char* text, size_t n) {
    char* copy = g_short_texts.take(n);
    if (!copy) copy = static_cast<char*>(malloc(n + 1));
    if (!copy) moxelOutOfMemory("the variable store");
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) copy[i] = text[i];  // byte reads: the text is often fresh
    } else {
        memcpy(copy, text, n);
    }
    copy[n] = '\0';
    return copy;
}

char* copy_text(const char* text) { return text ? copy_bytes(text, strlen(text)) : copy_bytes("", 0); }

// Replaces a record's value by a copy of n bytes. The value's own block is reused when it is big
// enough and not far too big; bytes may lie inside the old value, hence memmove.
void set_value_bytes(moxelVar* var, const char* bytes, size_t n) {
    if (var->value) {
        size_t room = malloc_usable_size(var->value);
        if (n < room && (room <= 256 || n >= room / 4)) {
            if (n) memmove(var->value, bytes, n);
            var->value[n] = '\0';
            moxelVarKnowTextLength(var, strnlen(var->value, n));
            return;
        }
    }
    char* copy = copy_bytes(bytes, n);
    free(var->value);
    var->value = copy;
    moxelVarKnowTextLength(var, strnlen(copy, n));
}

// The number of the text the expression engine made last (moxelNoteNumberText).
struct NumberNote {
    char text[32];
    size_t len = 0;
    moxelVarNumber num;
};
thread_local NumberNote g_number_note;

// After a write of n text bytes: the number noted for exactly this text goes with it.
inline void take_noted_number(moxelVar* var, size_t n) {
    const NumberNote& note = g_number_note;
    if (n == note.len && n && memcmp(var->value, note.text, n) == 0) moxelVarKnowNumber(var, note.num);
}

// The same for n bytes of text holding no NUL (the length is known: no scan).
void set_value_text(moxelVar* var, const char* text, size_t n) {
    if (var->value && n < 24) {
        size_t room = malloc_usable_size(var->value);
        if (n < room && room <= 256) {
            char* v = var->value;
            if (n < 8) {
                for (size_t i = 0; i < n; ++i) v[i] = text[i];  // text may be v itself (set x $x)
            } else {
                memmove(v, text, n);
            }
            v[n] = '\0';
            moxelVarKnowTextLength(var, n);
            take_noted_number(var, n);
            return;
        }
    }
    set_value_bytes(var, text, n);
    take_noted_number(var, n);
}

// The same for a text (NULL: the empty text).
void set_value(moxelVar* var, const char* text) {
    if (!text) text = "";
    set_value_bytes(var, text, strlen(text));
}

// Copies a record's value to another, binary values with their bytes.
void copy_value_from(moxelVar* to, const moxelVar* from) {
    if (!from->value) {
        free(to->value);
        to->value = nullptr;
        return;
    }
    if (from->size > 0 && from->type == VAR_AUTO && !from->is_pointer) {
        set_value_bytes(to, from->value, static_cast<size_t>(from->size));
        to->size = from->size;
    } else {
        set_value(to, from->value);
    }
}

int msg_level(moxelInterp* interp) { return interp ? interp->level : 0; }

const char* skip_global_prefix(const char* name, bool* global) {
    *global = name[0] == ':' && name[1] == ':';
    return *global ? name + 2 : name;
}

moxelCallFrame* root_frame(moxelInterp* interp) {
    return interp->rootframe ? interp->rootframe : moxelGetCallFrame(interp, 0);
}

// ---- The name index of a frame ------------------------------------------------------------------
// Open addressing with linear probing; a slot holds the newest record of a name (its name is the
// key) and the number of live records of that name on the frame.

struct IndexSlot {
    moxelVar* rec;  // NULL: empty slot
    uint32_t hash;
    int32_t count;
};

constexpr uint32_t kInlineSlots = 8;

// Hung on its frame (moxelCallFrame::var_index).
struct FrameIndex {
    IndexSlot* slots;
    uint32_t cap;  // power of two
    uint32_t used;
    moxelVar* known_head;  // frame->vars as the index last saw it
    int32_t tombstones;    // records on the list whose name is NULL
    IndexSlot inline_slots[kInlineSlots];  // the slots of a frame with few variables
};


// Records, indexes and frames come and go with every procedure call: freed blocks wait here for
// the next one instead of going back to malloc. Blocks stay malloc blocks, so free() of one is
// always right.
// Zeroes through the library's routine: the compiler's own expansion for these sizes (rep stos)
// takes several times as long.
// (clang has no noipa; noinline keeps the size from being folded in there.)
#if defined(__clang__)
__attribute__((noinline)) void zero_bytes(void* block, size_t n) { memset(block, 0, n); }
#else
__attribute__((noipa)) void zero_bytes(void* block, size_t n) { memset(block, 0, n); }
#endif

template <size_t Size, int Max>
struct BlockPool {
    void* items[Max];
    int n = 0;
    void* take_zeroed() {
        if (!MOXEL_RECYCLE_BLOCKS || n == 0) return calloc(1, Size);
        void* block = items[--n];
        zero_bytes(block, Size);
        return block;
    }
    void give(void* block) {
        if (!block) return;
        if (MOXEL_RECYCLE_BLOCKS && n < Max) items[n++] = block;
        else free(block);
    }
};
BlockPool<sizeof(moxelVar), 256> g_record_pool;
BlockPool<sizeof(FrameIndex), 64> g_index_pool;
BlockPool<sizeof(moxelCallFrame), 64> g_frame_pool;

void free_slots(FrameIndex* idx) {
    if (idx->slots != idx->inline_slots) free(idx->slots);
    idx->slots = nullptr;
}

uint32_t name_hash(const char* name) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

void index_clear_slots(FrameIndex* idx) {
    free_slots(idx);
    idx->cap = kInlineSlots;
    idx->used = 0;
    idx->slots = idx->inline_slots;
    zero_bytes(idx->inline_slots, sizeof idx->inline_slots);
}

IndexSlot* index_find_slot(FrameIndex* idx, const char* name, uint32_t hash) {
    uint32_t mask = idx->cap - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        IndexSlot* slot = &idx->slots[i];
        if (!slot->rec) return nullptr;
        if (slot->hash == hash && strcmp(slot->rec->name, name) == 0) return slot;
    }
}

void index_grow(FrameIndex* idx) {
    uint32_t old_cap = idx->cap;
    IndexSlot* old = idx->slots;
    idx->cap = old_cap * 2;
    idx->slots = static_cast<IndexSlot*>(calloc(idx->cap, sizeof(IndexSlot)));
    if (!idx->slots) moxelOutOfMemory("the variable index");
    uint32_t mask = idx->cap - 1;
    for (uint32_t k = 0; k < old_cap; ++k) {
        if (!old[k].rec) continue;
        uint32_t i = old[k].hash & mask;
        while (idx->slots[i].rec) i = (i + 1) & mask;
        idx->slots[i] = old[k];
    }
    if (old != idx->inline_slots) free(old);
}

// A record that has just become the newest of its name on the frame.
void index_add(FrameIndex* idx, moxelVar* var) {
    if (!var->name) return;
    uint32_t hash = name_hash(var->name);
    IndexSlot* slot = index_find_slot(idx, var->name, hash);
    if (slot) {
        slot->rec = var;
        slot->count++;
        return;
    }
    if ((idx->used + 1) * 2 > idx->cap) index_grow(idx);
    uint32_t mask = idx->cap - 1;
    uint32_t i = hash & mask;
    while (idx->slots[i].rec) i = (i + 1) & mask;
    idx->slots[i] = IndexSlot{var, hash, 1};
    idx->used++;
}

// Empties a slot, shifting later members of its probe run back (no tombstones in the table).
void index_delete_slot(FrameIndex* idx, IndexSlot* slot) {
    uint32_t mask = idx->cap - 1;
    uint32_t hole = static_cast<uint32_t>(slot - idx->slots);
    idx->slots[hole].rec = nullptr;
    for (uint32_t i = (hole + 1) & mask; idx->slots[i].rec; i = (i + 1) & mask) {
        uint32_t home = idx->slots[i].hash & mask;
        // The entry may fill the hole when its home lies cyclically outside (hole, i].
        bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (movable) {
            idx->slots[hole] = idx->slots[i];
            idx->slots[i].rec = nullptr;
            hole = i;
        }
    }
    idx->used--;
}

// A record of the frame (name still set) that is about to go.
void index_remove(FrameIndex* idx, moxelVar* var) {
    if (!var->name) return;
    IndexSlot* slot = index_find_slot(idx, var->name, name_hash(var->name));
    if (!slot) return;
    if (--slot->count <= 0) {
        index_delete_slot(idx, slot);
        return;
    }
    if (slot->rec != var) return;
    for (moxelVar* v = var->next; v; v = v->next) {
        if (v->name && strcmp(v->name, var->name) == 0) {
            slot->rec = v;
            return;
        }
    }
    index_delete_slot(idx, slot);  // counts were off: rebuild-safe fallback
}

void index_rebuild(FrameIndex* idx, moxelCallFrame* frame) {
    index_clear_slots(idx);
    idx->tombstones = 0;
    std::vector<moxelVar*> all;
    for (moxelVar* v = frame->vars; v; v = v->next) {
        if (v->name) all.push_back(v);
        else idx->tombstones++;
    }
    for (size_t k = all.size(); k-- > 0;) index_add(idx, all[k]);
    idx->known_head = frame->vars;
}

// Records pushed on the list by someone else since the index last looked are taken in.
void index_sync(FrameIndex* idx, moxelCallFrame* frame) {
    if (frame->vars == idx->known_head) return;
    std::vector<moxelVar*> fresh;
    moxelVar* v = frame->vars;
    for (; v && v != idx->known_head; v = v->next) fresh.push_back(v);
    if (v != idx->known_head) {
        index_rebuild(idx, frame);
        return;
    }
    for (size_t k = fresh.size(); k-- > 0;) {
        if (fresh[k]->name) index_add(idx, fresh[k]);
        else idx->tombstones++;
    }
    idx->known_head = frame->vars;
}

FrameIndex* frame_index(moxelCallFrame* frame) {
    FrameIndex* idx = static_cast<FrameIndex*>(frame->var_index);
    if (!idx) {
        idx = static_cast<FrameIndex*>(g_index_pool.take_zeroed());
        if (!idx) moxelOutOfMemory("the variable index");
        idx->cap = kInlineSlots;  // zeroed: the inline slots are empty already
        idx->slots = idx->inline_slots;
        frame->var_index = idx;
        if (frame->vars) index_rebuild(idx, frame);
    }
    index_sync(idx, frame);
    return idx;
}

void index_forget(moxelCallFrame* frame) {
    FrameIndex* idx = static_cast<FrameIndex*>(frame->var_index);
    if (!idx) return;
    free_slots(idx);
    g_index_pool.give(idx);
    frame->var_index = nullptr;
}

// A frame with no more records than this is searched along its list until a lookup meets more:
// most procedure frames hold a few variables, and their index would cost more than it saves.
constexpr int kListSearchMax = 8;

moxelVar* find_in_frame(moxelCallFrame* frame, const char* name) {
    // An empty frame gets no index: frames may be freed without telling the store while empty.
    if (!frame || !name || !frame->vars) return nullptr;
    if (!frame->var_index) {
        // The newest record of the name, as the index would answer.
        int seen = 0;
        moxelVar* v = frame->vars;
        for (; v && seen < kListSearchMax; v = v->next, ++seen)
            if (v->name && v->name[0] == name[0] && strcmp(v->name, name) == 0) return v;
        if (!v) return nullptr;
    }
    FrameIndex* idx = frame_index(frame);
    IndexSlot* slot = index_find_slot(idx, name, name_hash(name));
    return slot ? slot->rec : nullptr;
}

// ---- Slots of compiled frames -------------------------------------------------------------------

int layout_slot(const moxelVarLayout* layout, const char* name) {
    for (int i = 0; i < layout->count; ++i)
        if (layout->names[i][0] == name[0] && strcmp(layout->names[i], name) == 0) return i;
    return -1;
}

// Any record of the frame went, or another took a name's place: no slot is known any more.
inline void clear_slots(moxelCallFrame* frame) {
    if (frame->layout) memset(frame->slots, 0, sizeof frame->slots);
}

// What name finds in a frame that has a layout, through the slot site remembers for it; false when
// the name has no slot (look it up the usual way).
__attribute__((noinline)) bool slot_lookup(moxelCallFrame* frame, const char* name, moxelVarSite* site, moxelVar** found) {
    const moxelVarLayout* layout = frame->layout;
    if (site->layout_id != layout->id) {
        int slot = layout_slot(layout, name);
        if (slot < 0 && layout->count < MOXEL_FRAME_SLOTS) {
            // A name the body meets for the first time gets the next number.
            moxelVarLayout* grown = const_cast<moxelVarLayout*>(layout);
            size_t n = strlen(name);
            grown->names[grown->count] = static_cast<char*>(malloc(n + 1));
            if (!grown->names[grown->count]) moxelOutOfMemory("the variable layout");
            memcpy(grown->names[grown->count], name, n + 1);
            slot = grown->count++;
        }
        site->layout_id = layout->id;
        site->slot = slot;
    }
    if (site->slot < 0) return false;
    moxelVar* rec = frame->slots[site->slot];
    if (!rec) {
        rec = find_in_frame(frame, name);
        frame->slots[site->slot] = rec;
    }
    *found = rec;
    return true;
}

// ---- Records ---------------------------------------------------------------------------------------

__attribute__((always_inline)) inline void free_containers(moxelVar* var) {
    if (!var->parent) {
        delete var->table;
        delete var->stack;
        delete var->list;
    }
    var->table = nullptr;
    var->stack = nullptr;
    var->list = nullptr;
}

__attribute__((always_inline)) inline void free_contents(moxelVar* var) {
    g_short_texts.give(var->value);
    if (var->name != var->name_inline) free(var->name);
    if (var->subscript) free(var->subscript);
    var->value = var->name = var->subscript = nullptr;
    if (moxelVarKeepsSplit(var)) moxelDropVarSplit(var);
    if (var->dict_text) moxelDropDictText(var);
    free_containers(var);
}

void make_tombstone(moxelCallFrame* frame, FrameIndex* idx, moxelVar* var);

// Every frame that holds a link record, so that the links to a record that goes are found.
moxelCallFrame* g_link_frames = nullptr;

void note_links(moxelCallFrame* frame) {
    if (frame->holds_links) return;
    frame->holds_links = true;
    frame->links_prev = nullptr;
    frame->links_next = g_link_frames;
    if (g_link_frames) g_link_frames->links_prev = frame;
    g_link_frames = frame;
}

void forget_links(moxelCallFrame* frame) {
    if (!frame->holds_links) return;
    if (frame->links_prev) frame->links_prev->links_next = frame->links_next;
    else g_link_frames = frame->links_next;
    if (frame->links_next) frame->links_next->links_prev = frame->links_prev;
    frame->links_prev = frame->links_next = nullptr;
    frame->holds_links = false;
}

// Links elsewhere that point at a record about to go lose their target: they become dead records.
void detach_links_to(moxelVar* target) {
    if (target->link_count <= 0) return;
    for (moxelCallFrame* frame = g_link_frames; frame;) {
        moxelCallFrame* next = frame->links_next;
        for (moxelVar* v = frame->vars; v; v = v->next) {
            if (v->parent != target) continue;
            FrameIndex* idx = static_cast<FrameIndex*>(frame->var_index);
            v->parent = nullptr;
            v->table = nullptr;
            v->stack = nullptr;
            v->list = nullptr;
            make_tombstone(frame, idx, v);
            if (--target->link_count <= 0) return;
        }
        frame = next;
    }
    target->link_count = 0;
}

// A record of the frame that is no longer a variable: out of the index (idx may be NULL: the
// frame has none yet), contents freed, left on the list with a NULL name (skipped by every search)
// until the list is swept.
void make_tombstone(moxelCallFrame* frame, FrameIndex* idx, moxelVar* var) {
    ++frame->var_gen;
    clear_slots(frame);
    if (idx) index_remove(idx, var);
    if (var->parent && var->parent->link_count > 0) var->parent->link_count--;
    free_contents(var);
    var->parent = nullptr;
    var->type = VAR_AUTO;
    var->size = 0;
    if (idx) idx->tombstones++;
}

// Unlinks and frees the dead records of a frame's list once they outnumber the live ones.
void sweep_tombstones(moxelCallFrame* frame, FrameIndex* idx) {
    if (idx->tombstones < 64 || static_cast<uint32_t>(idx->tombstones) < idx->used) return;
    moxelVar** link = &frame->vars;
    while (*link) {
        moxelVar* v = *link;
        if (!v->name) {
            *link = v->next;
            free_contents(v);
            g_record_pool.give(v);
        } else {
            link = &v->next;
        }
    }
    idx->tombstones = 0;
    idx->known_head = frame->vars;
}

// Removes a record; the frame's index may be released (an empty frame keeps none), so callers
// fetch it again afterwards.
void remove_record(moxelCallFrame* frame, FrameIndex* idx, moxelVar* var) {
    ++frame->var_gen;
    clear_slots(frame);
    detach_links_to(var);
    if (frame->vars == var) {
        index_remove(idx, var);
        if (var->parent && var->parent->link_count > 0) var->parent->link_count--;
        frame->vars = var->next;
        idx->known_head = frame->vars;
        free_contents(var);
        g_record_pool.give(var);
    } else {
        make_tombstone(frame, idx, var);
        sweep_tombstones(frame, idx);
    }
    if (!frame->vars) {
        index_forget(frame);
        forget_links(frame);
    }
}

// A record created for a frame: name and value copied, VAR_AUTO.
moxelVar* new_record(const char* name, const char* value, size_t value_len, int level) {
    moxelVar* var = static_cast<moxelVar*>(g_record_pool.take_zeroed());
    if (!var) return nullptr;
    bool global = false;
    name = skip_global_prefix(name, &global);
    size_t name_len = strlen(name);
    if (name_len < sizeof var->name_inline) {
        memcpy(var->name_inline, name, name_len + 1);
        var->name = var->name_inline;
    } else {
        var->name = copy_bytes(name, name_len);
    }
    var->value = value ? copy_bytes(value, value_len) : copy_text("");
    var->type = VAR_AUTO;
    var->level = level;
    return var;
}

// slot: the record's number in the frame's layout when the caller knows it, -1 to look it up.
void push_record(moxelCallFrame* frame, moxelVar* var, int slot = -1) {
    ++frame->var_gen;
    if (var->parent) note_links(frame);
    // The new record is what its name finds now.
    if (frame->layout && var->name) {
        if (slot < 0 || slot >= frame->layout->count) slot = layout_slot(frame->layout, var->name);
        if (slot >= 0) frame->slots[slot] = var;
    }
    // A frame gets its index at the first lookup that needs one.
    if (!frame->var_index) {
        var->next = frame->vars;
        frame->vars = var;
        return;
    }
    FrameIndex* idx = frame_index(frame);
    var->next = frame->vars;
    frame->vars = var;
    index_add(idx, var);
    idx->known_head = var;
}

// ---- Links -----------------------------------------------------------------------------------------

bool is_element_link(const moxelVar* var) { return var->parent && var->subscript; }

// Where a record's reads and writes go: the end of its chain, or the element link on the way.
moxelVar* chain_end(moxelVar* var) {
    int guard = 0;
    while (var->parent && !is_element_link(var) && guard++ < 10000) var = var->parent;
    return var;
}

// The element an element link stands for: 1 with its text (borrowed), 0 when it is gone.
int element_of(moxelVar* link, char** text) {
    moxelVar* array = link->parent;
    *text = nullptr;
    if (!array || array->type != VAR_ARRAY || !array->table) return 0;
    return array->table->get(link->subscript, text) ? 1 : 0;
}

// Stores text into the element an element link stands for; 0 done, 1 when the array is gone.
int store_element(moxelVar* link, const char* text) {
    moxelVar* array = link->parent;
    if (!array || array->type != VAR_ARRAY || !array->table) return 1;
    if (!array->table->set(link->subscript, text && *text ? text : "{}")) return 1;
    array->changed = 1;
    return 0;
}

// A record as a reader sees it: the link target, an element link with its value refreshed, or
// NULL when what the link stood for is gone.
moxelVar* resolve_for_read(moxelVar* var) {
    if (!var) return nullptr;
    var = chain_end(var);
    if (!is_element_link(var)) return var;
    char* text = nullptr;
    if (!element_of(var, &text)) return nullptr;
    set_value(var, text);
    var->size = 0;
    return var;
}

moxelCallFrame* choose_frame(moxelInterp* interp, const char** name, int level) {
    bool global = false;
    *name = skip_global_prefix(*name, &global);
    if (global || level != -1) return root_frame(interp);
    return interp->callframe;
}

// ---- Struct members --------------------------------------------------------------------------------

// The text held at a member's address, at most size bytes (a field is not always terminated).
char* field_text(const moxelVar* var) {
    uintptr_t address = var->value ? static_cast<uintptr_t>(strtoull(var->value, nullptr, 10)) : 0;
    if (!address || var->size < 1) return copy_text("");
    // A member's bytes lie in its struct's live block; an address that names no readable memory
    // reads as nothing.
    size_t size = static_cast<size_t>(var->size);
    if (moxelLiveBlockHolding(address, size) == MOXEL_BLOCK_NONE && !moxelMemoryReadable(address, size))
        return copy_text("");
    const char* bytes = reinterpret_cast<const char*>(address);
    size_t n = 0;
    while (n < static_cast<size_t>(var->size) && bytes[n]) ++n;
    return copy_bytes(bytes, n);
}

// A name "S.f" that matches no variable, read through the struct root S (a link to a struct, made
// by global or upvar, reaches its members this way): the member record of S's list whose name,
// after any "::", is the whole name. NULL when there is none.
moxelVar* member_through_root(moxelInterp* interp, const char* name) {
    const char* bare = name[0] == ':' && name[1] == ':' ? name + 2 : name;
    const char* dot = strchr(bare, '.');
    if (!dot || dot == bare) return nullptr;
    std::string root_name(name, static_cast<size_t>(dot - name));
    moxelVar* root = moxelGetVar(interp, root_name.c_str(), -1);
    if (!root || root->type != VAR_STRUCT || !root->list || !root->name) return nullptr;
    for (linked_list_node* node = root->list->head; node; node = node->next) {
        if (node->key.vt != LL_TEXT || !node->key.text()) continue;
        const char* key = node->key.text();
        if (key[0] == ':' && key[1] == ':') key += 2;
        if (strcmp(key, bare) != 0) continue;
        // The members stand in their root's frame.
        for (moxelCallFrame* frame = interp->callframe; frame; frame = frame->parent)
            if (find_in_frame(frame, root->name) == root) return find_in_frame(frame, key);
        return nullptr;
    }
    return nullptr;
}

// ---- Dictionary texts ------------------------------------------------------------------------------

// A copy of the text $name gives for a dictionary variable.
char* dict_text(moxelVar* var) {
    size_t n = 0;
    const char* text = moxelDictVarText(var, &n);
    return copy_bytes(text, n);
}

// The text a plain read gives for a record (new heap text).
char* read_text(moxelInterp* interp, moxelVar* var) {
    (void)interp;
    switch (var->type) {
        case VAR_AUTO:
            if (var->is_pointer) return copy_text("");
            if (var->size > 0 && var->value) return copy_bytes(var->value, static_cast<size_t>(var->size));
            return copy_text(var->value);
        case VAR_FIELD: return field_text(var);
        case VAR_STRUCT: return copy_text("<struct>");
        case VAR_DICTIONARY: return dict_text(var);
        default: return copy_text("");
    }
}

}  // namespace

// ---- Lookup -----------------------------------------------------------------------------------------

moxelVar* moxelFindVarInFrame(moxelCallFrame* frame, const char* name) { return find_in_frame(frame, name); }

moxelVar* moxelVarTarget(moxelVar* var) { return var ? chain_end(var) : nullptr; }

moxelVar* moxelGetVar(moxelInterp* interp, const char* name, int level) {
    if (!interp) return nullptr;
    if (!interp->callframe) {
        moxelReportError(interp, "getvar: NULL callframe at level %i in %s\r\n", msg_level(interp),
                         moxelProcName(interp));
        return nullptr;
    }
    if (!name || !*name) return nullptr;
    moxelCallFrame* frame = choose_frame(interp, &name, level);
    if (!*name) return nullptr;
    return resolve_for_read(find_in_frame(frame, name));
}

moxelVar* moxelFindPlainVar(moxelInterp* interp, const char* name) {
    if (!interp || !interp->callframe || !name || !*name) return nullptr;
    moxelCallFrame* frame = choose_frame(interp, &name, -1);
    if (!*name) return nullptr;
    moxelVar* var = find_in_frame(frame, name);
    if (!var || var->parent || var->type != VAR_AUTO || var->is_pointer || var->is_constant) return nullptr;
    return var;
}

void moxelWritePlainVar(moxelVar* var, const char* text, size_t n) {
    set_value_bytes(var, text, n);
    var->size = 0;
    var->changed = 1;
}

void moxelWritePlainVarText(moxelVar* var, const char* text, size_t n) {
    set_value_text(var, text, n);
    var->size = 0;
    var->changed = 1;
}

moxelVar* moxelGetVarGlob(moxelInterp* interp, const char* pattern, uint16_t nocase, int level) {
    if (!interp) return nullptr;
    if (!interp->callframe) {
        moxelReportError(interp, "getVarGlob: NULL callframe at level %i in %s\r\n", msg_level(interp),
                         moxelProcName(interp));
        return nullptr;
    }
    if (!pattern || !*pattern) return nullptr;
    moxelCallFrame* frame = choose_frame(interp, &pattern, level);
    for (moxelVar* v = frame->vars; v; v = v->next) {
        if (!v->name || !WildcardMatch(v->name, pattern, nocase ? 1 : 0)) continue;
        moxelVar* seen = resolve_for_read(v);
        if (seen) return seen;
    }
    return nullptr;
}

int moxelVarExists(moxelInterp* interp, const char* name) {
    return name && moxelGetVar(interp, name, -1) ? 1 : 0;
}

// ---- Records and frames -------------------------------------------------------------------------------

moxelVar* moxelNewVarRecord(const char* name, const char* value, int level) {
    if (!name) return nullptr;
    return new_record(name, value, value ? strlen(value) : 0, level);
}

void moxelPushVar(moxelCallFrame* frame, moxelVar* var) {
    if (frame && var) push_record(frame, var);
}

moxelVarLayout* moxelNewVarLayout(const char* const* names, int count) {
    static uint64_t last_id = 0;
    moxelVarLayout* layout = static_cast<moxelVarLayout*>(calloc(1, sizeof(moxelVarLayout)));
    if (!layout) return nullptr;
    layout->id = ++last_id;
    for (int i = 0; i < count && layout->count < MOXEL_FRAME_SLOTS; ++i) {
        layout->names[layout->count] = copy_text(names[i]);
        layout->count++;
    }
    return layout;
}

void moxelFreeVarLayout(moxelVarLayout* layout) {
    if (!layout) return;
    for (int i = 0; i < layout->count; ++i) free(layout->names[i]);
    free(layout);
}

moxelVar* moxelBindLocal(moxelCallFrame* frame, const char* name, size_t name_len, const char* value,
                         size_t value_len, int slot) {
    moxelVar* var = static_cast<moxelVar*>(g_record_pool.take_zeroed());
    if (!var) return nullptr;
    if (name_len < sizeof var->name_inline) {
        // Formal names are mostly a few letters: bytes, not a call.
        if (name_len < 8) {
            for (size_t i = 0; i < name_len; ++i) var->name_inline[i] = name[i];
        } else {
            memcpy(var->name_inline, name, name_len);
        }
        var->name_inline[name_len] = '\0';
        var->name = var->name_inline;
    } else {
        var->name = copy_bytes(name, name_len);
    }
    var->value = copy_bytes(value, value_len);
    moxelVarKnowTextLength(var, value_len);
    // Arguments that are numbers are mostly read as numbers: read once here, where the text is
    // at hand, instead of at the first reader.
    int64_t number;
    if (value_len > 0 && value_len <= 20 && ((value[0] >= '0' && value[0] <= '9') || value[0] == '-') &&
        moxelPlainDecimal(var->value, &number))
        moxelVarKnowInt(var, number);
    var->type = VAR_AUTO;
    var->level = frame->level;
    var->changed = 1;
    push_record(frame, var, slot);
    return var;
}

int moxelRemoveVarRecord(moxelInterp* interp, moxelCallFrame* frame, moxelVar* var) {
    (void)interp;
    if (!frame || !var || !frame->vars) return 0;
    FrameIndex* idx = frame_index(frame);
    bool on_list = false;
    if (var->name) {
        IndexSlot* slot = index_find_slot(idx, var->name, name_hash(var->name));
        // The newest of a name is in the index; older ones are looked for on the list.
        if (slot && slot->rec == var) on_list = true;
    }
    if (!on_list)
        for (moxelVar* v = frame->vars; v && !on_list; v = v->next) on_list = v == var;
    if (!on_list || !var->name) return 0;
    remove_record(frame, idx, var);
    return 1;
}

namespace {

int unset_struct_in(moxelInterp* interp, moxelCallFrame* frame, const char* name, int report);

}  // namespace

void moxelFreeFrameVars(moxelInterp* interp, moxelCallFrame* frame) {
    if (!frame) return;
    // Plain records only (the frames of most calls): they just go.
    bool plain = !frame->var_index && !frame->holds_links;
    for (moxelVar* v = frame->vars; v && plain; v = v->next) plain = v->type != VAR_STRUCT && v->link_count <= 0;
    if (plain) {
        moxelVar* list = frame->vars;
        frame->vars = nullptr;
        ++frame->var_gen;
        clear_slots(frame);
        while (list) {
            moxelVar* next = list->next;
            free_contents(list);
            g_record_pool.give(list);
            list = next;
        }
        return;
    }
    // Struct roots go with their blocks and members.
    for (bool again = true; again;) {
        again = false;
        for (moxelVar* v = frame->vars; v; v = v->next) {
            if (v->name && v->type == VAR_STRUCT && v->list && !v->parent) {
                char* name = copy_text(v->name);
                unset_struct_in(interp, frame, name, 0);
                free(name);
                again = true;
                break;
            }
        }
    }
    // Links of this frame let go of their targets, then links elsewhere lose what goes here.
    for (moxelVar* v = frame->vars; v; v = v->next)
        if (v->parent && v->parent->link_count > 0) v->parent->link_count--;
    moxelVar* list = frame->vars;
    frame->vars = nullptr;
    ++frame->var_gen;
    clear_slots(frame);
    index_forget(frame);
    for (moxelVar* v = list; v; v = v->next)
        if (v->link_count > 0) detach_links_to(v);
    while (list) {
        moxelVar* next = list->next;
        free_contents(list);
        g_record_pool.give(list);
        list = next;
    }
    forget_links(frame);
}

moxelCallFrame* moxelPushCallFrame(moxelInterp* interp, const char* proc_name) {
    if (!interp || !interp->callframe) return nullptr;
    moxelCallFrame* frame = static_cast<moxelCallFrame*>(g_frame_pool.take_zeroed());
    if (!frame) return nullptr;
    frame->var_serial = moxelNewFrameSerial();
    frame->level = interp->callframe->level + 1;
    frame->parent = interp->callframe;
    if (proc_name) moxelSetFrameProcName(frame, proc_name);
    interp->callframe = frame;
    return frame;
}

void moxelDropCallFrame(moxelInterp* interp) {
    if (!interp || !interp->callframe || !interp->callframe->parent) return;
    moxelCallFrame* frame = interp->callframe;
    moxelSetFrameProcName(frame, nullptr);
    moxelFreeFrameVars(interp, frame);
    interp->callframe = frame->parent;
    index_forget(frame);
    g_frame_pool.give(frame);
}

moxelCallFrame* moxelFrameAtLevel(moxelInterp* interp, int level) {
    if (!interp) return nullptr;
    for (moxelCallFrame* f = interp->callframe; f; f = f->parent)
        if (f->level == level) return f;
    return nullptr;
}

// ---- Assignment ---------------------------------------------------------------------------------------

namespace {

// Writes text (n bytes; binary when binary) through a record found for writing. 0 done, 1 refused
// (reported unless quiet).
int write_through(moxelInterp* interp, moxelVar* found, const char* name, const char* text, size_t n, bool binary) {
    moxelVar* target = chain_end(found);
    if (is_element_link(target)) {
        if (store_element(target, text)) return 1;
        set_value_bytes(target, text, n);
        target->size = 0;
        target->changed = 1;
        // From the target's new copy: text may be the target's old value, gone now.
        if (found != target) {
            set_value_bytes(found, target->value, n);
            found->changed = 1;
        }
        return 0;
    }
    if (target->type != VAR_AUTO || target->is_constant) {
        const char* type = target->is_constant ? "const" : moxelVarTypeName(target->type);
        if (target->type == VAR_DICTIONARY || target->is_constant)
            moxelReportError(interp, "set_var: Can't assign to '%s' (type %s) at level %i in %s\r\n", name, type,
                             msg_level(interp), moxelProcName(interp));
        else
            moxelReportError(interp, "set_var: Bad variable type '%s' (type %s) at level %i in %s\r\n", name, type,
                             msg_level(interp), moxelProcName(interp));
        return 1;
    }
    set_value_bytes(target, text, n);
    if (!target->is_pointer) target->size = binary ? static_cast<int>(n) : 0;
    target->changed = 1;
    if (found != target) {
        set_value_bytes(found, target->value, n);
        found->size = target->size;
        found->changed = 1;
    }
    return 0;
}

int set_var_bytes(moxelInterp* interp, const char* name, const char* text, size_t n, bool binary) {
    if (!interp || !name || !*name || !interp->callframe) return 1;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    if (!*bare) return 1;
    moxelVar* found = find_in_frame(frame, bare);
    if (!found) {
        moxelVar* var = new_record(bare, text ? text : "", text ? n : 0, frame->level);
        if (!var) return 1;
        if (binary) var->size = static_cast<int>(n);
        var->changed = 1;
        push_record(frame, var);
        return 0;
    }
    return write_through(interp, found, name, text ? text : "", text ? n : 0, binary);
}

}  // namespace

int moxelSetVar(moxelInterp* interp, const char* name, const char* value) {
    return set_var_bytes(interp, name, value, value ? strlen(value) : 0, false);
}

int moxelSetVarBinary(moxelInterp* interp, const char* name, const char* bytes, int size) {
    if (size < 0) return 1;
    return set_var_bytes(interp, name, bytes, bytes ? static_cast<size_t>(size) : 0, size > 0);
}

int moxelSetConst(moxelInterp* interp, const char* name, const char* value, uint8_t is_protected, int overwrite) {
    if (!interp || !interp->callframe || !name || !*name) return 1;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    if (!*bare) return 1;
    moxelVar* found = find_in_frame(frame, bare);
    if (!found) {
        moxelVar* var = new_record(bare, value, value ? strlen(value) : 0, 0);
        if (!var) return 1;
        var->is_constant = 1;
        var->is_protected = is_protected;
        push_record(frame, var);
        return 0;
    }
    if (!overwrite) {
        moxelReportError(interp, "%s: Variable '%s' already exists at level %i in %s\r\n", "const", name,
                         msg_level(interp), moxelProcName(interp));
        return 1;
    }
    moxelVar* target = chain_end(found);
    if (is_element_link(target)) target = found;
    set_value(target, value);
    target->size = 0;
    target->is_constant = 1;
    target->is_pointer = 0;
    target->is_protected = is_protected;
    target->changed = 0;
    return 0;
}

int moxelSetVarType(moxelInterp* interp, const char* name, int type) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) return 0;
    var->type = type;
    return 1;
}

int moxelSetVarSize(moxelInterp* interp, const char* name, int size) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) return 0;
    var->size = size;
    return 1;
}

int moxelSetVarPointer(moxelInterp* interp, const char* name, uint16_t flag) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) return 0;
    var->is_pointer = flag ? 1 : 0;
    return 1;
}

void moxelCommitEdit(moxelVar* var, bool refresh) {
    var->text_len_of = nullptr;
    if (moxelVarKeepsSplit(var)) moxelDropVarSplit(var);
    if (refresh) {
        moxelRefreshLinks(var);
        return;
    }
    if (var->parent) {
        uint8_t was = var->changed;
        moxelRefreshLinks(var);
        var->changed = was;
    }
}

void moxelRefreshLinks(moxelVar* var) {
    if (!var) return;
    var->text_len_of = nullptr;
    if (moxelVarKeepsSplit(var)) moxelDropVarSplit(var);
    var->changed = 1;
    if (!var->parent) return;
    if (is_element_link(var)) {
        store_element(var, var->value);
        return;
    }
    int guard = 0;
    for (moxelVar* up = var->parent; up && guard++ < 10000; up = up->parent) {
        if (is_element_link(up)) {
            set_value(up, var->value);
            up->changed = 1;
            store_element(up, var->value);
            return;
        }
        copy_value_from(up, var);
        up->changed = 1;
    }
}

char* moxelElementSubscript(const char* open, const char* close) {
    const char* s = open + 1;
    const char* e = close;
    while (s < e && *s == '"') ++s;
    while (e > s && e[-1] == '"') --e;
    char* out = copy_bytes(s, static_cast<size_t>(e - s));
    char* w = out;
    for (const char* r = out; *r; ++r) {
        if (r[0] == '\\' && r[1] == ' ') continue;
        *w++ = *r;
    }
    *w = '\0';
    return out;
}

namespace {

void report_if(moxelInterp* interp, uint16_t report, const char* format, const char* a) {
    if (report) moxelReportError(interp, format, "set", a, msg_level(interp), moxelProcName(interp));
}

void set_result_bytes(moxelInterp* interp, const char* text, size_t n) {
    if (n == 0) {
        moxelSetResult(interp, "", 0);
        return;
    }
    if (n > 0x7fffffffu) n = 0x7fffffffu;
    moxelSetResult(interp, text, static_cast<int>(n));
}

bool stands_for(moxelInterp* interp, moxelVar* var, const char* value, size_t n);

int assign_element(moxelInterp* interp, const char* name, const char* value, uint16_t report, moxelVar* value_of) {
    std::string array_part, raw;
    if (!moxelSplitElementToFirstClose(name, &array_part, &raw)) {
        report_if(interp, report, "%s: Syntax error '%s' at level %i in %s\r\n", name);
        return MOXEL_ERROR;
    }
    const char* array_name = array_part.c_str();
    moxelVar* array = moxelGetVar(interp, array_name, -1);
    if (array && array->type != VAR_AUTO && array->type != VAR_ARRAY) {
        report_if(interp, report, "%s: Variable '%s' can't store an array at level %i in %s\r\n", array_name);
        return MOXEL_ERROR;
    }
    const char* open = name + array_part.size();  // the name part is the word's start
    char* subscript = moxelElementSubscript(open, open + 1 + raw.size());
    int code = MOXEL_OK;
    if (value) {
        if (array && array->is_constant) {
            if (report)
                moxelReportError(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n",
                                 "set", array_name, "const", msg_level(interp), moxelProcName(interp));
            moxelSetResult(interp, "", 0);
            code = MOXEL_ERROR;
        } else {
            code = moxelSetArrayElement(interp, array_name, subscript, value, 0, 0, 0);
            // An element is no variable: a long result stands for the one the value came from.
            if (code != MOXEL_OK || !value_of || !stands_for(interp, value_of, value, strlen(value)))
                moxelSetResult(interp, code == MOXEL_OK ? value : "", 0);
        }
    } else {
        char* element = nullptr;
        if (!moxelGetArrayElement(interp, array_name, subscript, &element, 0)) {
            if (report)
                moxelReportError(interp, "%s: No such array element %s(%s) at level %i in %s\r\n", "set", array_name,
                                 subscript, msg_level(interp), moxelProcName(interp));
            code = MOXEL_ERROR;
        } else if (!element) {
            moxelSetResult(interp, "", 0);
            moxelReportError(interp, "set: Error in set '%s' at level %i in %s\r\n", name, msg_level(interp),
                             moxelProcName(interp));
            code = MOXEL_ERROR;
        } else {
            moxelSetResult(interp, element, 0);
        }
    }
    free(subscript);
    return code;
}

void drop_dictionary(moxelVar* var) {
    moxelDropDictText(var);
    delete var->table;
    var->table = nullptr;
    var->type = VAR_AUTO;
    free(var->value);
    var->value = nullptr;
    free(var->subscript);
    var->subscript = nullptr;
}

}  // namespace

namespace {

// set's result: the value; a long one, where the evaluator allows it, as the variable standing
// for it (moxelResolveResult), so that the value is not held once more in the result.
constexpr size_t kStandForFrom = MOXEL_RESULT_STANDS_FROM;
bool stands_for(moxelInterp* interp, moxelVar* var, const char* value, size_t n) {
    return n >= kStandForFrom && interp->result_defer_ok && var && var->value &&
           (var->value == value || strcmp(var->value, value) == 0) && moxelResultStandsFor(interp, var);
}

}  // namespace

bool moxelResultStandsFor(moxelInterp* interp, moxelVar* var) {
    if (!var || var->type != VAR_AUTO || var->size > 0 || var->is_pointer || !var->value) return false;
    moxelSetResult(interp, "", 0);
    interp->result_var = var;
    return true;
}

int moxelAssignVar(moxelInterp* interp, const char* name, const char* value, uint16_t report) {
    return moxelAssignVarFrom(interp, name, value, report, nullptr);
}

int moxelAssignVarFrom(moxelInterp* interp, const char* name, const char* value, uint16_t report, moxelVar* value_of) {
    if (!interp) return MOXEL_ERROR;
    if (!name) {
        moxelReportError(interp, "%s: Unexpected error at level %i in %s\r\n", "set", msg_level(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (strchr(name, '(')) return assign_element(interp, name, value, report, value_of);

    if (!value) {
        moxelVar* var = moxelGetVar(interp, name, -1);
        if (var) {
            char* text = read_text(interp, var);
            size_t n = var->type == VAR_AUTO && var->size > 0 && !var->is_pointer ? static_cast<size_t>(var->size)
                                                                                  : strlen(text);
            set_result_bytes(interp, text, n);
            free(text);
            return MOXEL_OK;
        }
        if (moxelVar* member = member_through_root(interp, name)) {
            char* text = field_text(member);
            moxelSetResult(interp, text, 0);
            free(text);
            return MOXEL_OK;
        }
        moxelSetResult(interp, "", 0);
        report_if(interp, report, "%s: Variable '%s' not found at level %i in %s\r\n", name);
        return MOXEL_ERROR;
    }

    if (!interp->callframe) return MOXEL_ERROR;
    for (int pass = 0; pass < 2; ++pass) {
        const char* bare = name;
        moxelCallFrame* frame = choose_frame(interp, &bare, -1);
        moxelVar* found = *bare ? find_in_frame(frame, bare) : nullptr;
        // An ordinary variable, a link to one, or none yet: set's kernel.
        if (moxelSetText(interp, name, found, value, strlen(value), interp->result_defer_ok != 0, false))
            return MOXEL_OK;
        if (!found) {
            if (report)
                moxelReportError(interp, "%s: Unexpected error at level %i in %s\r\n", "set", msg_level(interp),
                                 moxelProcName(interp));
            return MOXEL_ERROR;
        }
        moxelVar* target = chain_end(found);
        if (is_element_link(target)) {
            if (store_element(target, value)) {
                report_if(interp, report, "%s: Variable '%s' not found at level %i in %s\r\n", name);
                moxelSetResult(interp, "", 0);
                return MOXEL_ERROR;
            }
            set_value(target, value);
            target->size = 0;
            target->changed = 1;
            // value may have been the old text of either record: the new copy is read from here on.
            if (found != target) {
                set_value(found, target->value);
                found->changed = 1;
            }
            moxelSetResult(interp, target->value, 0);
            return MOXEL_OK;
        }
        if (target->type == VAR_DICTIONARY && pass == 0 && !target->is_constant) {
            drop_dictionary(target);
            continue;
        }
        if (report)
            moxelReportError(interp, "%s: Variable '%s', object type '%s' not handled at level %i in %s\r\n", "set",
                             name, target->is_constant ? "const" : moxelVarTypeName(target->type), msg_level(interp),
                             moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    return MOXEL_ERROR;
}

// ---- Removal ----------------------------------------------------------------------------------------

int moxelUnsetVar(moxelInterp* interp, const char* name) {
    if (!interp || !interp->callframe || !name || !*name) return 0;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    moxelVar* var = find_in_frame(frame, bare);
    if (!var) return 0;
    if (var->type != VAR_AUTO && var->type != VAR_STRUCT && var->type != VAR_FIELD) return 0;
    remove_record(frame, frame_index(frame), var);
    return 1;
}

namespace {

int unset_struct_in(moxelInterp* interp, moxelCallFrame* frame, const char* name, int report) {
    moxelVar* root = find_in_frame(frame, name);
    if (!root) return report ? 1 : 0;
    if (root->type != VAR_STRUCT || !root->list) {
        if (report)
            moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", "struct unset", name,
                             msg_level(interp), moxelProcName(interp));
        return report ? 1 : 0;
    }
    // Member names are the list's keys; each member is removed from this frame.
    std::vector<char*> members;
    for (linked_list_node* node = root->list->head; node; node = node->next)
        if (node->key.vt == LL_TEXT && node->key.text()) members.push_back(copy_text(node->key.text()));
    int failed = 0;
    for (char* member : members) {
        bool global = false;
        const char* bare = skip_global_prefix(member, &global);
        moxelVar* rec = find_in_frame(frame, bare);
        if (rec && (rec->type == VAR_AUTO || rec->type == VAR_FIELD || rec->type == VAR_STRUCT) && rec != root) {
            remove_record(frame, frame_index(frame), rec);
        } else if (!rec) {
            if (report)
                moxelReportError(interp, "Failed to release struct member '%s' at level %i in %s\r\n", member,
                                 msg_level(interp), moxelProcName(interp));
            failed = 1;
        }
        free(member);
    }
    if (failed) return 1;
    root = find_in_frame(frame, name);
    if (!root) return 1;
    uintptr_t address = root->value ? static_cast<uintptr_t>(strtoull(root->value, nullptr, 10)) : 0;
    // The block leaves the table of live blocks before it is freed: no raw access reaches it after.
    moxelLiveBlockRemove(reinterpret_cast<void*>(address));
    free(reinterpret_cast<void*>(address));
    free(root->value);
    root->value = nullptr;
    delete root->list;
    root->list = nullptr;
    remove_record(frame, frame_index(frame), root);
    return 0;
}

}  // namespace

int moxelUnsetStruct(moxelInterp* interp, const char* name, int report) {
    if (!interp || !interp->callframe || !name) return report ? 1 : 0;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    return unset_struct_in(interp, frame, bare, report);
}

// ---- Element references and the indirect resolver ------------------------------------------------------

namespace {

constexpr int MAX_RESOLVE_DEPTH = 64;
int g_resolve_depth = 0;  // nested resolver calls in progress

struct Built {
    char* s;
    size_t n;
    size_t cap;
    size_t too_long = 0;  // the length a piece would have brought it to, past the value limit
};

void built_add(Built* b, const char* s, size_t n) {
    if (b->too_long) return;
    if (!moxelValueFits(b->n, n)) {
        b->too_long = moxelValueSum(b->n, n);
        return;
    }
    if (b->n + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap : 32;
        while (cap < b->n + n + 1) cap *= 2;
        char* grown = static_cast<char*>(realloc(b->s, cap));
        if (!grown) moxelOutOfMemory("the variable resolver");
        b->s = grown;
        b->cap = cap;
    }
    if (n) memcpy(b->s + b->n, s, n);
    b->n += n;
    b->s[b->n] = '\0';
}

void built_add_text(Built* b, const char* s) {
    if (s) built_add(b, s, strlen(s));
}

bool resolve_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '&' || c == ' ' ||
           c == '\t' || c == ':' || c == '_' || c == '.' || c == '{' || c == '}';
}

char* resolve_text(moxelInterp* interp, const char* text, size_t len, bool* missing);

// Value of a variable of the current frame ("::" for the root frame) as the resolver sees it;
// NULL when absent.
char* resolver_value(moxelInterp* interp, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) {
        moxelVar* member = strchr(name, '.') ? member_through_root(interp, name) : nullptr;
        return member ? field_text(member) : nullptr;
    }
    if (var->type == VAR_FIELD) return field_text(var);
    if (var->type == VAR_STRUCT) return copy_text("<struct>");
    if (var->type == VAR_DICTIONARY) return dict_text(var);
    if (var->type == VAR_AUTO && var->size > 0 && var->value && !var->is_pointer)
        return copy_bytes(var->value, static_cast<size_t>(var->size));
    return copy_text(var->value);
}

// An outcome that names an element or a variable: its value, or NULL.
char* value_of_outcome(moxelInterp* interp, const char* outcome) {
    if (!outcome || !*outcome) return nullptr;
    if (moxelIsArrayRef(outcome)) {
        size_t n = strlen(outcome);
        char* ref = static_cast<char*>(malloc(n + 2));
        if (!ref) moxelOutOfMemory("the variable resolver");
        ref[0] = '$';
        memcpy(ref + 1, outcome, n + 1);
        char* value = moxelResolveScopedRef(interp, ref);
        free(ref);
        return value;
    }
    return resolver_value(interp, outcome);
}

char* resolve_text(moxelInterp* interp, const char* text, size_t len, bool* missing) {
    if (!text || len == 0) return nullptr;
    if (g_resolve_depth >= MAX_RESOLVE_DEPTH) {
        *missing = true;
        return nullptr;
    }
    ++g_resolve_depth;
    char* span = copy_bytes(text, len);  // the scan needs a terminated text
    Built out = {nullptr, 0, 0};
    built_add(&out, "", 0);
    const char* p = span;
    const char* end = span + len;
    // The closing brace of every "{", found in one pass (a hostile run of braces stays linear).
    std::vector<int64_t> closes;
    if (memchr(span, '{', len)) {
        closes.assign(len, -1);
        std::vector<int64_t> open;
        for (size_t k = 0; k < len; ++k) {
            if (span[k] == '{') {
                open.push_back(static_cast<int64_t>(k));
            } else if (span[k] == '}' && !open.empty()) {
                closes[static_cast<size_t>(open.back())] = static_cast<int64_t>(k);
                open.pop_back();
            }
        }
    }
    auto close_of = [&](const char* at) -> const char* {
        int64_t k = closes.empty() ? -1 : closes[static_cast<size_t>(at - span)];
        return k < 0 ? nullptr : span + k;
    };
    while (p < end) {
        if (*p == '{') {
            const char* close = close_of(p);
            if (close && close - p >= 1) {
                char* inner = resolve_text(interp, p + 1, static_cast<size_t>(close - p - 1), missing);
                built_add_text(&out, inner);
                free(inner);
                p = close + 1;
                continue;
            }
            built_add(&out, p, 1);
            ++p;
            continue;
        }
        if (*p == '$' && p[1] == '{') {
            const char* close = close_of(p + 1);
            if (close) {
                char* inner = resolve_text(interp, p + 2, static_cast<size_t>(close - p - 2), missing);
                char* value = value_of_outcome(interp, inner);
                if (!value) *missing = true;
                built_add_text(&out, value);
                free(value);
                free(inner);
                p = close + 1;
                continue;
            }
            built_add(&out, p, 1);
            ++p;
            continue;
        }
        if (*p == '$' && p[1] == '$') {
            char* inner = resolve_text(interp, p + 1, static_cast<size_t>(end - p - 1), missing);
            char* value = value_of_outcome(interp, inner);
            if (!value) *missing = true;
            built_add_text(&out, value);
            free(value);
            free(inner);
            break;
        }
        if (*p == '$' && p + 1 < end && resolve_name_char(p[1])) {
            const char* s = p + 1;
            const char* e = s;
            while (e < end && resolve_name_char(*e)) ++e;
            if (e < end && *e == '(') {
                const char* close = static_cast<const char*>(memchr(e, ')', static_cast<size_t>(end - e)));
                const char* stop = close ? close + 1 : end;
                char* ref = copy_bytes(p, static_cast<size_t>(stop - p));
                char* value = moxelResolveScopedRef(interp, ref);
                if (!value) *missing = true;
                built_add_text(&out, value);
                free(value);
                free(ref);
                p = stop;
                continue;
            }
            char* name = copy_bytes(s, static_cast<size_t>(e - s));
            char* value = resolver_value(interp, name);
            free(name);
            if (!value) {
                *missing = true;
                break;
            }
            built_add_text(&out, value);
            free(value);
            p = e;
            continue;
        }
        built_add(&out, p, 1);
        ++p;
    }
    free(span);
    --g_resolve_depth;
    if (out.too_long) {
        // A text past the value limit is never delivered (the resolution fails as a whole).
        moxelCheckValueSize(interp, out.too_long, "resolve_var");
        *missing = true;
        free(out.s);
        return nullptr;
    }
    return out.s;
}

}  // namespace

char* moxelResolveVarName(moxelInterp* interp, const char* text) {
    if (!interp || !text || !*text) return nullptr;
    bool missing = false;
    return resolve_text(interp, text, strlen(text), &missing);
}

char* moxelVarValueForEval(moxelInterp* interp, const char* text) {
    if (!interp || !text || !*text) return nullptr;
    bool missing = false;
    char* first = resolve_text(interp, text, strlen(text), &missing);
    if (!first || !*first || missing) {
        free(first);
        return nullptr;
    }
    size_t n = strlen(first);
    char* again = static_cast<char*>(malloc(n + 2));
    if (!again) moxelOutOfMemory("the variable resolver");
    again[0] = '$';
    char* w = again + 1;
    for (const char* r = first; *r; ++r) {
        if (r[0] == '\\' && r[1] == ' ') continue;
        *w++ = *r;
    }
    *w = '\0';
    free(first);
    char* value = resolve_text(interp, again, strlen(again), &missing);
    free(again);
    if (missing) {
        free(value);
        return nullptr;
    }
    return value;
}

char* moxelResolveScopedRef(moxelInterp* interp, const char* ref) {
    if (!interp || !ref || !*ref) return nullptr;
    if (g_resolve_depth >= MAX_RESOLVE_DEPTH) return nullptr;
    ++g_resolve_depth;
    char* work = copy_text(ref);
    if (work[0] == '$' && work[1] == '{') {
        for (int rounds = 0; rounds < 256; ++rounds) {
            char* at = strstr(work, "${");
            if (!at) break;
            const char* close = find_closing(at + 1, '{', '}');
            if (!close) break;
            bool missing = false;
            char* inner = resolve_text(interp, at + 2, static_cast<size_t>(close - at - 2), &missing);
            char* value = value_of_outcome(interp, inner);
            free(inner);
            size_t head = static_cast<size_t>(at - work);
            size_t vlen = value ? strlen(value) : 0;
            size_t tail = strlen(close + 1);
            // A value that names itself again doubles the text each round: never past the limit.
            if (!moxelValueFits(head + tail, vlen)) {
                moxelCheckValueSize(interp, moxelValueSum(head + tail, vlen), "resolve_var");
                free(value);
                free(work);
                --g_resolve_depth;
                return nullptr;
            }
            char* next = static_cast<char*>(malloc(head + vlen + tail + 1));
            if (!next) moxelOutOfMemory("the variable resolver");
            memcpy(next, work, head);
            if (vlen) memcpy(next + head, value, vlen);
            memcpy(next + head + vlen, close + 1, tail + 1);
            free(value);
            free(work);
            work = next;
        }
    }
    char* result = nullptr;
    const char* body = work[0] == '$' ? work + 1 : work;
    std::string array_part, raw;
    if (!moxelSplitElementMatchedOrToEnd(body, &array_part, &raw)) {
        moxelVar* var = *body ? moxelGetVar(interp, body, -1) : nullptr;
        if (var && var->type == VAR_AUTO) {
            result = copy_text(var->value);
        } else if (!var) {
            moxelReportError(interp, "array: '%s' not found in the current scope at level %i in %s\r\n", body,
                             msg_level(interp), moxelProcName(interp));
        }
    } else {
        const char* s = raw.c_str();
        const char* e = s + raw.size();
        if (s < e && *s == '"') ++s;
        while (e > s && (e[-1] == '\t' || e[-1] == ' ' || e[-1] == '"')) --e;
        char* subscript = copy_bytes(s, static_cast<size_t>(e - s));
        if (subscript[0] == '$') {
            char* resolved = moxelResolveScopedRef(interp, subscript);
            free(subscript);
            subscript = resolved;
        }
        if (subscript) {
            size_t nlen = array_part.size();
            size_t slen = strlen(subscript);
            char* element_ref = static_cast<char*>(malloc(nlen + slen + 3));
            if (!element_ref) moxelOutOfMemory("the variable resolver");
            memcpy(element_ref, array_part.data(), nlen);
            element_ref[nlen] = '(';
            memcpy(element_ref + nlen + 1, subscript, slen);
            element_ref[nlen + 1 + slen] = ')';
            element_ref[nlen + 2 + slen] = '\0';
            char* element = nullptr;
            // An element holding the empty text reads as the empty text.
            if (moxelLookupVar(interp, element_ref, &element, 0)) result = copy_text(element);
            free(element_ref);
            free(subscript);
        }
    }
    free(work);
    --g_resolve_depth;
    return result;
}

int moxelLookupVar(moxelInterp* interp, const char* ref, char** out, uint16_t nocase) {
    if (out) *out = nullptr;
    if (!interp || !ref) return 0;
    std::string name, subscript;
    if (!moxelSplitElementMatchedMayBeEmpty(ref, &name, &subscript)) return 0;
    char* element = nullptr;
    int found = moxelGetArrayElement(interp, name.c_str(), subscript.c_str(), &element, nocase);
    if (found && out) *out = element;
    return found ? 1 : 0;
}

const char* moxelDeref(moxelInterp* interp, const char* text) {
    if (!interp || !text || !*text) return nullptr;
    if (g_resolve_depth >= MAX_RESOLVE_DEPTH) return nullptr;
    const char* brace = strchr(text, '{');
    char* name = nullptr;
    if (brace) {
        const char* close = find_closing(brace, '{', '}');
        if (!close) return nullptr;
        name = copy_bytes(brace + 1, static_cast<size_t>(close - brace - 1));
    } else {
        name = copy_text(text);
    }
    if (name[0] == '$') {
        ++g_resolve_depth;
        const char* inner = moxelDeref(interp, name + 1);
        --g_resolve_depth;
        char* replaced = inner ? copy_text(inner) : nullptr;
        free(name);
        if (!replaced) return nullptr;
        name = replaced;
    }
    int code = moxelAssignVar(interp, name, nullptr, 0);
    free(name);
    return code == MOXEL_OK ? interp->result : nullptr;
}

// ---- References read as a word reads them --------------------------------------------------------------

namespace {

bool is_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The key a trimmed subscript stands for without a substitution pass: a word of plain characters
// as it is, "$name" of a plain variable as its text (unless the text holds a backslash, which the
// pass would keep apart from data the same way, but a value with nothing in it gives no key).
const char* direct_key(moxelInterp* interp, const char* sub, moxelVarSite* site = nullptr) {
    if (sub[0] == '$') {
        const char* p = sub + 1;
        if (!*p) return nullptr;
        for (; *p; ++p)
            if (!is_key_char(*p)) return nullptr;
        const char* text = nullptr;
        size_t len = 0;
        if (moxelReadVarTextAt(interp, sub + 1, site, &text, &len) != 0 || len == 0) return nullptr;
        return memchr(text, '\\', len) ? nullptr : text;
    }
    if (!*sub) return nullptr;
    for (const char* p = sub; *p; ++p)
        if (!is_key_char(*p) && *p != '-' && *p != '.' && *p != ',') return nullptr;
    return sub;
}

// One parsed reference: the token text after the first "$" and the subscript, if any.
struct RefParts {
    const char* name;
    size_t name_len;
    const char* sub;  // NULL: no subscript
    size_t sub_len;
};

bool parse_ref(const char* text, size_t len, RefParts* out) {
    if (!text || len < 2 || text[0] != '$' || len > static_cast<size_t>(INT32_MAX)) return false;
    moxelParser ps;
    moxelParserInitSpan(&ps, text, static_cast<int>(len));
    if (moxelParseVariable(&ps) != 0 || ps.type != PT_VAR || ps.p != text + len) return false;
    out->name = ps.start;
    out->name_len = static_cast<size_t>(moxelTokenLength(&ps));
    out->sub = ps.has_subscript ? ps.subscript_start : nullptr;
    out->sub_len = ps.has_subscript ? static_cast<size_t>(ps.subscript_len) : 0;
    return out->name_len > 0;
}

}  // namespace

size_t moxelVarRefLength(const char* text, size_t len) {
    if (!text || len < 2 || text[0] != '$') return 0;
    if (len > static_cast<size_t>(INT32_MAX)) len = static_cast<size_t>(INT32_MAX);
    moxelParser ps;
    moxelParserInitSpan(&ps, text, static_cast<int>(len));
    if (moxelParseVariable(&ps) != 0 || ps.type != PT_VAR) return 0;
    return static_cast<size_t>(ps.p - text);
}

int moxelSubstSubscript(moxelInterp* interp, const char* sub, size_t sub_len, char** key, uint16_t report) {
    *key = nullptr;
    char* subscript = copy_bytes(sub ? sub : "", sub ? sub_len : 0);
    // Trimmed of blanks and tabs; each backslash-blank pair stands for a blank.
    size_t end = strlen(subscript);
    while (end > 0 && (subscript[end - 1] == ' ' || subscript[end - 1] == '\t')) --end;
    subscript[end] = '\0';
    const char* rp = subscript;
    while (*rp == ' ' || *rp == '\t') ++rp;
    char* wp = subscript;
    for (; *rp; ++rp) {
        if (rp[0] == '\\' && rp[1] == ' ') continue;
        *wp++ = *rp;
    }
    *wp = '\0';
    if (!*subscript) {
        if (report)
            moxelReportError(interp, "eval_resolve: Unknown error parsing array at level %i in %s\r\n", msg_level(interp),
                             moxelProcName(interp));
        free(subscript);
        return 1;
    }
    if (const char* direct = direct_key(interp, subscript)) {
        *key = copy_text(direct);
        free(subscript);
        return 0;
    }
    // The subscript is the script writer's text, substituted once as a word: values stay data.
    int c = moxelEval(interp, subscript, 1);
    if (c != MOXEL_OK || !interp->result || !*interp->result) {
        if (report)
            moxelReportError(interp, "eval: Error parsing array subscript '%s' at level %i in %s\r\n", subscript,
                             msg_level(interp), moxelProcName(interp));
        free(subscript);
        return c != MOXEL_OK ? 2 : 1;
    }
    free(subscript);
    *key = copy_text(interp->result);
    return 0;
}

namespace {
int hook_array_element(moxelInterp* interp, const char* array_name, const char* subscript, char** value,
                       uint16_t nocase);
}  // namespace

moxelVar* moxelFindArrayAt(moxelInterp* interp, const char* name, moxelVarSite* site) {
    if (g_eval_hooks.var_value != moxelStoreVarValue || g_eval_hooks.array_element != hook_array_element)
        return nullptr;
    // The record the site's slot holds in a compiled procedure's frame, before any lookup.
    const moxelCallFrame* frame = interp->callframe;
    moxelVar* rec = nullptr;
    if (site && g_moxel_compile && frame && frame->layout && site->layout_id == frame->layout->id && site->slot >= 0 &&
        name[0] != ':')
        rec = frame->slots[site->slot];
    if (!rec) rec = moxelFindVarAt(interp, name, site);
    if (rec && rec->parent) rec = chain_end(rec);
    // An element link stands for one value, not for an array.
    if (!rec || rec->parent || rec->type != VAR_ARRAY || !rec->table) return nullptr;
    return rec;
}

bool moxelSetElementAt(moxelInterp* interp, const char* name, moxelVarSite* site, const char* key,
                       const char* value) {
    if (!*key) return false;
    moxelVar* array = moxelFindArrayAt(interp, name, site);
    if (!array || array->is_constant) return false;
    // A failed store leaves the table as it was: the general path reports it.
    if (!array->table->set(key, value, 1)) return false;
    array->changed = 1;
    return true;
}

int moxelReadElementRef(moxelInterp* interp, const char* text, size_t len, const char** value) {
    return moxelReadElementRefAt(interp, text, len, nullptr, nullptr, value);
}

int moxelReadElementRefAt(moxelInterp* interp, const char* text, size_t len, moxelVarSite* site,
                          moxelVarSite* key_site, const char** value) {
    *value = nullptr;
    // A shortcut of the compiled forms: the switch off, every reference takes the general reader.
    if (!g_moxel_compile) return -1;
    if (!interp || len < 5 || text[0] != '$' || text[len - 1] != ')' || !g_eval_hooks.array_element) return -1;
    // The array name: plain characters up to "(".
    size_t open = 1;
    while (open < len && is_key_char(text[open])) ++open;
    if (open == 1 || open >= len - 2 || text[open] != '(' || open > 64) return -1;
    char name[65];
    memcpy(name, text + 1, open - 1);
    name[open - 1] = '\0';
    // The key, when direct_key takes the subscript as it stands (then trimming had nothing to do).
    size_t sub_len = len - open - 2;
    if (sub_len > 64) return -1;
    char key[65];
    memcpy(key, text + open + 1, sub_len);
    key[sub_len] = '\0';
    const char* direct = direct_key(interp, key, key_site);
    if (!direct) return -1;
    char* element = nullptr;
    if (site) {
        // The array record through the reader's site; the element as moxelGetArrayElement finds it.
        moxelVar* array = moxelFindArrayAt(interp, name, site);
        if (!array) return -1;
        if (!array->table->get(direct, &element) &&
            !(array->ignore_case && array->table->find_key_linear(direct, &element, 1)))
            return -1;
    } else if (!g_eval_hooks.array_element(interp, name, direct, &element, 0)) {
        return -1;
    }
    *value = element ? element : "";
    return 0;
}

int moxelSubstVarRef(moxelInterp* interp, const char* text, size_t len, char** value, uint16_t report) {
    *value = nullptr;
    RefParts ref;
    if (!interp || !parse_ref(text, len, &ref)) return 2;
    char* name = copy_bytes(ref.name, ref.name_len);
    long level = moxelFrameLevel(interp);
    int status = 0;
    if (!ref.sub) {
        if (name[0] == '$' || name[0] == '{') {
            *value = g_eval_hooks.var_indirect ? g_eval_hooks.var_indirect(interp, name) : nullptr;
            if (!*value) {
                if (report)
                    moxelReportError(interp, "(%li) eval: No variable reference to '%s' at level %li in %s\r\n",
                                     14288L, name, level, moxelProcName(interp));
                status = 1;
            }
        } else {
            int found = g_eval_hooks.var_value ? g_eval_hooks.var_value(interp, name, value) : 1;
            if (found != 0) {
                free(*value);
                *value = nullptr;
                status = found == 1 ? 1 : 2;
            } else if (!*value) {
                *value = copy_text("");
            }
        }
        free(name);
        return status;
    }
    // With a subscript: "$$p(k)" reads the variable that element p(k) names, one "$" fewer each
    // time; "${n}(k)" is element k of the array whose name the braces hold.
    size_t dollars = 0;
    while (name[dollars] == '$') ++dollars;
    const char* array = name + dollars;
    char* unbraced = nullptr;
    if (array[0] == '{') {
        unbraced = moxelResolveVarName(interp, array);
        array = unbraced ? unbraced : "";
    }
    char* key = nullptr;
    char* element = nullptr;
    int found = 0;
    int keyed = moxelSubstSubscript(interp, ref.sub, ref.sub_len, &key, report);
    if (keyed == 0) {
        found = *array && g_eval_hooks.array_element ? g_eval_hooks.array_element(interp, array, key, &element, 0) : 0;
        if (!found && report)
            moxelReportError(interp, "eval: No array item '%s(%s)' at level %i in %s\r\n", array, key,
                             msg_level(interp), moxelProcName(interp));
    }
    if (!found) {
        if (report) {
            if (dollars || name[0] == '{')
                moxelReportError(interp, "(%li) eval: No variable reference to '%s' at level %li\r\n", 14242L, name,
                                 level);
            else
                moxelReportError(interp, "(%li) eval: No variable reference to '%s' at level %li in %s\r\n", 14472L,
                                 name, level, moxelProcName(interp));
        }
        status = keyed == 2 ? 2 : 1;
    } else if (dollars == 0) {
        *value = copy_text(element ? element : "");
    } else {
        // The element's text with one "$" fewer than were written, read as an indirect name.
        size_t back = dollars - 1;
        size_t elen = element ? strlen(element) : 0;
        char* indirect = static_cast<char*>(malloc(back + elen + 1));
        if (!indirect) moxelOutOfMemory("the variable resolver");
        memset(indirect, '$', back);
        if (elen) memcpy(indirect + back, element, elen);
        indirect[back + elen] = '\0';
        *value = g_eval_hooks.var_indirect ? g_eval_hooks.var_indirect(interp, indirect) : nullptr;
        if (!*value) {
            if (report)
                moxelReportError(interp, "(%li) eval: No variable '%s' at level %li in %s\r\n", 14200L, indirect, level,
                                 moxelProcName(interp));
            status = 1;
        }
        free(indirect);
    }
    free(key);
    free(unbraced);
    free(name);
    return status;
}

// ---- Seams ----------------------------------------------------------------------------------------------

int moxelStoreVarValue(moxelInterp* interp, const char* name, char** value) {
    *value = nullptr;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) return 1;
    if (var->type == VAR_FIELD) {
        moxelCmd* item = moxelGetCommand(interp, "item");
        if (item && item->handler) {
            char word[] = "item";
            char* copy = copy_text(name);
            char* argv[3] = {word, copy, nullptr};
            int code = item->handler(interp, 2, argv, item->privdata);
            free(copy);
            if (code != MOXEL_OK) return 2;
            *value = copy_text(interp->result);
            return 0;
        }
    }
    if (var->type == VAR_AUTO && !var->is_pointer && var->value) {
        *value = var->size > 0 ? copy_bytes(var->value, static_cast<size_t>(var->size))
                               : copy_bytes(var->value, moxelVarTextLength(var));
        return 0;
    }
    if (var->type == VAR_FIELD) {
        *value = field_text(var);
        return 0;
    }
    if (var->type == VAR_DICTIONARY) {
        *value = dict_text(var);
        return 0;
    }
    *value = copy_text(var->value);
    return 0;
}

namespace {

}  // namespace

void moxelDropVarSplit(moxelVar* var) {
    moxelFreeListSplit(var->split);
    var->split = nullptr;
    var->split_of = nullptr;
    moxelFreeListForm(var->form);
    var->form = nullptr;
    var->form_of = nullptr;
}

moxelListSplit* moxelVarListSplit(moxelVar* var) {
    if (!var->value || var->text_len_of != var->value) return nullptr;
    if (var->split && var->split_of == var->value) return var->split;
    moxelFreeListSplit(var->split);  // of an earlier value (the lset form is dropped apart)
    var->split = nullptr;
    moxelListSplit* split = moxelNewListSplit(var->value);
    if (!split) return nullptr;
    var->split = split;
    var->split_of = var->value;
    return split;
}

void moxelDropDictText(moxelVar* var) {
    free(var->dict_text);
    var->dict_text = nullptr;
    var->dict_text_len = 0;
    var->dict_text_of = 0;
}

const char* moxelDictVarText(moxelVar* var, size_t* len) {
    if (!var->table || var->table->count() == 0) {
        if (var->dict_text) moxelDropDictText(var);
        *len = 0;
        return "";
    }
    if (!var->dict_text || var->dict_text_of != var->table->stamp) {
        if (var->dict_text) moxelDropDictText(var);
        char** keys = nullptr;
        char** values = nullptr;
        int32_t n = var->table->keys_values(&keys, &values);
        char** words = n > 0 ? static_cast<char**>(calloc(static_cast<size_t>(n) * 2, sizeof(char*))) : nullptr;
        if (n > 0 && !words) moxelOutOfMemory("the dictionary text");
        char empty[] = "";
        for (int32_t k = 0; k < n; ++k) {
            words[2 * k] = keys[k] ? keys[k] : empty;
            words[2 * k + 1] = values[k] ? values[k] : empty;
        }
        char* out = n > 0 ? moxelMakeList(words, n * 2, 0) : nullptr;
        free(words);
        free_string_array(&keys, n);
        free_string_array(&values, n);
        if (!out) {
            *len = 0;
            return "";
        }
        var->dict_text = out;
        var->dict_text_len = strlen(out);
        var->dict_text_of = var->table->stamp;
    }
    *len = var->dict_text_len;
    return var->dict_text;
}

hash_table* moxelDictWordTable(moxelVar* var, const char* word) {
    if (!var || var->type != VAR_DICTIONARY || !var->table || !word || word != var->dict_text ||
        var->dict_text_of != var->table->stamp)
        return nullptr;
    return var->table;
}

int moxelReadVarText(moxelInterp* interp, const char* name, const char** text, size_t* len) {
    return moxelReadVarTextAt(interp, name, nullptr, text, len);
}

namespace {

// The record a name finds in a frame (links not followed), through what site remembers: the slot
// of a compiled frame, else the record found last while the frame's records stay as they were.
// Only a record of the frame itself is remembered that way, never a link's target.
__attribute__((always_inline)) inline moxelVar* site_find(moxelCallFrame* frame, const char* name, moxelVarSite* site) {
    if (!site) return find_in_frame(frame, name);
    moxelVar* found;
    if (frame->layout && g_moxel_compile && slot_lookup(frame, name, site, &found)) return found;
    if (frame->var_serial && site->serial == frame->var_serial && site->gen == frame->var_gen) return site->rec;
    found = find_in_frame(frame, name);
    if (found && !found->parent) {
        site->serial = frame->var_serial;
        site->gen = frame->var_gen;
        site->rec = found;
    } else {
        site->serial = 0;
    }
    return found;
}

inline moxelVar* site_find_for_read(moxelCallFrame* frame, const char* name, moxelVarSite* site) {
    moxelVar* found = site_find(frame, name, site);
    return found && !found->parent ? found : resolve_for_read(found);
}

}  // namespace

bool moxelVarPlainInt(moxelVar* var, int64_t* out) {
    if (!var->value) return false;
    if (var->int_of == var->value && var->text_len_of == var->value) {
        *out = var->int_value;
        return true;
    }
    if (moxelVarTextLength(var) > 20 || !moxelPlainDecimal(var->value, out)) return false;
    var->int_value = *out;
    var->int_of = var->value;
    return true;
}

void moxelVarNumberOf(moxelVar* var, moxelVarNumber* num) {
    size_t len = moxelVarTextLength(var);  // forgets the numbers of a text edited in place
    const char* text = var->value;
    if (var->int_of == text) {
        num->kind = MOXEL_NUM_INT;
        num->ival = var->int_value;
        return;
    }
    if (var->real_of == text) {
        num->kind = var->real_kind;
        num->negative = var->real_negative;
        num->ival = var->real_fixed;
        num->rval = var->real_value;
        return;
    }
    if (len < 21 && moxelPlainDecimal(text, &num->ival)) {  // the common case first, without a call
        num->kind = MOXEL_NUM_INT;
        moxelVarKnowInt(var, num->ival);
        return;
    }
    moxelReadNumberText(text, len, num);
    moxelVarKnowNumber(var, *num);
}

void moxelReadNumberText(const char* text, size_t len, moxelVarNumber* num) {
    // The order of the expression readers: a plain integer, the fixed form, any other real.
    if (len < 21 && moxelPlainDecimal(text, &num->ival)) {
        num->kind = MOXEL_NUM_INT;
    } else if (len >= 17 && moxelOpReadFixed(text, len, &num->negative, &num->ival)) {
        num->kind = MOXEL_NUM_FIXED;
        num->rval = moxelOpFixedValue(num->negative, num->ival);
    } else {
        num->kind = moxelOpReadReal(text, &num->rval) == 1 ? MOXEL_NUM_REAL : MOXEL_NUM_TEXT;
        num->negative = false;
        num->ival = 0;
    }
}

void moxelNoteNumberText(const char* text, size_t n, const moxelVarNumber& num) {
    NumberNote& note = g_number_note;
    if (n >= sizeof note.text) {
        note.len = 0;
        return;
    }
    memcpy(note.text, text, n);
    note.len = n;
    note.num = num;
}

namespace {

// The record a reader's slot holds in the current frame of a compiled procedure, when the reader
// met this procedure's layout before and the record is an ordinary variable of the frame; NULL
// for anything else (the general lookup decides then).
inline moxelVar* slot_record(moxelInterp* interp, const char* name, const moxelVarSite* site) {
    if (!site || !g_moxel_compile || name[0] == ':') return nullptr;
    const moxelCallFrame* frame = interp->callframe;
    if (!frame || !frame->layout || site->layout_id != frame->layout->id || site->slot < 0) return nullptr;
    moxelVar* rec = frame->slots[site->slot];
    if (!rec || rec->parent || rec->type != VAR_AUTO || rec->is_pointer || rec->size > 0 || !rec->value) return nullptr;
    return rec;
}

}  // namespace

namespace {

// The ordinary variable that a plain reader's name finds: 0 and *out; 1 when there is none; -1
// when it needs the general read (a hooked store, a pointer, a binary or container value).
__attribute__((always_inline)) inline int plain_var_at(moxelInterp* interp, const char* name, moxelVarSite* site, moxelVar** out) {
    if (g_eval_hooks.var_value != moxelStoreVarValue) return -1;
    if (interp && name)
        if (moxelVar* rec = slot_record(interp, name, site)) {
            *out = rec;
            return 0;
        }
    if (!interp || !interp->callframe || !name || !*name) return 1;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    if (!*bare) return 1;
    moxelVar* var = site_find_for_read(frame, bare, site);
    if (!var) return 1;
    if (var->type != VAR_AUTO || var->is_pointer || !var->value || var->size > 0) return -1;
    *out = var;
    return 0;
}

}  // namespace

int moxelReadVarIntAt(moxelInterp* interp, const char* name, moxelVarSite* site, int64_t* value) {
    moxelVar* var = nullptr;
    int status = plain_var_at(interp, name, site, &var);
    if (status != 0) return status;
    if (var->int_of == var->value && var->text_len_of == var->value) {  // read as a number before
        *value = var->int_value;
        return 0;
    }
    return moxelVarPlainInt(var, value) ? 0 : -1;
}

moxelVar* moxelReadVarAt(moxelInterp* interp, const char* name, moxelVarSite* site) {
    moxelVar* var = nullptr;
    return plain_var_at(interp, name, site, &var) == 0 ? var : nullptr;
}

moxelVar* moxelReadDictVarAt(moxelInterp* interp, const char* name, moxelVarSite* site) {
    if (g_eval_hooks.var_value != moxelStoreVarValue || !interp || !interp->callframe || !name || !*name)
        return nullptr;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    if (!*bare) return nullptr;
    moxelVar* var = site_find_for_read(frame, bare, site);
    return var && var->type == VAR_DICTIONARY ? var : nullptr;
}

int moxelReadVarTextAt(moxelInterp* interp, const char* name, moxelVarSite* site, const char** text, size_t* len) {
    *text = nullptr;
    moxelVar* var = nullptr;
    int status = plain_var_at(interp, name, site, &var);
    if (status != 0) return status;
    *text = var->value;
    if (len) *len = moxelVarTextLength(var);
    return 0;
}

int moxelReadVarNumberAt(moxelInterp* interp, const char* name, moxelVarSite* site, const char** text, size_t* len,
                         moxelVarNumber* num) {
    moxelVar* var = nullptr;
    int status = plain_var_at(interp, name, site, &var);
    if (status != 0) return status;
    moxelVarNumberOf(var, num);
    *text = var->value;
    *len = var->text_len;  // measured by moxelVarNumberOf
    return 0;
}

moxelVar* moxelFindVarAt(moxelInterp* interp, const char* name, moxelVarSite* site) {
    if (!interp || !interp->callframe || !name || !*name) return nullptr;
    const char* bare = name;
    moxelCallFrame* frame = choose_frame(interp, &bare, -1);
    if (!*bare) return nullptr;
    return site_find(frame, bare, site);
}

namespace {

// A write of a short text whose number is known: as set_value_text, with the number taken as given.
// text lies in a buffer of at least 32 bytes of its own (moxelCopyFromBuffer).
void set_value_number(moxelVar* var, const char* text, size_t n, const moxelVarNumber& num) {
    char* v = var->value;
    size_t room = v ? malloc_usable_size(v) : 0;
    if (n < room && room <= 256) {
        moxelCopyFromBuffer(v, text, n);
        v[n] = '\0';
        moxelVarKnowTextLength(var, n);
    } else {
        set_value_bytes(var, text, n);
    }
    moxelVarKnowNumber(var, num);
}

}  // namespace

moxelVar* moxelWriteVarNumber(moxelVar* found, const char* text, size_t n, const moxelVarNumber& num) {
    if (!found) return nullptr;
    moxelVar* target = found->parent ? chain_end(found) : found;
    if (is_element_link(target) || target->type != VAR_AUTO || target->is_pointer || target->is_constant)
        return nullptr;
    set_value_number(target, text, n, num);
    target->size = 0;
    target->changed = 1;
    if (found != target) {
        set_value_number(found, text, n, num);
        found->size = 0;
        found->changed = 1;
    }
    return target;
}

moxelVar* moxelWriteVarFound(moxelVar* found, const char* text, size_t n) {
    if (!found) return nullptr;
    moxelVar* target = chain_end(found);
    if (is_element_link(target) || target->type != VAR_AUTO || target->is_pointer || target->is_constant)
        return nullptr;
    set_value_text(target, text, n);
    target->size = 0;
    target->changed = 1;
    if (found != target) {
        set_value_text(found, target->value, n);
        found->size = 0;
        found->changed = 1;
    }
    return target;
}

namespace {

int hook_array_element(moxelInterp* interp, const char* array_name, const char* subscript, char** value,
                       uint16_t nocase) {
    return moxelGetArrayElement(interp, array_name, subscript, value, nocase);
}

int hook_set_global(moxelInterp* interp, const char* name, const char* value) {
    // An error report inside a command must not change a variable a standing result shows.
    moxelResolveResult(interp);
    if (!interp || !name || !*name) return 1;
    moxelCallFrame* root = root_frame(interp);
    if (!root) return 1;
    moxelCallFrame* saved = interp->callframe;
    interp->callframe = root;
    int code = moxelSetVar(interp, name, value);
    interp->callframe = saved;
    return code;
}

// Standard variables go even when constant; 1 when there is none.
int hook_unset_system(moxelInterp* interp, const char* name) {
    if (!interp || !name || !*name || !interp->callframe) return 1;
    moxelCallFrame* root = root_frame(interp);
    const char* bare = name;
    bool global = false;
    bare = skip_global_prefix(bare, &global);
    moxelVar* var = find_in_frame(root, bare);
    if (!var) return 1;
    remove_record(root, frame_index(root), var);
    return 0;
}

void hook_free_frame(moxelInterp* interp, moxelCallFrame* frame) { moxelFreeFrameVars(interp, frame); }

}  // namespace

void moxelInstallVarHooks() {
    g_eval_hooks.var_value = moxelStoreVarValue;
    g_eval_hooks.var_indirect = moxelVarValueForEval;
    g_eval_hooks.array_element = hook_array_element;
    g_interp_hooks.set_global_var = hook_set_global;
    g_interp_hooks.unset_system_var = hook_unset_system;
    g_interp_hooks.free_frame_vars = hook_free_frame;
}
