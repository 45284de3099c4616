/*
 * Turns the words of the command line into a RenderOptions and later replays the collected actions
 * on a scene. ParseRenderOptions lets getopt_long split the words, passes each option's value to
 * TakeOption, and only then judges the file names and the image format. Views, zooms and turns are
 * not run while parsing: they are appended to a list, which the caller hands to RunRenderAction
 * one by one. Parsing uses getopt's global variables, so two parses must not run at the same time.
 */
#include "tools/RenderOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string_view>

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // tolower is undefined for negative values, which a plain char above 127 may be; hence the
    // cast to unsigned char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    // The size test must come first: with a 3-character text and a 4-character end, the
    // subtraction would wrap and substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A whole decimal integer in lowest .. highest; nothing else may follow.
bool ParseInteger(std::string_view text, long lowest, long highest, int& value)
{
    // strtol needs a terminated string, and a view cut out of "640x480" is not terminated after
    // the 640.
    const std::string copy(text);
    // strtol would skip leading white space by itself, so it is refused here.
    if (copy.empty() || std::isspace(static_cast<unsigned char>(copy[0])))
        return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long read = std::strtol(copy.c_str(), &end, 10);
    // The end test refuses trailing characters such as "12a". The range test comes before the
    // narrowing to int, and value is untouched on failure.
    if (errno != 0 || end != copy.c_str() + copy.size() || read < lowest || read > highest)
        return false;
    value = static_cast<int>(read);
    return true;
}

// "A" "x" "B" with both numbers in range; sep is the character between them.
bool ParsePair(std::string_view text, char separator, long lowest, long highest, int& first, int& second)
{
    // Splits at the first separator: "640x480" gives 640 and 480, while "1x2x3" leaves "2x3" for
    // the second number, which ParseInteger refuses. When only the second number is bad, first has
    // already been stored.
    const std::size_t at = text.find(separator);
    return at != std::string_view::npos && ParseInteger(text.substr(0, at), lowest, highest, first)
        && ParseInteger(text.substr(at + 1), lowest, highest, second);
}

struct SideName {
    const char* name;
    ViewSide side;
};
constexpr SideName SideNames[] = {
    { "right", ViewSide::Right },
    { "left", ViewSide::Left },
    { "top", ViewSide::Top },
    { "bottom", ViewSide::Bottom },
    { "front", ViewSide::Front },
    { "back", ViewSide::Back },
};

struct StepName {
    const char* name;
    ZoomStep step;
};
constexpr StepName StepNames[] = {
    { "in", ZoomStep::In },
    { "out", ZoomStep::Out },
    { "normal", ZoomStep::Normal },
};

// Codes for options without a short letter. They start at 256, above every character code, so they
// cannot collide with 'h' or with the '?' and ':' that getopt_long returns.
enum LongOnly : int {
    OptSize = 256,
    OptMode,
    OptSettings,
    OptLines,
    OptFormat,
    OptView,
    OptZoom,
    OptTurn,
    OptVersion
};

// The names and whether each takes a value; the last member is what getopt_long returns. The
// all-zero entry marks the end of the table and must stay last.
constexpr option LongOptions[] = {
    { "size", required_argument, nullptr, OptSize },
    { "mode", required_argument, nullptr, OptMode },
    { "settings", required_argument, nullptr, OptSettings },
    { "lines", no_argument, nullptr, OptLines },
    { "format", required_argument, nullptr, OptFormat },
    { "view", required_argument, nullptr, OptView },
    { "zoom", required_argument, nullptr, OptZoom },
    { "turn", required_argument, nullptr, OptTurn },
    { "help", no_argument, nullptr, 'h' },
    { "version", no_argument, nullptr, OptVersion },
    { nullptr, 0, nullptr, 0 },
};

