/*
 * Turns the renderer's command line into a RenderOptions, then runs the view steps and queries it
 * holds against a Scene and a Document. ParseRenderOptions lets getopt_long split the words, has
 * TakeOption check each value by itself, and checks combinations once all options are read, since
 * they may come in any order. View options are queued as actions; picking, measuring, selecting,
 * hiding and labelling are queued as queries, both in the order given. ReadViewFiles has to run
 * after parsing and before RunRenderAction, because it loads the text that ApplyViewFile reads.
 * Failures come back as false with a reason in a string.
 */
#include "tools/RenderOptions.h"

#include "document/ViewFile.h"
#include "import/Elements.h"
#include "render/CommandWords.h"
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

// The cast to unsigned char matters: tolower is undefined for negative values, and the bytes of a
// non-ASCII file name are negative where char is signed.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The sizes are compared first, because for a text shorter than the ending the subtraction would
// wrap round and substr would throw.
bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A whole decimal integer in lowest .. highest; nothing else may follow.
bool ParseInteger(std::string_view text, long lowest, long highest, int& value)
{
    // strtol needs a terminated string, and the view may be the middle of an argument, such as the
    // "800" of "800x600".
    const std::string copy(text);
    // strtol would skip leading white space, so it is refused here. A sign is let through: "-5"
    // and "+5" are numbers, left to the range test.
    if (copy.empty() || std::isspace(static_cast<unsigned char>(copy[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const long read = std::strtol(copy.c_str(), &end, 10);
    // The end pointer stops short when there are no digits or something follows them, as in
    // "12px"; errno catches a number too large for long.
    if (errno != 0 || end != copy.c_str() + copy.size() || read < lowest || read > highest)
        return false;
    // The cast loses nothing as long as the caller's bounds lie within int. On failure value keeps
    // what it had.
    value = static_cast<int>(read);
    return true;
}

// "A" "x" "B" with both numbers in range; sep is the character between them.
bool ParsePair(std::string_view text, char separator, long lowest, long highest, int& first, int& second)
{
    // The split is at the first separator, so "800x600x2" leaves "600x2" for the second number,
    // which ParseInteger refuses. When only the second number is wrong, first has already been
    // written.
    const std::size_t at = text.find(separator);
    return at != std::string_view::npos && ParseInteger(text.substr(0, at), lowest, highest, first)
        && ParseInteger(text.substr(at + 1), lowest, highest, second);
}

// "X,Y,Z" of finite numbers, each within +-1e6 degrees.
bool ParseDegrees(std::string_view text, double (&degrees)[3])
{
    // Each round cuts one word off the front of text and leaves the rest for the next round.
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',');
        // The first two words must have a comma after them and the third must not: "1,2" fails in
        // the second round, "1,2,3,4" in the third.
        if ((k < 2) != (comma != std::string_view::npos))
            return false;
        // Without a comma the position is npos, and substr then takes all that is left.
        const std::string word(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (word.empty() || std::isspace(static_cast<unsigned char>(word[0])))
            return false;
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod also reads "inf" and "nan", which have to be refused by value; errno reports a
        // number out of double's range, such as 1e999.
        if (errno != 0 || end != word.c_str() + word.size() || !std::isfinite(value)
            || std::fabs(value) > 1e6)
            return false;
        // Stored word by word, so a mistake in a later word leaves the earlier angles already
        // changed.
        degrees[k] = value;
    }
    return true;
}

// A whole decimal number in lowest .. highest, 64 bits.
bool ParseWhole(std::string_view text, std::int64_t lowest, std::int64_t highest, std::int64_t& value)
{
    const std::string copy(text);
    // Stricter than ParseInteger: the first character must be a digit, which refuses signs as well
    // as white space and empty text.
    if (copy.empty() || copy[0] < '0' || copy[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long read = std::strtoll(copy.c_str(), &end, 10);
    if (errno != 0 || end != copy.c_str() + copy.size() || read < lowest || read > highest)
        return false;
    value = read;
    return true;
}

// A frame number from 1, or "last" when last is allowed; 0-based into frame.
bool ParseFrame(std::string_view text, bool lastAllowed, std::int64_t& frame)
{
    // "last" cannot become a number yet, as the count of frames is not known here; LastFrame
    // stands for it.
    if (lastAllowed && text == "last") {
        frame = RenderOptions::LastFrame;
        return true;
    }
    std::int64_t number = 0;
    if (!ParseWhole(text, 1, RenderOptions::LargestFrame, number))
        return false;
    // Users count frames from 1 and the program from 0: "1" gives 0. The local number keeps frame
    // unchanged when the text is refused.
    frame = number - 1;
    return true;
}

// "A:B" or "A:B:STEP".
bool ParseFrameRange(std::string_view text, RenderOptions& options)
{
    // For "1:10:3" the text before the first colon is "1" and rest is "10:3"; the second colon
    // then gives step 3 and cuts rest to "10". A third colon would stay in the step's text and be
    // refused there.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view rest = text.substr(colon + 1);
    const std::size_t second = rest.find(':');
    std::int64_t step = 1;
    if (second != std::string_view::npos) {
        if (!ParseWhole(rest.substr(second + 1), 1, RenderOptions::LargestFrame, step))
            return false;
        rest = rest.substr(0, second);
    }
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (!ParseFrame(text.substr(0, colon), true, first) || !ParseFrame(rest, true, last))
        return false;
    // "last:last" is the last frame alone; otherwise the range runs forwards.
    if (first == RenderOptions::LastFrame && last != RenderOptions::LastFrame)
        return false;
    // "5:3" becomes first 4 and last 2 and is refused; "5:5" is one frame. "5:last" passes, since
    // the last frame's number is unknown at this point.
    if (last != RenderOptions::LastFrame && last < first)
        return false;
    // Written only after every check has passed, so a refused range leaves the options as they
    // were.
    options.firstFrame = first;
    options.lastFrame = last;
    options.frameStep = step;
    return true;
}

// "I,J[,K[,L]]": two to four atom numbers, each 1 to MaxStructureAtoms.
bool ParseAtoms(std::string_view text, std::vector<std::int64_t>& atoms)
{
    atoms.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        int number = 0;
        // A fifth number is refused even when it is valid. A trailing comma, as in "1,2,", leaves
        // an empty word that ParseInteger refuses.
        if (!ParseInteger(text.substr(0, comma), 1, MaxStructureAtoms, number) || atoms.size() == 4)
            return false;
        atoms.push_back(number);
        // The last word has no comma after it. "7" alone arrives here with one atom and fails,
        // while "7,9" passes.
        if (comma == std::string_view::npos)
            return atoms.size() >= 2;
        text = text.substr(comma + 1);
    }
}

// Fixes the second argument of FindElement, giving the one-argument function that
// SelectionExpression::Parse is handed in TakeOption.
int ElementOfSymbol(std::string_view symbol) { return FindElement(symbol, true); }

// The values start above any character code, so they cannot clash with 'h' or with the '?' and ':'
// that getopt_long returns for mistakes. The test of optopt against 256 in ParseRenderOptions
// depends on this start.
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
    OptScript,
    OptOutput,
    OptJobs,
    OptPick,
    OptMeasure,
    OptSelect,
    OptHide,
    OptLabel,
    OptFrame,
    OptFrames,
    OptCount,
    OptSpin,
    OptDelay,
    OptTransparent,
    OptColour,
    OptVersion,
    OptStyle,
    OptMetalBonds
};

// With a null flag pointer getopt_long returns the fourth field, so --help shares the path of -h.
// The row of zeros ends the table and must stay last. Unambiguous beginnings of names are accepted
// too, so a new name can make a shortened one ambiguous.
constexpr option LongOptions[] = {
    { "size", required_argument, nullptr, OptSize },
    { "mode", required_argument, nullptr, OptMode },
    { "settings", required_argument, nullptr, OptSettings },
    { "lines", no_argument, nullptr, OptLines },
    { "style", required_argument, nullptr, OptStyle },
    { "format", required_argument, nullptr, OptFormat },
    { "view", required_argument, nullptr, OptView },
    { "zoom", required_argument, nullptr, OptZoom },
    { "turn", required_argument, nullptr, OptTurn },
    { "rotate", required_argument, nullptr, OptRotate },
    { "view-file", required_argument, nullptr, OptViewFile },
    { "save-view", required_argument, nullptr, OptSaveView },
    { "script", required_argument, nullptr, OptScript },
    { "output", required_argument, nullptr, OptOutput },
    { "jobs", required_argument, nullptr, OptJobs },
    { "pick", required_argument, nullptr, OptPick },
    { "measure", required_argument, nullptr, OptMeasure },
    { "select", required_argument, nullptr, OptSelect },
    { "hide", required_argument, nullptr, OptHide },
    { "label", required_argument, nullptr, OptLabel },
    { "frame", required_argument, nullptr, OptFrame },
    { "frames", required_argument, nullptr, OptFrames },
    { "count", required_argument, nullptr, OptCount },
    { "spin", required_argument, nullptr, OptSpin },
    { "delay", required_argument, nullptr, OptDelay },
    { "transparent", no_argument, nullptr, OptTransparent },
    { "metal-bonds", no_argument, nullptr, OptMetalBonds },
    { "colour", required_argument, nullptr, OptColour },
    { "help", no_argument, nullptr, 'h' },
    { "version", no_argument, nullptr, OptVersion },
    { nullptr, 0, nullptr, 0 },
};

// One option's value into options; false with the reason in error.
bool TakeOption(
    int option, std::string_view value, RenderOptions& options, bool& formatGiven, std::string& error)
{
    // A setting given twice keeps the later value, while actions and queries add up. Conflicts
    // with other options are not looked for here, because the other option may still follow.
    switch (option) {
    case OptSize:
        if (!ParsePair(
                value, 'x', 1, RenderOptions::LargestSide, options.clientWidth, options.clientHeight)) {
            error = "--size takes WxH, each 1 to 32766";
            return false;
        }
        // Remembered apart from the numbers, so that ApplyViewFile can tell a size the user asked
        // for from a default and let it win over the file's.
        options.sizeGiven = true;
        return true;
    case OptMode:
        if (value != "256" && value != "dither" && value != "truecolour") {
            error = "--mode takes 256, dither or truecolour";
            return false;
        }
        // "256" is the case where both flags are false. Both are set each time, so "--mode dither
        // --mode 256" ends with neither.
        options.dither = value == "dither";
        options.trueColour = value == "truecolour";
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
    case OptStyle:
        for (int style = 0; style < 4; ++style) {
            // The index of the word becomes the enum value, so DrawStyleWords must list its words
            // in the order of DrawStyle, and a fifth style needs the loop's bound raised.
            if (value == DrawStyleWords[style]) {
                options.style = static_cast<DrawStyle>(style);
                options.styleGiven = true;
                return true;
            }
        }
        error = "--style takes spacefill, ballstick, sticks or wireframe";
        return false;
    case OptTransparent:
        options.transparent = true;
        return true;
    case OptMetalBonds:
        options.metalBonds = true;
        return true;
    case OptColour:
        // "default" is turned down here whatever FindColourScheme makes of it, so it cannot be
        // chosen from the command line.
        if (value == "default" || !FindColourScheme(value, options.colourScheme)) {
            error = "--colour takes element, chain, residue, bfactor, rainbow or model";
            return false;
        }
        options.colourGiven = true;
        return true;
    case OptFormat:
        if (value != "png" && value != "bmp" && value != "gif") {
            error = "--format takes png, bmp or gif";
            return false;
        }
        // A GIF leaves format at Png and is marked by the gif flag alone, so code that tests
        // format has to look at gif as well, as FormatFits does.
        options.format = value == "bmp" ? ImageFormat::Bmp : ImageFormat::Png;
        options.gif = value == "gif";
        // Keeps ParseRenderOptions from deriving the format from the output name, and lets
        // ScriptOptions refuse --format.
        formatGiven = true;
        return true;
    case OptFrame:
        if (!ParseFrame(value, true, options.frame)) {
            error = "--frame takes a frame number from 1 to 2147483647, or last";
            return false;
        }
        options.frameGiven = true;
        return true;
    case OptFrames:
        if (!ParseFrameRange(value, options)) {
            error = "--frames takes A:B or A:B:STEP, frames from 1 (B may be last), A at most B, STEP from 1";
            return false;
        }
        options.framesGiven = true;
        return true;
    case OptCount: {
        std::int64_t count = 0;
        if (!ParseWhole(value, 1, RenderOptions::LargestCount, count)) {
            error = "--count takes a number of pictures from 1 to 100000";
            return false;
        }
        // LargestCount fits an int, so nothing is lost. A count given is at least 1, which is why
        // a count above 0 can serve as the sign that --count was used.
        options.count = static_cast<int>(count);
        return true;
    }
    case OptSpin:
        if (!ParseDegrees(value, options.spin)) {
            error = "--spin takes X,Y,Z in degrees a picture, each -1000000 to 1000000";
            return false;
        }
        options.spinGiven = true;
        return true;
    case OptDelay: {
        std::int64_t delay = 0;
        if (!ParseWhole(value, 0, 65535, delay)) {
            error = "--delay takes hundredths of a second from 0 to 65535";
            return false;
        }
        // The range check makes the cast exact. The unit is hundredths of a second: 250 is two and
        // a half seconds.
        options.delay = static_cast<int>(delay);
        return true;
    }
    case OptView: {
        // Views, zooms, turns, rotations and view files share one list, because their order
        // matters: rotations about different axes give another result when swapped.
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
        // Only the name is kept here; ReadViewFiles later reads the file and fills viewText.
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
    case OptScript:
        if (value.empty()) {
            error = "--script needs a file name";
            return false;
        }
        options.scriptPath = value;
        return true;
    case OptOutput: {
        std::string problem;
        std::size_t at = 0;
        // "-" is refused because the value is a pattern for file names.
        if (value.empty() || value == "-") {
            error = "--output needs a file name";
            return false;
        }
        if (!CheckNamePattern(value, problem, at)) {
            error = "--output: " + problem;
            return false;
        }
        // The format follows from the pattern's ending, which is why ScriptOptions accepts no
        // --format beside it.
        if (!FormatOfName(value, options.outputFormat)) {
            error = "--output must end in .png, .bmp or .gif";
            return false;
        }
        options.outputPattern = value;
        return true;
    }
    case OptJobs:
        // The lowest value is 1, so 0 in options.jobs can mean that --jobs was not given;
        // ParseRenderOptions relies on that.
        if (!ParseInteger(value, 1, 4096, options.jobs)) {
            error = "--jobs takes a number from 1 to 4096";
            return false;
        }
        return true;
    case OptPick: {
        RenderQuery query;
        query.kind = RenderQuery::Kind::Pick;
        // ParseInteger takes a sign, so negative positions such as "-5,20" are accepted.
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
            error = "--measure takes two atoms I,J (a distance), three (an angle) or four (a torsion), "
                    "each from 1";
            return false;
        }
        // The measurement of frames, the last given (see ParseRenderOptions).
        options.measureAtoms = query.atoms;
        // The move empties query.atoms, so it must come after the copy into measureAtoms. The
        // atoms are kept twice because only ParseRenderOptions, with all options read, can tell
        // whether frames or a single picture are measured.
        options.queries.push_back(std::move(query));
        return true;
    }
    case OptSelect:
    case OptHide: {
        RenderQuery query;
        query.kind = option == OptSelect ? RenderQuery::Kind::Select : RenderQuery::Kind::Hide;
        // Parsed only to find mistakes before any work starts; the result is dropped. The query
        // keeps the text, which RunRenderQuery hands to the document to be parsed again.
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
        if (!FindNamed(LabelKinds, value, query.labels)) {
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
    // Reached when LongOptions has an entry without a case above, so a new option needs the enum
    // value, the table row and the case.
    default:
        error = "unknown option";
        return false;
    }
}

// The rest of a command line with --script: every name is an input.
bool ScriptOptions(
    RenderOptions& options, char* const* names, int count, bool formatGiven, std::string& error)
{
    if (!options.actions.empty() || !options.saveViewPath.empty()) {
        error = "with --script the view goes in the script (no --view, --zoom, --turn, --rotate, "
                "--view-file or --save-view)";
        return false;
    }
    // measureAtoms is filled by every accepted --measure, so it also tells whether that option was
    // given.
    if (options.frameGiven || options.framesGiven || options.count > 0 || options.spinGiven
        || !options.measureAtoms.empty() || options.transparent) {
        error = "with --script frames, measurements and transparency go in the script (no --frame, "
                "--frames, --count, --spin, --measure or --transparent)";
        return false;
    }
    if (formatGiven) {
        error = "with --script the format is the name's end (.png, .bmp or .gif)";
        return false;
    }
    // No input at all is accepted here and leaves inputs empty.
    for (int i = 0; i < count; ++i) {
        if (names[i][0] == '\0') {
            error = "a file name is empty";
            return false;
        }
        options.inputs.emplace_back(names[i]);
    }
    // A pattern without the input's name is fine for one input, where nothing can be overwritten.
    if (options.inputs.size() > 1 && !options.outputPattern.empty()
        && !PatternNamesFile(options.outputPattern)) {
        error = "--output needs %s for more than one input, or each would replace the last";
        return false;
    }
    return true;
}

// Only a PNG has the alpha a transparent background needs.
bool FormatFits(const RenderOptions& options, std::string& error)
{
    // The gif test is needed besides the format test, since format stays Png for a GIF.
    if (options.transparent && (options.format != ImageFormat::Png || options.gif)) {
        error = "--transparent needs a PNG image";
        return false;
    }
    return true;
}

} // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& error)
{
    // getopt_long reorders the words it is given; it gets a copy, so the caller's stay in place.
    std::vector<char*> words;
    // Two extra places: one for the closing null and one for the program name that may be put in
    // front.
    words.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0) + 2);
    for (int i = 0; i < argc; ++i)
        words.push_back(const_cast<char*>(argv[i]));
    words.push_back(nullptr);
    // An array that can be written to, because getopt_long takes pointers to non-const characters;
    // static, so the pointer stays valid.
    static char programName[] = "orbitrax-render";
    // getopt_long takes word 0 for the program's name and starts at word 1. Without this an empty
    // argument list would give it a count of 0.
    if (argc < 1)
        words.insert(words.begin(), programName);
    // The closing null is not counted.
    const int count = static_cast<int>(words.size()) - 1;

    bool formatGiven = false;
    opterr = 0; // the reasons below name the option as the user wrote it
    optind = 0; // start afresh, also when called a second time
    for (;;) {
        // The leading colon makes a missing value come back as ':' instead of '?', so the two
        // mistakes get different messages. File names may stand before, between or after the
        // options, as getopt_long moves them to the end.
        const int option = getopt_long(count, words.data(), ":h", LongOptions, nullptr);
        if (option == -1)
            break;
        // optind already points past the word just read, so the word itself is one before it. The
        // bounds test keeps the index inside the list.
        const std::string word
            = optind >= 1 && optind <= count ? words[static_cast<std::size_t>(optind) - 1] : "";
        if (option == '?') {
            error = "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : word);
            return false;
        }
        if (option == ':') {
            // An optopt below 256 is a short option's letter. From 256 it is a LongOnly value,
            // which is no character, so the word as typed is shown instead.
            error = (optopt != 0 && optopt < 256 ? std::string("-") + static_cast<char>(optopt) : word)
                + " needs a value";
            return false;
        }
        // Returns at once, so missing file names and conflicts do not stop the help. A mistake in
        // an option before it is still reported first.
        if (option == 'h') {
            options.help = true;
            return true;
        }
        if (option == OptVersion) {
            options.version = true;
            return true;
        }
        // optarg is null for options without a value, and a string_view must not be built from a
        // null pointer.
        if (!TakeOption(option, optarg != nullptr ? optarg : "", options, formatGiven, error))
            return false;
    }

    // After the last option the file names stand together at the end, from optind on.
    const int names = count - optind;
    // A script run has its own rules for names and formats, so none of the checks below apply to
    // it.
    if (!options.scriptPath.empty())
        return ScriptOptions(options, words.data() + optind, names, formatGiven, error);
    if (!options.outputPattern.empty() || options.jobs != 0) {
        error = "--output and --jobs go with --script";
        return false;
    }
    // Measuring alone draws nothing: the output may be left out.
    const bool measureOnly = names == 1 && !options.measureAtoms.empty();
    // With --measure one name is enough. One name without it, or no name at all, lacks a file;
    // three or more are too many in either case.
    if (names != 2 && !measureOnly) {
        error = names < 2 ? "a model file and an output file are needed" : "too many file names";
        return false;
    }
    options.modelPath = words[static_cast<std::size_t>(optind)];
    if (!measureOnly)
        options.outputPath = words[static_cast<std::size_t>(optind) + 1];
    if (options.modelPath.empty() || (!measureOnly && options.outputPath.empty())) {
        error = "a file name is empty";
        return false;
    }
    if (options.frameGiven && options.framesGiven) {
        error = "--frame and --frames cannot both be given";
        return false;
    }
    if (options.spinGiven && !options.Movie()) {
        error = "--spin turns from picture to picture: give --count or --frames";
        return false;
    }
    // Frames are measured by distance, each in its own coordinates, one line a frame; a single
    // picture's measurements are queries, drawn too, of two to four atoms.
    const bool measureFrames = measureOnly || options.Movie();
    // Takes the measurements of frames out of the queries, so that they are not also carried out
    // as measurements of one picture. erase returns the following element, which is why only the
    // other path advances the iterator.
    for (auto query = options.queries.begin(); query != options.queries.end();) {
        if (query->kind != RenderQuery::Kind::Measure || !measureFrames) {
            ++query;
            continue;
        }
        // ParseAtoms accepts up to four atoms, but a list such as "1,2,3" is an angle, and only
        // distances are measured over frames.
        if (query->atoms.size() != 2) {
            error = "--measure of frames takes two atoms I,J";
            return false;
        }
        // The atoms live on in measureAtoms, which holds those of the last --measure; earlier ones
        // are dropped here.
        query = options.queries.erase(query);
    }
    // For a single picture the queries do the measuring. Clearing the copy makes a filled
    // measureAtoms mean measured frames from here on.
    if (!measureFrames)
        options.measureAtoms.clear();
    // Leaves before the checks of output name and format, since outputPath is empty in this case.
    if (measureOnly) {
        if (!options.saveViewPath.empty()) {
            error = "--save-view needs an output picture";
            return false;
        }
        // The loop above has removed the measurements, so whatever is left is one of the four
        // kinds named in the message.
        if (!options.queries.empty()) {
            error = "--pick, --select, --hide and --label need an output picture";
            return false;
        }
        return true;
    }
    if (options.ToStandardOutput()) {
        for (const RenderQuery& query : options.queries) {
            // Only these two kinds print lines when they are run. Selecting, hiding and labelling
            // print nothing and may go with an image on standard output.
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
    // An explicit --format wins over the name's ending, and then any ending is accepted.
    if (!formatGiven) {
        if (options.ToStandardOutput()) {
            error = "standard output needs --format png, bmp or gif";
            return false;
        }
        // A lowered copy for the comparison, so "OUT.PNG" is recognised; outputPath keeps its
        // spelling for the file itself.
        const std::string extension = Lower(options.outputPath);
        if (EndsWith(extension, ".bmp"))
            options.format = ImageFormat::Bmp;
        else if (EndsWith(extension, ".png"))
            options.format = ImageFormat::Png;
        else if (EndsWith(extension, ".gif"))
            options.gif = true;
        else {
            error = "the output file must end in .bmp, .png or .gif (or give --format)";
            return false;
        }
    }
    // Tested only now because a GIF can come from --format or from the name's ending, and both are
    // settled at this point.
    if (options.gif && options.style == DrawStyle::Wireframe) {
        error = "a GIF holds the indexed picture, which has no lines: leave out --style wireframe";
        return false;
    }
    if (options.gif && options.lines) {
        error = "a GIF holds the indexed picture, which has no lines: leave out --lines";
        return false;
    }
    // Several pictures go to one GIF, or to one numbered file each.
    if (options.Movie() && !options.gif) {
        if (options.ToStandardOutput()) {
            error = "several pictures cannot go to standard output but as a GIF";
            return false;
        }
        // The name is split for numbering only when several files are written. For a single
        // picture or a GIF a '%' in the name has no special meaning.
        if (!ParseNumberedName(options.outputPath, options.numbered, error))
            return false;
    }
    // Comes last because format and gif may have been set from the output name just above.
    return FormatFits(options, error);
}

std::string NumberedName::For(std::int64_t number) const
{
    // Picture numbers count from 1: no sign to place.
    std::string digits = std::to_string(number);
    // The width is a minimum: with width 4 and zeros, 7 becomes "0007" and 12345 stays whole.
    // Width 0, from a plain %d, pads nothing.
    if (digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), zeros ? '0' : ' ');
    return before + digits + after;
}

bool ParseNumberedName(std::string_view pattern, NumberedName& name, std::string& error)
{
    // Filled on the side and copied to name at the end, so a refused pattern leaves name
    // untouched.
    NumberedName read;
    bool seen = false;
    // Ordinary characters go to the part this points at: before until the picture number is met,
    // after from then on.
    std::string* into = &read.before;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *into += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *into += '%';
            // Steps over the second '%', which would otherwise start a conversion of its own.
            ++i;
            continue;
        }
        // %d, %Nd or %0Nd and nothing else: no flags, precision, length or other conversion.
        std::size_t at = i + 1;
        bool zeros = false;
        if (at < pattern.size() && pattern[at] == '0') {
            zeros = true;
            ++at;
        }
        int width = 0;
        // One digit at most: in "%12d" the width is 1 and the '2' then fails the test for 'd'.
        if (at < pattern.size() && pattern[at] >= '1' && pattern[at] <= '9') {
            width = pattern[at] - '0';
            ++at;
        }
        // Refuses a second number, a pattern that ends after the '%', any conversion but d, and
        // "%0d", which asks for zeros without a width. The length test must precede the reading of
        // pattern[at].
        if (seen || at >= pattern.size() || pattern[at] != 'd' || (zeros && width == 0)) {
            error = "with --frames or --count the output name must hold one picture number, as "
                    "out-%04d.png (%d, %Nd or %0Nd with N from 1 to 9; %% for a %), or end in .gif";
            return false;
        }
        seen = true;
        read.width = width;
        read.zeros = zeros;
        into = &read.after;
        // Moves to the 'd', and the loop's own step goes past it. In "out-%04d.png" the '%' is at
        // 4 and the 'd' at 7, so reading goes on with ".png".
        i = at;
    }
    if (!seen) {
        error = "with --frames or --count the output name must hold a picture number, as out-%04d.png, "
                "or end in .gif";
        return false;
    }
    name = read;
    return true;
}

bool ReadViewFiles(RenderOptions& options, std::string& error)
{
    // By reference, because the text read is stored in the action itself.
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
        // Kept in memory, so ApplyViewFile needs no file access and uses the same text that was
        // checked here, even if the file changes in between.
        action.viewText = std::move(text);
    }
    return true;
}

