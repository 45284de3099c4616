/*
 * Turns the text form of a view into a ViewState and back: one command per line, with "#" starting
 * a comment. ReadViewFile loads the file and hands its text to ReadViewText, which checks the
 * header line, splits each further line with SplitCommandLine and runs it through a LineReader.
 * ApplyViewCommand puts a single, already split command through the same LineReader, so both
 * routes accept the same commands and give the same messages. Both work on copies and assign the
 * caller's view and read only on success, so a failure leaves them unchanged. WriteViewText
 * produces lines that the same commands read back.
 */
#include "document/ViewFile.h"

#include "model/ModelFileReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <vector>

namespace {

// Counted in bytes; Shown cuts anything longer, so that one huge word cannot flood an error
// message.
constexpr std::size_t MaxShownWord = 40;
constexpr float LargestOrientationEntry = 16.0f; // a rotation's entries are within 1 (and float drift)
constexpr double LargestAngle = 1e6; // degrees

// A carriage return counts as blank, so lines ending in CR LF split the same as those ending in
// LF. The line feed is not here because ReadViewText has already cut the text at it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// ASCII only and independent of the locale; the bytes of multi-byte UTF-8 characters pass through
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// Only word is lowered, so keyword must already be in lower case or it can never match: "SIZE"
// matches "size", but nothing matches a keyword "Size".
bool SameWord(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(word[i]) != keyword[i])
            return false;
    }
    return true;
}

// Walks the text one character at a time: the lead byte fixes the length and the smallest code
// that length may carry, then the continuation bytes supply six bits each. Empty text is accepted.
bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned lowest = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // C0 and C1 are left out of the lead bytes because they could only begin overlong
            // forms of ASCII characters.
            length = 2;
            lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            lowest = 0x10000;
        } else {
            return false;
        }
        // Must come before the loop below, which reads text[i + k] without a bounds check of its
        // own.
        if (i + length > text.size())
            return false;
        // Keeps only the payload bits of the lead byte: the mask is 0x1F for length 2, 0x0F for 3
        // and 0x07 for 4. For C3 A9 this gives 3, and the loop then makes (3 << 6) | 0x29 = 0xE9.
        unsigned code = c & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), codes past the end of
        // Unicode, and surrogates, which UTF-8 may not encode.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Quotes a word from the input for a message. Control characters become "?", so they cannot break
// the message's line.
std::string Shown(std::string_view word)
{
    std::string shown = "\"";
    for (std::size_t i = 0; i < word.size() && i < MaxShownWord; ++i)
        shown += static_cast<unsigned char>(word[i]) < 0x20 || word[i] == 0x7F ? '?' : word[i];
    if (word.size() > MaxShownWord)
        shown += "...";
    return shown + "\"";
}

// The whole word must be a decimal number in lowest to highest: "12x", "+5" and the empty word all
// fail, as does a number too big for long. On failure value keeps what it had, so callers may test
// and store in one expression.
bool ParseWordInteger(std::string_view word, long lowest, long highest, long& value)
{
    long read = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), read);
    if (status != std::errc() || end != word.data() + word.size() || read < lowest || read > highest)
        return false;
    value = read;
    return true;
}

bool ParseWordReal(std::string_view word, double largest, double& value)
{
    double read = 0;
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), read);
    // from_chars also accepts "inf" and "nan". The isfinite test is needed for nan in particular,
    // since comparing it with largest is false and would let it through.
    if (status != std::errc() || end != word.data() + word.size() || !std::isfinite(read)
        || std::fabs(read) > largest)
        return false;
    value = read;
    return true;
}

namespace {

// The shortest digits that read back to the same float.
std::string FloatText(float value)
{
    char text[32];
    const auto [end, status] = std::to_chars(text, text + sizeof text, value);
    return status == std::errc() ? std::string(text, end) : std::string("0");
}

// The shortest digits that read back to the same double.
std::string DoubleText(double value)
{
    char text[32];
    const auto [end, status] = std::to_chars(text, text + sizeof text, value);
    return status == std::errc() ? std::string(text, end) : std::string("0");
}

// Runs one command at a time against the ViewState and ViewRead it was given by reference, which
// must outlive it. Apply picks the handler by the first word; a handler returns true, or goes
// through Wrong or WrongAt to leave its reason in problem. Lines applied before a failing one have
// already changed the target, so callers pass working copies and discard them on failure.
class LineReader {
public:
    LineReader(ViewState& target, ViewRead& result)
        : view(target)
        , read(result)
    {
    }

