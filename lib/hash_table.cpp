// hash_table.cpp -- the chained hash table of text keys and values.
#include "lib/hash_table.h"


#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/digest.h"
#include "lib/strings.h"
#include "platform/keys.h"

namespace {

constexpr int32_t DEFAULT_SIZE = 250;
constexpr int32_t MAX_TABLE_SIZE = INT32_MAX / 2;
// From this size on a table grows by doubling instead of by its fixed step.
constexpr int32_t DOUBLING_FROM = 2000;

int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int ascii_ncasecmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        int ca = ascii_lower(static_cast<unsigned char>(a[i]));
        int cb = ascii_lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

int ascii_casecmp(const char* a, const char* b) { return ascii_ncasecmp(a, b, SIZE_MAX); }

bool texts_equal(const char* a, const char* b, int nocase) {
    return nocase ? ascii_casecmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

char* copy_text(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// An Esc waiting on an interactive keyboard ends a long listing. Only a terminal is asked, as
// the console would be: redirected input belongs to the script.
bool escape_pending() {
    if (!keys_input_is_terminal() || !keys_pending()) return false;
    return keys_read() == KEY_ESC;
}

void rule_line() {
    char line[72];
    std::memset(line, '-', 70);
    line[70] = '\n';
    line[71] = '\0';
    ConsolePrintf("%s", line);
}

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// One sequence for all tables, so that a table made where another was freed never shows a stamp
// the other had.
std::atomic<uint64_t> g_next_stamp{1};
uint64_t fresh_stamp() { return g_next_stamp.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// ---- Construction -----------------------------------------------------------------------------
void hash_table::init(int32_t size, int16_t binary) {
    buckets = nullptr;
    used_buckets = 0;
    total_nodes = 0;
    table_size = 0;
    bucket_count = 0;
    max_depth = 0;
    grow_step = 100;
    node_size = static_cast<int32_t>(sizeof(hash_node));
    max_load = 2.5;
    ignore_case = 1;
    is_binary = binary;
    index_slots = nullptr;
    index_mask = index_live = index_dead = 0;
    stamp = fresh_stamp();
    pending_head = pending_tail = nullptr;
    pending_count = pending_checks = 0;
    resize(+1, size < 1 ? DEFAULT_SIZE : size);
}

bool hash_table::defer_placing = true;

hash_table::hash_table() { init(DEFAULT_SIZE, 0); }

hash_table::hash_table(int32_t size, int16_t binary) { init(size, binary); }

hash_table::~hash_table() {
    index_drop();
    free_pending();
    free_nodes(buckets, table_size, is_binary);
    buckets = nullptr;
    table_size = 0;
    used_buckets = total_nodes = bucket_count = max_depth = 0;
    node_size = 0;
}

// A node and its key are one block (the key right behind the node), so a chain walk that
// compares keys touches one place in memory per node; a short value follows the key in the same
// block, a longer one (or one that grew past its place) is a block of its own.
namespace {

constexpr size_t kInlineValue = 16;

void free_value(hash_node* node) {
    if (!node->value_here) std::free(node->value);
}

}  // namespace

void hash_table::free_node(hash_node* node) {
    if (!is_binary) free_value(node);
    std::free(node);
}

void hash_table::free_pending() {
    for (hash_node* n = pending_head; n;) {
        hash_node* next = n->next;
        free_node(n);
        n = next;
    }
    pending_head = pending_tail = nullptr;
    total_nodes -= pending_count;
    bucket_count -= pending_count;
    pending_count = pending_checks = 0;
}

void hash_table::free_nodes(hash_node** table, int32_t size, int16_t binary) {
    if (!table) return;
    for (int32_t i = 0; i < size; i++) {
        hash_node* n = table[i];
        while (n) {
            hash_node* next = n->next;
            if (!binary) free_value(n);
            std::free(n);
            n = next;
        }
    }
    std::free(table);
}

hash_node* hash_table::new_node(const char* key, const char* value, uint32_t hash, uint32_t quick) {
    size_t key_len = std::strlen(key);
    const char* text = value ? value : "";
    size_t value_len = is_binary ? 0 : std::strlen(text);
    bool inline_value = !is_binary && value_len < kInlineValue;
    size_t block = sizeof(hash_node) + key_len + 1 + (inline_value ? value_len + 1 : 0);
    hash_node* node = static_cast<hash_node*>(std::malloc(block));
    if (!node) return nullptr;
    node->next = nullptr;
    node->chain_length = 0;
    node->value_here = inline_value;
    node->hash = hash;
    node->quick = quick;
    node->key = reinterpret_cast<char*>(node + 1);
    std::memcpy(node->key, key, key_len + 1);
    if (is_binary) {
        node->value = const_cast<char*>(value);
    } else if (inline_value) {
        node->value = node->key + key_len + 1;
        std::memcpy(node->value, text, value_len + 1);
    } else {
        node->value = copy_text(text);
        if (!node->value) {
            std::free(node);
            return nullptr;
        }
    }
    return node;
}

// ---- Hashing and growth -----------------------------------------------------------------------
namespace {

// The fold of a digest: h = (h << 1) ^ c over its 32 hex characters is the XOR of each character
// shifted by its distance from the end, so each byte's two characters contribute one table entry.
struct DigestFold {
    uint16_t pair[256];
    DigestFold() {
        static const char hex[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b)
            pair[b] = static_cast<uint16_t>((static_cast<unsigned char>(hex[b >> 4]) << 1) ^
                                            static_cast<unsigned char>(hex[b & 0x0F]));
    }
};
const DigestFold kFold;

uint32_t fold_digest(const unsigned char digest[16]) {
    uint32_t h = 0;
    for (int j = 0; j < 16; ++j) h ^= static_cast<uint32_t>(kFold.pair[digest[j]]) << (30 - 2 * j);
    return h;
}

// Scripts look the same short keys up again and again (a loop over subscripts); a digest costs
// far more than finding it here. Direct-mapped by a cheap hash of the key, one per thread; it
// starts small and grows once many keys went through it, so that small scripts stay small.
constexpr size_t kCachedKeyMax = 22;
constexpr size_t kCacheFirst = 256, kCacheMost = 4096;
struct CachedFold {
    uint32_t fold;
    uint8_t len;  // 0: empty (the empty key is not cached)
    char key[kCachedKeyMax + 1];
};
struct FoldCache {
    CachedFold* entries = nullptr;
    size_t size = 0;
    size_t misses = 0;
    // Scripts that seldom meet a key again (one pass over a big array) pay for the table without
    // gain: the hit rate of each window of lookups decides whether the next stretch uses it.
    static constexpr uint32_t kWindow = 8192, kBypass = 262144;
    uint32_t window_hits = 0, window_lookups = 0, bypass = 0;
    // False while lookups go past the table (the key is digested without it).
    bool in_use() {
        if (bypass == 0) return true;
        --bypass;
        return false;
    }
    void count(bool hit) {
        window_hits += hit;
        if (++window_lookups < kWindow) return;
        if (window_hits < kWindow / 8) bypass = kBypass;
        window_hits = window_lookups = 0;
    }
    ~FoldCache() { std::free(entries); }
    // The entry for a key's cheap hash; NULL when memory runs out.
    CachedFold* entry_for(uint32_t cheap) {
        if (!entries || (size < kCacheMost && misses > 4 * size)) {
            size_t grown = entries ? kCacheMost : kCacheFirst;
            if (CachedFold* fresh = static_cast<CachedFold*>(std::calloc(grown, sizeof(CachedFold)))) {
                std::free(entries);
                entries = fresh;
                size = grown;
                misses = 0;
            }
        }
        return entries ? &entries[(cheap ^ (cheap >> 15)) & (size - 1)] : nullptr;
    }
};
thread_local FoldCache t_fold_cache;

}  // namespace

uint32_t hash_table::key_hash(const char* key) {
    // Measure the key and hash it cheaply in one pass, as far as a cached key can go.
    uint32_t cheap = 2166136261u;
    size_t n = 0;
    while (n <= kCachedKeyMax && key[n]) cheap = (cheap ^ static_cast<unsigned char>(key[n++])) * 16777619u;
    CachedFold* entry = nullptr;
    FoldCache& cache = t_fold_cache;
    if (n > 0 && n <= kCachedKeyMax) {
        if (cache.in_use()) {
            entry = cache.entry_for(cheap);
            bool hit = entry && entry->len == n && std::memcmp(entry->key, key, n) == 0;
            cache.count(hit);
            if (hit) return entry->fold;
            ++cache.misses;
        }
    } else if (n > kCachedKeyMax) {
        n += std::strlen(key + n);
    }
    unsigned char digest[16];
    md5_digest(key, n, digest);
    uint32_t h = fold_digest(digest);
    if (entry) {
        entry->fold = h;
        entry->len = static_cast<uint8_t>(n);
        std::memcpy(entry->key, key, n);
    }
    return h;
}

int32_t hash_table::hash_key(const char* key, int32_t size) {
    if (!key || size < 1) return 0;
    return static_cast<int32_t>(key_hash(key) % static_cast<uint32_t>(size));
}

int16_t hash_table::needs_resize() const {
    if (table_size < 200 || !buckets || used_buckets == 0) return 0;
    if (static_cast<int64_t>(table_size) >= 2 * static_cast<int64_t>(used_buckets)) return 0;
    double mean = static_cast<double>(total_nodes) / used_buckets;
    if (mean > max_load) return 1;
    if (mean < 1.0) return -1;
    return 0;
}

int16_t hash_table::resize(int direction, int32_t first_size) {
    if (direction == 0) return 0;
    if (pending_head) place_pending();
    int64_t new_size;
    if (direction < 0) {
        new_size = table_size / 2 > grow_step ? table_size / 2 : grow_step;
    } else if (!buckets) {
        new_size = first_size < 1 ? DEFAULT_SIZE : first_size;
    } else if (grow_step < 1 || table_size >= DOUBLING_FROM) {
        // Past a couple of thousand buckets a fixed step would make filling a large table
        // quadratic (every step rehashes every node), so big tables double.
        new_size = static_cast<int64_t>(table_size) * 2;
    } else {
        new_size = static_cast<int64_t>(table_size) + grow_step;
    }
    if (new_size < 1 || new_size > MAX_TABLE_SIZE) return 1;
    hash_node** fresh = static_cast<hash_node**>(std::calloc(static_cast<size_t>(new_size), sizeof(hash_node*)));
    if (!fresh) return 1;

    hash_node** old = buckets;
    int32_t old_size = table_size;
    stamp = fresh_stamp();  // the walk order changes
    buckets = fresh;
    table_size = static_cast<int32_t>(new_size);
    bucket_count = 0;
    max_depth = 0;
    used_buckets = 0;

    // Nodes move in walk order: into an empty bucket as its first node, otherwise directly behind
    // the first node. The kept hash spares a digest per node.
    const uint32_t size = static_cast<uint32_t>(table_size);
    // h % size by a multiplication (exact for every 32-bit h): a division per node costs more
    // than the rest of the move.
    const uint64_t magic = UINT64_MAX / size + 1;
    auto bucket_of = [&](uint32_t h) {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(magic * h) * size) >> 64);
    };
    for (int32_t i = 0; old && i < old_size; i++) {
        hash_node* n = old[i];
        while (n) {
            hash_node* next = n->next;
            uint32_t idx = bucket_of(n->hash);
            hash_node* first = buckets[idx];
            int32_t depth;
            if (!first) {
                n->next = nullptr;
                n->chain_length = 1;
                buckets[idx] = n;
                used_buckets++;
                depth = 1;
            } else {
                n->next = first->next;
                first->next = n;
                depth = ++first->chain_length;
            }
            if (max_depth < depth) max_depth = depth;
            bucket_count++;
            n = next;
        }
    }
    std::free(old);
    return 1;
}

// ---- Entries ----------------------------------------------------------------------------------
namespace {

// The lookup index's hash: far cheaper than the digest.
uint32_t quick_hash(const char* key, size_t n) {
    uint64_t h = quick_text_hash(key, n);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Tables from this many keys on keep the index.
constexpr int32_t kIndexFrom = 1024;
hash_node* const kDeadSlot = reinterpret_cast<hash_node*>(uintptr_t{1});

uint32_t slots_for(uint32_t live) {
    uint32_t slots = 1024;
    while (slots < live * 2u + 2u && slots < (1u << 31)) slots <<= 1;
    return slots;
}

}  // namespace

hash_node* hash_table::find_quick(const char* key, uint32_t quick) const {
    for (uint32_t i = quick & index_mask;; i = (i + 1) & index_mask) {
        const hash_index_slot& slot = index_slots[i];
        if (!slot.node) return nullptr;
        if (slot.quick == quick && slot.node != kDeadSlot && std::strcmp(slot.node->key, key) == 0) return slot.node;
    }
}

void hash_table::index_drop() {
    std::free(index_slots);
    index_slots = nullptr;
    index_mask = index_live = index_dead = 0;
}

// False when memory runs out: then the table goes on without an index.
bool hash_table::index_rebuild(uint32_t slots) {
    hash_index_slot* fresh = static_cast<hash_index_slot*>(std::calloc(slots, sizeof(hash_index_slot)));
    if (!fresh) {
        index_drop();
        return false;
    }
    hash_index_slot* old = index_slots;
    const uint32_t old_count = index_mask ? index_mask + 1 : 0;
    index_slots = fresh;
    index_mask = slots - 1;
    index_live = index_dead = 0;
    auto place = [&](hash_node* n, uint32_t quick) {
        uint32_t at = quick & index_mask;
        while (index_slots[at].node) at = (at + 1) & index_mask;
        index_slots[at] = hash_index_slot{n, quick};
        ++index_live;
    };
    if (old) {
        // The old slots in order, each with its cheap hash: no node is read.
        for (uint32_t i = 0; i < old_count; i++)
            if (old[i].node && old[i].node != kDeadSlot) place(old[i].node, old[i].quick);
        std::free(old);
        return true;
    }
    // Nodes of a table without an index carry no cheap hash yet (small tables never need one).
    for (int32_t i = 0; i < table_size; i++)
        for (hash_node* n = buckets[i]; n; n = n->next) {
            n->quick = quick_hash(n->key, std::strlen(n->key));
            place(n, n->quick);
        }
    return true;
}

void hash_table::index_add(hash_node* node) {
    if (!index_mask) {
        if (total_nodes >= kIndexFrom) index_rebuild(slots_for(static_cast<uint32_t>(total_nodes)));
        return;  // the rebuild saw the new node
    }
    // The grown index holds the nodes it had; the new one goes in below.
    if ((index_live + index_dead + 1) * 4ull > (index_mask + 1ull) * 3ull && !index_rebuild(slots_for(index_live + 1)))
        return;
    uint32_t at = node->quick & index_mask;
    while (index_slots[at].node && index_slots[at].node != kDeadSlot) at = (at + 1) & index_mask;
    if (index_slots[at].node == kDeadSlot) --index_dead;
    index_slots[at] = hash_index_slot{node, node->quick};
    ++index_live;
}

void hash_table::index_remove(hash_node* node) {
    if (!index_mask) return;
    for (uint32_t at = node->quick & index_mask;; at = (at + 1) & index_mask) {
        if (!index_slots[at].node) return;
        if (index_slots[at].node == node) {
            index_slots[at] = hash_index_slot{kDeadSlot, 0};
            --index_live;
            ++index_dead;
            return;
        }
    }
}

// Puts a node (its hash known) into its bucket: an empty one as its first node, otherwise right
// behind the first node.
void hash_table::place(hash_node* node) {
    uint32_t idx = node->hash % static_cast<uint32_t>(table_size);
    hash_node* first = buckets[idx];
    node->next = nullptr;
    if (!first) {
        node->chain_length = 1;
        buckets[idx] = node;
        used_buckets++;
        if (max_depth < 1) max_depth = 1;
    } else {
        node->chain_length = 0;
        node->next = first->next;
        first->next = node;
        first->chain_length++;
        if (max_depth < first->chain_length) max_depth = first->chain_length;
    }
}

void hash_table::place_pending() {
    // The checks and placements set() would have made, in the same order: the counts stand for
    // the keys in place while it goes.
    hash_node* n = pending_head;
    pending_head = pending_tail = nullptr;
    total_nodes -= pending_count;
    bucket_count -= pending_count;
    pending_count = 0;
    auto checks = [&](int32_t times) {
        // Checks on an unchanged table agree: after one that does nothing the rest do nothing too.
        for (; times > 0; --times) {
            int16_t direction = needs_resize();
            if (!direction) break;
            resize(direction, 0);
        }
    };
    while (n) {
        hash_node* next = n->next;
        checks(n->chain_length);
        n->hash = key_hash(n->key);
        place(n);
        total_nodes++;
        bucket_count++;
        n = next;
    }
    checks(pending_checks);
    pending_checks = 0;
}

int16_t hash_table::set(const char* key, const char* value, int auto_resize) {
    if (!buckets || !key) return 0;
    stamp = fresh_stamp();
    // Keys wait to be placed only while every set checks growth (the checks are replayed).
    if (pending_head && !auto_resize) place_pending();
    if (auto_resize) {
        if (pending_head) {
            if (pending_checks < INT32_MAX) ++pending_checks;
        } else {
            resize(needs_resize(), 0);
        }
    }

    uint32_t quick = 0;
    hash_node* found = nullptr;
    uint32_t h = 0;
    bool hashed = false;
    if (index_mask) {
        quick = quick_hash(key, std::strlen(key));
        found = find_quick(key, quick);
    } else {
        h = key_hash(key);
        hashed = true;
        for (hash_node* n = buckets[h % static_cast<uint32_t>(table_size)]; n; n = n->next)
            if (n->hash == h && std::strcmp(n->key, key) == 0) {
                found = n;
                break;
            }
    }
    if (found) {
        if (is_binary) {
            found->value = const_cast<char*>(value);
            return 1;
        }
        const char* text = value ? value : "";
        size_t len = std::strlen(text);
        // A value that fits where the old one is goes there (scripts mostly overwrite a flag
        // or a counter with one of the same size).
        if (found->value && std::strlen(found->value) >= len) {
            std::memmove(found->value, text, len + 1);
            return 1;
        }
        // Copy first: when memory runs out the old value stays.
        char* copy = copy_text(text);
        if (!copy) return 0;
        free_value(found);
        found->value = copy;
        found->value_here = 0;
        return 1;
    }
    if (index_mask && auto_resize && defer_placing) {
        // Found through the index from now on; digested and placed when the buckets are needed.
        hash_node* node = new_node(key, value, 0, quick);
        if (!node) return 0;
        node->chain_length = pending_checks;
        pending_checks = 0;
        if (pending_tail) pending_tail->next = node;
        else pending_head = node;
        pending_tail = node;
        pending_count++;
        total_nodes++;
        bucket_count++;
        index_add(node);
        if (!index_mask) place_pending();  // the index went (memory ran out): buckets find keys again
        return 1;
    }
    if (!hashed) h = key_hash(key);
    hash_node* node = new_node(key, value, h, quick);
    if (!node) return 0;
    place(node);
    total_nodes++;
    bucket_count++;
    index_add(node);
    return 1;
}

hash_node* hash_table::find(const char* key) {
    if (!buckets || !key) return nullptr;
    if (index_mask) {
        size_t len = std::strlen(key);
        return find_quick(key, quick_hash(key, len));
    }
    uint32_t h = key_hash(key);
    for (hash_node* n = buckets[h % static_cast<uint32_t>(table_size)]; n; n = n->next)
        if (n->hash == h && std::strcmp(n->key, key) == 0) return n;
    return nullptr;
}

void hash_table::touch() { stamp = fresh_stamp(); }

int16_t hash_table::get(const char* key, char** value) {
    hash_node* n = find(key);
    if (value) *value = n ? n->value : nullptr;
    return n ? 1 : 0;
}

int16_t hash_table::erase(const char* key) {
    if (!buckets || !key) return 0;
    if (pending_head) place_pending();
    uint32_t h;
    if (index_mask) {
        hash_node* known = find(key);
        if (!known) return 0;
        h = known->hash;
    } else {
        h = key_hash(key);
    }
    uint32_t idx = h % static_cast<uint32_t>(table_size);
    hash_node* prev = nullptr;
    hash_node* n = buckets[idx];
    for (; n; prev = n, n = n->next)
        if (n->hash == h && std::strcmp(n->key, key) == 0) break;
    if (!n) return 0;
    stamp = fresh_stamp();

    if (!prev) {
        if (n->next) {
            n->next->chain_length = n->chain_length;
            buckets[idx] = n->next;
        } else {
            buckets[idx] = nullptr;
            used_buckets--;
        }
    } else {
        prev->next = n->next;
    }
    index_remove(n);
    free_node(n);
    if (buckets[idx]) buckets[idx]->chain_length--;
    total_nodes--;
    bucket_count--;
    return 1;
}

int16_t hash_table::clear() {
    stamp = fresh_stamp();
    index_drop();
    free_pending();
    if (buckets) {
        for (int32_t i = 0; i < table_size; i++) {
            hash_node* n = buckets[i];
            while (n) {
                hash_node* next = n->next;
                free_node(n);
                n = next;
            }
            buckets[i] = nullptr;
        }
    }
    used_buckets = total_nodes = bucket_count = max_depth = 0;
    return 1;
}

// ---- Walks ------------------------------------------------------------------------------------
namespace {

enum walk_part { WALK_KEYS, WALK_VALUES };

// Copies of the keys or values of every node with a value, in walk order.
char** collect(hash_table* t, walk_part part, int32_t* count) {
    if (count) *count = 0;
    t->table();
    if (!t->buckets || t->is_binary || t->total_nodes < 1) return nullptr;
    char** out = static_cast<char**>(std::malloc(static_cast<size_t>(t->total_nodes) * sizeof(char*)));
    if (!out) return nullptr;
    int32_t n = 0;
    for (int32_t i = 0; i < t->table_size; i++) {
        for (hash_node* node = t->buckets[i]; node; node = node->next) {
            if (!node->value || n >= t->total_nodes) continue;
            char* copy = copy_text(part == WALK_KEYS ? node->key : node->value);
            if (!copy) {
                free_string_array(&out, n);
                return nullptr;
            }
            out[n++] = copy;
        }
    }
    if (n == 0) {
        std::free(out);
        return nullptr;
    }
    if (count) *count = n;
    return out;
}

}  // namespace

char** hash_table::values(int32_t* count) { return collect(this, WALK_VALUES, count); }

char** hash_table::keys(int32_t* count) { return collect(this, WALK_KEYS, count); }

int32_t hash_table::keys_values(char*** keys_out, char*** values_out) {
    if (!keys_out || !values_out || *keys_out || *values_out) return 0;
    table();
    if (!buckets || is_binary || total_nodes < 1) return 0;
    size_t bytes = static_cast<size_t>(total_nodes) * sizeof(char*);
    char** k = static_cast<char**>(std::malloc(bytes));
    char** v = static_cast<char**>(std::malloc(bytes));
    if (!k || !v) {
        std::free(k);
        std::free(v);
        return 0;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < table_size; i++) {
        for (hash_node* node = buckets[i]; node; node = node->next) {
            if (!node->value || n >= total_nodes) continue;
            char* kc = copy_text(node->key);
            char* vc = copy_text(node->value);
            if (!kc || !vc) {
                std::free(kc);
                std::free(vc);
                free_string_array(&k, n);
                free_string_array(&v, n);
                return 0;
            }
            k[n] = kc;
            v[n] = vc;
            n++;
        }
    }
    if (n == 0) {
        std::free(k);
        std::free(v);
        return 0;
    }
    *keys_out = k;
    *values_out = v;
    return n;
}

int16_t hash_table::find_key_linear(const char* key, char** value, int nocase) {
    if (value) *value = nullptr;
    table();
    if (!key || !*key || !buckets || is_binary) return 0;
    for (int32_t i = 0; i < table_size; i++) {
        for (hash_node* node = buckets[i]; node; node = node->next) {
            if (texts_equal(node->key, key, nocase)) {
                if (value) *value = node->value;
                return 1;
            }
        }
    }
    return 0;
}

char* hash_table::find_value(const char* text, int nocase, int32_t prefix_length, int32_t occurrence) {
    table();
    if (!text || !*text || !buckets || is_binary) return nullptr;
    int32_t wanted = occurrence < 1 ? 1 : occurrence;
    int32_t seen = 0;
    for (int32_t i = 0; i < table_size; i++) {
        for (hash_node* node = buckets[i]; node; node = node->next) {
            if (!node->value) continue;
            bool match;
            if (prefix_length > 0) {
                size_t n = static_cast<size_t>(prefix_length);
                match = nocase ? ascii_ncasecmp(node->value, text, n) == 0 : std::strncmp(node->value, text, n) == 0;
            } else {
                match = texts_equal(node->value, text, nocase);
            }
            if (match && ++seen == wanted) return node->key;
        }
    }
    return nullptr;
}

int hash_table::trim_values(const char* set, int mode) {
    table();
    // Values of an is_binary table are words, not texts: nothing to trim.
    if (!buckets || is_binary || mode < 0 || mode > 2) return 0;
    if (!set || !*set) set = "\t ";
    stamp = fresh_stamp();
    for (int32_t i = 0; i < table_size; i++) {
        for (hash_node* node = buckets[i]; node; node = node->next) {
            if (!node->value) continue;
            if (mode == 0) trim_set(node->value, set);
            else if (mode == 1) ltrim_set(node->value, set);
            else rtrim_set(node->value, set);
        }
    }
    return 0;
}

// ---- Console reports --------------------------------------------------------------------------
void hash_table::statistics() {
    table();
    EnsureConsole(0);
    int32_t classes[11] = {0};
    int64_t chain_sum = 0;
    int32_t non_empty = 0;
    for (int32_t i = 0; buckets && i < table_size; i++) {
        int32_t len = buckets[i] ? buckets[i]->chain_length : 0;
        if (len > 0) non_empty++;
        chain_sum += len;
        classes[len >= 10 ? 10 : (len < 0 ? 0 : len)]++;
    }
    double use = table_size > 0 && non_empty > 0 ? 100.0 * non_empty / table_size : 0.0;
    ConsolePrintf("%d entries in table, %d bucket(s) (%.2f%% use)\n", bucket_count, table_size, use);
    int64_t counted = 0;
    for (int k = 0; k <= 10; k++) {
        ConsolePrintf("Buckets with %2d or more entries: %d\t", k, classes[k]);
        int64_t total;
        if (k < 10) {
            total = static_cast<int64_t>(k) * classes[k];
            counted += total;
        } else {
            total = chain_sum - counted;
        }
        ConsolePrintf("(Total: %" PRId64 ")\n", total);
    }
    double mean = non_empty > 0 ? static_cast<double>(chain_sum) / non_empty : 0.0;
    ConsolePrintf("Mean search distance per entry: %.2f\n", mean);
}

void hash_table::dump(int32_t limit, int html, int quiet) {
    table();
    EnsureConsole(0);
    if (html) ConsolePrintf("<pre>\n");
    if (!buckets) {
        if (html) ConsolePrintf("</pre>\n");
        return;
    }
    if (!quiet) {
        SetTextAttribute(14);
        rule_line();
        ConsolePrintf("hash_table object:0x%" PRIxPTR " size:%d\n", address(buckets), table_size);
        rule_line();
        ClearConsoleAttributes();
    }
    int32_t n = (limit <= 0 || limit > table_size) ? table_size : limit;
    int32_t found = 0;
    for (int32_t i = 0; i < n; i++) {
        if (escape_pending()) break;
        hash_node* first = buckets[i];
        if (!first || first->chain_length <= 0) continue;
        found++;
        if (!quiet) {
            SetTextAttribute(11);
            ConsolePrintf("Bucket(%d) Node: 0x%" PRIxPTR " chained nodes:%d\n", i, address(first),
                          first->chain_length);
            ClearConsoleAttributes();
        }
        int32_t pos = 0;
        for (hash_node* node = first; node; node = node->next) {
            pos++;
            if (quiet) {
                ConsolePrintf("%.30s %.40s\n", node->key ? node->key : "",
                              (!is_binary && node->value) ? node->value : "");
                continue;
            }
            ConsolePrintf("   %d: 0x%" PRIxPTR " key:'%s' => '", pos, address(node), node->key ? node->key : "[null]");
            if (is_binary) {
                ConsolePrintf("%" PRIdPTR "\n", static_cast<intptr_t>(address(node->value)));
            } else if (node->value && std::strlen(node->value) > 20) {
                ConsolePrintf("%-.30s...'\n", node->value);
            } else {
                ConsolePrintf("%-.30s'\n", node->value ? node->value : "[null]");
            }
        }
    }
    if (!quiet) {
        SetTextAttribute(14);
        ConsolePrintf("\nHash Table Statistics:\n");
        ConsolePrintf("Root size:%d Found:%d (%.2f%%) Max depth:%d Nodes:%d\n", table_size, found,
                      table_size > 0 ? 100.0 * found / table_size : 0.0, max_depth, bucket_count);
        rule_line();
        ClearConsoleAttributes();
    }
    if (html) ConsolePrintf("</pre>\n");
}

void hash_table::dump_fields(int32_t n) {
    table();
    EnsureConsole(0);
    if (!buckets) {
        ConsolePrintf("table:\t\tNULL\n");
        ConsolePrintf("table size:\t%d\n", table_size);
        return;
    }
    ConsolePrintf("table array:\t0x%" PRIxPTR "\n", address(buckets));
    ConsolePrintf("table size:\t%d\n", table_size);
    ConsolePrintf("bucket_count:\t%d\n", bucket_count);
    ConsolePrintf("total nodes:\t%d\n", total_nodes);
    ConsolePrintf("max_depth:\t%d\n", max_depth);
    ConsolePrintf("is_binary:\t%s\n", is_binary ? "True" : "False");
    ConsolePrintf("ignore_case:\t%s\n", ignore_case ? "True" : "False");
    int32_t limit = n < table_size ? n : table_size;
    for (int32_t i = 0; i < limit; i++) {
        hash_node* first = buckets[i];
        ConsolePrintf("root node: %d->0x%" PRIxPTR " '%.40s'\n", i, address(first),
                      first && first->key ? first->key : "");
    }
}
