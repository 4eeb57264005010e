// Parse cache: a hash table of parsed texts (hash, then a full compare), least recently used out
// first once the entry count or the byte budget is exceeded. Entries in use by a running
// evaluation or held by a parent survive eviction until their last reference goes.
#include "core/parse_cache.h"

#include <cstdlib>
#include <cstring>

#include "core/compile.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/vars.h"
#include "core/parser.h"
#include "lib/digest.h"
#include "lib/strings.h"

namespace {

constexpr int kBuckets = 4096;  // power of two
constexpr int kMaxEntries = 2048;
constexpr int64_t kMaxBytes = 16 * 1024 * 1024;

struct Cache {
    moxelParsed* buckets[kBuckets];
    moxelParsed* lru_head;  // most recently used
    moxelParsed* lru_tail;
    int entries;
    int64_t bytes;
    uint64_t lookups;
    uint64_t hits;
};

Cache g_cache;

}  // namespace

struct moxelBracketMemo {
    int32_t refs;
    uint32_t count;
    moxelBracketSpan spans[1];
};

namespace {

void memo_release(moxelBracketMemo* memo) {
    if (memo && --memo->refs == 0) std::free(memo);
}


int64_t entry_bytes(const moxelParsed* e) {
    return static_cast<int64_t>(sizeof *e) + (e->len + 1) * (e->braced_expr ? 2 : 1) +
           static_cast<int64_t>(e->count) * static_cast<int64_t>(sizeof(moxelToken)) +
           static_cast<int64_t>(moxelPlanBytes(e)) +
           (e->brackets ? static_cast<int64_t>(e->brackets->count * sizeof(moxelBracketSpan)) : 0);
}

void lru_unlink(moxelParsed* e) {
    if (e->lru_prev) e->lru_prev->lru_next = e->lru_next;
    else g_cache.lru_head = e->lru_next;
    if (e->lru_next) e->lru_next->lru_prev = e->lru_prev;
    else g_cache.lru_tail = e->lru_prev;
    e->lru_prev = e->lru_next = nullptr;
}

void lru_push_front(moxelParsed* e) {
    e->lru_prev = nullptr;
    e->lru_next = g_cache.lru_head;
    if (g_cache.lru_head) g_cache.lru_head->lru_prev = e;
    g_cache.lru_head = e;
    if (!g_cache.lru_tail) g_cache.lru_tail = e;
}

// Takes the entry out of the table; it lives on while someone still holds it.
void evict(moxelParsed* e) {
    moxelParsed** link = &g_cache.buckets[e->hash & (kBuckets - 1)];
    while (*link && *link != e) link = &(*link)->chain;
    if (*link) *link = e->chain;
    e->chain = nullptr;
    lru_unlink(e);
    e->cached = false;
    --g_cache.entries;
    g_cache.bytes -= entry_bytes(e);
    moxelParseRelease(e);
}

// The scanner's log with the memo its spans lie in.
struct memo_log {
    moxelBracketLog log;
    moxelBracketMemo* memo;
};

// Both arrays grown by half again.
void grow_log(moxelBracketLog* log) {
    memo_log* owner = reinterpret_cast<memo_log*>(log);  // the log is its first member
    uint32_t room = log->room < 8 ? 8 : log->room + log->room / 2;
    moxelBracketMemo* memo = static_cast<moxelBracketMemo*>(
        std::realloc(owner->memo, sizeof(moxelBracketMemo) + (room - 1) * sizeof(moxelBracketSpan)));
    uint32_t* pending = static_cast<uint32_t*>(std::realloc(log->pending, room * sizeof(uint32_t)));
    if (!memo || !pending) moxelOutOfMemory("the parse cache");
    owner->memo = memo;
    log->spans = memo->spans;
    log->pending = pending;
    log->room = room;
}

// The text of a bracketed command of parent at offset `at`: it reads its brackets from the scans
// of its parent and of the parent's nearest enclosing texts.
void inherit_brackets(moxelParsed* e, const moxelParsed* parent, uint32_t at) {
    int n = 0;
    if (parent->brackets) {
        e->known_brackets[n] = parent->brackets;
        e->known_shift[n++] = at;
    }
    for (int i = 0; i < MOXEL_PARSE_KNOWN_BRACKETS && n < MOXEL_PARSE_KNOWN_BRACKETS; ++i) {
        if (!parent->known_brackets[i]) break;
        e->known_brackets[n] = parent->known_brackets[i];
        e->known_shift[n++] = parent->known_shift[i] + at;
    }
    for (int i = 0; i < n; ++i) ++e->known_brackets[i]->refs;
}

void tokenise(moxelParsed* e) {
    moxelParser ps;
    moxelParserInitSpan(&ps, e->text, static_cast<int>(e->len));
    moxelBracketSource known[MOXEL_PARSE_KNOWN_BRACKETS];
    for (int i = 0; i < MOXEL_PARSE_KNOWN_BRACKETS && e->known_brackets[i]; ++i) {
        known[i] = {e->known_brackets[i]->spans, e->known_brackets[i]->count, e->known_shift[i]};
        ps.known = known;
        ps.known_sources = i + 1;
    }
    memo_log log{{nullptr, nullptr, 0, 0, grow_log}, nullptr};
    ps.log = &log.log;
    int cap = 16;
    moxelToken* tokens = static_cast<moxelToken*>(std::malloc(sizeof(moxelToken) * cap));
    if (!tokens) moxelOutOfMemory("the parse cache");
    int n = 0;
    for (;;) {
        if (n == cap) {
            cap *= 2;
            moxelToken* grown = static_cast<moxelToken*>(std::realloc(tokens, sizeof(moxelToken) * cap));
            if (!grown) moxelOutOfMemory("the parse cache");
            tokens = grown;
        }
        moxelToken& t = tokens[n++];
        std::memset(&t, 0, sizeof t);
        const char* at = ps.p;
        if (moxelNextToken(&ps)) {
            t.type = PT_PARSE_ERROR;
            t.start = static_cast<uint32_t>(at - e->text);
            break;
        }
        t.type = static_cast<uint8_t>(ps.type);
        t.start = ps.start ? static_cast<uint32_t>(ps.start - e->text) : 0;
        t.len = static_cast<uint32_t>(moxelTokenLength(&ps));
        if (ps.type == PT_VAR && ps.has_subscript) {
            t.has_subscript = 1;
            t.sub_start = static_cast<uint32_t>(ps.subscript_start - e->text);
            t.sub_len = static_cast<uint32_t>(ps.subscript_len);
        }
        if (ps.type == PT_EXPAND) t.before_quote = ps.len > 0 && *ps.p == '"';
        if (ps.type == PT_EOF) break;
    }
    moxelToken* fitted = static_cast<moxelToken*>(std::realloc(tokens, sizeof(moxelToken) * n));
    e->tokens = fitted ? fitted : tokens;
    e->count = n;
    std::free(log.log.pending);
    if (log.memo && log.log.count == 0) {
        std::free(log.memo);
    } else if (log.memo) {
        log.memo->refs = 1;
        log.memo->count = log.log.count;
        e->brackets = log.memo;
    }
}

bool is_gap(int type) { return type == PT_SEP || type == PT_EOL; }

// Notes the shape "[...]" (blanks and line ends around it allowed): a condition, mostly.
void note_lone_bracket(moxelParsed* e) {
    e->lone_bracket = -1;
    const moxelToken* t = e->tokens;
    int i = 0;
    while (i < e->count && is_gap(t[i].type)) ++i;
    if (i >= e->count || t[i].type != PT_CMD) return;
    int at = i;
    for (++i; i < e->count && is_gap(t[i].type);) ++i;
    if (i == e->count - 1 && t[i].type == PT_EOF) e->lone_bracket = at;
}

// Notes the shape "expr {...}" (blanks and line ends around it allowed), which the evaluator
// runs without building words.
void note_braced_expr(moxelParsed* e) {
    int i = 0;
    const moxelToken* t = e->tokens;
    while (i < e->count && is_gap(t[i].type)) ++i;
    if (i + 2 >= e->count || t[i].type != PT_ESC || t[i].len != 4 || std::memcmp(e->text + t[i].start, "expr", 4) != 0)
        return;
    if (t[i + 1].type != PT_SEP || t[i + 2].type != PT_STR || t[i + 2].start == 0 || e->text[t[i + 2].start - 1] != '{')
        return;
    int body = i + 2;
    for (i = body + 1; i < e->count && is_gap(t[i].type);) ++i;
    if (i != e->count - 1 || t[i].type != PT_EOF) return;  // more words, or a piece joined on
    e->braced_expr = static_cast<char*>(std::malloc(t[body].len + 1));
    if (!e->braced_expr) moxelOutOfMemory("the parse cache");
    std::memcpy(e->braced_expr, e->text + t[body].start, t[body].len);
    e->braced_expr[t[body].len] = '\0';
}

}  // namespace

