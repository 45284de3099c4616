// The application object. See TApplication.h for the contract.
#include "platform/owl/TApplication.h"

#include "platform/owl/TDialog.h"
#include "platform/owl/TWindow.h"
#include "platform/win/Host.h"

namespace {
TApplication* current = nullptr;
}

TApplication* GetApplicationObject() { return current; }

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE previousInstance,
    const char* commandLine, int showCommand)
    : Name(name ? name : "")
    , hInstance(instance)
    , hPrevInstance(previousInstance)
    , CmdLine(commandLine ? commandLine : "")
    , nCmdShow(showCommand)
{
    // GetApplicationObject answers with this object from here on; the destructor resets the
    // pointer only if it still refers to the object being destroyed.
    current = this;
}

TApplication::~TApplication()
{
    // After Run has finished the pointer is null and this delete does nothing.
    delete MainWindow;
    if (current == this)
        current = nullptr;
}

void TApplication::InitMainWindow() { MainWindow = new TWindow(nullptr, Name.c_str()); }

int TApplication::Run()
{
    InitMainWindow();
    if (!MainWindow)
        return Status = -1;
    if (MainWindow->Create()) {
        ShowWindow(MainWindow->HWindow, nCmdShow);
        // A quit requested while the window was being created or shown skips the loop, and its
        // code still becomes the status.
        if (!QuitRequested())
            GetHost().RunLoop();
        Status = QuitCode();
    } else {
        Status = QuitRequested() ? QuitCode() : -1;
    }
    delete MainWindow;
    MainWindow = nullptr;
    return Status;
}

int TApplication::ExecDialog(TDialog* dialog)
{
    if (!dialog)
        return -1;
    // The code is taken before the delete, so the dialog must come from new.
    int code = dialog->Execute();
    delete dialog;
    return code;
}