namespace {

// False means only that the document could not go to the file's frame; problem then holds the
// reason if the caller gave a string for it.
bool ApplyViewFile(Scene& scene, const RenderOptions& options, const RenderAction& action,
    std::int16_t& solid, Document* document, std::string* problem)
{
    // Kept unchanged beside the copy that the file's text is read into, so the parts fixed by the
    // command line can be put back below.
    const ViewState before = scene.View();
    ViewState view = before;
    ViewRead read;
    std::string error;
    if (!ReadViewText(action.viewText, action.viewFile, view, read, error))
        return true; // checked by ReadViewFiles before anything was drawn
    // The frame is changed before the view is applied, so the view is drawn with that frame's
    // atoms. Without a document the file's frame is passed over.
    if (read.frameGiven && document != nullptr) {
        const FrameStatus status = document->GoTo(static_cast<std::size_t>(view.frame));
        if (!status.ok) {
            if (problem != nullptr)
                *problem = action.viewFile + ": " + status.message;
            return false;
        }
    }
    // What the command line says wins: the same view drawn at another size is the point.
    if (options.sizeGiven || !read.sizeGiven) {
        // Width and height are kept together, either both from the file or both from the current
        // view.
        view.width = before.width;
        view.height = before.height;
    }
    if (options.modeGiven)
        view.colourMode = before.colourMode;
    if (options.colourGiven)
        view.colourScheme = before.colourScheme;
    // --lines can only switch lines on; without it the file's choice stands.
    if (options.lines)
        view.lines = true;
    if (options.styleGiven)
        view.style = before.style;
    (void)scene.ApplyView(view, solid); // a failure has set noPicture
    return true;
}

} // namespace

