#include "tools/RenderOptions.h"

#include "document/ViewFile.h"
#include "import/Elements.h"
#include "selection/JsonLines.h"
#include "selection/SelectionExpression.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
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

template <class Value> struct Named {
    const char* name;
    Value value;
};

constexpr Named<ViewSide> SideNames[] = {
    { "right", ViewSide::Right },
    { "left", ViewSide::Left },
    { "top", ViewSide::Top },
    { "bottom", ViewSide::Bottom },
    { "front", ViewSide::Front },
    { "back", ViewSide::Back },
};

constexpr Named<LabelKind> LabelNames[] = {
    { "none", LabelKind::None },
    { "element", LabelKind::Element },
    { "name", LabelKind::AtomName },
    { "residue", LabelKind::Residue },
    { "serial", LabelKind::Serial },
};

constexpr Named<ZoomStep> StepNames[] = {
    { "in", ZoomStep::In },
    { "out", ZoomStep::Out },
    { "normal", ZoomStep::Normal },
};

// The value of the row named text, as value; false when no row has that name.
template <class Value, std::size_t N>
bool FindNamed(const Named<Value> (&table)[N], std::string_view text, Value& value)
{
    for (const Named<Value>& row : table) {
        if (text == row.name) {
            value = row.value;
            return true;
        }
    }
    return false;
}

// "X,Y,Z" of finite numbers, each within +-1e6 degrees.
bool ParseDegrees(std::string_view text, double (&degrees)[3])
{
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',');
        if ((k < 2) != (comma != std::string_view::npos))
            return false;
        const std::string word(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (word.empty() || std::isspace(static_cast<unsigned char>(word[0])))
            return false;
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (errno != 0 || end != word.c_str() + word.size() || !std::isfinite(value)
            || std::fabs(value) > 1e6)
            return false;
        degrees[k] = value;
    }
    return true;
}

// "I,J[,K[,L]]": two to four atom numbers, each 1 to MaxStructureAtoms.
bool ParseAtoms(std::string_view text, std::vector<std::int64_t>& atoms)
{
    atoms.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        int number = 0;
        if (!ParseInteger(text.substr(0, comma), 1, MaxStructureAtoms, number) || atoms.size() == 4)
            return false;
        atoms.push_back(number);
        if (comma == std::string_view::npos)
            return atoms.size() >= 2;
        text = text.substr(comma + 1);
    }
}

int ElementOfSymbol(std::string_view symbol) { return FindElement(symbol, true); }

enum LongOnly : int {
    OptSize = 256,
    OptMode,
    OptSettings,
    OptLines,
    OptFormat,
    OptView,
    OptZoom,
    OptTurn,
    OptRotate,
    OptViewFile,
    OptSaveView,
    OptPick,
    OptMeasure,
    OptSelect,
    OptHide,
    OptLabel,
    OptVersion
};