    // One line without its comment, already split; false with the reason in problem and the word
    // it is about in wrongWord. known is false for a command that is not a view command.
    bool Apply(std::span<const std::string_view> words)
    {
        // Reset on every call because one reader serves a whole file. Index 0 is the command word,
        // which stays the blamed word unless a handler picks another.
        wrongWord = 0;
        known = true;
        // words must hold at least the command: this reads words[0], and the line below would wrap
        // around on an empty span. ReadViewText skips blank lines for this reason.
        const std::string_view command = words[0];
        const std::size_t operands = words.size() - 1;
        if (SameWord(command, "size"))
            return Size(words, operands);
        if (SameWord(command, "orientation"))
            return Orientation(words, operands);
        if (SameWord(command, "rotate"))
            return Rotate(words, operands);
        if (SameWord(command, "zoom"))
            return Zoom(words, operands);
        if (SameWord(command, "mode"))
            return Mode(words, operands);
        if (SameWord(command, "lines"))
            return Lines(words, operands);
        if (SameWord(command, "style"))
            return Style(words, operands);
        if (SameWord(command, "colour"))
            return Colour(words, operands);
        if (SameWord(command, "background"))
            return Background(words, operands);
        if (SameWord(command, "lighting"))
            return LightingCommand(words, operands);
        if (SameWord(command, "frame"))
            return Frame(words, operands);
        if (SameWord(command, "centre"))
            return Centre(words, operands);
        known = false;
        problem = "unknown command " + Shown(command);
        return false;
    }

    std::string problem;
    std::size_t wrongWord = 0;
    bool known = true;

private:
    bool Wrong(const std::string& text)
    {
        // Leaves wrongWord alone, so a handler that wants to blame an operand has to set it before
        // calling this.
        problem = text;
        return false;
    }
    // The first operand of 1 .. operands that fails ok, or the command word when all pass (too
    // many or too few of them).
    template <class Ok> bool WrongAt(std::span<const std::string_view> words, Ok ok, const std::string& text)
    {
        // The ok callbacks return true for positions past the operands a command takes, so surplus
        // words are not blamed. For "size 800 0" the result is 2, the bad height; for "size 800"
        // nothing fails and it stays 0.
        wrongWord = 0;
        for (std::size_t k = 1; k < words.size(); ++k) {
            if (!ok(k, words[k])) {
                wrongWord = k;
                break;
            }
        }
        return Wrong(text);
    }

    bool Frame(std::span<const std::string_view> words, std::size_t operands)
    {
        long frame = 0;
        if (operands != 1 || !ParseWordInteger(words[1], 1, LargestViewFrame, frame))
            return Wrong("frame takes a frame number from 1 to 2147483647");
        // Frames count from 1 in the text and from 0 in the view: "frame 1" stores 0.
        // WriteViewText adds the 1 back.
        view.frame = frame - 1;
        read.frameGiven = true;
        return true;
    }

    bool Centre(std::span<const std::string_view> words, std::size_t operands)
    {
        // A bare "centre" means the same as "centre all": drop the chosen centre and clear its
        // coordinates.
        if (operands == 0 || (operands == 1 && SameWord(words[1], "all"))) {
            view.centred = false;
            view.centre = {};
            return true;
        }
        double xyz[3] = {};
        // The operand count is tested first, and || stops there on a mismatch, so words[1] to
        // words[3] are read only when they exist. The other handlers rely on the same order.
        if (operands != 3 || !ParseWordReal(words[1], LargestViewCentre, xyz[0])
            || !ParseWordReal(words[2], LargestViewCentre, xyz[1])
            || !ParseWordReal(words[3], LargestViewCentre, xyz[2]))
            return WrongAt(
                words,
                [](std::size_t k, std::string_view w) {
                    double v = 0;
                    return k > 3 || ParseWordReal(w, LargestViewCentre, v);
                },
                "centre takes X Y Z in the file's coordinates, or all");
        view.centred = true;
        view.centre = { xyz[0], xyz[1], xyz[2] };
        return true;
    }

    bool Size(std::span<const std::string_view> words, std::size_t operands)
    {
        long width = 0;
        long height = 0;
        if (operands != 2 || !ParseWordInteger(words[1], 1, ViewState::LargestSide, width)
            || !ParseWordInteger(words[2], 1, ViewState::LargestSide, height))
            return WrongAt(
                words,
                [](std::size_t k, std::string_view w) {
                    long v = 0;
                    return k > 2 || ParseWordInteger(w, 1, ViewState::LargestSide, v);
                },
                "size takes W H, each 1 to 32766");
        view.width = static_cast<int>(width);
        view.height = static_cast<int>(height);
        read.sizeGiven = true;
        return true;
    }

