// TMoleculeApp: the viewer's application object, named "OrbiTrax" (also the main window's title).
//
// InitMainWindow registers the program's resources (menus, dialogs, icon, cursors, help), then
// makes the one main window, a TMoleculeWindow without parent. The command line handed to the
// constructor is the model file to open, passed whole.
#pragma once

#include "platform/owl/TApplication.h"

#include <string>

inline constexpr char ApplicationName[] = "OrbiTrax";

// The command line from the program's arguments: those after its name, joined by single blanks.
std::string CommandLineFromArguments(int argc, const char* const* argv);

class TMoleculeApp : public TApplication {
public:
    using TApplication::TApplication;

    void InitMainWindow() override;
};
