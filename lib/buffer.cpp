// buffer.cpp -- a text builder that grows its result a block at a time.
#include "lib/buffer.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/strings.h"

// Builds long texts by filling a fixed block and appending it to a growing heap string whenever it
// is full. The class keeps the block, the counters and the result length itself, while the two
// free functions at the end do the same on storage the caller holds. Text goes in through addstr,
// flush moves it to the result, and release flushes the rest and hands the string over. A text
// beyond the value limit is discarded, not truncated.
Buffer::Buffer()
    : capacity(0), used(0), blk(nullptr), result(nullptr), add_count(0), flush_count(0),
      result_len(0), too_long(false) {
    blk = static_cast<char*>(std::malloc(static_cast<size_t>(BUFFER_DEFAULT_SIZE) + 1));
    if (blk) {
        blk[0] = '\0';
        capacity = BUFFER_DEFAULT_SIZE;
    }
}

Buffer::Buffer(int32_t size)
    : capacity(0), used(0), blk(nullptr), result(nullptr), add_count(0), flush_count(0),
      result_len(0), too_long(false) {
    // The extra byte holds the terminator when the block is full. A size of zero or less, or a
    // failed allocation, falls through to the default size.
    if (size > 0) blk = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    if (blk) {
        capacity = size;
        return;
    }
    blk = static_cast<char*>(std::calloc(static_cast<size_t>(BUFFER_DEFAULT_SIZE) + 1, 1));
    if (!blk) fatal_exit("FATAL: Malloc failed in ::Buffer()", MOXEL_FATAL_EXIT);
    capacity = BUFFER_DEFAULT_SIZE;
}

Buffer::~Buffer() {
    std::free(blk);  // never the result: it may belong to a caller already
    blk = nullptr;
    result = nullptr;
    capacity = used = add_count = flush_count = 0;
    result_len = 0;
}

void Buffer::no_block_stop(const char* text) const {
    std::printf("FATAL: Buffer::addstr() s:%s buflen:%" PRId32 "\n", text ? text : "(null)",
                capacity);
    fatal_exit(nullptr, MOXEL_FATAL_EXIT);
}

void Buffer::addstr(const char* text) {
    if (!text || capacity <= 0) no_block_stop(text);
    ++add_count;
    while (*text) {
        size_t room = static_cast<size_t>(capacity - used);
        // Copies no more than fits, so long input is cut into block-sized pieces. With capacity 4,
        // "abcdef" copies 4, flushes, then leaves "ef" in the block.
        size_t n = strnlen(text, room);
        std::memcpy(blk + used, text, n);
        used += static_cast<int32_t>(n);
        text += n;
        // Flushing as soon as the block is full keeps used below capacity between calls; addchar
        // relies on that when it stores without checking first.
        if (used >= capacity) flush();
    }
    blk[used] = '\0';
}

void Buffer::flush() {
    if (capacity <= 0) return;
    ++flush_count;
    blk[used] = '\0';
    size_t add = std::strlen(blk);  // a NUL in the block ends the text there
    if (too_long || result_len + add > g_moxel_value_limit || result_len + add > MOXEL_MAX_VALUE) {
        // Stays set until release, so later flushes only empty the block.
        too_long = true;
        std::memset(blk, 0, static_cast<size_t>(used) + 1);
        used = 0;
        return;
    }
    // An empty block still allocates one byte, which is why releasing an unused Buffer gives ""
    // rather than null.
    char* grown = static_cast<char*>(std::realloc(result, result_len + add + 1));
    if (!grown) fatal_exit("FATAL: Malloc failed in Buffer::flush()\n", MOXEL_FATAL_EXIT);
    std::memcpy(grown + result_len, blk, add);
    result_len += add;
    grown[result_len] = '\0';
    result = grown;
    std::memset(blk, 0, static_cast<size_t>(used) + 1);  // nothing past used+1 was written
    used = 0;
}

char* Buffer::release() {
    if (capacity <= 0) return nullptr;
    // Must come before too_long is tested, since this last flush may be the one that passes the
    // limit.
    flush();
    char* text = result;
    result = nullptr;
    result_len = 0;
    if (too_long) {
        std::free(text);
        text = nullptr;
        too_long = false;
    }
    return text;
}

// A partly filled block stays with the caller, who must finish with flush_block to get the tail
// into *result.
void add_to_block(char** result, const char* text, char* block, int32_t* used, int32_t block_size) {
    if (!result || !text || !block || !used || block_size < 1) return;
    if (*used < 0 || *used >= block_size) flush_block(result, block, used, nullptr);
    for (; *text; ++text) {
        block[(*used)++] = *text;
        if (*used >= block_size) {
            block[*used] = '\0';
            flush_block(result, block, used, nullptr);
        }
    }
}

void flush_block(char** result, char* block, int32_t* used, const char* /*unused*/) {
    if (!result || !block || !used) return;
    if (block[0] != '\0' && *used >= 1) {
        size_t n = strnlen(block, static_cast<size_t>(*used));
        // No length is kept between calls, so the result is measured again at each flush.
        size_t old = *result ? std::strlen(*result) : 0;
        if (old + n > g_moxel_value_limit || old + n > MOXEL_MAX_VALUE) {
            std::free(*result);
            *result = nullptr;
            std::memset(block, 0, static_cast<size_t>(*used));
            *used = 0;
            return;
        }
        char* grown = static_cast<char*>(std::realloc(*result, old + n + 1));
        if (!grown) fatal_exit("FATAL: Malloc failed in flush_block()\n", MOXEL_FATAL_EXIT);
        std::memcpy(grown + old, block, n);
        grown[old + n] = '\0';
        *result = grown;
        std::memset(block, 0, static_cast<size_t>(*used));
    }
    *used = 0;
}
