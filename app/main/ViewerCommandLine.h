// The viewer's command line:  orbitrax [-h|--help] [--version] [--] [FILE]
//
// Read before the desktop library sees argv (it would otherwise take out words it reads as its
// own options, "-style", "-reverse", ...), and answered before any display is opened, so that
// --help and --version work on a text console. "--" ends the options; a word starting with "-"
// after it is a file name, and so is "-" alone.
#pragma once

#include <string>

struct ViewerCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string file; // Run: the model file opened at start; empty for none
    std::string error; // UsageError: why
};

ViewerCommandLine ParseViewerCommandLine(int argc, const char* const* argv);

inline constexpr char ViewerUsage[] = "usage: orbitrax [--] [FILE]\n"
                                      "       orbitrax -h|--help|--version\n";

inline constexpr char ViewerHelp[]
    = "Shows the molecule in FILE as lit, shaded spheres; turn it with the mouse.\n"
      "FILE is an OrbiTrax model or a structure file (XYZ, MDL molfile and SD, PDB, CML).\n"
      "\n"
      "  -h, --help     show this text\n"
      "      --version  show the version\n"
      "  --             end of the options: the next word is the file name\n"
      "\n"
      "The viewer needs a graphical display; orbitrax-render draws a model to an image without one.\n"
      "Settings: $XDG_CONFIG_HOME/orbitrax/ORBITRAX.INI (default ~/.config/orbitrax/).\n"
      "Exit status: 0 the window was closed, 1 no display, 2 usage error.\n";

// Whether a display can be asked for: a Qt platform named outright (offscreen, wayland, xcb,
// ...), or an X11 or Wayland display in the environment. getenv is passed in for the tests.
bool HasGraphicalDisplay(const char* (*getenv)(const char*));
