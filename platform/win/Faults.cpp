/*
 * Keeps the shared total of charged bytes and the failure settings that the GDI code consults
 * before it allocates, deletes or realizes. Each successful ChargeAllocation must be matched by a
 * RefundAllocation of the same size, or the total drifts.
 */
#include "platform/win/Faults.h"

#include <cstdint>
#include <mutex>

namespace {

// The charge is shared by every thread that allocates blocks (orbitrax-render's jobs).
std::mutex chargeLock;

std::size_t capacity = SIZE_MAX;
std::size_t charged = 0;
int successesBeforeFailure = -1;
bool deleteObjectFails = false;
UINT realizeCount = 0;

} // namespace

void SetGlobalCapacity(std::size_t bytes) { capacity = bytes; }

void FailAllocationAfter(int n) { successesBeforeFailure = n < 0 ? -1 : n; }

bool ChargeAllocation(std::size_t bytes)
{
    const std::lock_guard<std::mutex> hold(chargeLock);
    // Written as a subtraction so that the sum cannot overflow: with capacity 100 and 60 charged,
    // a request for 50 is refused because 60 exceeds 50.
    if (bytes > capacity || charged > capacity - bytes)
        return false;
    if (successesBeforeFailure == 0) {
        successesBeforeFailure = -1;
        return false;
    }
    if (successesBeforeFailure > 0)
        --successesBeforeFailure;
    charged += bytes;
    return true;
}

void RefundAllocation(std::size_t bytes)
{
    const std::lock_guard<std::mutex> hold(chargeLock);
    charged = bytes > charged ? 0 : charged - bytes;
}

std::size_t ChargedBytes()
{
    const std::lock_guard<std::mutex> hold(chargeLock);
    return charged;
}

void SetDeleteObjectFailure(bool fail) { deleteObjectFails = fail; }
bool DeleteObjectFails() { return deleteObjectFails; }
void SetRealizePaletteCount(UINT changed) { realizeCount = changed; }
UINT RealizePaletteCount() { return realizeCount; }

void ResetFaults()
{
    // The charged total is left alone, since blocks still alive will be refunded later.
    capacity = SIZE_MAX;
    successesBeforeFailure = -1;
    deleteObjectFails = false;
    realizeCount = 0;
}