    bool Orientation(std::span<const std::string_view> words, std::size_t operands)
    {
        if (operands != 9)
            return Wrong("orientation takes the nine numbers of the rotation matrix, row by row");
        // Starting from the identity fills the fourth row and column, which the nine numbers do
        // not cover.
        Matrix4 matrix = Matrix4::Identity();
        for (int k = 0; k < 9; ++k) {
            const std::string_view word = words[static_cast<std::size_t>(k) + 1];
            float value = 0;
            // Parsed straight to float rather than through ParseWordReal, so that the shortest
            // digits written by FloatText give back exactly the same float.
            const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (status != std::errc() || end != word.data() + word.size() || !std::isfinite(value)
                || std::fabs(value) > LargestOrientationEntry) {
                wrongWord = static_cast<std::size_t>(k) + 1;
                return Wrong("orientation: " + Shown(word) + " is not a number from -16 to 16");
            }
            // Row by row: the sixth number has k = 5 and lands in row 1, column 2.
            matrix(k / 3, k % 3) = value;
        }
        // Replaces the orientation outright, whereas rotate builds on the current one. A rotate
        // line therefore has effect only if it comes after the orientation line.
        view.orientation = matrix;
        return true;
    }

    bool Rotate(std::span<const std::string_view> words, std::size_t operands)
    {
        double degrees = 0;
        // The count and the angle are checked before the axis. The callback looks at word 2 only,
        // because a bad axis gets its own message below.
        if (operands != 2 || !ParseWordReal(words[2], LargestAngle, degrees))
            return WrongAt(
                words,
                [](std::size_t k, std::string_view w) {
                    double v = 0;
                    return k != 2 || ParseWordReal(w, LargestAngle, v);
                },
                "rotate takes x, y or z and an angle in degrees");
        int axis = 0;
        if (SameWord(words[1], "x"))
            axis = 0;
        else if (SameWord(words[1], "y"))
            axis = 1;
        else if (SameWord(words[1], "z"))
            axis = 2;
        else {
            wrongWord = 1;
            return Wrong("rotate takes the axis x, y or z, not " + Shown(words[1]));
        }
        // Turns add up: two lines of "rotate x 45" turn the view by 90 degrees about x.
        view.orientation = TurnedAboutScreen(view.orientation, axis, degrees);
        return true;
    }

    bool Zoom(std::span<const std::string_view> words, std::size_t operands)
    {
        long step = 0;
        if (operands != 1 || !ParseWordInteger(words[1], Camera::MinZoomLevel, Camera::MaxZoomLevel, step))
            return WrongAt(
                words,
                [](std::size_t k, std::string_view w) {
                    long v = 0;
                    return k > 1 || ParseWordInteger(w, Camera::MinZoomLevel, Camera::MaxZoomLevel, v);
                },
                "zoom takes a step from -4 to 4");
        // Narrowed only after the range check above has bounded the step.
        view.zoomStep = static_cast<std::int16_t>(step);
        return true;
    }

    bool Mode(std::span<const std::string_view> words, std::size_t operands)
    {
        if (operands == 1 && SameWord(words[1], "256"))
            view.colourMode = ColourMode::Palette256;
        else if (operands == 1 && SameWord(words[1], "dither"))
            view.colourMode = ColourMode::Dither;
        else if (operands == 1 && SameWord(words[1], "truecolour"))
            view.colourMode = ColourMode::TrueColour;
        else
            return WrongAt(
                words, [](std::size_t k, std::string_view) { return k > 1; },
                "mode takes 256, dither or truecolour");
        return true;
    }

    bool Lines(std::span<const std::string_view> words, std::size_t operands)
    {
        if (operands == 1 && SameWord(words[1], "on"))
            view.lines = true;
        else if (operands == 1 && SameWord(words[1], "off"))
            view.lines = false;
        else
            return WrongAt(
                words, [](std::size_t k, std::string_view) { return k > 1; }, "lines takes on or off");
        return true;
    }

    bool Style(std::span<const std::string_view> words, std::size_t operands)
    {
        // The position in DrawStyleWords is cast to DrawStyle, so the table and the enum must keep
        // the same order. The operand count sits in the loop condition to guard words[1]; any
        // other count falls through to the error.
        for (int style = 0; operands == 1 && style < 4; ++style) {
            if (SameWord(words[1], DrawStyleWords[style])) {
                view.style = static_cast<DrawStyle>(style);
                return true;
            }
        }
        return Wrong("style takes spacefill, ballstick, sticks or wireframe");
    }