bool RunRenderAction(Scene& scene, const RenderOptions& options, const RenderAction& action,
    std::int16_t& solid, Document* document, std::string* problem)
{
    switch (action.kind) {
    case RenderAction::Kind::View:
        (void)scene.ViewFrom(action.side, solid);
        return true;
    case RenderAction::Kind::Zoom:
        (void)scene.Zoom(action.step, solid);
        return true;
    case RenderAction::Kind::Turn:
        // One mouse move of the drag: the spin step is the 16-bit difference; a move of nothing
        // turns nothing, and the button-up then renders nothing.
        scene.SetSpin(static_cast<float>(action.dx), static_cast<float>(action.dy));
        // The spin has already been set to zero at this point; only the turn and the drawing are
        // skipped.
        if (action.dx == 0 && action.dy == 0)
            return true;
        scene.TurnBySpin();
        (void)scene.Redraw(solid);
        return true;
    case RenderAction::Kind::Rotate: {
        // The turns are made on a copy, X first, then Y, then Z, each applied to the result of the
        // one before. The scene gets only the final orientation, so one picture is drawn instead
        // of three.
        Matrix4 rotation = scene.GetCamera().rotation;
        for (int axis = 0; axis < 3; ++axis)
            rotation = TurnedAboutScreen(rotation, axis, action.degrees[axis]);
        scene.SetOrientation(rotation);
        (void)scene.Redraw(solid);
        return true;
    }
    case RenderAction::Kind::ViewFile:
        return ApplyViewFile(scene, options, action, solid, document, problem);
    }
    // The cases above all return; this is for a kind that has no case, which does nothing and
    // counts as done.
    return true;
}

bool RunRenderQuery(
    Scene& scene, Document& document, const RenderQuery& query, std::int16_t solid, std::string& error)
{
    switch (query.kind) {
    case RenderQuery::Kind::Pick: {
        const PickRecord pick = scene.PickAt(query.x, query.y);
        // puts adds the line end, so each query gives one line of JSON.
        std::puts(PickJson(pick).c_str());
        return true;
    }
    case RenderQuery::Kind::Measure: {
        std::vector<std::int64_t> places;
        // The user's atom numbers are turned into the document's places, with a negative place for
        // a number the model lacks. All are looked up before the measurement is added, so an
        // unknown atom adds nothing.
        for (const std::int64_t number : query.atoms) {
            const std::int64_t place = document.PlaceOfNumber(number);
            if (place < 0) {
                error = "--measure: the model has no atom " + std::to_string(number);
                return false;
            }
            places.push_back(place);
        }
        (void)document.AddMeasurement(places);
        // The JSON line carries the numbers the user typed, not the places looked up above.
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
        // Unlike hiding, this does not draw the scene again here.
        document.SetLabels(query.labels);
        return true;
    }
    return true;
}
