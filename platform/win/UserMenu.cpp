// Menus. See UserMenu.h for the contract.
#include "platform/win/UserMenu.h"

#include "platform/win/Host.h"
#include "platform/win/UserInternal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace user_internal;

namespace {

// One entry of a menu: a command, a separator or a popup. A popup entry is told apart by a nonzero
// popup handle; it keeps id 0, so code that looks for command ids tests popup before comparing
// ids.
struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    HMENU popup;
};

// The links run both ways: an item names its popup, and that popup's record names its parent.
// AppendPopup refuses a menu attached to a window and SetMenu refuses one with a parent, so a
// record has at most one of the two set.
struct MenuRecord {
    std::vector<MenuItem> items;
    HMENU parent; // the menu that holds this one as a popup
    HWND window; // attached as the bar of this window
};

struct MenuState {
    // Records are reached by handle value. A map leaves existing records in place when menus are
    // added, so a MenuRecord pointer stays good until that menu itself is erased.
    std::map<std::uint32_t, MenuRecord> menus;
    // Starts at 1 so that handle value 0 can mean "no menu"; FindMenu(HMENU()) then simply finds
    // nothing.
    std::uint32_t next = 1;
    std::size_t destroyed = 0;
};

MenuState& State()
{
    static MenuState state;
    return state;
}

MenuRecord* FindMenu(HMENU menu)
{
    auto it = State().menus.find(menu.value);
    return it == State().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu()
{
    MenuState& s = State();
    HMENU handle(s.next++);
    s.menus.emplace(handle.value, MenuRecord {});
    return handle;
}

// The item by command id (depth first, the first match) or by position; *owner gets its menu.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr)
{
    // The pointer returned points into the items vector of the owning menu, so it must not be used
    // after an append, insert or erase there.
    MenuRecord* m = FindMenu(menu);
    if (!m)
        return nullptr;
    // A position counts in this menu alone and may name a popup or a separator. The search by id
    // goes down into popups and yields command items only.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (owner)
            *owner = menu;
        return &m->items[item];
    }
    for (MenuItem& i : m->items) {
        if (i.popup) {
            if (MenuItem* found = FindItem(i.popup, item, flags, owner))
                return found;
        } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            if (owner)
                *owner = menu;
            return &i;
        }
    }
    return nullptr;
}

void DestroyTree(HMENU menu)
{
    MenuRecord* m = FindMenu(menu);
    if (!m)
        return;
    // The popup handles are copied out first, because erasing the record also frees the items that
    // name them.
    std::vector<HMENU> popups;
    for (const MenuItem& i : m->items)
        if (i.popup)
            popups.push_back(i.popup);
    State().menus.erase(menu.value);
    for (HMENU p : popups)
        DestroyTree(p);
}

bool Build(HMENU menu, const std::vector<MenuItemTemplate>& items)
{
    // Turns template entries into items, recursing for nested popups. An entry without text
    // becomes a separator even when its flags lack MF_SEPARATOR. The popup is filled before it is
    // hung into its parent, so its own items are added while it has no parent yet.
    for (const MenuItemTemplate& t : items) {
        if (!t.popup.empty()) {
            HMENU popup = CreatePopupMenu();
            if (!Build(popup, t.popup) || !AppendPopup(menu, t.flags, popup, t.text))
                return false;
        } else if (!t.text || (t.flags & MF_SEPARATOR)) {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenu(menu, t.flags, t.id, t.text);
        }
    }
    return true;
}

bool ItemAllowed(HMENU menu, UINT id)
{
    // A grayed or disabled popup hides its whole subtree from the search. If an id occurs twice,
    // once grayed and once enabled, the enabled one is enough for true.
    MenuRecord* m = FindMenu(menu);
    if (!m)
        return false;
    for (const MenuItem& i : m->items) {
        if (i.flags & (MF_GRAYED | MF_DISABLED))
            continue;
        if (i.popup ? ItemAllowed(i.popup, id) : (!(i.flags & MF_SEPARATOR) && i.id == id))
            return true;
    }
    return false;
}

} // namespace