    bool Colour(std::span<const std::string_view> words, std::size_t operands)
    {
        std::string word = operands == 1 ? std::string(words[1]) : std::string();
        // The scheme lookup does not go through SameWord, so the word is lowered here to keep the
        // command indifferent to case. The cast to unsigned char is required because tolower is
        // undefined for negative values other than EOF.
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (operands != 1 || !FindColourScheme(word, view.colourScheme))
            return Wrong("colour takes default, element, chain, residue, bfactor, rainbow or model");
        return true;
    }

    bool Background(std::span<const std::string_view> words, std::size_t operands)
    {
        long rgb[3] = {};
        if (operands != 3 || !ParseWordInteger(words[1], 0, 255, rgb[0])
            || !ParseWordInteger(words[2], 0, 255, rgb[1]) || !ParseWordInteger(words[3], 0, 255, rgb[2]))
            return WrongAt(
                words,
                [](std::size_t k, std::string_view w) {
                    long v = 0;
                    return k > 3 || ParseWordInteger(w, 0, 255, v);
                },
                "background takes R G B, each 0 to 255");
        // The 0 to 255 checks above make the BYTE casts lossless.
        view.lighting.background
            = RGB(static_cast<BYTE>(rgb[0]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[2]));
        return true;
    }

    bool LightingCommand(std::span<const std::string_view> words, std::size_t operands)
    {
        if (operands == 0)
            return Wrong("lighting takes ambient, reflect, specular, highlight or light with their values");
        // Edited as a copy and stored only at the end, so an error in a later part leaves the
        // view's lighting untouched. Parts not named, and the background colour, which lives in
        // the same struct, keep their current values.
        Lighting lighting = view.lighting;
        // Entries 0 to 3 follow the order of the values table below and entry 4 stands for light;
        // a part named twice is an error.
        bool seen[5] = {};
        std::size_t at = 1;
        // Each round consumes one part, in any order. "lighting ambient 40 light 0 0 100" is 7
        // words: at goes from 1 to 3 past ambient and its value, then to 7 past light and its
        // three numbers, which ends the loop.
        while (at < words.size()) {
            const std::string_view key = words[at];
            struct Value {
                const char* name;
                long lowest, highest;
                std::int16_t* field;
            };
            // The field pointers aim at the local copy, not at the view. Each range has to fit in
            // 16 bits, because the value is cast to int16_t when stored.
            const Value values[4] = {
                { "ambient", 0, 255, &lighting.ambient },
                { "reflect", 0, 255, &lighting.reflect },
                { "specular", 0, 255, &lighting.specular },
                { "highlight", 0, 16, &lighting.highlight },
            };
            bool named = false;
            for (int k = 0; k < 4 && !named; ++k) {
                if (!SameWord(key, values[k].name))
                    continue;
                named = true;
                long value = 0;
                wrongWord = at;
                if (seen[k])
                    return Wrong(std::string("lighting names ") + values[k].name + " twice");
                if (at + 1 >= words.size()
                    || !ParseWordInteger(words[at + 1], values[k].lowest, values[k].highest, value)) {
                    // A bad value is blamed itself; a missing one has no word to point at, so the
                    // part's name is blamed instead.
                    wrongWord = at + 1 < words.size() ? at + 1 : at;
                    return Wrong(std::string("lighting: ") + values[k].name + " takes a number from "
                        + std::to_string(values[k].lowest) + " to " + std::to_string(values[k].highest));
                }
                *values[k].field = static_cast<std::int16_t>(value);
                seen[k] = true;
                at += 2;
            }
            // One of the four single-number parts was handled and at already stands on the next
            // name. Only light or an unknown part gets further.
            if (named)
                continue;
            wrongWord = at;
            if (!SameWord(key, "light"))
                return Wrong("lighting: unknown part " + Shown(key)
                    + " (ambient, reflect, specular, highlight or light)");
            if (seen[4])
                return Wrong("lighting names light twice");
            long xyz[3] = {};
            for (int k = 0; k < 3; ++k) {
                const std::size_t word = at + 1 + static_cast<std::size_t>(k);
                if (word >= words.size() || !ParseWordInteger(words[word], -32768, 32767, xyz[k])) {
                    // As above, a coordinate missing at the end of the line blames the word
                    // "light".
                    wrongWord = word < words.size() ? word : at;
                    return Wrong("lighting: light takes X Y Z, each -32768 to 32767");
                }
            }
            lighting.lightX = static_cast<std::int16_t>(xyz[0]);
            lighting.lightY = static_cast<std::int16_t>(xyz[1]);
            lighting.lightZ = static_cast<std::int16_t>(xyz[2]);
            seen[4] = true;
            at += 4;
        }
        view.lighting = lighting;
        return true;
    }

