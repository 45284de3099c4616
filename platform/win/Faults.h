// Injected failures and live-object counts, so that tests can drive the out-of-memory and
// refused-release paths of the program and check that nothing is left behind.
//
// Memory: every allocation the platform makes on the program's behalf (Global*, Local*,
// CreateCompatibleBitmap, CreatePalette, CreatePen, CreateSolidBrush, and the USER objects that
// allocate) asks ChargeAllocation first and gives the bytes back with RefundAllocation.
//   - SetGlobalCapacity(bytes): the total of live charged bytes allowed; SIZE_MAX = unlimited.
//   - FailAllocationAfter(n): n more allocations succeed, the one after fails, once; -1 = never.
//     An allocation refused for capacity does not count as one that succeeded.
// GDI:
//   - SetDeleteObjectFailure(true): DeleteObject refuses (returns FALSE, deletes nothing).
//   - SetRealizePaletteCount(n): what RealizePalette reports as changed entries (default 0, as
//     on a true-colour display).
// ResetFaults() restores all of the above to their defaults.
#pragma once

#include "platform/win/Types.h"

#include <cstddef>
#include <cstdint>

void SetGlobalCapacity(std::size_t bytes);
void FailAllocationAfter(int n);

// True when an allocation of `bytes` may go ahead; the bytes are then charged to the capacity.
[[nodiscard]] bool ChargeAllocation(std::size_t bytes);
// Gives back bytes charged by a successful ChargeAllocation (after a free, or when the real
// allocation failed after all).
void RefundAllocation(std::size_t bytes);
// Bytes currently charged.
std::size_t ChargedBytes();

void SetDeleteObjectFailure(bool fail);
bool DeleteObjectFails();
void SetRealizePaletteCount(UINT changed);
UINT RealizePaletteCount();

void ResetFaults();

// Live counts. Stock objects are never counted; LiveGdiObjects includes the palettes.
std::size_t LiveGlobalBlocks();
std::size_t LiveLocalBlocks();
std::size_t LiveGdiObjects();
std::size_t LivePalettes();
std::size_t LiveDCs();
