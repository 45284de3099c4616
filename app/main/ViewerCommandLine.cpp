/*
 * Turns the argument words into one action with its file name or error text, in a single pass from
 * left to right. The first help or version word, unknown option or second file ends the pass, so
 * `--help --bad` gives Help and `--bad --help` a usage error. The display test stands apart and
 * reads nothing but environment variables.
 */
#include "app/main/ViewerCommandLine.h"

#include <string_view>

ViewerCommandLine ParseViewerCommandLine(int argc, const char* const* argv)
{
    ViewerCommandLine line;
    bool options = true;
    int files = 0;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view word = argv[i];
        if (options && word == "--") {
            options = false;
            continue;
        }
        if (options && (word == "-h" || word == "--help")) {
            return ViewerCommandLine { ViewerCommandLine::Action::Help, {}, {} };
        }
        if (options && word == "--version") {
            return ViewerCommandLine { ViewerCommandLine::Action::Version, {}, {} };
        }
        if (options && word.size() > 1 && word[0] == '-') {
            line.action = ViewerCommandLine::Action::UsageError;
            line.error = "unknown option " + std::string(word);
            line.file.clear();
            return line;
        }
        if (++files > 1) {
            line.action = ViewerCommandLine::Action::UsageError;
            line.error = "one file at a time";
            line.file.clear();
            return line;
        }
        line.file = word;
    }
    // An empty word still counts as a file, which tells `orbitrax ""` from a call without
    // arguments, where files stays 0.
    if (files == 1 && line.file.empty()) {
        line.action = ViewerCommandLine::Action::UsageError;
        line.error = "the file name is empty";
    }
    return line;
}

bool HasGraphicalDisplay(const char* (*getenv)(const char*))
{
    for (const char* name : { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY" }) {
        const char* value = getenv(name);
        // A variable set to an empty string counts as unset.
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}
