// Timers: the host keeps time, the queue delivers the ticks. See User.h.
#include "platform/win/User.h"

#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <algorithm>

using namespace user_internal;

namespace {

// The window takes the high word and the id the low one: window 3 with id 2 gives 0x00030002.
DWORD TimerKey(HWND window, UINT id) { return (window.value << 16) | id; }

} // namespace

UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC callback)
{
    UserState& s = Shared();
    if (s.timerFailure || id == 0 || !Find(window))
        return 0;
    DWORD key = TimerKey(window, id);
    if (!GetHost().StartTimer(key, std::max<UINT>(milliseconds, 1)))
        return 0;
    // Setting a timer again under the same window and id reuses its record and replaces the
    // callback.
    TimerRecord& t = s.timers[key];
    t.window = window;
    t.id = id;
    t.callback = callback;
    return id;
}

BOOL KillTimer(HWND window, UINT id)
{
    UserState& s = Shared();
    auto it = s.timers.find(TimerKey(window, id));
    if (it == s.timers.end())
        return FALSE;
    GetHost().StopTimer(it->first);
    s.timers.erase(it);
    return TRUE;
}

void SetTimerFailure(bool fail) { Shared().timerFailure = fail; }

std::size_t LiveTimers() { return Shared().timers.size(); }

void HostTimerElapsed(DWORD key)
{
    UserState& s = Shared();
    auto it = s.timers.find(key);
    // A tick for a killed timer finds no record and is dropped; one arriving while the last is
    // still pending is merged into it, so slow handling cannot pile up ticks.
    if (it == s.timers.end() || it->second.pending)
        return;
    it->second.pending = true;
    RequestDispatch();
}