constexpr option LongOptions[] = {
    { "size", required_argument, nullptr, OptSize },
    { "mode", required_argument, nullptr, OptMode },
    { "settings", required_argument, nullptr, OptSettings },
    { "lines", no_argument, nullptr, OptLines },
    { "format", required_argument, nullptr, OptFormat },
    { "view", required_argument, nullptr, OptView },
    { "zoom", required_argument, nullptr, OptZoom },
    { "turn", required_argument, nullptr, OptTurn },
    { "rotate", required_argument, nullptr, OptRotate },
    { "view-file", required_argument, nullptr, OptViewFile },
    { "save-view", required_argument, nullptr, OptSaveView },
    { "pick", required_argument, nullptr, OptPick },
    { "measure", required_argument, nullptr, OptMeasure },
    { "select", required_argument, nullptr, OptSelect },
    { "hide", required_argument, nullptr, OptHide },
    { "label", required_argument, nullptr, OptLabel },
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
        options.sizeGiven = true;
        return true;
    case OptMode:
        if (value != "256" && value != "dither") {
            error = "--mode takes 256 or dither";
            return false;
        }
        options.dither = value == "dither";
        options.modeGiven = true;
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
        formatGiven = true;
        return true;
    case OptView: {
        RenderAction action;
        action.kind = RenderAction::Kind::View;
        if (!FindNamed(SideNames, value, action.side)) {
            error = "--view takes right, left, top, bottom, front or back";
            return false;
        }
        options.actions.push_back(action);
        return true;
    }
    case OptZoom: {
        RenderAction action;
        action.kind = RenderAction::Kind::Zoom;
        if (!FindNamed(StepNames, value, action.step)) {
            error = "--zoom takes in, out or normal";
            return false;
        }
        options.actions.push_back(action);
        return true;
    }
    case OptRotate: {
        RenderAction action;
        action.kind = RenderAction::Kind::Rotate;
        if (!ParseDegrees(value, action.degrees)) {
            error = "--rotate takes X,Y,Z in degrees, each -1000000 to 1000000";
            return false;
        }
        options.actions.push_back(action);
        return true;
    }
    case OptViewFile: {
        if (value.empty()) {
            error = "--view-file needs a file name";
            return false;
        }
        RenderAction action;
        action.kind = RenderAction::Kind::ViewFile;
        action.viewFile = value;
        options.actions.push_back(action);
        return true;
    }
    case OptSaveView:
        if (value.empty()) {
            error = "--save-view needs a file name";
            return false;
        }
        options.saveViewPath = value;
        return true;
    case OptPick: {
        RenderQuery query;
        query.kind = RenderQuery::Kind::Pick;
        if (!ParsePair(value, ',', -32768, 32767, query.x, query.y)) {
            error = "--pick takes X,Y, each -32768 to 32767";
            return false;
        }
        options.queries.push_back(std::move(query));
        return true;
    }
    case OptMeasure: {
        RenderQuery query;
        query.kind = RenderQuery::Kind::Measure;
        if (!ParseAtoms(value, query.atoms)) {
            error = "--measure takes two to four atom numbers I,J[,K[,L]], each from 1";
            return false;
        }
        options.queries.push_back(std::move(query));
        return true;
    }
    case OptSelect:
    case OptHide: {
        RenderQuery query;
        query.kind = option == OptSelect ? RenderQuery::Kind::Select : RenderQuery::Kind::Hide;
        SelectionExpression check;
        SelectionError mistake;
        if (!check.Parse(value, ElementOfSymbol, mistake)) {
            error = std::string(option == OptSelect ? "--select" : "--hide") + ": " + mistake.Message();
            return false;
        }
        query.expression = value;
        options.queries.push_back(std::move(query));
        return true;
    }
    case OptLabel: {
        RenderQuery query;
        query.kind = RenderQuery::Kind::Label;
        if (!FindNamed(LabelNames, value, query.labels)) {
            error = "--label takes none, element, name, residue or serial";
            return false;
        }
        options.queries.push_back(std::move(query));
        return true;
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
    words.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0) + 2);
    for (int i = 0; i < argc; ++i)
        words.push_back(const_cast<char*>(argv[i]));
    words.push_back(nullptr);
    static char programName[] = "orbitrax-render";
    if (argc < 1)
        words.insert(words.begin(), programName);
    const int count = static_cast<int>(words.size()) - 1;

    bool formatGiven = false;
    opterr = 0; // the reasons below name the option as the user wrote it
    optind = 0; // start afresh, also when called a second time
    for (;;) {
        const int option = getopt_long(count, words.data(), ":h", LongOptions, nullptr);
        if (option == -1)
            break;
        const std::string word
            = optind >= 1 && optind <= count ? words[static_cast<std::size_t>(optind) - 1] : "";
        if (option == '?') {
            error = "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : word);
            return false;
        }
        if (option == ':') {
            error = (optopt != 0 && optopt < 256 ? std::string("-") + static_cast<char>(optopt) : word)
                + " needs a value";
            return false;
        }
        if (option == 'h') {
            options.help = true;
            return true;
        }
        if (option == OptVersion) {
            options.version = true;
            return true;
        }
        if (!TakeOption(option, optarg != nullptr ? optarg : "", options, formatGiven, error))
            return false;
    }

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
    if (options.ToStandardOutput()) {
        for (const RenderQuery& query : options.queries) {
            if (query.kind == RenderQuery::Kind::Pick || query.kind == RenderQuery::Kind::Measure) {
                error = "the image and the JSON lines of --pick and --measure cannot both go to standard "
                        "output";
                return false;
            }
        }
    }
    if (options.saveViewPath == "-" && options.ToStandardOutput()) {
        error = "the image and the view cannot both go to standard output";
        return false;
    }
    if (formatGiven)
        return true;
    if (options.ToStandardOutput()) {
        error = "standard output needs --format png or --format bmp";
        return false;
    }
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