namespace user_internal {

void NotifyMenuChanged(HMENU menu)
{
    // Climbs from a popup to the menu at the root, since the root's record is the one that can
    // name a window. A menu that is not attached changes without the host being told.
    MenuRecord* m = FindMenu(menu);
    while (m && m->parent)
        m = FindMenu(m->parent);
    if (m && m->window)
        GetHost().MenuChanged(m->window);
}

void MenuWindowDestroyed(HWND window, HMENU menu)
{
    // The test on m->window makes sure the menu still belongs to this window. The link is cleared
    // before DestroyMenu so that it does not look up the dying window and report one more menu
    // change for it.
    MenuRecord* m = FindMenu(menu);
    if (m && m->window == window) {
        m->window = HWND();
        DestroyMenu(menu);
    }
}

} // namespace user_internal

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text)
{
    // The numeric argument is read as a menu handle here, and AppendPopup does all the checks.
    if (flags & MF_POPUP)
        return AppendPopup(menu, flags, HMENU(idOrPopup), text);
    MenuRecord* m = FindMenu(menu);
    if (!m)
        return FALSE;
    MenuItem item;
    item.flags = flags;
    if (!(flags & MF_SEPARATOR)) {
        item.id = idOrPopup;
        item.text = text ? text : "";
    }
    m->items.push_back(std::move(item));
    NotifyMenuChanged(menu);
    return TRUE;
}

BOOL AppendPopup(HMENU menu, UINT flags, HMENU popup, const char* text)
{
    MenuRecord* m = FindMenu(menu);
    MenuRecord* p = FindMenu(popup);
    // A popup can hang in one place only: one that already has a parent or serves as a window's
    // bar is refused, as is a menu put into itself.
    if (!m || !p || popup == menu || p->parent || p->window)
        return FALSE;
    p->parent = menu;
    MenuItem item;
    // MF_POPUP is forced on and MF_SEPARATOR off, so the stored flags agree with the popup handle
    // whatever the caller passed.
    item.flags = (flags | MF_POPUP) & ~MF_SEPARATOR;
    item.text = text ? text : "";
    item.popup = popup;
    m->items.push_back(std::move(item));
    NotifyMenuChanged(menu);
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, const char* text)
{
    MenuRecord* m = FindMenu(menu);
    if (!m || !(flags & MF_BYPOSITION) || (flags & MF_POPUP))
        return FALSE;
    MenuItem item;
    // MF_BYPOSITION says how to read the argument and is no state of the item, so it is not
    // stored.
    item.flags = flags & ~MF_BYPOSITION;
    if (!(flags & MF_SEPARATOR)) {
        item.id = id;
        item.text = text ? text : "";
    }
    // With 3 items, position 1 inserts before the second one, while position 9 is cut to 3 and
    // appends.
    const std::size_t at = std::min<std::size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    NotifyMenuChanged(menu);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags)
{
    HMENU owner;
    // An id may be found in a nested popup, so the erase below has to work on owner, which need
    // not be the menu passed in.
    MenuItem* found = FindItem(menu, item, flags, &owner);
    if (!found || found->popup)
        return FALSE;
    MenuRecord* m = FindMenu(owner);
    // found points into this same vector, so its distance from data() is the index to erase.
    m->items.erase(m->items.begin() + (found - m->items.data()));
    NotifyMenuChanged(owner);
    return TRUE;
}

HMENU LoadMenu(HINSTANCE, ResourceId name) { return LoadMenuIndirect(FindMenuTemplate(name)); }

HMENU LoadMenuIndirect(const MenuTemplate* menuTemplate)
{
    if (!menuTemplate)
        return {};
    HMENU menu = CreateMenu();
    if (!Build(menu, menuTemplate->items)) {
        DestroyTree(menu);
        return {};
    }
    return menu;
}

HMENU GetMenu(HWND window)
{
    WindowRecord* w = user_internal::Find(window);
    return w && IsTopLevel(*w) ? w->menu : HMENU();
}

BOOL SetMenu(HWND window, HMENU menu)
{
    WindowRecord* w = user_internal::Find(window);
    if (!w || !IsTopLevel(*w))
        return FALSE;
    MenuRecord* m = FindMenu(menu);
    // Handle 0 passes and detaches the bar. Any other handle must be a live menu that is not a
    // popup inside another.
    if (menu && (!m || m->parent))
        return FALSE;
    // The old link is cut before the new one is made. When the same menu is set again, its window
    // is cleared here and then restored below.
    if (MenuRecord* old = FindMenu(w->menu))
        old->window = HWND();
    if (m) {
        // A menu serves one window at a time, so attaching it here takes it away from the window
        // that had it, and that window's host view is updated too.
        if (m->window && !(m->window == window))
            if (WindowRecord* other = user_internal::Find(m->window)) {
                other->menu = HMENU();
                GetHost().MenuChanged(other->handle);
            }
        m->window = window;
    }
    w->menu = menu;
    GetHost().MenuChanged(window);
    return TRUE;
}