// One option's value into options; false with the reason in error.
bool TakeOption(
    int option, std::string_view value, RenderOptions& options, bool& formatGiven, std::string& error)
{
    switch (option) {
    case OptSize:
        if (!ParsePair(
                value, 'x', 1, RenderOptions::LargestSide, options.clientWidth, options.clientHeight)) {
            error = "--size takes WxH, each 1 to 32766";
            return false;
        }
        return true;
    case OptMode:
        if (value != "256" && value != "dither") {
            error = "--mode takes 256 or dither";
            return false;
        }
        options.dither = value == "dither";
        return true;
    case OptSettings:
        if (value.empty()) {
            error = "--settings needs a file name";
            return false;
        }
        options.settingsPath = value;
        return true;
    case OptLines:
        options.lines = true;
        return true;
    case OptFormat:
        if (value != "png" && value != "bmp") {
            error = "--format takes png or bmp";
            return false;
        }
        options.format = value == "png" ? ImageFormat::Png : ImageFormat::Bmp;
        // Png is also the default format, so the format alone cannot tell whether the user asked
        // for it; this flag keeps the extension from overriding the request.
        formatGiven = true;
        return true;
    case OptView: {
        // Built locally and appended only on a match, so a bad name leaves the list of actions
        // unchanged.
        RenderAction action;
        action.kind = RenderAction::Kind::View;
        for (const SideName& side : SideNames) {
            if (value == side.name) {
                action.side = side.side;
                options.actions.push_back(action);
                return true;
            }
        }
        error = "--view takes right, left, top, bottom, front or back";
        return false;
    }
    case OptZoom: {
        RenderAction action;
        action.kind = RenderAction::Kind::Zoom;
        for (const StepName& step : StepNames) {
            if (value == step.name) {
                action.step = step.step;
                options.actions.push_back(action);
                return true;
            }
        }
        error = "--zoom takes in, out or normal";
        return false;
    }
    case OptTurn: {
        RenderAction action;
        action.kind = RenderAction::Kind::Turn;
        // The mouse reports 16-bit positions, so a step is a 16-bit difference.
        if (!ParsePair(value, ',', -32768, 32767, action.dx, action.dy)) {
            error = "--turn takes DX,DY, each -32768 to 32767";
            return false;
        }
        options.actions.push_back(action);
        return true;
    }
    default:
        error = "unknown option";
        return false;
    }
}

} // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    // getopt_long reorders the words it is given; it gets a copy, so the caller's stay in place.
    std::vector<char*> words;
    // Room for all the words plus a possible program name and the closing null.
    words.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0) + 2);
    for (int i = 0; i < argc; ++i)
        words.push_back(const_cast<char*>(argv[i]));
    words.push_back(nullptr);
    static char programName[] = "orbitrax-render";
    if (argc < 1)
        words.insert(words.begin(), programName);
    // Leaves out the closing null. getopt_long takes word 0 for the program name, which is why one
    // is put in when argc is 0.
    const int count = static_cast<int>(words.size()) - 1;

    bool formatGiven = false;
    opterr = 0; // the reasons below name the option as the user wrote it
    optind = 0; // start afresh, also when called a second time
    for (;;) {
        // The leading colon makes a missing value come back as ':' rather than '?', so the two
        // errors get different messages.
        const int option = getopt_long(count, words.data(), ":h", LongOptions, nullptr);
        if (option == -1)
            break;
        // optind already points past the word just read, so the one before it is quoted in the
        // messages.
        const std::string word
            = optind >= 1 && optind <= count ? words[static_cast<std::size_t>(optind) - 1] : "";
        if (option == '?') {
            error = "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : word);
            return false;
        }
        if (option == ':') {
            // For a long option optopt holds its code, 256 or more, which is no character; the
            // whole word is shown instead.
            error = (optopt != 0 && optopt < 256 ? std::string("-") + static_cast<char>(optopt) : word)
                + " needs a value";
            return false;
        }
        // Returns before the file names are counted, so help works without them. A faulty option
        // standing earlier is still reported first.
        if (option == 'h') {
            options.help = true;
            return true;
        }
        if (option == OptVersion) {
            options.version = true;
            return true;
        }
        // optarg is null for --lines, and a string_view must not be built from a null pointer.
        if (!TakeOption(option, optarg != nullptr ? optarg : "", options, formatGiven, error))
            return false;
    }

    // getopt_long has moved the file names behind the options: with "--size 640x480 MODEL OUTPUT",
    // count is 5 and optind 3, leaving 2.
    const int names = count - optind;
    if (names != 2) {
        error = names < 2 ? "a model file and an output file are needed" : "too many file names";
        return false;
    }
    options.modelPath = words[static_cast<std::size_t>(optind)];
    options.outputPath = words[static_cast<std::size_t>(optind) + 1];
    if (options.modelPath.empty() || options.outputPath.empty()) {
        error = "a file name is empty";
        return false;
    }
    if (formatGiven)
        return true;
    if (options.ToStandardOutput()) {
        error = "standard output needs --format png or --format bmp";
        return false;
    }
    // Only this copy is lowered, so "OUT.BMP" is recognised while outputPath keeps its case.
    const std::string extension = Lower(options.outputPath);
    if (EndsWith(extension, ".bmp"))
        options.format = ImageFormat::Bmp;
    else if (EndsWith(extension, ".png"))
        options.format = ImageFormat::Png;
    else {
        error = "the output file must end in .bmp or .png (or give --format)";
        return false;
    }
    return true;
}

void RunRenderAction(Scene& scene, const RenderAction& action, std::int16_t solid)
{
    switch (action.kind) {
    case RenderAction::Kind::View:
        (void)scene.ViewFrom(action.side, solid);
        return;
    case RenderAction::Kind::Zoom:
        (void)scene.Zoom(action.step, solid);
        return;
    case RenderAction::Kind::Turn:
        // One mouse move of the drag: the spin step is the 16-bit difference; a move of nothing
        // turns nothing, and the button-up then renders nothing.
        scene.spinX = static_cast<float>(action.dx);
        scene.spinY = static_cast<float>(action.dy);
        if (action.dx == 0 && action.dy == 0)
            return;
        // Uses the spin stored above, so it has to follow those assignments and precede the redraw
        // that shows the turn.
        scene.TurnBySpin();
        (void)scene.Redraw(solid);
        return;
    }
}
