// The viewer's application object. See TMoleculeApp.h.
#include "app/TMoleculeApp.h"

#include "app/TMoleculeWindow.h"
#include "resources/OrbiTraxResources.h"

void TMoleculeApp::InitMainWindow()
{
    RegisterOrbiTraxResources();
    MainWindow = new TMoleculeWindow(nullptr, GetName());
}

std::string CommandLineFromArguments(int argc, const char* const* argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        // A null entry ends the list early, since appending a null pointer to a string is
        // undefined.
        if (argv[i] == nullptr)
            break;
        // Arguments "my" and "file.mol" give "my file.mol", with no blank at either end.
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return commandLine;
}
