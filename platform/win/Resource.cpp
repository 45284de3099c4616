// The program's resources. See Resource.h for the contract.
#include "platform/win/Resource.h"

#include "platform/win/Memory.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// One loaded cursor, either a stock shape or a pointer to a picture inside the registered table.
// LoadCursor never stores an entry with neither, so an entry blanked by SetResourceTable cannot
// match a later load.
struct LoadedCursor {
    StockCursor stock = StockCursor::None;
    const CursorPicture* picture = nullptr;
};
struct LoadedIcon {
    bool stock = false;
    const IconPicture* picture = nullptr;
};

// Icons and cursors live in separate lists, so handle value 1 may exist in both. Entries are not
// erased, because a handle is a position and removal would shift the later ones.
struct ResourceState {
    const ResourceTable* table = nullptr;
    std::vector<LoadedCursor> cursors; // handle value = index + 1
    std::vector<LoadedIcon> icons;
};

ResourceState& State()
{
    static ResourceState state;
    return state;
}

// "#123" names the number 123.
bool NumberFromName(const char* name, WORD* number)
{
    if (!name || name[0] != '#' || name[1] == 0)
        return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(name + 1, &end, 10);
    // The whole rest of the name must be digits: "#12a" stops at 'a' and stays a text name.
    // "#70000" is refused because it exceeds 65535, the largest WORD.
    if (*end != 0 || value > 0xFFFF)
        return false;
    *number = static_cast<WORD>(value);
    return true;
}

// A linear search in which the first match wins. The result points into the table itself, so it
// lives no longer than the table.
template <class List> auto FindNamed(const List& list, ResourceId name) -> decltype(&list.front())
{
    for (const auto& entry : list)
        if (SameResource(entry.name, name))
            return &entry;
    return nullptr;
}

} // namespace

bool SameResource(ResourceId a, ResourceId b)
{
    WORD na = a.number;
    WORD nb = b.number;
    // A text of the form "#7" is turned into 7 here, so it equals MAKEINTRESOURCE(7) on either
    // side.
    bool aNumber = a.IsNumber() || NumberFromName(a.name, &na);
    bool bNumber = b.IsNumber() || NumberFromName(b.name, &nb);
    // A number never matches a plain text. Past this test both ids carry a non-null name, which
    // strcasecmp needs.
    if (aNumber || bNumber)
        return aNumber && bNumber && na == nb;
    return strcasecmp(a.name, b.name) == 0;
}

void SetResourceTable(const ResourceTable* table)
{
    ResourceState& s = State();
    s.table = table;
    // Stock handles keep their places; the program's are forgotten with their table.
    for (LoadedCursor& c : s.cursors)
        if (c.picture)
            c = LoadedCursor {};
    for (LoadedIcon& i : s.icons)
        if (i.picture)
            i = LoadedIcon {};
}

// Null until a table is registered, and the lookups below then find nothing.
const ResourceTable* GetResourceTable() { return State().table; }

const MenuTemplate* FindMenuTemplate(ResourceId name)
{
    const ResourceTable* t = State().table;
    const MenuResource* r = t ? FindNamed(t->menus, name) : nullptr;
    return r ? &r->menu : nullptr;
}

const DialogTemplate* FindDialogTemplate(ResourceId name)
{
    const ResourceTable* t = State().table;
    const DialogResource* r = t ? FindNamed(t->dialogs, name) : nullptr;
    return r ? &r->dialog : nullptr;
}

const HelpFile* FindHelpFile(const char* fileName)
{
    const ResourceTable* t = State().table;
    if (!t || !fileName)
        return nullptr;
    // Just the part after the last '/' is compared, so "docs/Game.HLP" finds an entry named
    // "game.hlp".
    const char* base = std::strrchr(fileName, '/');
    base = base ? base + 1 : fileName;
    for (const HelpFile& f : t->helpFiles)
        if (strcasecmp(f.name, base) == 0)
            return &f;
    return nullptr;
}

// Builds the wanted entry first, then searches the loaded list for an equal one, and appends it if
// there is none. The same resource therefore gives the same handle.
HCURSOR LoadCursor(HINSTANCE instance, ResourceId name)
{
    ResourceState& s = State();
    LoadedCursor wanted;
    if (!instance) {
        if (SameResource(name, IDC_ARROW))
            wanted.stock = StockCursor::Arrow;
        else if (SameResource(name, IDC_WAIT))
            wanted.stock = StockCursor::Wait;
        else
            return {};
    } else {
        // Without a table, or without a cursor of this name in it, the result is handle 0 and
        // nothing is added to the list.
        const CursorResource* r = s.table ? FindNamed(s.table->cursors, name) : nullptr;
        if (!r)
            return {};
        wanted.picture = &r->picture;
    }
    for (std::size_t i = 0; i < s.cursors.size(); ++i)
        if (s.cursors[i].stock == wanted.stock && s.cursors[i].picture == wanted.picture)
            return HCURSOR(static_cast<std::uint32_t>(i + 1));
    s.cursors.push_back(wanted);
    // The size after the push is the index plus one: the first cursor loaded gets handle 1, the
    // second 2, and 0 stays free for "none".
    return HCURSOR(static_cast<std::uint32_t>(s.cursors.size()));
}

