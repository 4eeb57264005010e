// The one table of memory blocks that the interpreter handed out to scripts by address (malloc
// blocks, struct blocks), and the checks every raw-memory command makes before it touches an
// address: writes only inside one live object, frees only at a live block's start, reads from any
// readable range.
#pragma once

#include <cstddef>
#include <cstdint>

struct moxelInterp;
struct moxelVar;

enum : int {
    MOXEL_BLOCK_NONE = 0,
    MOXEL_BLOCK_MALLOC = 1,  // malloc: freed by free
    MOXEL_BLOCK_STRUCT = 2,  // a struct's data block: freed with the struct
};

// Registers a block of size usable bytes (a block already registered at start is replaced).
void moxelLiveBlockAdd(const void* start, size_t size, int kind);
// Forgets the block that starts at start; false when no live block starts there.
bool moxelLiveBlockRemove(const void* start);
// The kind of the live block that starts exactly at address (MOXEL_BLOCK_NONE when none); *size
// (may be NULL) gets its size.
int moxelLiveBlockAt(uintptr_t address, size_t* size);
// The kind of the one live block that holds all of [address, address + n), MOXEL_BLOCK_NONE when
// no single block does (n 0 counts as 1).
int moxelLiveBlockHolding(uintptr_t address, size_t n);
// The number of live blocks (tests).
size_t moxelLiveBlockCount();

// The variable on the interpreter's frames whose value text holds all of [address, address + n)
// (the text's bytes, not its terminator; a binary value its size bytes); NULL when none.
moxelVar* moxelLiveValueHolding(moxelInterp* interp, uintptr_t address, size_t n);

// Where a raw write of n bytes at address may go.
enum : int {
    MOXEL_WRITE_REFUSED = 0,
    MOXEL_WRITE_BLOCK = 1,  // inside one live block
    MOXEL_WRITE_VALUE = 2,  // inside a variable's value text (*var set): commit the edit after it
};
int moxelRawWriteTarget(moxelInterp* interp, uintptr_t address, size_t n, moxelVar** var);

// Raw reads: any mapped readable range (checked, never a fault).
bool moxelMemoryReadable(uintptr_t address, size_t n);
bool moxelReadMemory(uintptr_t address, void* out, size_t n);
