// Movable global and local memory blocks.
//
// Provides GlobalAlloc, GlobalReAlloc, GlobalLock, GlobalUnlock, GlobalFree, GlobalSize,
// GlobalFlags, LocalAlloc, LocalLock, LocalUnlock, LocalFree. Leaves out discardable blocks,
// GMEM_MODIFY, selectors and everything about segments.
//
// A block is one contiguous heap buffer with a lock (pin) count; a lock returns its address,
// which stays valid until the block is reallocated or freed. Blocks are always zero-filled, the
// growth of a reallocation too, so stale heap bytes never leak into clipboard data. Nothing
// here throws: an allocation the heap or the injected faults (Faults.h) refuse returns 0.
//   - GlobalSize returns exactly the size asked for.
//   - GlobalUnlock never takes the lock count below 0; it returns TRUE while still locked.
//   - GlobalFree returns 0 once the block is released, and the handle unchanged while the block
//     is locked (nothing is released then). Freeing handle 0 does nothing and returns 0.
//   - GlobalReAlloc keeps the contents up to the smaller size. On failure it returns 0 and the old
//     block stays valid and unchanged. A locked block is not moved: its reallocation fails.
//   - A size of 0 is refused (returns 0).
// Local blocks follow the same rules, with 16-bit sizes.
#pragma once

#include "platform/win/Types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

[[nodiscard]] HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
[[nodiscard]] HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
[[nodiscard]] void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
DWORD GlobalSize(HGLOBAL block);
// The lock count in the low byte (saturated at 255); 0 for an unknown handle.
UINT GlobalFlags(HGLOBAL block);

[[nodiscard]] HLOCAL LocalAlloc(UINT flags, UINT bytes);
[[nodiscard]] void* LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);
UINT LocalSize(HLOCAL block);
