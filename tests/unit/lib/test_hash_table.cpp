#include "lib/hash_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/digest.h"
#include "lib/strings.h"
#include "platform/terminal.h"

namespace {

// Checks every structural invariant: counts, chain lengths, placement by hash.
void expect_consistent(hash_table& t) {
    ASSERT_NE(t.table(), nullptr);
    int32_t nodes = 0, used = 0, deepest = 0;
    for (int32_t i = 0; i < t.table_size; i++) {
        hash_node* first = t.buckets[i];
        if (!first) continue;
        used++;
        int32_t len = 0;
        for (hash_node* n = first; n; n = n->next) {
            len++;
            ASSERT_NE(n->key, nullptr);
            ASSERT_EQ(hash_table::hash_key(n->key, t.table_size), i) << n->key;
        }
        ASSERT_EQ(first->chain_length, len) << "bucket " << i;
        nodes += len;
        if (len > deepest) deepest = len;
    }
    EXPECT_EQ(nodes, t.total_nodes);
    EXPECT_EQ(nodes, t.bucket_count);
    EXPECT_EQ(used, t.used_buckets);
    EXPECT_GE(t.max_depth, deepest);
}

std::vector<std::string> take(char** array, int32_t n) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; i++) out.emplace_back(array[i]);
    free_string_array(&array, n);
    return out;
}

std::vector<std::string> all_keys(hash_table& t) {
    int32_t n = -1;
    char** k = t.keys(&n);
    return take(k, n);
}

std::vector<std::string> all_values(hash_table& t) {
    int32_t n = -1;
    char** v = t.values(&n);
    return take(v, n);
}

std::string value_of(hash_table& t, const char* key) {
    char* v = nullptr;
    if (!t.get(key, &v)) return "<absent>";
    return v;
}

std::string captured(void (*fn)(hash_table&), hash_table& t) {
    testing::internal::CaptureStdout();
    fn(t);
    term_flush_all();
    return testing::internal::GetCapturedStdout();
}

TEST(HashTable, Construction) {
    hash_table a;
    EXPECT_EQ(a.table_size, 250);
    EXPECT_EQ(a.grow_step, 100);
    EXPECT_EQ(a.max_load, 2.5);
    EXPECT_EQ(a.ignore_case, 1);
    EXPECT_EQ(a.is_binary, 0);
    EXPECT_EQ(a.node_size, static_cast<int32_t>(sizeof(hash_node)));
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.table(), a.buckets);

    hash_table b(7, 0), c(0, 0), d(-3, 0);
    EXPECT_EQ(b.table_size, 7);
    EXPECT_EQ(c.table_size, 250);
    EXPECT_EQ(d.table_size, 250);
}

// Bucket indexes worked out independently from MD5 (hex digest folded with shift and xor).
TEST(HashTable, BucketIndexFromDigest) {
    const struct {
        const char* key;
        int32_t size;
        int32_t index;
    } cases[] = {{"hello", 250, 116}, {"hello", 350, 16}, {"Key", 250, 95}, {"key", 250, 10},
                 {"key", 350, 210},   {"", 250, 171},     {"a(1)", 350, 276}};
    for (const auto& c : cases) EXPECT_EQ(hash_table::hash_key(c.key, c.size), c.index) << c.key;
    EXPECT_EQ(hash_table::key_hash("hello"), 1544993116u);
}

