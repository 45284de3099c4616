// The clipboard. See UserClipboard.h for the contract.
#include "platform/win/UserClipboard.h"

#include "platform/win/Gdi.h"
#include "platform/win/Host.h"
#include "platform/win/Memory.h"

#include <cstring>

namespace {

// Keeps one shared list of format entries and hands its contents to the host on closing.
// SetClipboardData checks a handle, finds or appends the entry for its format and stores the
// handle there, as a global block or as a GDI object but not both. CloseClipboard reads the
// entries back through the same getters that callers use, makes a BMP file from CF_DIB and
// publishes. Setting data needs OpenClipboard first; reading does not look at the open flag.
struct ClipboardEntry {
    UINT format = 0;
    HGLOBAL block;
    HGDIOBJ object;
};

struct ClipboardState {
    bool open = false;
    bool emptied = false; // EmptyClipboard since the last publication
    std::vector<ClipboardEntry> entries;
    std::size_t publications = 0;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

void Release(ClipboardEntry& e)
{
    if (e.block) {
        // GlobalUnlock returns nonzero while locks remain, so the loop drops those the program
        // left before the block is freed.
        while (GlobalUnlock(e.block)) { }
        (void)GlobalFree(e.block);
    }
    if (e.object)
        DeleteObject(e.object);
    e.block = HGLOBAL();
    e.object = HGDIOBJ();
}

// Finds the entry for the format or appends an empty one. The pointer goes into the vector, so it
// holds only until the next append or clear.
ClipboardEntry* Slot(UINT format)
{
    for (ClipboardEntry& e : State().entries)
        if (e.format == format)
            return &e;
    State().entries.push_back(ClipboardEntry { format, HGLOBAL(), HGDIOBJ() });
    return &State().entries.back();
}

} // namespace

BOOL OpenClipboard(HWND)
{
    State().open = true;
    return TRUE;
}

BOOL EmptyClipboard()
{
    for (ClipboardEntry& e : State().entries)
        Release(e);
    State().entries.clear();
    State().emptied = true;
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data)
{
    if (!State().open || !data || format == CF_BITMAP || format == CF_PALETTE || GlobalSize(data) == 0)
        return {};
    ClipboardEntry* e = Slot(format);
    // Setting the same handle again must not release it, or the entry would keep a block already
    // freed.
    if (!(e->block == data))
        Release(*e);
    e->block = data;
    return data;
}

HGDIOBJ SetClipboardData(UINT format, HGDIOBJ object)
{
    if (!State().open || !object)
        return {};
    if (format == CF_BITMAP && !GetBitmapSurface(HBITMAP(object)))
        return {};
    // Only the return value of GetObject matters, as the test that the handle is a palette; the
    // count it reads is dropped.
    WORD entries = 0;
    if (format == CF_PALETTE && GetObject(object, static_cast<int>(sizeof entries), &entries) == 0)
        return {};
    if (format != CF_BITMAP && format != CF_PALETTE)
        return {};
    ClipboardEntry* e = Slot(format);
    if (!(e->object == object))
        Release(*e);
    e->object = object;
    return object;
}

HBITMAP SetClipboardData(UINT format, HBITMAP bitmap)
{
    // The cast picks the HGDIOBJ overload; without it this function would call itself without end.
    return HBITMAP(SetClipboardData(format, static_cast<HGDIOBJ>(bitmap)));
}

HPALETTE SetClipboardData(UINT format, HPALETTE palette)
{
    return HPALETTE(SetClipboardData(format, static_cast<HGDIOBJ>(palette)));
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    if (!s.open)
        return FALSE;
    s.open = false;
    const Surface* picture = GetBitmapSurface(HBITMAP(GetClipboardObject(CF_BITMAP)));
    std::vector<BYTE> dib = ClipboardBytes(CF_DIB);
    std::vector<BYTE> bmp = BmpFileFromPackedDib(dib.data(), dib.size());
    // An emptied clipboard with nothing new empties the desktop's too.
    if (picture || !bmp.empty() || s.emptied) {
        // After EmptyClipboard, setting just CF_TEXT still publishes, with no picture and an empty
        // BMP file. Closing once more then publishes nothing, because emptied was cleared here.
        ++s.publications;
        s.emptied = false;
        GetHost().PublishClipboard(picture, bmp);
    }
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    for (const ClipboardEntry& e : State().entries)
        if (e.format == format)
            return TRUE;
    return FALSE;
}

int CountClipboardFormats() { return static_cast<int>(State().entries.size()); }

HGLOBAL GetClipboardGlobal(UINT format)
{
    for (const ClipboardEntry& e : State().entries)
        if (e.format == format)
            return e.block;
    return {};
}

HGDIOBJ GetClipboardObject(UINT format)
{
    for (const ClipboardEntry& e : State().entries)
        if (e.format == format)
            return e.object;
    return {};
}

std::vector<UINT> ClipboardFormats()
{
    std::vector<UINT> formats;
    for (const ClipboardEntry& e : State().entries)
        formats.push_back(e.format);
    return formats;
}

std::vector<BYTE> ClipboardBytes(UINT format)
{
    HGLOBAL block = GetClipboardGlobal(format);
    DWORD size = GlobalSize(block);
    if (!block || size == 0)
        return {};
    const void* data = GlobalLock(block);
    if (!data)
        return {};
    std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    GlobalUnlock(block);
    return bytes;
}

std::size_t ClipboardPublications() { return State().publications; }

void ResetClipboard()
{
    EmptyClipboard();
    State().open = false;
    // Must follow EmptyClipboard, which sets this flag; left set, it would make the next
    // CloseClipboard publish.
    State().emptied = false;
    State().publications = 0;
}