bool ReadViewFiles(RenderOptions& options, std::string& error)
{
    for (RenderAction& action : options.actions) {
        if (action.kind != RenderAction::Kind::ViewFile)
            continue;
        std::string text;
        if (!ReadViewFileText(action.viewFile.c_str(), text, error))
            return false;
        // Checked on a view of its own: a mistake is found whatever view the file meets later.
        ViewState check;
        ViewRead read;
        if (!ReadViewText(text, action.viewFile, check, read, error))
            return false;
        action.viewText = std::move(text);
    }
    return true;
}

namespace {

void ApplyViewFile(
    Scene& scene, const RenderOptions& options, const RenderAction& action, std::int16_t& solid)
{
    const ViewState before = scene.View();
    ViewState view = before;
    ViewRead read;
    std::string error;
    if (!ReadViewText(action.viewText, action.viewFile, view, read, error))
        return; // checked by ReadViewFiles before anything was drawn
    // What the command line says wins: the same view drawn at another size is the point.
    if (options.sizeGiven || !read.sizeGiven) {
        view.width = before.width;
        view.height = before.height;
    }
    if (options.modeGiven)
        view.colourMode = before.colourMode;
    if (options.lines)
        view.lines = true;
    (void)scene.ApplyView(view, solid); // a failure has set noPicture
}

} // namespace

void RunRenderAction(
    Scene& scene, const RenderOptions& options, const RenderAction& action, std::int16_t& solid)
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
        scene.SetSpin(static_cast<float>(action.dx), static_cast<float>(action.dy));
        if (action.dx == 0 && action.dy == 0)
            return;
        scene.TurnBySpin();
        (void)scene.Redraw(solid);
        return;
    case RenderAction::Kind::Rotate: {
        Matrix4 rotation = scene.GetCamera().rotation;
        for (int axis = 0; axis < 3; ++axis)
            rotation = TurnedAboutScreen(rotation, axis, action.degrees[axis]);
        scene.SetOrientation(rotation);
        (void)scene.Redraw(solid);
        return;
    }
    case RenderAction::Kind::ViewFile:
        ApplyViewFile(scene, options, action, solid);
        return;
    }
}

bool RunRenderQuery(
    Scene& scene, Document& document, const RenderQuery& query, std::int16_t solid, std::string& error)
{
    switch (query.kind) {
    case RenderQuery::Kind::Pick: {
        PickRecord pick = document.Describe(scene.AtomAt(query.x, query.y));
        pick.x = query.x;
        pick.y = query.y;
        std::puts(PickJson(pick).c_str());
        return true;
    }
    case RenderQuery::Kind::Measure: {
        std::vector<std::int64_t> places;
        for (const std::int64_t number : query.atoms) {
            const std::int64_t place = document.PlaceOfNumber(number);
            if (place < 0) {
                error = "--measure: the model has no atom " + std::to_string(number);
                return false;
            }
            places.push_back(place);
        }
        (void)document.AddMeasurement(places);
        const std::vector<std::size_t> atoms(query.atoms.begin(), query.atoms.end());
        std::puts(MeasurementJson(atoms, document.MeasuredValue(document.Measurements().back())).c_str());
        return true;
    }
    case RenderQuery::Kind::Select: {
        SelectionError mistake;
        (void)document.Select(query.expression, mistake); // checked with the command line
        return true;
    }
    case RenderQuery::Kind::Hide: {
        SelectionError mistake;
        (void)document.Hide(query.expression, mistake);
        // Hidden atoms leave the picture; the view stays as it is.
        (void)scene.Redraw(solid); // a failure has set noPicture
        return true;
    }
    case RenderQuery::Kind::Label:
        document.SetLabels(query.labels);
        return true;
    }
    return true;
}
