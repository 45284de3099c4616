// GMem: owns one block of movable global memory that can grow, with a count of bytes in use.
//
// Sizes, offsets and counts are 32-bit signed byte counts. The block is allocated zero-filled with
// its size rounded up so that its two low bits are set (100 bytes ask for 103); size() is the size
// asked for, and every access stays within it. inUse() counts the bytes reserved from the start.
//
// Flags: Grow lets a reservation that does not fit grow the block by (bytes | step); Report shows
// the failures of free, lock and resize in message boxes ("GlobalLock failed!", title
// "GMem::lock()", ...). The error code (LockFailed, FreeFailed, ResizeFailed) stays until the next
// allocation; while it is set, reservations fail.
//
// Reservations and writes return an offset into the block, -1 on failure. Negative counts, and
// offsets or sizes whose sum would leave the 32-bit range, are refused rather than wrapped.
#pragma once

#include "platform/win/Types.h"

#include <cstdint>

class GMem {
public:
    static constexpr BYTE Grow = 1;
    static constexpr BYTE Report = 2;

    static constexpr BYTE NoError = 0;
    static constexpr BYTE LockFailed = 2;
    static constexpr BYTE FreeFailed = 3;
    static constexpr BYTE ResizeFailed = 4;

    static constexpr LONG DefaultStep = 4096;

    // A block of exactly `bytes`, all of them in use, left unlocked; 0 bytes: no block.
    explicit GMem(LONG bytes = 0);
    ~GMem();
    GMem(const GMem&) = delete;
    GMem& operator=(const GMem&) = delete;

    // Frees what it holds and allocates `bytes` (none in use, error cleared) with the flags and the
    // growth step (a negative step counts as 0). Returns the locked address; null for a negative
    // size or when the memory is refused (no message).
    void* allocate(LONG bytes, BYTE flags, LONG step);
    // Unlocks and frees the block; size and use become 0. FreeFailed when the system refuses; the
    // block is forgotten either way.
    void free();
    // The address of the block, locking it if needed; null without a block or on LockFailed.
    void* lock();
    void unlock();
    // Reallocates to `bytes` (zero-filled growth) and locks; without a block, allocates with the
    // held flags and step. Null and ResizeFailed on failure; the old block then stays as it was.
    void* resize(LONG bytes);

    // Reserves `bytes` after those in use; returns their offset, or -1.
    LONG reserve(LONG bytes);
    // offset < 0: reserves `bytes` and copies data there. offset >= 0: copies data to offset when
    // offset .. offset+bytes lies within the size. Returns the offset, or -1.
    LONG write(const void* data, LONG bytes, LONG offset = -1);
    // The bytes in use, which become 0.
    LONG takeUse();
    // The address of the byte at offset, locking the block if needed; null outside 0 .. size-1.
    void* addressOf(LONG offset);
    // Forgets the block without freeing it, and returns it unlocked for its new owner, who frees it.
    HGLOBAL detach();
    // Frees what it holds, then holds a copy of other: its size, flags, step, contents and use.
    // Returns 0, or 1 when the copy cannot be allocated (nothing is held then).
    [[nodiscard]] UINT assign(const GMem& other);

    HGLOBAL handle() const { return block; }
    LONG size() const { return bytesSize; }
    LONG inUse() const { return bytesUsed; }
    LONG step() const { return growthStep; }
    BYTE flags() const { return heldFlags; }
    BYTE error() const { return errorCode; }
    bool isLocked() const { return address != nullptr; }

private:
    void fail(BYTE code, const char* text, const char* title);

    HGLOBAL block;
    unsigned char* address = nullptr;
    LONG bytesSize = 0;
    LONG bytesUsed = 0;
    LONG growthStep = DefaultStep;
    BYTE errorCode = NoError;
    BYTE heldFlags = 0;
};
