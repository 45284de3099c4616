// The viewer's entry point: `orbitrax [model file]`.
//
// The arguments after the program's name, joined by single blanks, are the command line: the
// model file opened at start, passed whole. They are taken before the desktop library sees argv,
// which would otherwise take out words it reads as its own options ("-style", "-reverse", ...);
// the library gets the program's name only. The exit status is the application's.
#include "app/TMoleculeApp.h"
#include "platform/qt/QtHost.h"
#include "platform/win/User.h"

#include <string>

int main(int argc, char** argv)
{
    const std::string commandLine = CommandLineFromArguments(argc, argv);

    static char programName[] = "orbitrax";
    int hostArgc = 1;
    char* hostArgv[] = { argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr };
    QtHost host(hostArgc, hostArgv);

    // One module: any nonzero instance names the program's own resources.
    TMoleculeApp application(ApplicationName, HINSTANCE(1), HINSTANCE(), commandLine.c_str(), SW_SHOWNORMAL);
    return application.Run();
}
