// The program's resources: menus, dialog templates, icons, cursors, help files and raw data,
// looked up by name or number in a table that the program registers.
//
// Provides: ResourceId (a name or a number, as MAKEINTRESOURCE), the resource types below,
// SetResourceTable, LoadIcon, LoadCursor (the program's own and the stock IDC_ARROW, IDC_WAIT),
// DestroyIcon, DestroyCursor, FindResource, LoadResource, LockResource, FreeResource, and the
// lookups the window layer uses (FindMenuTemplate, FindDialogTemplate, FindHelpFile).
// Leaves out: string tables, accelerators, bitmaps, language variants, several modules (the
// instance handle is accepted and ignored: there is one module).
//
// Names are compared without regard to case, and the name "#123" means the number 123. The table
// is not copied: it must outlive every handle loaded from it. Icons and cursors are loaded once
// per resource; loading the same one again gives the same handle, and DestroyIcon/DestroyCursor
// of such a shared handle succeeds without unloading it.
#pragma once

#include "platform/win/Types.h"

#include <cstdint>
#include <vector>

struct ResourceId {
    const char* name = nullptr; // when null, the resource is named by number
    WORD number = 0;

    constexpr ResourceId() = default;
    constexpr ResourceId(const char* text)
        : name(text)
    {
    }
    constexpr ResourceId(int value)
        : number(static_cast<WORD>(value))
    {
    }
    constexpr bool IsNumber() const { return name == nullptr; }
};

constexpr ResourceId MAKEINTRESOURCE(WORD number) { return ResourceId(static_cast<int>(number)); }
bool SameResource(ResourceId a, ResourceId b);

// ---- Menus ----
// An item with a null text is a separator; an item with popup items opens a submenu. The flags
// are the MF_ values of UserMenu.h (MF_GRAYED, MF_CHECKED, MF_HELP for the right end of the bar).
struct MenuItemTemplate {
    const char* text = nullptr;
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuItemTemplate> popup;
};
struct MenuTemplate {
    std::vector<MenuItemTemplate> items;
};

// ---- Dialog templates ----
// Positions and sizes in dialog units (User.h: MapDialogRect). The built-in control classes are
// "BUTTON", "STATIC", "SCROLLBAR", "EDIT" and "LISTBOX"; any other name is a registered class.
// A static with SS_ICON shows the icon named by its text.
struct DialogItemTemplate {
    const char* className = "STATIC";
    const char* text = "";
    int id = -1;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
};
struct DialogTemplate {
    const char* caption = "";
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    const char* fontName = "System";
    int pointSize = 10;
    std::vector<DialogItemTemplate> items;
};

// ---- Icons and cursors ----
// Pictures as rows of characters, top row first. Icons: '0'..'9' and 'A'..'F' are the sixteen
// standard colours (index bits blue 1, green 2, red 4, bright 8), '.' is transparent.
// Cursors: '.' transparent, '#' black, 'o' white, '~' inverts the screen under it.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<const char*> rows;
};
struct CursorPicture {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<const char*> rows;
};

// ---- Help files ----
// A help file is a list of topics, each reached by its context number.
struct HelpTopic {
    DWORD context = 0;
    const char* title = "";
    const char* text = "";
};
struct HelpFile {
    const char* name = "";
    std::vector<HelpTopic> topics;
};

// ---- Raw data (FindResource and friends) ----
struct RawResource {
    ResourceId type;
    ResourceId name;
    std::vector<BYTE> data;
};

struct MenuResource {
    ResourceId name;
    MenuTemplate menu;
};
struct DialogResource {
    ResourceId name;
    DialogTemplate dialog;
};
struct IconResource {
    ResourceId name;
    IconPicture picture;
};
struct CursorResource {
    ResourceId name;
    CursorPicture picture;
};

struct ResourceTable {
    std::vector<MenuResource> menus;
    std::vector<DialogResource> dialogs;
    std::vector<IconResource> icons;
    std::vector<CursorResource> cursors;
    std::vector<HelpFile> helpFiles;
    std::vector<RawResource> raw;
};

// The table is not owned; nullptr removes it. Handles loaded from an earlier table are forgotten.
void SetResourceTable(const ResourceTable* table);
const ResourceTable* GetResourceTable();

const MenuTemplate* FindMenuTemplate(ResourceId name);
const DialogTemplate* FindDialogTemplate(ResourceId name);
// By file name, without regard to case and to any directory in front of it.
const HelpFile* FindHelpFile(const char* fileName);

// ---- Icons and cursors by handle ----
constexpr ResourceId IDI_APPLICATION = MAKEINTRESOURCE(32512);
constexpr ResourceId IDC_ARROW = MAKEINTRESOURCE(32512);
constexpr ResourceId IDC_WAIT = MAKEINTRESOURCE(32514);

// With instance 0 the stock ones (IDI_APPLICATION; IDC_ARROW, IDC_WAIT), otherwise the program's.
// 0 when there is no such resource.
HICON LoadIcon(HINSTANCE instance, ResourceId name);
HCURSOR LoadCursor(HINSTANCE instance, ResourceId name);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

enum class StockCursor { None, Arrow, Wait };
// What a handle shows, for the host: a stock shape, or the program's picture (null otherwise).
StockCursor GetStockCursor(HCURSOR cursor);
const CursorPicture* GetCursorPicture(HCURSOR cursor);
bool IsStockIcon(HICON icon);
const IconPicture* GetIconPicture(HICON icon);
// The sixteen standard colours as 0xFFRRGGBB pixels.
std::uint32_t StandardColourPixel(int index);

// ---- Raw resources ----
struct ResourceInfoTag;
using HRSRC = Handle<ResourceInfoTag>;

constexpr int RT_CURSOR = 1;
constexpr int RT_BITMAP = 2;
constexpr int RT_ICON = 3;
constexpr int RT_MENU = 4;
constexpr int RT_DIALOG = 5;
constexpr int RT_RCDATA = 10;

// Only raw resources are found this way. LoadResource copies the data into a new movable global
// block (0 when memory is refused); LockResource and FreeResource are GlobalLock and GlobalFree.
HRSRC FindResource(HINSTANCE instance, ResourceId name, ResourceId type);
[[nodiscard]] HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
[[nodiscard]] void* LockResource(HGLOBAL data);
BOOL FreeResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