// The folded digest, worked out from the hex text as written: the fast fold and the cache of
// recent keys give the same value for short, cache-sized, long and multi-block keys, asked
// again and again in an order that makes keys share cache entries.
TEST(HashTable, KeyHashAgreesWithTheHexFold) {
    auto fold = [](const std::string& key) {
        char hex[33];
        md5_string(hex, key.data(), key.size());
        uint32_t h = 0;
        for (int i = 0; i < 32; i++) h = (h << 1) ^ static_cast<unsigned char>(hex[i]);
        return h;
    };
    std::vector<std::string> keys = {"x", "hello", std::string(22, 'k'), std::string(23, 'k'), std::string(55, 'q'),
                                     std::string(56, 'q'), std::string(200, 'z')};
    for (int i = 0; i < 9000; i++) keys.push_back(std::to_string(i));
    for (int round = 0; round < 3; round++)
        for (const std::string& k : keys) ASSERT_EQ(hash_table::key_hash(k.c_str()), fold(k)) << k;
    // A long run of keys that never come back makes the cache stand aside for a while; keys that
    // do come back afterwards use it again. The folds stay the same throughout.
    for (int i = 0; i < 600000; i++) {
        std::string k = "k" + std::to_string(i);
        uint32_t h = hash_table::key_hash(k.c_str());
        if (i % 997 == 0) {
            ASSERT_EQ(h, fold(k)) << k;
        }
    }
    for (int round = 0; round < 40; round++)
        for (int i = 0; i < 1000; i++) {
            std::string k = "r" + std::to_string(i);
            uint32_t h = hash_table::key_hash(k.c_str());
            if (round % 13 == 0) {
                ASSERT_EQ(h, fold(k)) << k;
            }
        }
}

// Placement stays exact in the doubling range and after values change size in place.
TEST(HashTable, LargeTablesStayConsistent) {
    hash_table t;
    char key[32];
    for (int i = 0; i < 70000; i++) {
        std::snprintf(key, sizeof key, "%d", i);
        ASSERT_EQ(t.set(key, "1"), 1);
    }
    t.table();
    EXPECT_GT(t.table_size, 2000);
    expect_consistent(t);
    for (int i = 0; i < 70000; i += 3) {
        std::snprintf(key, sizeof key, "%d", i);
        ASSERT_EQ(t.set(key, i % 2 ? "" : "a longer value"), 1);
    }
    for (int i = 0; i < 70000; i++) {
        std::snprintf(key, sizeof key, "%d", i);
        ASSERT_EQ(value_of(t, key), i % 3 ? "1" : i % 2 ? "" : "a longer value") << key;
    }
    // A value set from its own text, and from a part of it.
    char* v = nullptr;
    ASSERT_EQ(t.get("0", &v), 1);
    ASSERT_EQ(t.set("0", v), 1);
    ASSERT_EQ(t.get("0", &v), 1);
    ASSERT_EQ(t.set("0", v + 2), 1);
    EXPECT_EQ(value_of(t, "0"), "longer value");
}

// Short values live in the node, longer ones apart: a value growing past its place, shrinking
// back, replaced by its own text and erased keeps every entry right (and, under the sanitizers,
// frees each block once).
TEST(HashTable, ValuesGrowAndShrinkInAndOutOfTheirNode) {
    hash_table t;
    const std::string long_value(100, 'v');
    const char* steps[] = {"", "short", "exactly15chars!", "sixteen chars!!!", long_value.c_str(), "s", "", long_value.c_str()};
    for (int k = 0; k < 50; k++) {
        std::string key = "k" + std::to_string(k);
        for (const char* v : steps) {
            ASSERT_EQ(t.set(key.c_str(), v), 1);
            ASSERT_EQ(value_of(t, key.c_str()), v);
        }
        char* own = nullptr;
        ASSERT_EQ(t.get(key.c_str(), &own), 1);
        ASSERT_EQ(t.set(key.c_str(), own + 90), 1);  // a part of its own text
        EXPECT_EQ(value_of(t, key.c_str()), std::string(10, 'v'));
    }
    expect_consistent(t);
    for (int k = 0; k < 50; k += 2) ASSERT_EQ(t.erase(("k" + std::to_string(k)).c_str()), 1);
    EXPECT_EQ(t.count(), 25);
    EXPECT_EQ(value_of(t, "k1"), std::string(10, 'v'));
}

