#include "imaging/GlobalBuffer.h"

#include "platform/win/Memory.h"

#include <cstdint>

namespace {

// count x unitSize in bytes, or 0 when the product does not fit the 32-bit size of a block.
DWORD BlockSize(DWORD count, WORD unitSize)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * unitSize;
    return bytes > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(bytes);
}

bool Overflows(DWORD count, WORD unitSize)
{
    return static_cast<std::uint64_t>(count) * unitSize > 0xFFFFFFFFu;
}

} // namespace

GlobalBuffer::~GlobalBuffer()
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!Free(false))
            return;
    }
}

HGLOBAL GlobalBuffer::Allocate(DWORD count, WORD unitSize)
{
    // A block that cannot be released (pinned elsewhere) stays with the holder rather than leak.
    if (Free(false))
        return HGLOBAL();
    const DWORD bytes = BlockSize(count, unitSize);
    if (bytes == 0)
        return HGLOBAL();
    handle = GlobalAlloc(GMEM_MOVEABLE, bytes);
    return handle;
}

HGLOBAL GlobalBuffer::Resize(DWORD count, WORD unitSize)
{
    if (count == 0 || unitSize == 0)
        return Free(false);
    if (!handle)
        return Allocate(count, unitSize);
    Unlock();
    const HGLOBAL grown = Overflows(count, unitSize)
        ? HGLOBAL()
        : GlobalReAlloc(handle, BlockSize(count, unitSize), GMEM_MOVEABLE);
    if (!grown) {
        // The refused reallocation left the old block allocated; forgetting it would leak it.
        // (A block pinned elsewhere cannot be released and stays with the holder.)
        Free(false);
        return HGLOBAL();
    }
    handle = grown;
    return handle;
}

void* GlobalBuffer::Lock()
{
    if (handle && !address)
        address = GlobalLock(handle);
    return address;
}

void* GlobalBuffer::Pointer()
{
    if (address)
        return address;
    return handle ? Lock() : nullptr;
}

int GlobalBuffer::Unlock()
{
    if (handle)
        GlobalUnlock(handle);
    address = nullptr;
    return 0;
}

HGLOBAL GlobalBuffer::Free(bool detach)
{
    if (detach) {
        handle = HGLOBAL();
        address = nullptr;
        return HGLOBAL();
    }
    if (!handle)
        return HGLOBAL();
    Unlock();
    const HGLOBAL kept = GlobalFree(handle);
    if (!kept)
        handle = HGLOBAL();
    return kept;
}
