// Files dropped on a window from the desktop: DragAcceptFiles, WM_DROPFILES, DragQueryFile,
// DragFinish.
//
// A window that accepts files (or whose nearest accepting ancestor does) gets WM_DROPFILES,
// posted, with the drop's handle in the word parameter. The names are asked with DragQueryFile,
// in the order they were dropped, and the handle is given back with DragFinish. Names are the
// file system's bytes (UTF-8 on our desktops), of any length. A drop whose window went away before
// it was finished is given back at the next drop.
#pragma once

#include "platform/win/Types.h"

#include <string>
#include <vector>

struct DropTag;
using HDROP = Handle<DropTag>;

constexpr UINT WM_DROPFILES = 0x0233;
// DragQueryFile's index that asks for the number of names.
constexpr UINT DropFileCount = 0xFFFF;

void DragAcceptFiles(HWND window, BOOL accept);
// index DropFileCount: the number of names. Otherwise the length of name index without its zero
// (0 when there is none); with a buffer, the name is copied, cut to size - 1 characters and
// zero-terminated.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
void DragFinish(HDROP drop);
HDROP DropFromWParam(WPARAM wParam);

// ---- Called by a host ----

// The window (or an ancestor) that would take files dropped on window; 0 when none does.
HWND HostDropTarget(HWND window);
// Files dropped on window: WM_DROPFILES is posted to its drop target. false when no window takes
// them or too many drops are still unfinished.
bool HostFilesDropped(HWND window, const std::vector<std::string>& paths);
// Drops made and not yet finished (tests).
std::size_t LiveDrops();
