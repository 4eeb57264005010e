// hash_table: chained hash table of text keys and text values, the store of arrays, dictionaries
// and internal tables. Keys are placed by a fold of their MD5 digest; the bucket array grows by a
// fixed step when chains get long, and by doubling once it has 2,000 buckets. Walks visit buckets
// in index order; within a bucket the first key that arrived stays first, then the newest, then
// older ones.
//
// Every operation (set, get, find, erase) matches keys byte-wise: 'Key' and 'key' are two entries.
//
// A big table (one with the lookup index) finds its keys without the buckets, so a new key waits
// to be digested and placed until something needs the buckets: table(), a walk, an erase, a
// report. The waiting keys are then placed in the order they came, with the growth checks they
// would have met, so the buckets end up exactly as if each had been placed at once. The bucket
// fields (buckets, used_buckets, table_size, max_depth) are current after table().
#pragma once

#include <cstdint>

// A slot of a big table's lookup index: the node and its cheap hash, so that a probe past other
// keys reads no node.
struct hash_index_slot {
    struct hash_node* node;
    uint32_t quick;
};

struct hash_node {
    hash_node* next;
    int32_t chain_length;  // meaningful in a bucket's first node: the bucket's node count
    uint8_t value_here;    // the value lies in the node's own block, behind the key
    char* key;             // owned copy, in the node's own block
    char* value;           // owned copy unless the table is_binary; may be NULL
    uint32_t hash;         // folded digest of the key, so a rebuild needs no new digest
    uint32_t quick;        // cheap hash of the key: its slot in a big table's lookup index (0 without one)
};

class hash_table {
public:
    hash_node** buckets;    // NULL before the first allocation and after destruction
    int32_t used_buckets;   // non-empty buckets
    int32_t total_nodes;
    int32_t table_size;     // number of buckets
    int32_t bucket_count;   // number of entries (despite the name); equals total_nodes
    int32_t max_depth;      // longest chain since the last rebuild (removals do not lower it)
    int32_t grow_step;      // 100; 0 doubles at every size
    int32_t node_size;
    double max_load;        // 2.5
    int16_t ignore_case;    // 1 from both constructors; reported, and read by callers as a hint
    int16_t is_binary;      // values are words that the table does not own
    // A big table also finds its keys through an open-addressed index by a cheap hash, so that
    // only a new key costs a digest (the digest places it, which the walk order depends on).
    hash_index_slot* index_slots;
    uint32_t index_mask;    // slot count - 1; 0 while there is no index
    uint32_t index_live;    // slots holding a node
    uint32_t index_dead;    // slots of erased nodes (probes go past them)
    // Renewed by every change of the entries, their values or their walk order, and never the same
    // for two tables or two states: what was read from a table is current while this stands.
    uint64_t stamp;
    // New keys of an indexed table not yet in their bucket, oldest first (linked through next,
    // chain_length holding the growth checks set() would have made before placing each).
    hash_node* pending_head;
    hash_node* pending_tail;
    int32_t pending_count;
    int32_t pending_checks;  // growth checks since the newest waiting key
    // Off: every key is placed at once (for comparing both ways).
    static bool defer_placing;

    hash_table();
    hash_table(int32_t size, int16_t binary);
    ~hash_table();
    hash_table(const hash_table&) = delete;
    hash_table& operator=(const hash_table&) = delete;

    // 1 on success; 0 without a bucket array, for a NULL key or when memory runs out (then the
    // table is unchanged). A NULL value is stored as the empty text.
    int16_t set(const char* key, const char* value, int auto_resize = 1);
    // 1 and the stored value pointer (not a copy) in *value when found, else 0 and NULL.
    int16_t get(const char* key, char** value);
    hash_node* find(const char* key);
    // A caller that edits a value in place through get() or find() says so here.
    void touch();
    int16_t erase(const char* key);
    int32_t count() const { return bucket_count; }
    // The buckets with every key in place.
    hash_node** table() {
        if (pending_head) place_pending();
        return buckets;
    }
    int16_t clear();

    // New string arrays of copies in walk order (free with free_string_array); the count is
    // stored through the argument. Empty for an is_binary table.
    char** values(int32_t* count);
    char** keys(int32_t* count);
    // Fills two parallel arrays (both must be NULL on entry) and returns their count; 0 otherwise.
    int32_t keys_values(char*** keys_out, char*** values_out);
    // Walks every node comparing keys exactly or, with nocase, ignoring ASCII case.
    int16_t find_key_linear(const char* key, char** value, int nocase);
    // Key (not a copy) of the occurrence-th node (0 and 1: the first) whose value matches the text
    // (its first prefix_length characters when above 0), or NULL.
    char* find_value(const char* text, int nocase, int32_t prefix_length, int32_t occurrence);
    // Mode 0 both ends, 1 left, 2 right; an empty or NULL set means tab and blank. Returns 0.
    int trim_values(const char* set, int mode);

    // Console reports.
    void statistics();
    void dump(int32_t limit, int html, int quiet);
    void dump_fields(int32_t n);

    // Bucket index of a key under a table size.
    static int32_t hash_key(const char* key, int32_t size);
    // Folded digest: MD5 as 32 lower-case hex characters, h = (h << 1) ^ character.
    static uint32_t key_hash(const char* key);
    // +1 grow, -1 shrink, 0 stay (for the keys in place).
    int16_t needs_resize() const;
    // 0 for direction 0, else 1 (also when memory runs out; then nothing changes).
    int16_t resize(int direction, int32_t first_size);
    void free_nodes(hash_node** table, int32_t size, int16_t binary);

private:
    void init(int32_t size, int16_t binary);
    void place_pending();
    void place(hash_node* node);
    void free_pending();
    hash_node* find_quick(const char* key, uint32_t quick) const;
    void index_add(hash_node* node);
    void index_remove(hash_node* node);
    void index_drop();
    bool index_rebuild(uint32_t slots);
    hash_node* new_node(const char* key, const char* value, uint32_t hash, uint32_t quick);
    void free_node(hash_node* node);
};
