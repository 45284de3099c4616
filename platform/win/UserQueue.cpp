// Sending and posting messages, the default window procedure, and the dispatch of queued work
// (posted messages, then paints, then timer ticks). See User.h.
#include "platform/win/User.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <atomic>
#include <mutex>

using namespace user_internal;

namespace {

// What other threads posted, until the window layer's thread takes it into its queue.
struct CrossThreadPosts {
    // Guards messages. The waiting flag is atomic so that the window layer's thread can see an
    // empty inbox without taking the lock.
    std::mutex lock;
    std::deque<QueuedMessage> messages;
    std::atomic<bool> waiting { false };
};

CrossThreadPosts& Inbox()
{
    static CrossThreadPosts inbox;
    return inbox;
}

void TakeCrossThreadPosts()
{
    CrossThreadPosts& inbox = Inbox();
    // The usual case, nothing posted from outside, costs one atomic load. The flag is set and
    // cleared under the lock, so it cannot be cleared while a message added in between stays
    // behind.
    if (!inbox.waiting.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> held(inbox.lock);
    std::deque<QueuedMessage>& posted = Shared().posted;
    // Appended at the end: messages already in the queue run first, and the posting order within
    // the inbox is kept.
    posted.insert(posted.end(), inbox.messages.begin(), inbox.messages.end());
    inbox.messages.clear();
    inbox.waiting.store(false, std::memory_order_release);
}

} // namespace

namespace user_internal {

void RequestDispatch() { GetHost().RequestDispatch(); }

void ClearCrossThreadPosts()
{
    CrossThreadPosts& inbox = Inbox();
    const std::lock_guard<std::mutex> held(inbox.lock);
    inbox.messages.clear();
    inbox.waiting.store(false, std::memory_order_release);
}

} // namespace user_internal

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the procedure directly and returns its answer; nothing is queued. The record is not
    // touched after the call, because the procedure may destroy the window.
    WindowRecord* w = Find(window);
    if (!w || !w->procedure)
        return 0;
    return w->procedure(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Another thread does not look at the window table, so TRUE here does not mean that the window
    // exists. A message for a dead handle ends in SendMessage, which returns 0.
    if (std::this_thread::get_id() != Shared().thread) {
        CrossThreadPosts& inbox = Inbox();
        {
            const std::lock_guard<std::mutex> held(inbox.lock);
            inbox.messages.push_back(QueuedMessage { window, message, wParam, lParam });
            inbox.waiting.store(true, std::memory_order_release);
        }
        // Called after the lock is released, so a woken thread does not have to wait for this one
        // to let go of the inbox.
        GetHost().WakeUp();
        return TRUE;
    }
    if (!Find(window))
        return FALSE;
    Shared().posted.push_back(QueuedMessage { window, message, wParam, lParam });
    RequestDispatch();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // Quitting is a flag, not a queued message, so QuitRequested turns true at once, even with
    // posted messages still waiting.
    Shared().quit = true;
    Shared().quitCode = exitCode;
    GetHost().LoopStateChanged();
}

bool QuitRequested() { return Shared().quit; }
int QuitCode() { return Shared().quitCode; }

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_ERASEBKGND: {
        const WindowRecord* w = Find(window);
        // Returns 1 only when the class brush was painted; 0 tells the sender that the background
        // was not erased.
        if (!w || !w->windowClass->info.hbrBackground)
            return 0;
        RECT client {};
        GetClientRect(window, &client);
        FillRect(DCFromWParam(wParam), &client, w->windowClass->info.hbrBackground);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

WPARAM WParamFromDC(HDC dc)
{
    // A message parameter carries only the low 16 bits of the handle, so the full one is
    // remembered: 0x12345 travels as 0x2345. A later handle with the same low word replaces the
    // entry.
    auto alias = static_cast<WPARAM>(dc.value & 0xFFFF);
    Shared().dcAliases[alias] = dc;
    return alias;
}

HDC DCFromWParam(WPARAM wParam)
{
    auto& aliases = Shared().dcAliases;
    auto it = aliases.find(wParam);
    // An alias can outlive its DC, so it counts only while the DC still has a surface. Otherwise
    // the value is taken as a handle in its own right.
    if (it != aliases.end() && GetDCSurface(it->second))
        return it->second;
    return HDC(wParam);
}

bool HostHasWork()
{
    UserState& s = Shared();
    // The inbox is checked through its flag, so posts from other threads count before they are
    // moved into the queue.
    if (!s.posted.empty() || Inbox().waiting.load(std::memory_order_acquire))
        return true;
    for (const auto& [handle, w] : s.windows)
        if (w->invalid && Paintable(*w))
            return true;
    for (const auto& [key, t] : s.timers)
        if (t.pending)
            return true;
    return false;
}

bool HostDispatchStep()
{
    TakeCrossThreadPosts();
    UserState& s = Shared();
    if (!s.posted.empty()) {
        // One call handles one piece of work. The message is copied and removed first, since its
        // handler may post more or dispatch again.
        QueuedMessage m = s.posted.front();
        s.posted.pop_front();
        SendMessage(m.window, m.message, m.wParam, m.lParam);
        return HostHasWork();
    }
    for (const auto& [handle, w] : s.windows) {
        if (w->invalid && Paintable(*w)) {
            // The loop is left right after painting, because the handler may create or destroy
            // windows and so change the map being walked.
            UpdateWindow(w->handle);
            return HostHasWork();
        }
    }
    // Round robin, so that one fast timer cannot starve another.
    auto it = s.timers.upper_bound(s.nextTimerScan);
    // Looks at each timer once at most, starting after the one that ran last. With keys 1, 2, 3
    // and 1 served last, the order is 2, 3, 1.
    for (std::size_t n = 0; n < s.timers.size(); ++n, ++it) {
        if (it == s.timers.end())
            it = s.timers.begin();
        if (!it->second.pending)
            continue;
        // The handler may remove this very timer, so it works from a copy. pending is cleared
        // before the call, so a tick that arrives during the handler is not lost.
        TimerRecord t = it->second;
        it->second.pending = false;
        s.nextTimerScan = it->first;
        if (t.callback)
            t.callback(t.window, WM_TIMER, t.id, 0);
        else
            SendMessage(t.window, WM_TIMER, t.id, 0);
        break;
    }
    return HostHasWork();
}

void HostDispatchAll(int limit)
{
    // The limit keeps a handler that posts a new message each time from holding the caller here
    // forever.
    for (int i = 0; i < limit && HostHasWork(); ++i)
        HostDispatchStep();
}
