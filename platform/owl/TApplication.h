// The application object: its name, instance, command line and show state, the main window and
// the message loop.
//
// Run: InitMainWindow, then the main window is created (its SetupWindow runs before it is shown),
// then shown with the show state, then messages are handled until the main window is destroyed;
// the main window object is deleted and Run returns the status (the code of PostQuitMessage, 0
// normally). ExecDialog runs a dialog modally, deletes it, and returns its close code (-1 when the
// dialog cannot be made). One application object at a time.
#pragma once

#include "platform/win/Types.h"

#include <string>

class TWindow;
class TDialog;

class TApplication {
public:
    TApplication(const char* name, HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
        int showCommand);
    virtual ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Makes the main window object; the default makes a plain TWindow titled with the name.
    virtual void InitMainWindow();
    virtual int Run();
    int ExecDialog(TDialog* dialog);

    const char* GetName() const { return Name.c_str(); }
    const char* GetCommandLine() const { return CmdLine.c_str(); }

    std::string Name;
    HINSTANCE hInstance;
    HINSTANCE hPrevInstance;
    std::string CmdLine;
    int nCmdShow = 1;
    TWindow* MainWindow = nullptr;
    int Status = 0;
};

// The application object in use, or null.
TApplication* GetApplicationObject();