namespace {

moxelParsed* acquire(const char* text, size_t len, const moxelParsed* parent, uint32_t at) {
    if (!text || len > MOXEL_PARSE_CACHE_MAX_TEXT) return nullptr;
    ++g_cache.lookups;
    uint64_t h = quick_text_hash(text, len);
    for (moxelParsed* e = g_cache.buckets[h & (kBuckets - 1)]; e; e = e->chain) {
        if (e->hash == h && e->len == len && std::memcmp(e->text, text, len) == 0) {
            ++g_cache.hits;
            if (g_cache.lru_head != e) {
                lru_unlink(e);
                lru_push_front(e);
            }
            ++e->refs;
            return e;
        }
    }
    moxelParsed* e = static_cast<moxelParsed*>(std::calloc(1, sizeof(moxelParsed)));
    if (!e) moxelOutOfMemory("the parse cache");
    e->text = static_cast<char*>(std::malloc(len + 1));
    if (!e->text) moxelOutOfMemory("the parse cache");
    std::memcpy(e->text, text, len);
    e->text[len] = '\0';
    e->len = static_cast<uint32_t>(len);
    e->hash = h;
    if (parent) inherit_brackets(e, parent, at);
    tokenise(e);
    note_braced_expr(e);
    note_lone_bracket(e);
    e->plan = moxelCompilePlan(e);
    e->refs = 2;  // the cache's and the caller's
    e->cached = true;
    moxelParsed** bucket = &g_cache.buckets[h & (kBuckets - 1)];
    e->chain = *bucket;
    *bucket = e;
    lru_push_front(e);
    ++g_cache.entries;
    g_cache.bytes += entry_bytes(e);
    while ((g_cache.entries > kMaxEntries || g_cache.bytes > kMaxBytes) && g_cache.lru_tail &&
           g_cache.lru_tail != e)
        evict(g_cache.lru_tail);
    return e;
}

}  // namespace

