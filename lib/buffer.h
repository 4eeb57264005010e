// Text builder: characters collect in a fixed block that is appended to a heap result each time
// it fills, so a long text costs one reallocation per block instead of one per character.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t BUFFER_DEFAULT_SIZE = 8192;

class Buffer {
public:
    int32_t capacity;     // block size; 0 when the block could not be allocated
    int32_t used;         // characters in the block
    char* blk;            // capacity + 1 bytes
    char* result;         // accumulated heap text, NULL until the first flush
    int32_t add_count;    // addstr and addchar calls
    int32_t flush_count;
    size_t result_len;    // strlen(result), kept so that a flush does not rescan the result
    bool too_long;        // the text would have passed the value limit: what follows is dropped

    Buffer();
    explicit Buffer(int32_t size);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void addstr(const char* text);
    void addchar(char c) {
        if (capacity <= 0) no_block_stop(nullptr);
        ++add_count;
        blk[used++] = c;
        blk[used] = '\0';  // block() stays a terminated text
        if (used >= capacity) flush();
    }
    void flush();
    // The finished text (the caller frees it); the Buffer can then be filled again. NULL for a
    // Buffer without a block, and for a text that passed the value limit (too_long tells which;
    // release clears it).
    char* release();
    char* block() { return blk; }

private:
    [[noreturn]] void no_block_stop(const char* text) const;
};

// The same over a block and counters that the caller holds; block has block_size + 1 bytes.
// A flush that would pass the value limit frees *result and leaves it NULL.
void add_to_block(char** result, const char* text, char* block, int32_t* used, int32_t block_size);
void flush_block(char** result, char* block, int32_t* used, const char* unused);