TEST(HashTable, SetReplacesAndNullIsEmpty) {
    hash_table t;
    EXPECT_EQ(t.set("k", "one"), 1);
    EXPECT_EQ(t.set("k", "two"), 1);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(value_of(t, "k"), "two");
    EXPECT_EQ(t.set("n", nullptr), 1);
    EXPECT_EQ(value_of(t, "n"), "");
    EXPECT_EQ(t.set("", "empty key"), 1);
    EXPECT_EQ(value_of(t, ""), "empty key");
    EXPECT_EQ(t.set(nullptr, "x"), 0);
    EXPECT_EQ(t.count(), 3);

    char* v = reinterpret_cast<char*>(1);
    EXPECT_EQ(t.get("missing", &v), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(t.get("k", nullptr), 1);
    EXPECT_EQ(t.get(nullptr, &v), 0);
    EXPECT_EQ(t.find(nullptr), nullptr);
    EXPECT_EQ(t.erase(nullptr), 0);
    expect_consistent(t);
}

// 'Key' and 'key' share bucket 0 of a 5-bucket table: a lookup or removal in another case must
// neither find nor remove the other entry.
TEST(HashTable, KeysMatchExactlyEvenInOneBucket) {
    hash_table t(5, 0);
    ASSERT_EQ(hash_table::hash_key("Key", 5), hash_table::hash_key("key", 5));
    t.set("Key", "upper");
    t.set("key", "lower");
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(value_of(t, "Key"), "upper");
    EXPECT_EQ(value_of(t, "key"), "lower");
    EXPECT_EQ(t.find("kEY"), nullptr);
    EXPECT_EQ(t.find("KEY"), nullptr);
    EXPECT_EQ(t.erase("KEY"), 0);
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.erase("key"), 1);
    EXPECT_EQ(value_of(t, "Key"), "upper");
    EXPECT_EQ(value_of(t, "key"), "<absent>");
    expect_consistent(t);
}

