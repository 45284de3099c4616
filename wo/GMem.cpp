#include "wo/GMem.h"

#include "platform/win/Memory.h"
#include "platform/win/User.h"
#include "wo/WOAlert.h"

#include <cstring>

namespace {

// The size actually asked of the system: the two low bits set, which never overflows.
DWORD BlockBytes(LONG bytes) { return static_cast<DWORD>(bytes) | 3u; }

} // namespace

GMem::GMem(LONG bytes)
{
    (void)reserve(bytes);
    unlock();
}

GMem::~GMem()
{
    unlock();
    free();
}

void GMem::fail(BYTE code, const char* text, const char* title)
{
    if (heldFlags & Report)
        WOAlert(text, title, MB_ICONEXCLAMATION);
    errorCode = code;
}

void* GMem::allocate(LONG bytes, BYTE flags, LONG stepBytes)
{
    free();
    if (bytes < 0)
        return nullptr;
    block = GlobalAlloc(GHND, BlockBytes(bytes));
    if (!block)
        return nullptr;
    bytesSize = bytes;
    bytesUsed = 0;
    errorCode = NoError;
    heldFlags = flags;
    growthStep = stepBytes < 0 ? 0 : stepBytes;
    return lock();
}

void GMem::free()
{
    unlock();
    if (block && GlobalFree(block))
        fail(FreeFailed, WOText::FreeFailed, WOText::FreeTitle);
    block = HGLOBAL();
    bytesSize = 0;
    bytesUsed = 0;
}

void* GMem::lock()
{
    if (address || !block)
        return address;
    address = static_cast<unsigned char*>(GlobalLock(block));
    if (!address)
        fail(LockFailed, WOText::LockFailed, WOText::LockTitle);
    return address;
}

void GMem::unlock()
{
    if (address)
        (void)GlobalUnlock(block);
    address = nullptr;
}

void* GMem::resize(LONG bytes)
{
    if (!block)
        return allocate(bytes, heldFlags, growthStep);
    unlock();
    HGLOBAL moved = bytes < 0 ? HGLOBAL() : GlobalReAlloc(block, BlockBytes(bytes), GHND);
    if (!moved) {
        fail(ResizeFailed, WOText::ResizeFailed, WOText::ResizeTitle);
        return nullptr;
    }
    block = moved;
    bytesSize = bytes;
    return lock();
}

LONG GMem::reserve(LONG bytes)
{
    // Checked first, so that asking for nothing leaves everything as it was.
    if (bytes <= 0)
        return -1;
    if (!block)
        (void)allocate(bytes, 0, DefaultStep);
    if (!block)
        return -1;
    // use + bytes equal to the size already counts as full and grows the block.
    std::int64_t end = std::int64_t { bytesUsed } + bytes;
    if (end >= bytesSize && (heldFlags & Grow)) {
        std::int64_t grown = std::int64_t { bytesSize } + (bytes | growthStep);
        if (grown > INT32_MAX)
            return -1;
        (void)resize(static_cast<LONG>(grown));
    }
    if (errorCode != NoError || end > bytesSize)
        return -1;
    LONG offset = bytesUsed;
    bytesUsed = static_cast<LONG>(end);
    (void)lock();
    return offset;
}

LONG GMem::write(const void* data, LONG bytes, LONG offset)
{
    if (bytes < 0 || (data == nullptr && bytes > 0))
        return -1;
    if (offset < 0) {
        offset = reserve(bytes);
        if (offset < 0)
            return -1;
    } else if (offset > bytesSize || bytes > bytesSize - offset) {
        // Compared without forming offset + bytes, which could leave the 32-bit range.
        return -1;
    }
    auto* target = static_cast<unsigned char*>(lock());
    if (target == nullptr)
        return bytes == 0 ? offset : -1;
    if (bytes > 0)
        std::memcpy(target + offset, data, static_cast<std::size_t>(bytes));
    return offset;
}

LONG GMem::takeUse()
{
    LONG used = bytesUsed;
    bytesUsed = 0;
    return used;
}

void* GMem::addressOf(LONG offset)
{
    if (offset < 0 || offset >= bytesSize)
        return nullptr;
    auto* base = static_cast<unsigned char*>(lock());
    return base ? base + offset : nullptr;
}

HGLOBAL GMem::detach()
{
    // The new owner frees it, and a block still locked by us could not be freed.
    unlock();
    HGLOBAL detached = block;
    block = HGLOBAL();
    bytesSize = 0;
    return detached;
}

UINT GMem::assign(const GMem& other)
{
    if (&other == this)
        return 0;
    if (!other.block) {
        free();
        return 0;
    }
    if (allocate(other.bytesSize, other.heldFlags, other.growthStep) == nullptr) {
        free();
        return 1;
    }
    // Read through a lock of our own, so that the other block's state does not change.
    const void* source = GlobalLock(other.block);
    if (source == nullptr) {
        free();
        return 1;
    }
    if (other.bytesSize > 0)
        std::memcpy(address, source, static_cast<std::size_t>(other.bytesSize));
    (void)GlobalUnlock(other.block);
    bytesUsed = other.bytesUsed;
    return 0;
}