void DrawMenuBar(HWND window)
{
    if (user_internal::Find(window))
        GetHost().MenuChanged(window);
}

BOOL DestroyMenu(HMENU menu)
{
    MenuRecord* m = FindMenu(menu);
    if (!m)
        return FALSE;
    // Saved now because DestroyTree erases the record, and the window's own reference is cleared
    // after that.
    HWND window = m->window;
    // A popup is first unhooked from its parent's items, so no item is left naming a dead handle.
    // Only menus without a parent add to the destroyed count.
    if (m->parent) {
        if (MenuRecord* parent = FindMenu(m->parent))
            for (auto it = parent->items.begin(); it != parent->items.end(); ++it)
                if (it->popup == menu) {
                    parent->items.erase(it);
                    break;
                }
        NotifyMenuChanged(m->parent);
    } else {
        ++State().destroyed;
    }
    DestroyTree(menu);
    if (WindowRecord* w = user_internal::Find(window); w && w->menu == menu) {
        w->menu = HMENU();
        GetHost().MenuChanged(window);
    }
    return TRUE;
}

namespace {

// Replaces the state bits under `mask` of one item and returns what they were, or -1 without the item.
int ChangeItemState(HMENU menu, UINT item, UINT flags, UINT mask)
{
    // The mode bit MF_BYPOSITION travels in the same flags as the new state; masking keeps it out
    // of the item. With mask MF_CHECKED, flags 0x0408 set the check (0x0008) and leave a gray bit
    // alone.
    MenuItem* i = FindItem(menu, item, flags);
    if (!i)
        return -1;
    int previous = static_cast<int>(i->flags & mask);
    i->flags = static_cast<UINT>((i->flags & ~mask) | (flags & mask));
    NotifyMenuChanged(menu);
    return previous;
}

} // namespace

int EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    return ChangeItemState(menu, item, flags, MF_GRAYED | MF_DISABLED);
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    return ChangeItemState(menu, item, flags, MF_CHECKED);
}

BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT newId, const char* text)
{
    MenuItem* i = FindItem(menu, item, flags);
    if (!i || i->popup || (i->flags & MF_SEPARATOR) || (flags & (MF_POPUP | MF_SEPARATOR)))
        return FALSE;
    // The state is replaced, not merged: an item that was checked loses its check unless flags
    // contains MF_CHECKED.
    i->flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HELP);
    i->id = newId;
    i->text = text ? text : "";
    NotifyMenuChanged(menu);
    return TRUE;
}

int GetMenuState(HMENU menu, UINT item, UINT flags)
{
    MenuItem* i = FindItem(menu, item, flags);
    if (!i)
        return -1;
    return static_cast<int>(
        i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HELP));
}

int GetMenuItemCount(HMENU menu)
{
    MenuRecord* m = FindMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

int GetMenuItemID(HMENU menu, int position)
{
    MenuRecord* m = FindMenu(menu);
    // A negative position is refused before the cast to size_t, which would turn it into a huge
    // index.
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return -1;
    const MenuItem& i = m->items[static_cast<std::size_t>(position)];
    return i.popup ? -1 : static_cast<int>(i.id);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    MenuRecord* m = FindMenu(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return {};
    return m->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags)
{
    // The buffer is emptied when the item is missing, so the caller can read it after a 0 result.
    // One byte is kept for the terminator: "Options" with size 5 gives "Opti" and returns 4.
    MenuItem* i = FindItem(menu, item, flags);
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!i)
        return 0;
    std::size_t n = std::min(i->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, i->text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::string GetMenuItemText(HMENU menu, int position)
{
    // The negative check comes first because the cast to UINT would wrap the value.
    MenuItem* i = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return i ? i->text : std::string();
}

HWND GetMenuWindow(HMENU menu)
{
    MenuRecord* m = FindMenu(menu);
    return m ? m->window : HWND();
}

// GetMenu gives no menu for a child or dead window, and ItemAllowed then answers false.
bool MenuCommandAllowed(HWND window, UINT id) { return ItemAllowed(GetMenu(window), id); }

std::size_t LiveMenus() { return State().menus.size(); }
std::size_t MenusDestroyed() { return State().destroyed; }
