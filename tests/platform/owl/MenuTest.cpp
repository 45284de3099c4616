// Menus from a template with gray and check states, a one-item bar swapped in and back, and the
// destruction of menus with their window, counted.
#include "platform/owl/TWindow.h"
#include "platform/win/Host.h"
#include "platform/win/UserMenu.h"

#include <gtest/gtest.h>

namespace {

// The table is a function-local static, so the pointer given to SetResourceTable stays valid for
// the whole run. Each item gives text, id, flags and children. The first menu holds four popups:
// three on the bar and one nested under "&View".
const ResourceTable& Resources()
{
    static const ResourceTable table {
        {
            { "IDM_TEST",
                { {
                    { "&File", 0, 0,
                        { { "&Open...", 102, 0, {} }, { nullptr, 0, MF_SEPARATOR, {} },
                            { "E&xit", 105, 0, {} } } },
                    { "&View", 0, 0,
                        { { "&From", 0, 0, { { "&Right\t+X", 301, 0, {} } } }, { "&Animate", 307, 0, {} },
                            { "&Draw Lines", 309, 0, {} } } },
                    { "&Help", 0, MF_HELP, { { "&Help", 501, 0, {} } } },
                } } },
            { MAKEINTRESOURCE(7), { { { "&Stop!", 308, 0, {} } } } },
        },
        {},
        {},
        {},
        {},
        {},
    };
    return table;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State left by an earlier test goes first; the table and the menu name must be in place
        // before Create, which gives the window its bar.
        ResetUser();
        SetResourceTable(&Resources());
        window.AssignMenu("idm_test"); // names are compared without regard to case
        ASSERT_TRUE(window.Create());
    }
    void TearDown() override
    {
        // The window member is destroyed only after TearDown, so its destructor runs when the
        // window system has already been reset.
        ResetUser();
        SetResourceTable(nullptr);
    }
    TWindow window { nullptr, "Menus" };
};

TEST_F(MenuTest, StatesByIdAndGrayedCommandsOrDisabledWindowsCannotBeChosen)
{
    HMENU bar = GetMenu(window.HWindow);
    ASSERT_TRUE(bar);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    // Position 1 is "&View" and its position 0 the nested popup; the text comes back with its
    // ampersand and tab intact.
    EXPECT_EQ(GetMenuItemText(GetSubMenu(GetSubMenu(bar, 1), 0), 0), "&Right\t+X");
    EXPECT_EQ(GetMenuState(bar, 2, MF_BYPOSITION) & MF_HELP, MF_HELP);

    // The answer is the state before the call, so the same call made twice gives enabled, then
    // grayed. The id is found inside a popup although the bar is passed.
    EXPECT_EQ(EnableMenuItem(bar, 307, MF_GRAYED), static_cast<int>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(bar, 307, MF_GRAYED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(bar, 309, MF_CHECKED), static_cast<int>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(bar, 309, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_GRAYED), -1);

    HostMenuCommand(window.HWindow, 307);
    EXPECT_FALSE(HostHasWork());
    // A disabled window (a modal run) takes no command, though a shortcut may still be pressed.
    EnableWindow(window.HWindow, FALSE);
    // 301 is not gray, so only the disabled window can hold it back; the same command queues work
    // once the window is enabled.
    HostMenuCommand(window.HWindow, 301);
    EXPECT_FALSE(HostHasWork());
    EnableWindow(window.HWindow, TRUE);
    HostMenuCommand(window.HWindow, 301);
    EXPECT_TRUE(HostHasWork());
}

TEST_F(MenuTest, SwapKeepsTheOldBarAndTheWindowDestroysTheAttachedOne)
{
    HMENU bar = GetMenu(window.HWindow);
    // "#7" is the string form of the integer resource name 7.
    HMENU stop = LoadMenu(HINSTANCE(1), "#7");
    ASSERT_TRUE(stop);
    EnableMenuItem(bar, 307, MF_GRAYED);
    // Taken while both bars exist, so the checks at the end compare differences, not absolute
    // counts.
    std::size_t live = LiveMenus();
    std::size_t destroyed = MenusDestroyed();

    ASSERT_TRUE(SetMenu(window.HWindow, stop));
    EXPECT_EQ(GetMenu(window.HWindow), stop);
    EXPECT_FALSE(GetMenuWindow(bar));
    EXPECT_EQ(GetMenuState(bar, 307, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // Only the attached bar is consulted: 308 is on it, while 102 is on the detached one.
    EXPECT_TRUE(MenuCommandAllowed(window.HWindow, 308));
    EXPECT_FALSE(MenuCommandAllowed(window.HWindow, 102));
    SetMenu(window.HWindow, bar);
    EXPECT_EQ(GetMenuState(bar, 307, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    // Closing while the one-item bar is attached: the window takes that one, the program the other.
    SetMenu(window.HWindow, stop);
    DestroyWindow(window.HWindow);
    // A count of -1 shows that the handle died with the window.
    EXPECT_EQ(GetMenuItemCount(stop), -1);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(LiveMenus(), live - 6); // two bars and the four popups inside the main one
    // Popups go with their bar without being counted here: six menus vanish in two destructions,
    // one by the window and one by DestroyMenu.
    EXPECT_EQ(MenusDestroyed(), destroyed + 2);
}

TEST_F(MenuTest, ItemsInsertedAndDeletedInPlacePopupsStay)
{
    HMENU file = GetSubMenu(GetMenu(window.HWindow), 0);
    EXPECT_FALSE(InsertMenu(file, 1, MF_STRING, 120, "&1 a.pdb")) << "by position only";
    ASSERT_TRUE(InsertMenu(file, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(InsertMenu(file, 2, MF_BYPOSITION | MF_GRAYED, 120, "&1 a.pdb"));
    ASSERT_TRUE(InsertMenu(file, 99, MF_BYPOSITION, 121, "&2 b.pdb")) << "past the end appends";
    // The order is now 102, new separator, 120, old separator, 105, 121.
    ASSERT_EQ(GetMenuItemCount(file), 6);
    EXPECT_EQ(GetMenuItemID(file, 1), 0);
    EXPECT_EQ(GetMenuItemText(file, 2), "&1 a.pdb");
    EXPECT_EQ(GetMenuState(file, 120, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuItemID(file, 3), 0) << "the template's separator follows";
    EXPECT_EQ(GetMenuItemID(file, 5), 121);

    EXPECT_TRUE(DeleteMenu(GetMenu(window.HWindow), 120, MF_BYCOMMAND)) << "found in the popups";
    EXPECT_TRUE(DeleteMenu(file, 1, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(file, 120, MF_BYCOMMAND)) << "gone already";
    // Position 0 of the bar is the popup behind file, so the refusal keeps that handle usable
    // below.
    EXPECT_FALSE(DeleteMenu(GetMenu(window.HWindow), 0, MF_BYPOSITION)) << "a popup stays";
    // What remains is 102, the template's separator, 105 and 121.
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 102);
    EXPECT_EQ(GetMenuItemID(file, 3), 121);
}

} // namespace
