// The clipboard: formats in the order they were set, each owning its handle.
//
// Provides: OpenClipboard, EmptyClipboard, SetClipboardData (CF_BITMAP, CF_DIB, CF_PALETTE and
// any other global-memory format), GetClipboardData, IsClipboardFormatAvailable,
// CountClipboardFormats, CloseClipboard, and the views tests read. Leaves out: delayed rendering,
// registered format names, clipboard viewers, text conversions.
//
// OpenClipboard always succeeds. EmptyClipboard frees what the clipboard held (global blocks with
// GlobalFree, bitmaps and palettes with DeleteObject), at once and for good. SetClipboardData
// takes ownership of the handle: the program must not free it. Setting a format again replaces
// (and frees) the earlier data of that format, keeping its place in the order.
// CloseClipboard hands what the desktop understands to the host: the CF_BITMAP picture (as PNG in
// the host) first, then the CF_DIB block as a BMP file (a 14-byte file header followed by the
// block, byte for byte); a clipboard emptied with nothing put on it empties the desktop's.
#pragma once

#include "platform/win/BmpFile.h"
#include "platform/win/Types.h"

#include <cstddef>
#include <vector>

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;

BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
// Returns the handle, or 0 when the clipboard is not open or the handle does not suit the format
// (CF_BITMAP takes a bitmap, CF_PALETTE a palette, the rest global blocks).
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
HGDIOBJ SetClipboardData(UINT format, HGDIOBJ object);
HBITMAP SetClipboardData(UINT format, HBITMAP bitmap);
HPALETTE SetClipboardData(UINT format, HPALETTE palette);
BOOL CloseClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
HGLOBAL GetClipboardGlobal(UINT format);
HGDIOBJ GetClipboardObject(UINT format);

// What tests read: the formats in order, the bytes of a global-memory format (empty when absent),
// and (BmpFile.h) the BMP file made from CF_DIB (empty when there is none or it is not a packed
// DIB).
std::vector<UINT> ClipboardFormats();
std::vector<BYTE> ClipboardBytes(UINT format);
// How many times CloseClipboard published to the host.
std::size_t ClipboardPublications();

// Empties the clipboard and closes it (tests).
void ResetClipboard();
