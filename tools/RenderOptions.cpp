#include "tools/RenderOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A whole decimal integer in lowest .. highest; nothing else may follow.
bool ParseInteger(std::string_view text, long lowest, long highest, int& value)
{
    const std::string copy(text);
    if (copy.empty() || std::isspace(static_cast<unsigned char>(copy[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const long read = std::strtol(copy.c_str(), &end, 10);
    if (errno != 0 || end != copy.c_str() + copy.size() || read < lowest || read > highest)
        return false;
    value = static_cast<int>(read);
    return true;
}

// "A" "x" "B" with both numbers in range; sep is the character between them.
bool ParsePair(std::string_view text, char separator, long lowest, long highest, int& first, int& second)
{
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

} // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (arg.size() < 2 || arg.substr(0, 2) != "--") {
            names.emplace_back(arg);
            continue;
        }
        if (arg == "--lines") {
            options.lines = true;
            continue;
        }
        const bool takesValue = arg == "--size" || arg == "--mode" || arg == "--settings" || arg == "--view"
            || arg == "--zoom" || arg == "--turn";
        if (!takesValue) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return false;
        }
        const std::string_view value = argv[++i];
        if (arg == "--size") {
            if (!ParsePair(
                    value, 'x', 1, RenderOptions::LargestSide, options.clientWidth, options.clientHeight)) {
                error = "--size takes WxH, each 1 to 32766";
                return false;
            }
        } else if (arg == "--mode") {
            if (value != "256" && value != "dither") {
                error = "--mode takes 256 or dither";
                return false;
            }
            options.dither = value == "dither";
        } else if (arg == "--settings") {
            if (value.empty()) {
                error = "--settings needs a file name";
                return false;
            }
            options.settingsPath = value;
        } else if (arg == "--view") {
            RenderAction action;
            action.kind = RenderAction::Kind::View;
            bool known = false;
            for (const SideName& side : SideNames) {
                if (value == side.name) {
                    action.side = side.side;
                    known = true;
                }
            }
            if (!known) {
                error = "--view takes right, left, top, bottom, front or back";
                return false;
            }
            options.actions.push_back(action);
        } else if (arg == "--zoom") {
            RenderAction action;
            action.kind = RenderAction::Kind::Zoom;
            bool known = false;
            for (const StepName& step : StepNames) {
                if (value == step.name) {
                    action.step = step.step;
                    known = true;
                }
            }
            if (!known) {
                error = "--zoom takes in, out or normal";
                return false;
            }
            options.actions.push_back(action);
        } else {
            RenderAction action;
            action.kind = RenderAction::Kind::Turn;
            // The mouse reports 16-bit positions, so a step is a 16-bit difference.
            if (!ParsePair(value, ',', -32768, 32767, action.dx, action.dy)) {
                error = "--turn takes DX,DY, each -32768 to 32767";
                return false;
            }
            options.actions.push_back(action);
        }
    }
    if (names.size() != 2) {
        error = names.size() < 2 ? "a model file and an output file are needed" : "too many file names";
        return false;
    }
    options.modelPath = names[0];
    options.outputPath = names[1];
    const std::string extension = Lower(options.outputPath);
    if (EndsWith(extension, ".bmp"))
        options.format = ImageFormat::Bmp;
    else if (EndsWith(extension, ".png"))
        options.format = ImageFormat::Png;
    else {
        error = "the output file must end in .bmp or .png";
        return false;
    }
    return true;
}
