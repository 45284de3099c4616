// The viewer's entry point: `orbitrax [--] [FILE]` (ViewerCommandLine.h).
//
// The desktop library gets the program's name only; the exit status is the application's.
#include "app/TMoleculeApp.h"
#include "app/main/ViewerCommandLine.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtHost.h"
#include "platform/win/User.h"

#include "OrbiTraxVersion.h"

#include <cstdio>
#include <cstdlib>

namespace {

// std::getenv returns char*, and a pointer to it does not convert to the const char* (*)(const
// char*) that HasGraphicalDisplay takes.
const char* Environment(const char* name) { return std::getenv(name); }

} // namespace

int main(int argc, char** argv)
{
    // Lives until main returns, so the file name pointer given to the application stays valid;
    // without a FILE it points to an empty string, not to null.
    const ViewerCommandLine line = ParseViewerCommandLine(argc, argv);
    switch (line.action) {
    case ViewerCommandLine::Action::Help:
        std::fputs(ViewerUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(ViewerHelp, stdout);
        return 0;
    case ViewerCommandLine::Action::Version:
        std::printf("orbitrax %s\n", OrbiTraxVersion);
        return 0;
    case ViewerCommandLine::Action::UsageError:
        std::fprintf(stderr, "orbitrax: %s\n%s", line.error.c_str(), ViewerUsage);
        return 2;
    case ViewerCommandLine::Action::Run:
        break;
    }
    // Tested before the host is made, so that a missing display ends in this message and status 1.
    if (!HasGraphicalDisplay(Environment)) {
        std::fputs("orbitrax: needs a graphical display (X11 or Wayland) and found none; "
                   "orbitrax-render draws a model to an image without one\n",
            stderr);
        return 1;
    }

    // A writable array, because hostArgv holds char* and a string literal is const.
    static char programName[] = "orbitrax";
    int hostArgc = 1;
    // argv[0] may be absent when the caller passes an empty argument list. Qt keeps referring to
    // argc and argv, so both are declared before host and outlive it.
    char* hostArgv[] = { argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr };
    PrepareDesktop(OrbiTraxDesktopId, OrbiTraxVersion);
    QtHost host(hostArgc, hostArgv);
    if (!host.ScreenDrawable()) {
        std::fprintf(stderr, "orbitrax: the display has %d bits a pixel and the viewer needs 16 or more\n",
            host.ScreenDepth());
        return 1;
    }
    ShowDesktopIdentity(OrbiTraxDesktopId);

    // One module: any nonzero instance names the program's own resources.
    TMoleculeApp application(ApplicationName, HINSTANCE(1), HINSTANCE(), line.file.c_str(), SW_SHOWNORMAL);
    return application.Run();
}