    ViewState& view;
    ViewRead& read;
};

std::string Message(std::string_view name, std::size_t line, const std::string& what)
{
    return std::string(name) + ":" + std::to_string(line) + ": " + what;
}

} // namespace

// The resulting words are views into line, so the text behind it must outlive them. Returns false
// only for text that is not UTF-8, leaving words empty; a blank or comment-only line succeeds with
// no words.
bool SplitCommandLine(std::string_view line, std::vector<CommandWord>& words)
{
    words.clear();
    // Checked before the comment is cut off, so bad bytes inside a comment are refused too.
    if (!IsUtf8(line))
        return false;
    // A "#" starts the comment wherever it stands, even inside a word: "zoom 2#near" reads as
    // "zoom 2".
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    std::size_t at = 0;
    std::size_t column = 1; // in characters: a continuation byte starts none
    // Advances one byte, but moves the column only on the first byte of a character. In "é x" the
    // x is at byte offset 3, as é takes two bytes, and also at column 3, since columns count from
    // 1.
    const auto step = [&] {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80)
            ++column;
        ++at;
    };
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at]))
            step();
        const std::size_t start = at;
        const std::size_t startColumn = column;
        while (at < line.size() && !IsBlank(line[at]))
            step();
        // Trailing blanks reach this point with an empty word, which is not recorded.
        if (at > start)
            words.push_back({ line.substr(start, at - start), startColumn, start });
    }
    return true;
}

// Needs at least one word. On failure only problem is filled in, and the result tells a misused
// view command (Wrong) from a word that is no view command at all (Unknown), so a caller can try
// the latter elsewhere.
ViewCommand ApplyViewCommand(
    std::span<const std::string_view> words, ViewState& view, ViewRead& read, ViewCommandProblem& problem)
{
    ViewState result = view;
    // Starts from the caller's flags rather than fresh ones, so what earlier commands recorded in
    // read is kept.
    ViewRead readResult = read;
    LineReader reader(result, readResult);
    if (!reader.Apply(words)) {
        problem.what = reader.problem;
        problem.word = reader.wrongWord;
        return reader.known ? ViewCommand::Wrong : ViewCommand::Unknown;
    }
    view = result;
    read = readResult;
    return ViewCommand::Applied;
}

// Writes the header first, as ReadViewText demands, then the commands. Style, frame, colour and
// centre lines appear only when needed; a reader that meets no such line keeps the value its view
// already had.
std::string WriteViewText(const ViewState& view, bool withFrame)
{
    const Lighting& l = view.lighting;
    std::string orientation;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Every number brings its own leading space, which is why the format below has
            // "orientation%s" with none.
            orientation += ' ';
            orientation += FloatText(view.orientation(row, column));
        }
    }
    // attention, COLORREF: red in the low byte.
    const unsigned red = l.background & 0xFF;
    // For 0x00332211 the three values are 17, 34 and 51, written as "background 17 34 51".
    const unsigned green = (l.background >> 8) & 0xFF;
    const unsigned blue = (l.background >> 16) & 0xFF;
    char text[1024];
    const int length = std::snprintf(text, sizeof text,
        "%s\n"
        "# An OrbiTrax view: apply it to any molecule with File|Apply View or --view-file.\n"
        "size %d %d\n"
        "orientation%s\n"
        "zoom %d\n"
        "mode %s\n"
        "lines %s\n"
        "background %u %u %u\n"
        "lighting ambient %d reflect %d specular %d highlight %d light %d %d %d\n",
        ViewFileFirstLine, view.width, view.height, orientation.c_str(), view.zoomStep,
        view.colourMode == ColourMode::Dither
            ? "dither"
            : (view.colourMode == ColourMode::TrueColour ? "truecolour" : "256"),
        view.lines ? "on" : "off", red, green, blue, l.ambient, l.reflect, l.specular, l.highlight, l.lightX,
        l.lightY, l.lightZ);
    // snprintf returns the length it wanted to write, or a negative number on error. Clamping to 0
    // to 1023 keeps the string within the buffer in both cases.
    std::string written(
        text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
    // Only a style other than the ball model is written, so that older views read the same.
    if (view.style != DrawStyle::Spacefill)
        written += std::string("style ") + DrawStyleWord(view.style) + "\n";
    // Clamped before the 1 is added, so the number written always lies in the range the frame
    // command accepts: 0 or less gives "frame 1".
    if (withFrame)
        written += "frame "
            + std::to_string(std::clamp<std::int64_t>(view.frame, 0, LargestViewFrame - 1) + 1) + "\n";
    // Only a scheme other than the file's own is written, so that the views saved before there
    // were schemes are what Save View still writes.
    if (view.colourScheme != ColourScheme::Default)
        written += std::string("colour ") + ColourSchemeName(view.colourScheme) + "\n";
    // Only a centre other than the fitted one, with the shortest digits that read back the same.
    if (view.centred)
        written += "centre " + DoubleText(view.centre.x) + " " + DoubleText(view.centre.y) + " "
            + DoubleText(view.centre.z) + "\n";
    return written;
}

