// Menus: menu bars and their popups, built from templates, with check and gray states by id.
//
// Provides: CreateMenu, CreatePopupMenu, AppendMenu, LoadMenu, LoadMenuIndirect, GetMenu, SetMenu,
// DestroyMenu, EnableMenuItem, CheckMenuItem, GetMenuState, GetMenuItemCount, GetMenuItemID,
// GetSubMenu, GetMenuString, ModifyMenu (of a command item), InsertMenu and DeleteMenu (of command
// items and separators), DrawMenuBar, and counts for tests.
// Leaves out: bitmaps and owner-drawn items, tracking popups, system menus, inserting or removing
// popups.
//
// SetMenu attaches a menu bar to a window without destroying the one it had (the caller keeps
// that one). A window destroys the menu attached to it when it is destroyed. DestroyMenu destroys
// the popups inside too. A grayed item cannot be chosen: the host asks MenuCommandAllowed first.
// Item texts keep their '&' mnemonics and their tab: the text after it is shown right-aligned.
// Items with MF_HELP on a bar go to its right end.
#pragma once

#include "platform/win/Resource.h"
#include "platform/win/Types.h"

#include <cstddef>
#include <string>

constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_HELP = 0x4000;

[[nodiscard]] HMENU CreateMenu();
[[nodiscard]] HMENU CreatePopupMenu();
// flags MF_POPUP: idOrPopup is the popup menu's handle value, which the menu then owns.
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text);
BOOL AppendPopup(HMENU menu, UINT flags, HMENU popup, const char* text);

// 0 when there is no such menu or the memory is refused.
[[nodiscard]] HMENU LoadMenu(HINSTANCE instance, ResourceId name);
[[nodiscard]] HMENU LoadMenuIndirect(const MenuTemplate* menuTemplate);

HMENU GetMenu(HWND window);
// Attaches the menu (0: none) and shows it; the menu attached before is not destroyed.
BOOL SetMenu(HWND window, HMENU menu);
void DrawMenuBar(HWND window);
// FALSE for a handle that is not a live menu (for instance one already destroyed).
BOOL DestroyMenu(HMENU menu);

// By command id (searching the popups too) or by position; return the previous state (MF_GRAYED
// or MF_ENABLED, MF_CHECKED or MF_UNCHECKED), or -1 when there is no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Gives a command item (by id or, with MF_BYPOSITION, by position) a new id, text and state
// (MF_GRAYED, MF_CHECKED...). Popups and separators cannot be changed, nor become one: FALSE.
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT newId, const char* text);
// Puts a command item (or, with MF_SEPARATOR, a separator) before the item at that position of
// menu; a position at or past the end appends. Only by position (MF_BYPOSITION).
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, const char* text);
// Removes a command item or a separator (by id or, with MF_BYPOSITION, by position); a popup
// cannot be removed this way: FALSE.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// The item's flags (MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HELP), or -1.
int GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// The id at a position; -1 for a popup or a position out of range (0 for a separator).
int GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
std::string GetMenuItemText(HMENU menu, int position);

// The window a menu bar is attached to, 0 when none.
HWND GetMenuWindow(HMENU menu);
// True when the window's current menu bar holds an enabled item with this id.
bool MenuCommandAllowed(HWND window, UINT id);

// Every live menu, popups included, and the number of menus (bars and stand-alone popups, not the
// popups inside them) destroyed so far.
std::size_t LiveMenus();
std::size_t MenusDestroyed();
