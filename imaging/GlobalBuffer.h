// GlobalBuffer: the holder of one movable global memory block and of at most one pin on it.
//
// Sizes are count x unitSize bytes. A size that does not fit 32 bits is refused like any
// allocation the system turns down, so a wrapped size can never give a block smaller than its
// users expect. Results are handles or addresses; 0 or null means failure or absence.
//   - Lock pins the block once and keeps its address; Pointer reuses a kept address.
//   - Unlock drops one pin whenever there is a block and forgets the address.
//   - Free(false) unlocks, then releases; while the block is pinned elsewhere the release is
//     refused and the handle stays. Free(true) forgets the block without touching it: whoever
//     received the handle owns it now.
//   - Resize keeps the contents up to the smaller size. When the system refuses, the old block is
//     released too and the holder ends empty (unless the block is pinned elsewhere).
//   - Allocate frees the old block first; when that release is refused it allocates nothing.
//   - Destruction frees without detach until the block is released, at most 10 times (each try
//     drops one pin), then gives up silently.
#pragma once

#include "platform/win/Types.h"

class GlobalBuffer {
public:
    GlobalBuffer() = default;
    ~GlobalBuffer();
    GlobalBuffer(const GlobalBuffer&) = delete;
    GlobalBuffer& operator=(const GlobalBuffer&) = delete;

    // A new block of count x unitSize bytes after freeing the old one; 0 for size 0 or refusal.
    HGLOBAL Allocate(DWORD count, WORD unitSize);
    HGLOBAL Resize(DWORD count, WORD unitSize);
    void* Lock();
    void* Pointer();
    int Unlock();
    HGLOBAL Free(bool detach);
    HGLOBAL Handle() const { return handle; }

private:
    HGLOBAL handle;
    void* address = nullptr;
};