// All or nothing: the first bad line stops the reading, with error naming the source and line.
// Commands not in the text keep the values view came in with, while read starts afresh and reports
// only what this text gave.
bool ReadViewText(
    std::string_view text, std::string_view name, ViewState& view, ViewRead& read, std::string& error)
{
    // An editor's byte-order mark is no part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    ViewState result = view;
    ViewRead readResult;
    LineReader reader(result, readResult);
    std::size_t lineNumber = 0;
    bool first = true;
    // The test of first makes the loop run once even for empty text, so an empty file is reported
    // as not being a view file instead of being accepted.
    while (!text.empty() || first) {
        ++lineNumber;
        // Without a line feed end is npos: substr then takes all that is left and text becomes
        // empty, so a last line needs no newline. A final newline does not produce an extra line.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<CommandWord> split;
        if (!SplitCommandLine(line, split)) {
            error = Message(name, lineNumber, "not UTF-8 text");
            return false;
        }
        std::vector<std::string_view> words;
        words.reserve(split.size());
        for (const CommandWord& word : split)
            words.push_back(word.text);
        if (first) {
            first = false;
            if (words.size() != 2 || words[0] != "orbitrax-view") {
                error = Message(
                    name, lineNumber, "not a view file: the first line must be \"orbitrax-view 1\"");
                return false;
            }
            if (words[1] != "1") {
                error = Message(
                    name, lineNumber, "view file version " + Shown(words[1]) + " is not known (1 is)");
                return false;
            }
            continue;
        }
        if (words.empty())
            continue;
        // An unknown command is an error here just like a misused one; known is not consulted.
        if (!reader.Apply(words)) {
            error = Message(name, lineNumber, reader.problem);
            return false;
        }
    }
    view = result;
    read = readResult;
    return true;
}

bool ReadViewFileText(const char* path, std::string& text, std::string& error)
{
    const FileHandle file = OpenRegularFile(path);
    if (!file) {
        error = std::string(path) + ": cannot be opened as a file";
        return false;
    }
    // Room for one byte more than allowed: if that byte gets filled, the file is too large, and no
    // more than this is ever read. The resize then trims the buffer to what fread delivered.
    text.assign(MaxViewFileBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    // fread gives a short count both at the end of the file and on an error; only ferror tells
    // them apart.
    if (std::ferror(file.get()) != 0) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    if (text.size() > MaxViewFileBytes) {
        error = std::string(path) + ": too large for a view file (at most 1 MiB)";
        return false;
    }
    return true;
}

// The path doubles as the name in front of line-numbered messages. If loading fails, && skips the
// parsing and the loader's error stands.
bool ReadViewFile(const char* path, ViewState& view, ViewRead& read, std::string& error)
{
    std::string text;
    return ReadViewFileText(path, text, error) && ReadViewText(text, path, view, read, error);
}

// Any axis other than 0 or 1 is taken as z. Degrees become radians in double before the narrowing
// to float, so 90 gives about 1.5708.
Matrix4 TurnedAboutScreen(const Matrix4& orientation, int axis, double degrees)
{
    const auto angle = static_cast<float>(degrees * (std::numbers::pi / 180.0));
    const Matrix4 turn = axis == 0 ? Matrix4::RotationX(angle)
        : axis == 1                ? Matrix4::RotationY(angle)
                                   : Matrix4::RotationZ(angle);
    // The order of the operands matters, since matrix products do not commute: swapping them would
    // turn the view about different axes.
    return Product(orientation, turn);
}