moxelParsed* moxelParseAcquire(const char* text, size_t len) { return acquire(text, len, nullptr, 0); }

void moxelParseFree(moxelParsed* e) {
    for (int i = 0; i < e->count; ++i)
        if (e->tokens[i].child) moxelParseRelease(e->tokens[i].child);
    std::free(e->tokens);
    if (e->braced_program) moxelExprProgramRelease(e->braced_program);
    std::free(e->braced_expr);
    moxelFreePlan(e->plan);
    delete[] e->var_sites;
    memo_release(e->brackets);
    for (moxelBracketMemo* known : e->known_brackets) memo_release(known);
    std::free(e->text);
    std::free(e);
}

moxelVarSite* moxelParsedVarSites(moxelParsed* parsed) {
    if (!parsed->var_sites) parsed->var_sites = new moxelVarSite[static_cast<size_t>(parsed->count)];
    return parsed->var_sites;
}

moxelParsed* moxelParseChild(moxelParsed* parent, moxelToken* token) {
    if (token->child) return token->child;
    // The command's text lies inside the parent's: the brackets nested in it were matched by the
    // scan that matched its own "[" (the parent's or an enclosing text's).
    token->child = acquire(parent->text + token->start, token->len, parent, token->start);
    return token->child;
}

void moxelParseCacheStatsGet(moxelParseCacheStats* stats) {
    stats->lookups = g_cache.lookups;
    stats->hits = g_cache.hits;
    stats->entries = g_cache.entries;
    stats->bytes = g_cache.bytes;
}

void moxelParseCacheClear() {
    while (g_cache.lru_tail) evict(g_cache.lru_tail);
}
