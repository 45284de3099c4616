/*
 * Gives out zero-filled heap buffers through handles, with one set of templates serving both the
 * global and the local functions. Each set keeps its own table, and a table entry records a
 * buffer's address, size and lock count. Handles are looked up afresh on each call, so an unknown
 * or stale one ends in 0, null or FALSE. The bytes charged for a block follow its recorded size,
 * so every failure, shrink and release has to refund its share.
 */
#include "platform/win/Memory.h"

#include "platform/win/Faults.h"
#include "platform/win/HandleTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Plain record without a destructor: removing it from its table does not free data.
struct Block {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    int locks = 0;
};

// The program holds a handful of blocks at a time; the tables only bound runaway leaks.
HandleTable<Block, 4096> globalBlocks;
// Handle values of the two tables can coincide: the first block of either is 0x00010001. A handle
// means something only to the family that issued it.
HandleTable<Block, 1024> localBlocks;

template <class Table> std::uint32_t Allocate(Table& table, std::size_t bytes)
{
    if (bytes == 0 || !ChargeAllocation(bytes))
        return 0;
    // calloc: zero-filled, and a plain null on failure instead of an exception.
    auto* data = static_cast<unsigned char*>(std::calloc(bytes, 1));
    Block* block = nullptr;
    std::uint32_t handle = data ? table.Add(&block) : 0;
    // Reached when the heap refused or the table is full. In the second case data is a real buffer
    // that must be freed; freeing null is harmless.
    if (handle == 0) {
        std::free(data);
        RefundAllocation(bytes);
        return 0;
    }
    block->data = data;
    block->size = bytes;
    return handle;
}

template <class Table> std::uint32_t Reallocate(Table& table, std::uint32_t handle, std::size_t bytes)
{
    Block* block = table.Find(handle);
    // A locked block is refused because realloc may move the buffer and leave the caller's pointer
    // dangling.
    if (block == nullptr || bytes == 0 || block->locks > 0)
        return 0;
    if (bytes <= block->size) {
        // Shrink in place: keeping the buffer cannot fail. A later growth zero-fills from the new
        // size, so the old tail never shows again.
        RefundAllocation(block->size - bytes);
        block->size = bytes;
        return handle;
    }
    std::size_t growth = bytes - block->size;
    if (!ChargeAllocation(growth))
        return 0;
    auto* data = static_cast<unsigned char*>(std::realloc(block->data, bytes));
    if (data == nullptr) {
        RefundAllocation(growth);
        return 0; // realloc left the old buffer as it was
    }
    // Needs the old size, so it runs before the record is updated: growing from 40 to 100 clears
    // bytes 40 to 99.
    std::memset(data + block->size, 0, growth);
    block->data = data;
    block->size = bytes;
    return handle;
}

template <class Table> void* Lock(Table& table, std::uint32_t handle)
{
    Block* block = table.Find(handle);
    if (block == nullptr)
        return nullptr;
    ++block->locks;
    return block->data;
}

template <class Table> BOOL Unlock(Table& table, std::uint32_t handle)
{
    Block* block = table.Find(handle);
    if (block == nullptr)
        return FALSE;
    if (block->locks > 0)
        --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

// Returns 0 when released, else the handle (unknown handles are "released": nothing to hold).
template <class Table> std::uint32_t Free(Table& table, std::uint32_t handle)
{
    Block* block = table.Find(handle);
    if (block == nullptr)
        return 0;
    if (block->locks > 0)
        return handle;
    std::free(block->data);
    // The size must be read before Remove, which resets the record to zero.
    RefundAllocation(block->size);
    table.Remove(handle);
    return 0;
}

} // namespace

HGLOBAL GlobalAlloc(UINT, DWORD bytes) { return HGLOBAL(Allocate(globalBlocks, bytes)); }

HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT)
{
    return HGLOBAL(Reallocate(globalBlocks, block.value, bytes));
}

void* GlobalLock(HGLOBAL block) { return Lock(globalBlocks, block.value); }

BOOL GlobalUnlock(HGLOBAL block) { return Unlock(globalBlocks, block.value); }

HGLOBAL GlobalFree(HGLOBAL block) { return HGLOBAL(Free(globalBlocks, block.value)); }

DWORD GlobalSize(HGLOBAL block)
{
    Block* found = globalBlocks.Find(block.value);
    return found ? static_cast<DWORD>(found->size) : 0;
}

UINT GlobalFlags(HGLOBAL block)
{
    Block* found = globalBlocks.Find(block.value);
    if (found == nullptr)
        return 0;
    // Saturates so that 256 locks read as 255 instead of wrapping to 0 in the low byte.
    return static_cast<UINT>(found->locks > 255 ? 255 : found->locks);
}

HLOCAL LocalAlloc(UINT, UINT bytes) { return HLOCAL(Allocate(localBlocks, bytes)); }

void* LocalLock(HLOCAL block) { return Lock(localBlocks, block.value); }

BOOL LocalUnlock(HLOCAL block) { return Unlock(localBlocks, block.value); }

HLOCAL LocalFree(HLOCAL block) { return HLOCAL(Free(localBlocks, block.value)); }

UINT LocalSize(HLOCAL block)
{
    Block* found = localBlocks.Find(block.value);
    return found ? static_cast<UINT>(found->size) : 0;
}

std::size_t LiveGlobalBlocks() { return globalBlocks.Live(); }

std::size_t LiveLocalBlocks() { return localBlocks.Live(); }