HICON LoadIcon(HINSTANCE instance, ResourceId name)
{
    ResourceState& s = State();
    LoadedIcon wanted;
    if (!instance) {
        // Works as LoadCursor does, with IDI_APPLICATION as the single stock icon; another name
        // without an instance gives 0.
        if (!SameResource(name, IDI_APPLICATION))
            return {};
        wanted.stock = true;
    } else {
        const IconResource* r = s.table ? FindNamed(s.table->icons, name) : nullptr;
        if (!r)
            return {};
        wanted.picture = &r->picture;
    }
    for (std::size_t i = 0; i < s.icons.size(); ++i)
        if (s.icons[i].stock == wanted.stock && s.icons[i].picture == wanted.picture)
            return HICON(static_cast<std::uint32_t>(i + 1));
    s.icons.push_back(wanted);
    return HICON(static_cast<std::uint32_t>(s.icons.size()));
}

// Checks merely that the handle was once given out. The entry stays, since other callers may hold
// the same shared handle.
BOOL DestroyIcon(HICON icon) { return icon.value >= 1 && icon.value <= State().icons.size() ? TRUE : FALSE; }

BOOL DestroyCursor(HCURSOR cursor)
{
    return cursor.value >= 1 && cursor.value <= State().cursors.size() ? TRUE : FALSE;
}

StockCursor GetStockCursor(HCURSOR cursor)
{
    const auto& c = State().cursors;
    // The range test comes before the index: handle 0 would otherwise wrap to a huge position. A
    // forgotten cursor reads as StockCursor::None.
    return cursor.value >= 1 && cursor.value <= c.size() ? c[cursor.value - 1].stock : StockCursor::None;
}

const CursorPicture* GetCursorPicture(HCURSOR cursor)
{
    const auto& c = State().cursors;
    return cursor.value >= 1 && cursor.value <= c.size() ? c[cursor.value - 1].picture : nullptr;
}

bool IsStockIcon(HICON icon)
{
    const auto& i = State().icons;
    return icon.value >= 1 && icon.value <= i.size() && i[icon.value - 1].stock;
}

const IconPicture* GetIconPicture(HICON icon)
{
    const auto& i = State().icons;
    return icon.value >= 1 && icon.value <= i.size() ? i[icon.value - 1].picture : nullptr;
}

std::uint32_t StandardColourPixel(int index)
{
    // Attention, 0xRRGGBB: the sixteen colours of a 16-colour display, index bits blue 1, green 2,
    // red 4, bright 8; 7 is light grey and 8 dark grey.
    static constexpr std::uint32_t colours[16] = { 0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF };
    // The mask keeps the index within the table: 17 gives entry 1, and 9 (bright 8 plus blue 1)
    // gives 0xFF0000FF.
    return 0xFF000000u | colours[index & 15];
}

// The handle is the position in the table's raw list plus one. Name and type must both match, and
// nothing is stored in State().
HRSRC FindResource(HINSTANCE, ResourceId name, ResourceId type)
{
    const ResourceTable* t = State().table;
    if (!t)
        return {};
    for (std::size_t i = 0; i < t->raw.size(); ++i)
        if (SameResource(t->raw[i].name, name) && SameResource(t->raw[i].type, type))
            return HRSRC(static_cast<std::uint32_t>(i + 1));
    return {};
}

namespace {
// Turns a FindResource handle back into its entry in the table registered now; null for 0, a value
// past the end, or no table.
const RawResource* FindRaw(HRSRC resource)
{
    const ResourceTable* t = State().table;
    if (!t || resource.value == 0 || resource.value > t->raw.size())
        return nullptr;
    return &t->raw[resource.value - 1];
}
} // namespace

HGLOBAL LoadResource(HINSTANCE, HRSRC resource)
{
    const RawResource* r = FindRaw(resource);
    // An entry without data gives handle 0 rather than an empty block.
    if (!r || r->data.empty())
        return {};
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(r->data.size()));
    if (!block)
        return {};
    // A movable block has no usable address until it is locked. The lock is given back after the
    // copy, so the caller starts with an unlocked block.
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        return {};
    }
    std::memcpy(data, r->data.data(), r->data.size());
    GlobalUnlock(block);
    return block;
}

void* LockResource(HGLOBAL data) { return GlobalLock(data); }

BOOL FreeResource(HGLOBAL data)
{
    // GlobalUnlock returns nonzero while locks remain, so this undoes the outstanding LockResource
    // calls before the block is freed.
    while (GlobalUnlock(data)) { }
    // GlobalFree hands back an empty handle on success, hence the reversed result.
    return GlobalFree(data) ? FALSE : TRUE;
}

DWORD SizeofResource(HINSTANCE, HRSRC resource)
{
    const RawResource* r = FindRaw(resource);
    // Zero means either an unknown handle or an entry without data.
    return r ? static_cast<DWORD>(r->data.size()) : 0;
}
