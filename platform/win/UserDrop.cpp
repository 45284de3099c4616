// Files dropped on a window. See Shell.h.
#include "platform/win/Shell.h"

#include "platform/win/User.h"
#include "platform/win/UserInternal.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace user_internal;

namespace {

// Carries the paths of dropped files from the host to a window that accepts them. HostFilesDropped
// finds the target, stores the paths in a shared map under a small number and posts that number
// with WM_DROPFILES. The handler makes a handle of it, reads the paths with DragQueryFile and
// removes the record with DragFinish.
struct DropRecord {
    HWND window;
    std::vector<std::string> paths;
};

// Drops travel in a 16-bit word parameter: a few at a time, numbered from 1.
constexpr std::size_t MaxDrops = 16;

std::map<WORD, DropRecord>& Drops()
{
    static std::map<WORD, DropRecord> drops;
    return drops;
}

const DropRecord* FindDrop(HDROP drop)
{
    auto it = Drops().find(static_cast<WORD>(drop.value));
    // The range check keeps a handle of 65537, which is 1 when cut to 16 bits, from matching drop
    // 1.
    return drop.value <= 0xFFFF && it != Drops().end() ? &it->second : nullptr;
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    if (WindowRecord* w = Find(window))
        w->acceptsFiles = accept != FALSE;
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    const DropRecord* record = FindDrop(drop);
    if (!record)
        return 0;
    if (index == DropFileCount)
        return static_cast<UINT>(std::min<std::size_t>(record->paths.size(), 0xFFFE));
    if (index >= record->paths.size())
        return 0;
    const std::string& path = record->paths[index];
    if (buffer && size > 0) {
        // One byte is kept for the terminator: a 10-byte path and a size of 5 give 4 bytes, a
        // zero, and 4 as the result.
        std::size_t n = std::min<std::size_t>(path.size(), size - 1u);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = 0;
        return static_cast<UINT>(n);
    }
    return static_cast<UINT>(std::min<std::size_t>(path.size(), 0xFFFF));
}

void DragFinish(HDROP drop)
{
    if (drop.value <= 0xFFFF)
        Drops().erase(static_cast<WORD>(drop.value));
}

HDROP DropFromWParam(WPARAM wParam) { return HDROP(wParam); }

HWND HostDropTarget(HWND window)
{
    // The search stops at the top-level window, so a drop on a dialog does not pass to its owner.
    for (WindowRecord* w = Find(window); w; w = IsTopLevel(*w) ? nullptr : Find(w->parent)) {
        if (w->acceptsFiles)
            return w->handle;
    }
    return HWND();
}

bool HostFilesDropped(HWND window, const std::vector<std::string>& paths)
{
    HWND target = HostDropTarget(window);
    if (!target || paths.empty() || !IsWindowEnabled(target))
        return false;
    std::map<WORD, DropRecord>& drops = Drops();
    // Drops whose window is gone would never be finished; removing them first frees their places
    // under the limit.
    std::erase_if(drops, [](const auto& entry) { return !IsWindow(entry.second.window); });
    if (drops.size() >= MaxDrops)
        return false;
    WORD number = 1;
    // Takes the lowest free number. At most 15 are in use here, so the search ends at 16 or
    // sooner.
    while (drops.count(number))
        ++number;
    drops[number] = DropRecord { target, paths };
    if (!PostMessage(target, WM_DROPFILES, number, 0)) {
        // The number never reached the window, so nobody would call DragFinish for it.
        drops.erase(number);
        return false;
    }
    return true;
}

std::size_t LiveDrops() { return Drops().size(); }