TEST(HashTable, WalkOrderWithinABucket) {
    // One bucket: the first key stays first, then the newest, then older ones.
    hash_table t(1, 0);
    for (const char* k : {"a", "b", "c", "d"}) t.set(k, k);
    int32_t n = 0;
    EXPECT_EQ(all_keys(t), (std::vector<std::string>{"a", "d", "c", "b"}));
    EXPECT_EQ(t.max_depth, 4);

    // Removing the first node hands its chain length to the next one.
    EXPECT_EQ(t.erase("a"), 1);
    EXPECT_EQ(t.buckets[0]->chain_length, 3);
    EXPECT_EQ(all_keys(t), (std::vector<std::string>{"d", "c", "b"}));
    EXPECT_EQ(t.erase("c"), 1);
    EXPECT_EQ(t.erase("b"), 1);
    EXPECT_EQ(t.erase("d"), 1);
    EXPECT_EQ(t.buckets[0], nullptr);
    EXPECT_EQ(t.used_buckets, 0);
    EXPECT_EQ(t.max_depth, 4);  // a high-water mark
    EXPECT_EQ(t.keys(&n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(HashTable, SmallTablesNeverGrow) {
    hash_table t(199, 0);
    char key[32];
    for (int i = 0; i < 5000; i++) {
        std::snprintf(key, sizeof key, "k%d", i);
        ASSERT_EQ(t.set(key, key), 1);
    }
    EXPECT_EQ(t.table_size, 199);
    EXPECT_EQ(t.count(), 5000);
    EXPECT_EQ(t.needs_resize(), 0);
    expect_consistent(t);
}

TEST(HashTable, GrowsByStepsAndKeepsEveryEntry) {
    hash_table t;
    char key[32], val[32];
    // By steps of 100 below 2,000 buckets...
    int i = 0;
    for (; i < 3000; i++) {
        std::snprintf(key, sizeof key, "key%d", i);
        std::snprintf(val, sizeof val, "v%d", i * 7);
        ASSERT_EQ(t.set(key, val), 1);
    }
    t.table();
    EXPECT_GT(t.table_size, 250);
    EXPECT_LT(t.table_size, 2000);
    EXPECT_EQ((t.table_size - 250) % 100, 0);
    // ... then by doubling.
    int32_t first_big = 0;  // the step that reached 2,000 buckets
    for (; i < 20000; i++) {
        std::snprintf(key, sizeof key, "key%d", i);
        std::snprintf(val, sizeof val, "v%d", i * 7);
        ASSERT_EQ(t.set(key, val), 1);
        t.table();  // each key in place: the growth steps show one by one
        if (!first_big && t.table_size >= 2000) first_big = t.table_size;
    }
    ASSERT_GE(first_big, 2000);
    EXPECT_LT(first_big, 2100);
    EXPECT_EQ((first_big - 250) % 100, 0);
    int32_t halved = t.table_size;
    while (halved > first_big && halved % 2 == 0) halved /= 2;
    EXPECT_EQ(halved, first_big) << t.table_size;
    EXPECT_GT(t.table_size, first_big);
    // Growth keeps the mean chain length near the maximum load.
    EXPECT_LE(static_cast<double>(t.total_nodes) / t.used_buckets, 2.5 + 0.1);
    expect_consistent(t);
    for (i = 0; i < 20000; i++) {
        std::snprintf(key, sizeof key, "key%d", i);
        std::snprintf(val, sizeof val, "v%d", i * 7);
        ASSERT_EQ(value_of(t, key), val);
    }
    // Without the resize flag the table stays as it is.
    int32_t size = t.table_size;
    for (int i = 0; i < 5000; i++) {
        std::snprintf(key, sizeof key, "more%d", i);
        t.set(key, "x", 0);
    }
    EXPECT_EQ(t.table_size, size);
}

TEST(HashTable, ResizeRules) {
    hash_table t(300, 0);
    EXPECT_EQ(t.resize(0, 0), 0);
    EXPECT_EQ(t.resize(-1, 0), 1);
    EXPECT_EQ(t.table_size, 150);  // half
    EXPECT_EQ(t.resize(-1, 0), 1);
    EXPECT_EQ(t.table_size, 100);  // never below the grow step
    t.grow_step = 0;
    EXPECT_EQ(t.resize(1, 0), 1);
    EXPECT_EQ(t.table_size, 200);  // doubling without a step
}

// Random operations against a std::map: contents and structure agree throughout.
TEST(HashTable, AgreesWithAModel) {
    hash_table t(200, 0);
    std::map<std::string, std::string> model;
    std::mt19937 rng(123);
    for (int step = 0; step < 40000; step++) {
        std::string key = "k" + std::to_string(rng() % 3000);
        switch (rng() % 3) {
        case 0:
        case 1: {
            std::string v = std::to_string(rng());
            ASSERT_EQ(t.set(key.c_str(), v.c_str()), 1);
            model[key] = v;
            break;
        }
        case 2:
            ASSERT_EQ(t.erase(key.c_str()), model.erase(key) ? 1 : 0);
            break;
        }
        if (step % 5000 == 0) expect_consistent(t);
    }
    expect_consistent(t);
    ASSERT_EQ(t.count(), static_cast<int32_t>(model.size()));
    for (const auto& [k, v] : model) ASSERT_EQ(value_of(t, k.c_str()), v);

    char** keys = nullptr;
    char** values = nullptr;
    int32_t n = t.keys_values(&keys, &values);
    ASSERT_EQ(n, t.count());
    std::map<std::string, std::string> walked;
    for (int32_t i = 0; i < n; i++) walked[keys[i]] = values[i];
    EXPECT_EQ(walked, model);
    // Keys, values and pairs come in the same walk order.
    std::vector<std::string> k2 = all_keys(t), v2 = all_values(t);
    ASSERT_EQ(k2.size(), static_cast<size_t>(n));
    ASSERT_EQ(v2.size(), static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
        EXPECT_EQ(k2[i], keys[i]);
        EXPECT_EQ(v2[i], values[i]);
    }
    // Arrays given in must be NULL.
    EXPECT_EQ(t.keys_values(&keys, &values), 0);
    free_string_array(&keys, n);
    free_string_array(&values, n);
}

// Big tables find keys through the lookup index: it must agree with the buckets through growth,
// erasures (dead slots), rebuilds and a clear, and never find an erased key.
TEST(HashTable, LookupIndexAgreesWithAModel) {
    hash_table t(200, 0);
    std::map<std::string, std::string> model;
    std::mt19937 rng(7);
    auto check = [&] {
        expect_consistent(t);
        ASSERT_EQ(t.count(), static_cast<int32_t>(model.size()));
        if (t.index_mask) {
            EXPECT_EQ(t.index_live, static_cast<uint32_t>(t.count()));
        }
        for (const auto& [k, v] : model) ASSERT_EQ(value_of(t, k.c_str()), v) << k;
    };
    // Text keys, then integer keys among keys that only look like integers: each must find
    // itself and no other.
    auto key_of = [](int round, int i) -> std::string {
        if (round == 0) return "key" + std::to_string(i);
        switch (i % 6) {
            case 0: return std::to_string(i);
            case 1: return std::to_string(-i);
            case 2: return "0" + std::to_string(i);
            case 3: return "+" + std::to_string(i);
            case 4: return std::to_string(i) + "123456789012345";  // past 18 digits from i 10000 on
            default: return std::to_string(static_cast<int64_t>(i) * 4096);
        }
    };
    for (int round = 0; round < 3; round++) {
        // Fill past the index threshold, then churn: erase and re-add so dead slots pile up.
        for (int i = 0; i < 6000; i++) {
            std::string key = key_of(round % 2, i);
            ASSERT_EQ(t.set(key.c_str(), key.c_str()), 1);
            model[key] = key;
        }
        check();
        EXPECT_NE(t.index_mask, 0u);
        for (int step = 0; step < 60000; step++) {
            std::string key = key_of(round % 2, static_cast<int>(rng() % 9000));
            if (rng() % 2) {
                ASSERT_EQ(t.erase(key.c_str()), model.erase(key) ? 1 : 0) << key;
                ASSERT_EQ(t.find(key.c_str()), nullptr) << key;
            } else {
                std::string v = std::string(rng() % 40, 'v') + std::to_string(step);
                ASSERT_EQ(t.set(key.c_str(), v.c_str()), 1);
                model[key] = v;
            }
        }
        check();
        t.clear();
        model.clear();
        EXPECT_EQ(t.find("key1"), nullptr);
        check();
    }
}

// New keys of a big table wait to be placed until the buckets are needed; then every bucket,
// chain order, count and growth step is what placing each key at once gives. The same random
// sets (new keys, overwrites, sets without the growth check), erases, walks and clears on two
// tables, one placing at once, compared every so often.
TEST(HashTable, PlacingLaterGivesTheSameBuckets) {
    struct Restore {
        ~Restore() { hash_table::defer_placing = true; }
    } restore;
    hash_table later(200, 0), now(200, 0);
    std::mt19937 rng(11);
    auto on_both = [&](auto&& op) {
        hash_table::defer_placing = true;
        op(later);
        hash_table::defer_placing = false;
        op(now);
    };
    auto walk = [](hash_table& t) {
        std::vector<std::string> order;
        hash_node** b = t.table();
        for (int32_t i = 0; i < t.table_size; i++)
            for (hash_node* n = b[i]; n; n = n->next) order.push_back(std::string(n->key) + "=" + n->value);
        return order;
    };
    bool deferred = false;
    for (int step = 1; step <= 120000; step++) {
        std::string key = std::to_string(rng() % 40000);
        uint32_t what = rng() % 100;
        if (what < 70) {
            std::string value(rng() % 24, 'v');
            on_both([&](hash_table& t) { ASSERT_EQ(t.set(key.c_str(), value.c_str()), 1); });
        } else if (what < 72) {
            on_both([&](hash_table& t) { ASSERT_EQ(t.set(key.c_str(), "x", 0), 1); });
        } else if (what < 80) {
            on_both([&](hash_table& t) { t.erase(key.c_str()); });
        } else if (what < 81 && rng() % 8 == 0) {
            on_both([&](hash_table& t) {
                int32_t n = 0;
                char** keys = t.keys(&n);
                free_string_array(&keys, n);
            });
        } else {
            hash_node* a = later.find(key.c_str());
            hash_node* b = now.find(key.c_str());
            ASSERT_EQ(a == nullptr, b == nullptr) << key;
            if (a) {
                ASSERT_STREQ(a->value, b->value) << key;
            }
        }
        if (later.pending_head) deferred = true;
        if (step % 7919 == 0) {
            ASSERT_EQ(walk(later), walk(now)) << step;
            ASSERT_EQ(later.table_size, now.table_size);
            ASSERT_EQ(later.used_buckets, now.used_buckets);
            ASSERT_EQ(later.max_depth, now.max_depth);
            ASSERT_EQ(later.count(), now.count());
            expect_consistent(later);
        }
        if (step % 50000 == 0) on_both([](hash_table& t) { t.clear(); });
    }
    EXPECT_TRUE(deferred);  // keys did wait
    EXPECT_EQ(walk(later), walk(now));
}

TEST(HashTable, ClearKeepsTheBucketArray) {
    hash_table t;
    for (int i = 0; i < 3000; i++) t.set(std::to_string(i).c_str(), "v");
    int32_t size = t.table_size;
    EXPECT_EQ(t.clear(), 1);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.used_buckets, 0);
    EXPECT_EQ(t.max_depth, 0);
    EXPECT_EQ(t.table_size, size);
    EXPECT_EQ(value_of(t, "5"), "<absent>");
    t.set("again", "yes");
    EXPECT_EQ(value_of(t, "again"), "yes");
    expect_consistent(t);
}

TEST(HashTable, LinearSearches) {
    hash_table t(1, 0);  // one bucket: walk order is "alpha", then newest first
    t.set("alpha", "abcdef");
    t.set("beta", "xyz");
    t.set("gamma", "ABCxyz");
    t.set("delta", "abc");

    char* v = nullptr;
    EXPECT_EQ(t.find_key_linear("BETA", &v, 0), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(t.find_key_linear("BETA", &v, 1), 1);
    EXPECT_STREQ(v, "xyz");
    EXPECT_EQ(t.find_key_linear("", &v, 1), 0);
    EXPECT_EQ(t.find_key_linear(nullptr, &v, 1), 0);

    // Walk order: alpha, delta, gamma, beta.
    EXPECT_STREQ(t.find_value("abc", 0, 0, 0), "delta");
    EXPECT_STREQ(t.find_value("abc", 0, 3, 0), "alpha");
    EXPECT_STREQ(t.find_value("abc", 0, 3, 1), "alpha");
    EXPECT_STREQ(t.find_value("abc", 0, 3, 2), "delta");
    EXPECT_EQ(t.find_value("abc", 0, 3, 3), nullptr);
    EXPECT_STREQ(t.find_value("abc", 1, 3, 3), "gamma");
    EXPECT_STREQ(t.find_value("ABCDEF", 1, 0, 0), "alpha");
    EXPECT_EQ(t.find_value("ABCDEF", 0, 0, 0), nullptr);
    EXPECT_EQ(t.find_value("", 0, 0, 0), nullptr);
    EXPECT_EQ(t.find_value(nullptr, 0, 0, 0), nullptr);
}

TEST(HashTable, TrimValues) {
    const struct {
        const char* set;
        int mode;
        const char* expected;
    } cases[] = {{nullptr, 0, "x y"}, {"", 1, "x y \t"}, {" \t", 2, "\t x y"}, {"\t x", 0, "y"}, {nullptr, 3, "\t x y \t"}};
    for (const auto& c : cases) {
        hash_table t;
        t.set("k", "\t x y \t");
        EXPECT_EQ(t.trim_values(c.set, c.mode), 0);
        EXPECT_EQ(value_of(t, "k"), c.expected) << "mode " << c.mode;
    }
}

// Values of a binary table are words: never copied, freed or walked.
// What was read from a table is current exactly while its stamp stands: every change renews it
// (a value rewritten in its own place, a rebuild that only reorders the walk), reads leave it, and
// no two tables share one.
TEST(HashTable, StampMarksEveryChange) {
    hash_table t(250, 0);
    hash_table other(250, 0);
    EXPECT_NE(t.stamp, other.stamp);
    std::vector<uint64_t> seen{t.stamp, other.stamp};
    auto changed = [&](const char* what) {
        for (uint64_t s : seen) EXPECT_NE(t.stamp, s) << what;
        seen.push_back(t.stamp);
    };
    t.set("a", "long enough to sit in a block of its own");
    changed("new key");
    t.set("a", "short");  // fits where the old value was
    changed("value rewritten in place");
    char* value = nullptr;
    uint64_t before = t.stamp;
    ASSERT_TRUE(t.get("a", &value));
    EXPECT_NE(t.find("a"), nullptr);
    EXPECT_FALSE(t.get("missing", &value));
    EXPECT_FALSE(t.erase("missing"));
    char** keys = nullptr;
    char** values = nullptr;
    int32_t n = t.keys_values(&keys, &values);
    EXPECT_EQ(n, 1);
    free_string_array(&keys, n);
    free_string_array(&values, n);
    EXPECT_EQ(t.stamp, before) << "reads and a miss change nothing";
    t.erase("a");
    changed("erase");
    t.set("b", " padded ");
    t.trim_values(nullptr, 0);
    changed("trim");
    t.touch();
    changed("touch");
    ASSERT_EQ(t.resize(+1, 0), 1);
    changed("rebuild");
    t.clear();
    changed("clear");
}

TEST(HashTable, BinaryTables) {
    static char word_a[] = "not a heap block";
    int local = 5;
    {
        hash_table t(10, 1);
        EXPECT_EQ(t.set("a", word_a), 1);
        EXPECT_EQ(t.set("b", reinterpret_cast<char*>(&local)), 1);
        EXPECT_EQ(t.set("a", word_a), 1);
        char* v = nullptr;
        EXPECT_EQ(t.get("b", &v), 1);
        EXPECT_EQ(v, reinterpret_cast<char*>(&local));
        int32_t n = 7;
        EXPECT_EQ(t.values(&n), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(t.keys(&n), nullptr);
        char** k = nullptr;
        char** vals = nullptr;
        EXPECT_EQ(t.keys_values(&k, &vals), 0);
        EXPECT_EQ(t.find_key_linear("a", &v, 0), 0);
        EXPECT_EQ(t.find_value("not a heap block", 0, 0, 0), nullptr);
        t.trim_values("n", 0);
        EXPECT_STREQ(word_a, "not a heap block");
        EXPECT_EQ(t.erase("a"), 1);
    }  // the destructor must not free the words (the sanitizer would report it)
    EXPECT_EQ(local, 5);
}

// ---- Reports ----------------------------------------------------------------------------------
TEST(HashTableReports, Statistics) {
    hash_table t(5, 0);
    t.set("Key", "1");
    t.set("key", "2");
    std::string out = captured([](hash_table& h) { h.statistics(); }, t);
    std::string expected = "2 entries in table, 5 bucket(s) (20.00% use)\n"
                           "Buckets with  0 or more entries: 4\t(Total: 0)\n"
                           "Buckets with  1 or more entries: 0\t(Total: 0)\n"
                           "Buckets with  2 or more entries: 1\t(Total: 2)\n";
    for (int k = 3; k <= 10; k++) {
        char line[64];
        std::snprintf(line, sizeof line, "Buckets with %2d or more entries: 0\t(Total: 0)\n", k);
        expected += line;
    }
    expected += "Mean search distance per entry: 2.00\n";
    EXPECT_EQ(out, expected);

    // Eleven or more entries fall into the last class; its total is what the others leave.
    hash_table one(1, 0);
    for (int i = 0; i < 12; i++) one.set(std::to_string(i).c_str(), "v");
    out = captured([](hash_table& h) { h.statistics(); }, one);
    EXPECT_NE(out.find("Buckets with 10 or more entries: 1\t(Total: 12)\n"), std::string::npos);
    EXPECT_NE(out.find("Mean search distance per entry: 12.00\n"), std::string::npos);

    hash_table empty(3, 0);
    out = captured([](hash_table& h) { h.statistics(); }, empty);
    EXPECT_EQ(out.rfind("0 entries in table, 3 bucket(s) (0.00% use)\n", 0), 0u);
    EXPECT_NE(out.find("Mean search distance per entry: 0.00\n"), std::string::npos);
}

TEST(HashTableReports, DumpListsEveryBucketOnce) {
    hash_table t(20, 0);
    for (int i = 0; i < 30; i++) t.set(("key" + std::to_string(i)).c_str(), "a value longer than twenty chars, cut at thirty");
    t.set("short", "tiny");
    std::string out = captured([](hash_table& h) { h.dump(1000, 1, 0); }, t);
    EXPECT_EQ(out.rfind("<pre>\n", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 7), "</pre>\n");
    size_t buckets = 0, nodes = 0;
    for (size_t p = 0; (p = out.find("Bucket(", p)) != std::string::npos; p++) buckets++;
    for (size_t p = 0; (p = out.find(" key:'", p)) != std::string::npos; p++) nodes++;
    EXPECT_EQ(buckets, static_cast<size_t>(t.used_buckets));
    EXPECT_EQ(nodes, 31u);
    EXPECT_NE(out.find("=> 'a value longer than twenty cha...'\n"), std::string::npos);
    EXPECT_NE(out.find("key:'short' => 'tiny'\n"), std::string::npos);
    char stats[128];
    std::snprintf(stats, sizeof stats, "Root size:20 Found:%d (%.2f%%) Max depth:%d Nodes:31\n", t.used_buckets,
                  100.0 * t.used_buckets / 20, t.max_depth);
    EXPECT_NE(out.find(stats), std::string::npos);
    EXPECT_NE(out.find(std::string(70, '-') + "\nhash_table object:0x"), std::string::npos);

    // Quiet: only key and value per node.
    hash_table q(1, 0);
    q.set("k1", "v1");
    q.set("k2", nullptr);
    out = captured([](hash_table& h) { h.dump(0, 0, 1); }, q);
    EXPECT_EQ(out, "k1 v1\nk2 \n");
}

TEST(HashTableReports, DumpFields) {
    hash_table t(3, 0);
    t.set("hello", "world");  // bucket 116 % 3... whichever: one root shows its key
    std::string out = captured([](hash_table& h) { h.dump_fields(10); }, t);
    EXPECT_NE(out.find("table size:\t3\n"), std::string::npos);
    EXPECT_NE(out.find("bucket_count:\t1\ntotal nodes:\t1\nmax_depth:\t1\nis_binary:\tFalse\nignore_case:\tTrue\n"),
              std::string::npos);
    size_t roots = 0;
    for (size_t p = 0; (p = out.find("root node: ", p)) != std::string::npos; p++) roots++;
    EXPECT_EQ(roots, 3u);  // at most the table size
    int32_t idx = hash_table::hash_key("hello", 3);
    EXPECT_NE(out.find("root node: " + std::to_string(idx) + "->0x"), std::string::npos);
    EXPECT_NE(out.find(" 'hello'\n"), std::string::npos);
    EXPECT_NE(out.find("root node: " + std::to_string((idx + 1) % 3) + "->0x0 ''\n"), std::string::npos);
}

}  // namespace
