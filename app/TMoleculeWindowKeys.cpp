// What a new user reaches for first, beyond the classic menus: the keys, the wheel, the title
// that names the file, and the files opened last in the File menu. See TMoleculeWindow.h.
#include "app/TMoleculeWindow.h"

#include "platform/win/UserMenu.h"
#include "resources/ResourceIds.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// ---- Keys and the wheel ----

void TMoleculeWindow::KeyCommand(UINT id)
{
    // The main menu's state, not the bar's: while the molecule spins the bar is the stop bar, and
    // the keys still quit, open and zoom.
    const int state = GetMenuState(mainMenu, id, MF_BYCOMMAND);
    if (state == -1 || (state & (MF_GRAYED | MF_DISABLED)) != 0)
        return;
    SendMessage(HWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void TMoleculeWindow::TurnByKeys(int dx, int dy)
{
    scene.SetSpin(static_cast<float>(dx), static_cast<float>(dy));
    if (scene.Animating())
        return;
    TurnBySpin();
    const bool drawn = scene.Redraw(settings.solid);
    InvalidateRect(HWindow, nullptr, !drawn);
    if (!drawn)
        ReportNoPictureMemory();
}

void TMoleculeWindow::WMKeyDown(TMessage& message)
{
    const WORD modifiers = KeyModifiers(message.LParam);
    const bool control = (modifiers & MK_CONTROL) != 0;
    const int turn = (modifiers & MK_SHIFT) != 0 ? 1 : KeyTurnPixels;
    switch (message.WParam) {
    case VK_LEFT:
        TurnByKeys(-turn, 0);
        return;
    case VK_RIGHT:
        TurnByKeys(turn, 0);
        return;
    case VK_UP:
        TurnByKeys(0, -turn);
        return;
    case VK_DOWN:
        TurnByKeys(0, turn);
        return;
    case VK_ADD:
        KeyCommand(MenuCommand::ZoomIn);
        return;
    case VK_SUBTRACT:
        KeyCommand(MenuCommand::ZoomOut);
        return;
    case VK_F1:
        KeyCommand(MenuCommand::Help);
        return;
    case VK_ESCAPE:
        if (document.SelectedCount() > 0) {
            document.ClearSelection();
            PicksChanged();
        }
        return;
    case VK_NEXT:
    case VK_PRIOR: {
        const bool next = message.WParam == VK_NEXT;
        // Ctrl browses molecules (also the menu items' shortcut); alone, a key steps a frame.
        if (control)
            KeyCommand(next ? MenuCommand::NextMolecule : MenuCommand::PreviousMolecule);
        else if (!HasMolecules() && next && document.Shown() + 1 < document.FrameCount())
            (void)ShowRecord(document.Shown() + 1);
        else if (!HasMolecules() && !next && document.Shown() > 0)
            (void)ShowRecord(document.Shown() - 1);
        return;
    }
    case VK_HOME:
        if (!HasMolecules() && document.Shown() != 0)
            (void)ShowRecord(0);
        return;
    case VK_END:
        if (!HasMolecules() && document.Shown() + 1 < document.FrameCount())
            (void)ShowRecord(document.FrameCount() - 1);
        return;
    default:
        break;
    }
    if (control && message.WParam == 'O')
        KeyCommand(MenuCommand::Open);
    else if (control && message.WParam == 'C')
        KeyCommand(MenuCommand::Copy);
    else if (control && message.WParam == 'Q')
        KeyCommand(MenuCommand::Exit);
    else if (control && message.WParam >= '1' && message.WParam <= '4')
        KeyCommand(MenuCommand::StyleSpacefill + static_cast<UINT>(message.WParam - '1'));
    else if (control && message.WParam == 'T')
        KeyCommand(MenuCommand::TrueColour);
    else
        DefWndProc(message);
}

void TMoleculeWindow::WMMouseWheel(TMessage& message)
{
    const int turn = static_cast<std::int16_t>(message.WParam);
    // A turn back the other way starts afresh, so the first notch back zooms back.
    if ((turn > 0 && wheelTurn < 0) || (turn < 0 && wheelTurn > 0))
        wheelTurn = 0;
    wheelTurn += turn;
    while (wheelTurn >= WHEEL_DELTA) {
        wheelTurn -= WHEEL_DELTA;
        KeyCommand(MenuCommand::ZoomIn);
    }
    while (wheelTurn <= -WHEEL_DELTA) {
        wheelTurn += WHEEL_DELTA;
        KeyCommand(MenuCommand::ZoomOut);
    }
}

// ---- The title and the files opened last ----

void TMoleculeWindow::ShowTitle()
{
    std::string title = programTitle;
    if (!modelFile.empty()) {
        const std::size_t slash = modelFile.rfind('/');
        title += TitleSeparator;
        title += modelFile.substr(slash == std::string::npos ? 0 : slash + 1);
        if (const std::size_t count = document.FrameCount(); count > 1) {
            char shown[64];
            std::snprintf(shown, sizeof shown, HasMolecules() ? MoleculeTitleFormat : FrameTitleFormat,
                document.Shown() + 1, count);
            title += TitleSeparator;
            title += shown;
        }
    }
    if (GetWindowTextString(HWindow) != title)
        SetWindowText(HWindow, title.c_str());
}

void TMoleculeWindow::ShowRecentFiles()
{
    HMENU file = GetSubMenu(mainMenu, 0);
    int after = -1; // the position of Run Script in the File menu
    for (int i = 0; i < GetMenuItemCount(file); ++i)
        if (GetMenuItemID(file, i) == static_cast<int>(MenuCommand::RunScript))
            after = i;
    if (!file || after < 0)
        return;
    for (std::size_t i = 0; i < recentShown; ++i)
        (void)DeleteMenu(file, MenuCommand::RecentFile + static_cast<UINT>(i), MF_BYCOMMAND);
    if (recentShown > 0)
        (void)DeleteMenu(file, static_cast<UINT>(after + 1), MF_BYPOSITION);
    const std::vector<std::string>& paths = recentFiles.Paths();
    recentShown = paths.size();
    if (recentShown == 0)
        return;
    auto at = static_cast<UINT>(after + 1);
    (void)InsertMenu(file, at++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < recentShown; ++i)
        (void)InsertMenu(file, at++, MF_BYPOSITION | MF_STRING,
            MenuCommand::RecentFile + static_cast<UINT>(i), RecentFiles::MenuText(i, paths[i]).c_str());
}

void TMoleculeWindow::CMRecentFile(TMessage& message)
{
    const std::size_t index = message.WParam - MenuCommand::RecentFile;
    if (index >= recentFiles.Paths().size())
        return;
    // A copy: opening it reorders the list.
    const std::string path = recentFiles.Paths()[index];
    if (path.size() + 1 > OpenFileBufferSize)
        return;
    OpenFile(path.c_str());
}

void TMoleculeWindow::NoteModelFile(const char* path, std::int16_t status)
{
    if (status == 0) {
        StopPlaying();
        ApplyViewOptions();
        // A structure file and a model file may use different schemes (UsableScheme).
        scene.SetColourScheme(UsableScheme());
        ShowColourChecks();
        modelFile = path;
        // The list names the file wherever the program is started next.
        std::error_code error;
        const std::filesystem::path whole = std::filesystem::absolute(path, error);
        // Losing the list is harmless: the file was opened all the same.
        (void)recentFiles.Add(error ? std::string(path) : whole.lexically_normal().string());
        ShowRecentFiles();
    } else if (model->placeCount == 0) {
        modelFile.clear();
    }
    ShowTitle();
}
