// The helper library's failure messages: owner-less message boxes with an OK button only.
//
// The texts and titles are kept here together so that tests can compare them. The title of every
// delete message is "WOBrush", for pens, bitmaps and cursors too; it has always read so and is kept.
#pragma once

#include "platform/win/Types.h"

namespace WOText {

constexpr const char* DeleteTitle = "WOBrush";
constexpr const char* BrushDelete = "Brush failed to delete!";
constexpr const char* PenDelete = "Pen failed to delete!";
constexpr const char* BitmapDelete = "Bitmap failed to delete!";
constexpr const char* CursorDelete = "Cursor failed to delete!";

constexpr const char* DCTitle = "WODC";
constexpr const char* BrushStillSelected = "Brush still selected in DC";
constexpr const char* PenStillSelected = "Pen still selected in DC";
constexpr const char* BitmapStillSelected = "Bitmap still selected in DC";

constexpr const char* FreeTitle = "GMem::free()";
constexpr const char* FreeFailed = "GlobalFree failed!";
constexpr const char* LockTitle = "GMem::lock()";
constexpr const char* LockFailed = "GlobalLock failed!";
constexpr const char* ResizeTitle = "GMem::resize(long)";
constexpr const char* ResizeFailed = "GlobalReAlloc failed!";

constexpr const char* LoadTitle = "WOUser::load()";
// printf formats: instance, resource number and type number; instance and the found resource;
// the loaded resource. All in hexadecimal.
constexpr const char* FindResourceFailed = "FindResource(%x,%x,%x) failed.";
constexpr const char* LoadResourceFailed = "LoadResource(%x,%x) failed.";
constexpr const char* LockResourceFailed = "LockResource(%x) failed.";

} // namespace WOText

// Shows text under title with an OK button and the given icon (MB_ICONINFORMATION or
// MB_ICONEXCLAMATION), owned by no window.
void WOAlert(const char* text, const char* title, UINT icon);
