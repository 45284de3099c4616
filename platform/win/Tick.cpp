#include "platform/win/Tick.h"

#include <chrono>

namespace {

DWORD (*tickSource)() = nullptr;

} // namespace

DWORD GetTickCount()
{
    if (tickSource != nullptr)
        return tickSource();
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    // A 32-bit counter that wraps: callers subtract tick values modulo 2^32, which stays right
    // across the wrap.
    return static_cast<DWORD>(static_cast<std::uint64_t>(milliseconds));
}

void SetTickSource(DWORD (*source)()) { tickSource = source; }
