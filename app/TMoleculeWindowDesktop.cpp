// What the main window takes from the desktop beyond its menus: files dropped on it. See
// TMoleculeWindow.h.
#include "app/TMoleculeWindow.h"

#include "platform/win/Commdlg.h"
#include "platform/win/Shell.h"

#include <cstdio>
#include <string>

// A drop is a choice of a file made without the dialog: the first name goes the way of a name
// the dialog gives, through the same buffer, so a name too long for it gets the same box. While
// the molecule spins, the new one goes on spinning, as after Open.
void TMoleculeWindow::WMDropFiles(TMessage& message)
{
    const HDROP drop = DropFromWParam(message.WParam);
    std::string name;
    if (DragQueryFile(drop, DropFileCount, nullptr, 0) > 0) {
        name.resize(DragQueryFile(drop, 0, nullptr, 0));
        name.resize(DragQueryFile(drop, 0, name.data(), static_cast<UINT>(name.size() + 1)));
    }
    DragFinish(drop);
    if (name.empty())
        return;
    if (name.size() + 1 > OpenFileBufferSize) {
        char text[64];
        std::snprintf(
            text, sizeof text, OpenDialogErrorFormat, static_cast<unsigned long>(FNERR_BUFFERTOOSMALL));
        MessageBox(HWindow, text, OpenDialogErrorTitle, MB_ICONHAND);
        return;
    }
    OpenFile(name.c_str());
}
