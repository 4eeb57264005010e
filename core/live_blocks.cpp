// The table of live blocks (see live_blocks.h). One interpreter thread: no lock.
#include "core/live_blocks.h"

#include <cstring>
#include <iterator>
#include <map>

#include "core/interp.h"
#include "core/vars.h"
#include "platform/memory_access.h"

namespace {

struct block_entry {
    size_t size;
    int kind;
};

// Start address to entry; ordered, so the block that may hold an address is found at once. The
// table lives as long as the process: blocks a script never freed stay owned by it to the end.
std::map<uintptr_t, block_entry>& blocks() {
    static auto* table = new std::map<uintptr_t, block_entry>;
    return *table;
}

// [address, address + n) inside [start, start + size), without overflow.
bool inside(uintptr_t address, size_t n, uintptr_t start, size_t size) {
    if (address < start) return false;
    uintptr_t offset = address - start;
    return offset <= size && n <= size - offset;
}

}  // namespace

void moxelLiveBlockAdd(const void* start, size_t size, int kind) {
    if (start == nullptr) return;
    blocks()[reinterpret_cast<uintptr_t>(start)] = block_entry{size, kind};
}

bool moxelLiveBlockRemove(const void* start) { return blocks().erase(reinterpret_cast<uintptr_t>(start)) > 0; }

int moxelLiveBlockAt(uintptr_t address, size_t* size) {
    auto found = blocks().find(address);
    if (found == blocks().end()) return MOXEL_BLOCK_NONE;
    if (size) *size = found->second.size;
    return found->second.kind;
}

int moxelLiveBlockHolding(uintptr_t address, size_t n) {
    if (n == 0) n = 1;
    auto& table = blocks();
    auto after = table.upper_bound(address);
    if (after == table.begin()) return MOXEL_BLOCK_NONE;
    auto block = std::prev(after);
    return inside(address, n, block->first, block->second.size) ? block->second.kind : MOXEL_BLOCK_NONE;
}

size_t moxelLiveBlockCount() { return blocks().size(); }

moxelVar* moxelLiveValueHolding(moxelInterp* interp, uintptr_t address, size_t n) {
    if (!interp || address == 0) return nullptr;
    if (n == 0) n = 1;
    for (moxelCallFrame* frame = interp->callframe; frame; frame = frame->parent) {
        for (moxelVar* var = frame->vars; var; var = var->next) {
            // A link's own text is no one's value (its target's is); struct roots hold an address.
            if (!var->name || !var->value || var->type == VAR_STRUCT) continue;
            if (var->parent && !var->subscript) continue;
            size_t length = var->size > 0 ? static_cast<size_t>(var->size) : moxelVarTextLength(var);
            if (inside(address, n, reinterpret_cast<uintptr_t>(var->value), length)) return var;
        }
    }
    return nullptr;
}

int moxelRawWriteTarget(moxelInterp* interp, uintptr_t address, size_t n, moxelVar** var) {
    if (var) *var = nullptr;
    if (address == 0) return MOXEL_WRITE_REFUSED;
    if (moxelLiveBlockHolding(address, n) != MOXEL_BLOCK_NONE) return MOXEL_WRITE_BLOCK;
    moxelVar* holder = moxelLiveValueHolding(interp, address, n);
    if (!holder) return MOXEL_WRITE_REFUSED;
    if (var) *var = holder;
    return MOXEL_WRITE_VALUE;
}

bool moxelMemoryReadable(uintptr_t address, size_t n) { return sys_memory_readable(address, n); }

bool moxelReadMemory(uintptr_t address, void* out, size_t n) { return sys_read_memory(address, out, n); }
