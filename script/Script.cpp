/*
 * Reads a text of commands, one to a line, and runs them against a document and its scene, to load
 * models, change the view, measure, print JSON lines and write pictures. ParseScript turns the
 * whole text into ScriptCommands before anything runs, so a mistake in the last line stops the
 * first from taking effect. RunScript then carries them out in order on a ScriptRun, which holds
 * the view, the picks, the measurements and the printed text. Commands that change the picture
 * mostly just alter the view and clear sceneCurrent; SyncScene renders when a later command, or
 * the end of the script, needs the picture.
 */
#include "script/Script.h"

#include "imaging/BufferLocks.h"
#include "import/Elements.h"
#include "import/Trajectory.h"
#include "render/CommandWords.h"
#include "render/GifFile.h"
#include "render/OutputFile.h"
#include "selection/JsonLines.h"
#include "selection/Measure.h"
#include "selection/SelectionExpression.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Fixes FindElement's second argument, so that the selection parser can be handed a function of
// the symbol alone.
int AnyCaseElement(std::string_view symbol) { return FindElement(symbol, true); }

// Gives the name:line:column: form that editors and compilers use, for example "a.txt:3:7: turn
// takes DX DY". Line and column count from 1.
std::string Message(std::string_view name, std::size_t line, std::size_t column, const std::string& what)
{
    return std::string(name) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
}

// RunCommand looks these words up again in DrawStyleWords and leaves the style unchanged when none
// matches, so a word added here must be there too, spelt the same.
constexpr const char* StyleNames[] = { "spacefill", "ballstick", "sticks", "wireframe" };
// FindColourScheme must know these words as well: one that it does not know passes the parser and
// fails when the command runs.
constexpr const char* SchemeNames[]
    = { "default", "element", "chain", "residue", "bfactor", "rainbow", "model" };
// These are matched against LabelKinds when run; a word missing there would silently give
// LabelKind::None.
constexpr const char* LabelNames[] = { "none", "element", "name", "residue", "serial" };
// RunCommand tests for picks and selection and treats what remains as measurements, so a fourth
// word needs a branch of its own there.
constexpr const char* PrintNames[] = { "picks", "measurements", "selection" };

// Returns the table's own spelling and not the script's: "Sticks" gives "sticks". RunCommand
// relies on this, as it compares command.word with ==.
template <std::size_t N> const char* FindName(const char* const (&names)[N], std::string_view word)
{
    for (const char* name : names) {
        if (SameWord(word, name))
            return name;
    }
    return nullptr;
}

// Parses one line that has at least one word; ParseScript skips lines without words, and words[0]
// and words.back() depend on that. The first word chooses a helper, which fills in the command or
// calls Wrong. The parser keeps references to the line's text and words, so it must not outlive
// them.
class LineParser {
public:
    LineParser(std::string_view lineText, const std::vector<CommandWord>& lineWords, std::size_t number)
        : line(lineText)
        , words(lineWords)
        , lineNumber(number)
    {
    }

    // The command of the line into command; false with the column and what was expected.
    bool Parse(ScriptCommand& command)
    {
        // Kept for the run: an error found while the command is carried out is reported at its
        // first word.
        command.line = lineNumber;
        command.column = words[0].column;
        const std::string_view name = words[0].text;
        if (SameWord(name, "load"))
            return Rest(command, ScriptOp::Load, "load takes a file name");
        if (SameWord(name, "write"))
            return Write(command);
        if (SameWord(name, "frame"))
            return Frame(command);
        if (SameWord(name, "view"))
            return Side(command);
        // Takes just the named steps. A zoom with a number fails this test and goes on to
        // ViewCommandLine at the end, which handles it as a view file's command.
        if (SameWord(name, "zoom") && words.size() == 2
            && FindNamed(StepNames, words[1].text, command.step, WordCase::Any)) {
            command.op = ScriptOp::ZoomStep;
            return true;
        }
        if (SameWord(name, "turn"))
            return Numbers(
                command, ScriptOp::Turn, 2, 2, -32768, 32767, "turn takes DX DY, each -32768 to 32767");
        // The other modes are view commands and fall through to ViewCommandLine; this one has an
        // op of its own.
        if (SameWord(name, "mode") && words.size() == 2 && SameWord(words[1].text, "truecolour")) {
            command.op = ScriptOp::TrueColour;
            return true;
        }
        if (SameWord(name, "style"))
            return OneOf(command, ScriptOp::Style, StyleNames,
                "style takes spacefill, ballstick, sticks or wireframe", false);
        if (SameWord(name, "colour"))
            return OneOf(command, ScriptOp::Colour, SchemeNames,
                "colour takes default, element, chain, residue, bfactor, rainbow or model, then a selection "
                "if any",
                true);
        if (SameWord(name, "label"))
            return OneOf(command, ScriptOp::Label, LabelNames,
                "label takes none, element, name, residue or serial, then a selection if any", true);
        if (SameWord(name, "print"))
            return OneOf(
                command, ScriptOp::Print, PrintNames, "print takes picks, measurements or selection", false);
        if (SameWord(name, "centre"))
            return Centre(command);
        if (SameWord(name, "select"))
            return Expression(command, ScriptOp::Select, 1, true);
        if (SameWord(name, "hide"))
            return Expression(command, ScriptOp::Hide, 1, true);
        if (SameWord(name, "show"))
            return Expression(command, ScriptOp::Show, 1, true);
        // Must stand before the general measure below, which would refuse "none" as an atom
        // number.
        if (SameWord(name, "measure") && words.size() == 2 && SameWord(words[1].text, "none")) {
            command.op = ScriptOp::Measure; // no numbers: the measurements are cleared
            return true;
        }
        if (SameWord(name, "measure"))
            return Numbers(command, ScriptOp::Measure, 2, 4, 1, 0x7FFFFFFF,
                "measure takes 2 to 4 atom numbers, each from 1");
        if (SameWord(name, "pick"))
            return Numbers(command, ScriptOp::Pick, 2, 2, 0, 0x7FFF, "pick takes X Y, each 0 to 32767");
        if (SameWord(name, "transparent"))
            return OnOff(command);
        // Whatever has not returned by now is tried as a view file's command, and an unknown name
        // is reported from there.
        return ViewCommandLine(command);
    }

    // Meaningful after Parse has returned false; ParseScript joins them to the script's name and
    // line.
    std::size_t wrongColumn = 1;
    std::string problem;

private:
    // Returns false so that a caller can record the mistake and return in one statement. A word
    // index past the last word means that something is missing, and the column is then the one
    // just after the line's last word.
    bool Wrong(std::size_t word, const std::string& what)
    {
        wrongColumn = word < words.size() ? words[word].column : EndColumn();
        problem = what;
        return false;
    }
    // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and add
    // nothing, so a two-byte letter moves the column by one. For "load" alone the result is 1 + 4
    // = 5.
    std::size_t EndColumn() const
    {
        const CommandWord& last = words.back();
        std::size_t column = last.column;
        for (const char c : last.text)
            column += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return column;
    }
    // The words from the first-th to the last as written, blanks between them kept.
    std::string_view RestFrom(std::size_t first) const
    {
        // Without this, words[first] below would read past the end of the list.
        if (first >= words.size())
            return {};
        const CommandWord& last = words.back();
        return line.substr(words[first].offset, last.offset + last.text.size() - words[first].offset);
    }

    // Takes the remainder of the line as one operand, so that file names may hold blanks: "load my
    // model.pdb" gives "my model.pdb".
    bool Rest(ScriptCommand& command, ScriptOp op, const char* what)
    {
        command.op = op;
        if (words.size() < 2)
            return Wrong(1, what);
        command.text = RestFrom(1);
        return true;
    }

    // Finds a bad name while parsing, before any earlier command has run. The format comes from
    // the pattern's ending, which expansion leaves alone: "%s.png" is a PNG whatever the input is
    // called.
    bool Write(ScriptCommand& command)
    {
        if (!Rest(command, ScriptOp::Write, "write takes a file name ending in .png, .bmp or .gif"))
            return false;
        std::string why;
        std::size_t at = 0;
        // The position within the name is not used; the message points at the start of the name.
        if (!CheckNamePattern(command.text, why, at))
            return Wrong(1, "write: " + why);
        if (!FormatOfName(command.text, command.format))
            return Wrong(1, "write takes a file name ending in .png, .bmp or .gif");
        return true;
    }

    // "last" is kept as a word because the number of frames is not known until the file is open;
    // RunCommand turns it into an index.
    bool Frame(ScriptCommand& command)
    {
        command.op = ScriptOp::Frame;
        if (words.size() == 2 && SameWord(words[1].text, "last")) {
            command.word = "last";
            return true;
        }
        return Numbers(
            command, ScriptOp::Frame, 1, 1, 1, 0x7FFFFFFF, "frame takes a frame number from 1, or last");
    }

    bool Side(ScriptCommand& command)
    {
        command.op = ScriptOp::ViewSide;
        if (words.size() != 2 || !FindNamed(SideNames, words[1].text, command.side, WordCase::Any))
            return Wrong(1, "view takes right, left, top, bottom, front or back");
        return true;
    }

    // Reads between fewest and most whole numbers into command.numbers. A bad number is reported
    // at its own word, ahead of a wrong count.
    bool Numbers(ScriptCommand& command, ScriptOp op, std::size_t fewest, std::size_t most, long lowest,
        long highest, const char* what)
    {
        command.op = op;
        const std::size_t operands = words.size() - 1;
        // Stopping at most keeps surplus words from being stored; they are refused by the count
        // below.
        for (std::size_t k = 1; k < words.size() && k <= most; ++k) {
            if (!ParseWordInteger(words[k].text, lowest, highest, command.numbers[k - 1]))
                return Wrong(k, what);
        }
        // Too few operands point just past the line, too many at the first surplus word: "turn 5"
        // gives column 7, and "pick 1 2 3" gives column 10, where the 3 stands.
        if (operands < fewest || operands > most)
            return Wrong(operands < fewest ? words.size() : most + 1, what);
        command.count = static_cast<int>(operands);
        return true;
    }

    // Parses a word from a table. When expression is true, a selection may follow and is parsed
    // from the third word on; otherwise a third word is a mistake, so "style sticks now" is
    // refused at column 14.
    template <std::size_t N>
    bool OneOf(
        ScriptCommand& command, ScriptOp op, const char* const (&names)[N], const char* what, bool expression)
    {
        command.op = op;
        if (words.size() < 2)
            return Wrong(1, what);
        const char* found = FindName(names, words[1].text);
        if (found == nullptr)
            return Wrong(1, what);
        command.word = found;
        if (!expression)
            return words.size() == 2 || Wrong(2, what);
        // Not needed: without a selection command.text is left alone, and RunCommand takes an
        // empty text to mean the whole structure.
        return Expression(command, op, 2, false);
    }

    // Parses the words from first on as a selection. The parsed form is thrown away and the text
    // kept, since the atoms it names depend on the document at the time of the run.
    bool Expression(ScriptCommand& command, ScriptOp op, std::size_t first, bool needed)
    {
        command.op = op;
        if (first >= words.size()) {
            if (needed)
                return Wrong(first, SelectionNeeded(op));
            return true;
        }
        command.text = RestFrom(first);
        SelectionExpression expression;
        SelectionError error;
        if (!expression.Parse(command.text, AnyCaseElement, error)) {
            // The error's column counts from 1 within the expression, so it is shifted to the
            // line: in "select" with its expression at column 8, an error at 3 is reported at 8 +
            // 3 - 1 = 10. The max keeps a column of 0 or less from pointing before the expression.
            wrongColumn = words[first].column + static_cast<std::size_t>(std::max(error.column, 1)) - 1;
            problem = error.expected;
            return false;
        }
        return true;
    }

    static const char* SelectionNeeded(ScriptOp op)
    {
        // The commands that require a selection are these three and select, which the default
        // serves.
        switch (op) {
        case ScriptOp::Centre:
            return "centre takes a selection";
        case ScriptOp::Hide:
            return "hide takes a selection";
        case ScriptOp::Show:
            return "show takes a selection";
        default:
            return "select takes a selection";
        }
    }

    // centre alone or centre all: back to the fitted centre; centre X Y Z: the view file's point;
    // anything else names the atoms whose centroid the view turns about.
    bool Centre(ScriptCommand& command)
    {
        command.op = ScriptOp::Centre;
        if (words.size() == 1 || (words.size() == 2 && SameWord(words[1].text, "all")))
            return true;
        // Receives the numbers and is then dropped: this is just a test of whether three reals
        // follow, as in "centre 1 2 3". ViewCommandLine reads them again and changes the op to
        // View. A number beyond LargestViewCentre fails the test, and the line is then parsed as a
        // selection.
        double value = 0;
        if (words.size() == 4 && std::all_of(words.begin() + 1, words.end(), [&](const CommandWord& word) {
                return ParseWordReal(word.text, LargestViewCentre, value);
            }))
            return ViewCommandLine(command);
        return Expression(command, ScriptOp::Centre, 1, true);
    }

    bool OnOff(ScriptCommand& command)
    {
        command.op = ScriptOp::Transparent;
        if (words.size() == 2 && SameWord(words[1].text, "on"))
            command.on = true;
        else if (words.size() == 2 && SameWord(words[1].text, "off"))
            command.on = false;
        else
            return Wrong(1, "transparent takes on or off");
        return true;
    }

    // Tries the line on a scratch view and keeps its words, so that RunCommand can apply the same
    // command to the real one.
    bool ViewCommandLine(ScriptCommand& command)
    {
        command.op = ScriptOp::View;
        std::vector<std::string_view> texts;
        for (const CommandWord& word : words)
            texts.push_back(word.text);
        // Checked on a view of its own: a view command's mistakes do not depend on the view.
        ViewState check;
        ViewRead read;
        ViewCommandProblem why;
        switch (ApplyViewCommand(texts, check, read, why)) {
        case ViewCommand::Applied:
            break;
        case ViewCommand::Unknown:
            return Wrong(0, "unknown command " + Shown(words[0].text));
        case ViewCommand::Wrong:
            // A script accepts more for mode and zoom than a view file does, so the message is
            // replaced with one that names the script's choices too.
            if (SameWord(words[0].text, "mode"))
                why.what = "mode takes 256, dither or truecolour";
            else if (SameWord(words[0].text, "zoom"))
                why.what = "zoom takes a step from -4 to 4, or in, out or normal";
            return Wrong(why.word, why.what);
        }
        // Copied into strings of the command's own, because the views point into the script's
        // text, which the finished Script need not outlive.
        for (const std::string_view text : texts)
            command.words.emplace_back(text);
        return true;
    }

    std::string_view line;
    const std::vector<CommandWord>& words;
    std::size_t lineNumber;
};

// The length is compared first, as the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWithAnyCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && SameWord(text.substr(text.size() - end.size()), end);
}

} // namespace

// An empty script gives false.
bool Script::Writes() const
{
    return std::any_of(
        commands.begin(), commands.end(), [](const ScriptCommand& c) { return c.op == ScriptOp::Write; });
}

bool Script::Loads() const
{
    return std::any_of(
        commands.begin(), commands.end(), [](const ScriptCommand& c) { return c.op == ScriptOp::Load; });
}

// The names are patterns as written, in script order, with %s not yet expanded and repeats kept.
std::vector<std::string> Script::WriteNames() const
{
    std::vector<std::string> names;
    for (const ScriptCommand& command : commands) {
        if (command.op == ScriptOp::Write)
            names.push_back(command.text);
    }
    return names;
}

// True when some write gives the same name whatever file is loaded, so that running the script for
// several inputs would use that name again. "%%s.png" counts as fixed, being the literal name
// "%s.png".
bool Script::HasFixedWriteName() const
{
    return std::any_of(commands.begin(), commands.end(),
        [](const ScriptCommand& c) { return c.op == ScriptOp::Write && !PatternNamesFile(c.text); });
}

// Parses line by line and stops at the first mistake. The result is built aside and moved into
// script at the end, so a failed parse leaves the caller's script as it was.
bool ParseScript(std::string_view text, std::string_view name, Script& script, std::string& error)
{
    if (text.size() > MaxScriptBytes) {
        error = std::string(name) + ": too large for a script (at most 1 MiB)";
        return false;
    }
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first word and hide
    // the header or command there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Script result;
    result.name = name;
    std::size_t lineNumber = 0;
    std::vector<CommandWord> words;
    while (!text.empty()) {
        // Counted before blank lines are skipped, so that the numbers agree with an editor's.
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline; the remainder is then set empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!SplitCommandLine(line, words)) {
            error = Message(name, lineNumber, 1, "not UTF-8 text");
            return false;
        }
        if (words.empty())
            continue;
        // The header is optional and recognised on the first line alone, in this exact spelling.
        if (lineNumber == 1 && (words[0].text == "orbitrax-view" || words[0].text == "orbitrax-script")) {
            if (words.size() != 2 || words[1].text != "1") {
                // The column is that of the version, or just past the header when there is none:
                // "orbitrax-script 2" gives 17 and "orbitrax-script" alone gives 16.
                error = Message(name, 1,
                    words.size() > 1 ? words[1].column : words[0].column + words[0].text.size(),
                    "version 1 after " + std::string(words[0].text));
                return false;
            }
            continue;
        }
        LineParser parser(line, words, lineNumber);
        ScriptCommand command;
        if (!parser.Parse(command)) {
            error = Message(name, lineNumber, parser.wrongColumn, parser.problem);
            return false;
        }
        result.commands.push_back(std::move(command));
    }
    script = std::move(result);
    return true;
}

// On failure at is the byte index of the offending %, counted from 0: "100%.png" gives 3. A % at
// the very end is refused too.
bool CheckNamePattern(std::string_view pattern, std::string& problem, std::size_t& at)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == '%')) {
            // Steps over the pair's second character, so that the second % of "%%" is not taken as
            // the start of another pair.
            ++i;
            continue;
        }
        at = i;
        problem = "a name may hold %s (the input's name) and %% (a %), no other %";
        return false;
    }
    return true;
}

// Pairs are read from the left, as ExpandNamePattern reads them: "%%s" is a literal % followed by
// s and gives false.
bool PatternNamesFile(std::string_view pattern)
{
    // Written as i + 1 < size because size - 1 would wrap round for an empty pattern.
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] == '%') {
            if (pattern[i + 1] == 's')
                return true;
            ++i;
        }
    }
    return false;
}

// One pass over the pattern, so a % inside the stem is not expanded again: "%s-%%.png" with the
// stem "a%s" gives "a%s-%.png". A % that starts neither pair is copied as it is.
std::string ExpandNamePattern(std::string_view pattern, std::string_view stem)
{
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == '%')) {
            if (pattern[i + 1] == 's')
                name += stem;
            else
                name += '%';
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

// Removes the directories and the last extension: "models/a.b.pdb" gives "a.b". The directories go
// first, so that a dot in a directory's name is not mistaken for an extension's.
std::string FileStem(std::string_view path)
{
    if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    // A leading dot is the name's, not an extension's (".hidden" stays itself).
    if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0)
        path = path.substr(0, dot);
    return std::string(path);
}

// format is left as it was when no ending matches.
bool FormatOfName(std::string_view name, WriteFormat& format)
{
    if (EndsWithAnyCase(name, ".png"))
        format = WriteFormat::Png;
    else if (EndsWithAnyCase(name, ".bmp"))
        format = WriteFormat::Bmp;
    else if (EndsWithAnyCase(name, ".gif"))
        format = WriteFormat::Gif;
    else
        return false;
    return true;
}

// Renders the view if something has changed since the last rendering, so that several view
// commands in a row cost one picture. On failure sceneCurrent stays false and a later call tries
// again.
bool SyncScene(ScriptRun& run, std::string& reason)
{
    if (!run.sceneCurrent) {
        if (run.scene.ApplyView(run.view, run.solid) != SizeOutcome::Rendered || run.scene.NoPicture()) {
            reason = "not enough memory for a " + std::to_string(run.view.width) + "x"
                + std::to_string(run.view.height) + " picture";
            return false;
        }
        run.sceneCurrent = true;
    }
    return true;
}

namespace {

// A GIF of one picture, as orbitrax-render writes one: the picture cut to the client area (it is
// one pixel larger each way, the extra row at the bottom and column at the right), shown for the
// command line's default delay.
ImageWrite WriteGif(std::FILE* file, Scene& scene, const ViewState& view, std::string& reason)
{
    constexpr int DelayCentiseconds = 10;
    GifFile gif;
    IndexedFrame frame = FrameOf(scene.Canvas());
    frame.width = std::min(frame.width, view.width);
    frame.height = std::min(frame.height, view.height);
    ImageWrite written = gif.Begin(file, view.width, view.height, reason);
    // A failed step skips those after it, and its result is the one returned.
    if (written == ImageWrite::Done)
        written = gif.AddFrame(frame, DelayCentiseconds, reason);
    if (written == ImageWrite::Done)
        written = gif.Finish(reason);
    // Reached whether or not the GIF succeeded, so that a failed write does not leave the canvas
    // locked.
    scene.Canvas().UnlockBuffers();
    return written;
}

} // namespace

// Refuses what the format cannot hold before the output is opened, then writes and commits. The
// path joins run.written after the commit has succeeded, so that list holds finished pictures
// alone.
bool WriteScenePicture(ScriptRun& run, const std::string& path, WriteFormat format, std::string& reason)
{
    // Comes before the output is opened, so that a script cannot replace the model it has loaded.
    // IsSameFile is asked because two different paths may name one file.
    if (!run.loadedPath.empty() && IsSameFile(run.loadedPath, path)) {
        reason = "it is the model file";
        return false;
    }
    if (!SyncScene(run, reason))
        return false;
    // Having passed this, the BMP and GIF branches below need not look at run.transparent.
    if (run.transparent && format != WriteFormat::Png) {
        reason = "a transparent picture needs a PNG";
        return false;
    }
    // A GIF holds the indexed picture alone; the lines are drawn over it only when painted.
    if (format == WriteFormat::Gif && run.view.lines) {
        reason = "a GIF holds the picture without lines: give lines off before it";
        return false;
    }
    if (format == WriteFormat::Gif && run.view.style == DrawStyle::Wireframe) {
        reason = "a GIF holds the indexed picture, which has no lines: give another style before it";
        return false;
    }
    if (format == WriteFormat::Gif && run.scene.HasOverlay()) {
        reason = "a GIF holds the picture without the selection, labels or measurements drawn over it";
        return false;
    }
    if (format == WriteFormat::Gif && run.view.colourMode == ColourMode::TrueColour) {
        reason = "a GIF holds 256 colours: give mode 256 or dither before it";
        return false;
    }
    OutputFile output;
    if (!output.Open(path, reason))
        return false;
    ImageWrite written = ImageWrite::Failed;
    switch (format) {
    case WriteFormat::Bmp:
        // With nothing drawn over it the canvas's own picture block is written; lines, the
        // wireframe style and overlays appear just when the picture is painted, so those go
        // through WriteClientPicture.
        written = run.view.lines || run.view.style == DrawStyle::Wireframe || run.scene.HasOverlay()
            ? WriteClientPicture(
                output.Stream(), run.scene, run.view.width, run.view.height, ImageFormat::Bmp, reason)
            : WritePictureBlock(output.Stream(), run.scene, reason);
        break;
    case WriteFormat::Png:
        written = WriteClientPicture(output.Stream(), run.scene, run.view.width, run.view.height,
            ImageFormat::Png, reason, run.transparent);
        break;
    case WriteFormat::Gif:
        written = WriteGif(output.Stream(), run.scene, run.view, reason);
        break;
    }
    if (written == ImageWrite::NoMemory) {
        reason = "not enough memory to write the picture";
        return false;
    }
    // Commit is called for a picture written to the end and not after a failed write. The fallback
    // text is for a failure that came without a reason.
    if (written != ImageWrite::Done || !output.Commit(reason)) {
        if (reason.empty())
            reason = "the write failed";
        return false;
    }
    run.written.push_back(path);
    return true;
}

namespace {

// The mean of the file positions of the atoms the expression names (finite and within the
// view file's range); false with what went wrong.
bool Centroid(
    const Document& document, const std::string& expression, FilePoint& centroid, std::string& error)
{
    // Evaluate fills one entry for a place in the document, nonzero where the expression names the
    // atom.
    std::vector<std::uint8_t> named;
    SelectionError mistake;
    if (!document.Evaluate(expression, named, mistake)) {
        error = mistake.Message();
        return false;
    }
    double sum[3] = {};
    std::size_t count = 0;
    for (std::size_t place = 0; place < named.size(); ++place) {
        if (named[place] == 0)
            continue;
        const FilePoint p = document.FilePosition(static_cast<std::int64_t>(place));
        // A skipped atom is left out of the count as well as the sum, so it does not pull the mean
        // towards the origin.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)
            || std::max({ std::fabs(p.x), std::fabs(p.y), std::fabs(p.z) }) > LargestViewCentre)
            continue;
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
        ++count;
    }
    // Also reached when the atoms named were all skipped above; it keeps the division below from
    // dividing by zero.
    if (count == 0) {
        error = "centre: the selection names no atom";
        return false;
    }
    const auto n = static_cast<double>(count);
    // For atoms at x = 1, 2 and 6 the centre's x is 9 / 3 = 3.
    centroid = { sum[0] / n, sum[1] / n, sum[2] / n };
    return true;
}

std::string LoadedName(const ScriptRun& run)
{
    return run.loadedPath.empty() ? std::string() : FileStem(run.loadedPath);
}

// Carries out one parsed command. A case that changes what the picture shows clears sceneCurrent
// and leaves the rendering to SyncScene; turn, pick and write call SyncScene themselves because
// they work on the picture or its camera. What earlier commands did is not undone when one fails.
bool RunCommand(const Script& script, const ScriptCommand& command, ScriptRun& run, std::string& error)
{
    const auto fail = [&](const std::string& what) {
        error = Message(script.name, command.line, command.column, what);
        return false;
    };
    switch (command.op) {
    case ScriptOp::View: {
        // Views of the command's strings, which last through the call, in the form that
        // ApplyViewCommand takes.
        std::vector<std::string_view> words(command.words.begin(), command.words.end());
        ViewRead read;
        ViewCommandProblem why;
        if (ApplyViewCommand(words, run.view, read, why) != ViewCommand::Applied)
            return fail(why.what); // checked when parsed
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Load: {
        const CanvasBuffersUnlock unlockPicture(run.scene.Canvas());
        if (run.document.Open(command.text.c_str(), run.host) != 0)
            return fail("load: " + command.text + " could not be read");
        run.loadedPath = command.text;
        // Settings that belong to the former file are reset. The orientation, zoom, style and
        // picks stay, so a script may set up one view and load several files into it.
        run.view.frame = 0;
        run.view.centred = false; // a point of the file before
        run.view.centre = {};
        run.measurements.clear(); // they named the atoms of the file before
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::ViewSide: {
        run.scene.SetViewSide(command.side);
        // The scene works out the rotation, but SyncScene applies run.view; without copying it
        // back the next rendering would return to the former side.
        run.view.orientation = run.scene.GetCamera().rotation;
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::ZoomStep: {
        const int step = command.step == ZoomStep::In ? run.view.zoomStep + 1
            : command.step == ZoomStep::Out           ? run.view.zoomStep - 1
                                                      : 0;
        // Clamped, so that "zoom in" at the greatest level stays there and is no error. Normal has
        // set the step to 0.
        run.view.zoomStep = static_cast<std::int16_t>(
            std::clamp(step, int(Camera::MinZoomLevel), int(Camera::MaxZoomLevel)));
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Turn: {
        // A drag's angle per pixel depends on the picture's size and zoom: the scene must be at them.
        std::string reason;
        if (!SyncScene(run, reason))
            return fail(reason);
        run.scene.SetSpin(static_cast<float>(command.numbers[0]), static_cast<float>(command.numbers[1]));
        // Nothing has turned, so the picture stays current and no new rendering is needed.
        if (command.numbers[0] == 0 && command.numbers[1] == 0)
            return true;
        run.scene.TurnBySpin();
        run.view.orientation = run.scene.GetCamera().rotation;
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Frame: {
        // The last frame, and telling frames from molecules, need the whole index.
        run.document.WaitForFrames();
        const std::size_t count = run.document.FrameCount();
        // Frames are numbered from 1 in the script and from 0 in the document: "frame 3" gives k =
        // 2.
        const std::size_t k
            = command.word == "last" ? count - 1 : static_cast<std::size_t>(command.numbers[0] - 1);
        if (k >= count)
            return fail("frame " + std::to_string(command.numbers[0]) + ": the file has "
                + std::to_string(count) + (count == 1 ? " frame" : " frames"));
        const FrameStatus status = run.document.GoTo(k);
        if (!status.ok)
            return fail(status.message);
        run.view.frame = static_cast<std::int64_t>(k);
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Colour: {
        ColourScheme scheme = ColourScheme::Default;
        if (!FindColourScheme(command.word, scheme))
            return fail("colour: " + command.word + " is not a scheme"); // checked when parsed
        if (command.text.empty()) {
            // The whole structure: the parts coloured before go.
            run.view.colourScheme = scheme;
            run.document.ClearColourOverrides();
        } else {
            SelectionError mistake;
            if (!run.document.ColourPart(scheme, command.text, mistake))
                return fail(mistake.Message());
        }
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Centre: {
        // An empty text is centre alone or centre all. Three numbers do not come here, as the
        // parser made a View command of them.
        if (command.text.empty()) {
            run.view.centred = false;
            run.view.centre = {};
            run.sceneCurrent = false;
            return true;
        }
        // A fixed point from here on: later commands that hide atoms or change the frame do not
        // move it.
        FilePoint centroid;
        std::string why;
        if (!Centroid(run.document, command.text, centroid, why))
            return fail(why);
        run.view.centred = true;
        run.view.centre = centroid;
        run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Transparent:
        run.transparent = command.on;
        return true;
    case ScriptOp::Measure: {
        // The parser leaves count at 0 for "measure none" and demands at least two numbers
        // otherwise.
        if (command.count == 0) {
            run.measurements.clear();
            run.document.ClearMeasurements();
            return true;
        }
        ScriptMeasurement measurement;
        for (int k = 0; k < command.count; ++k) {
            const std::int64_t place = command.numbers[k] - 1;
            const MoleculeModel* model = run.document.Model();
            if (model == nullptr || !model->HasAtom(place))
                return fail("measure: there is no atom " + std::to_string(command.numbers[k]));
            // Stored as the script's numbers, from 1, which print puts in its lines; where a
            // position is wanted, print subtracts 1. Nothing is recorded until the whole list has
            // been found in the model.
            measurement.atoms[static_cast<std::size_t>(k)] = static_cast<std::size_t>(command.numbers[k]);
        }
        measurement.count = command.count;
        run.measurements.push_back(measurement);
        // Drawn over the picture too, as orbitrax-render --measure draws it.
        std::int64_t places[4] = {};
        for (int k = 0; k < command.count; ++k)
            places[k] = run.document.PlaceOfNumber(command.numbers[k]);
        (void)run.document.AddMeasurement(
            std::span<const std::int64_t>(places, static_cast<std::size_t>(command.count)));
        return true;
    }
    case ScriptOp::Style:
        for (int style = 0; style < 4; ++style) {
            // The index is taken as the DrawStyle value, so DrawStyleWords must be in the
            // enumeration's order.
            if (command.word == DrawStyleWords[style])
                run.view.style = static_cast<DrawStyle>(style);
        }
        run.sceneCurrent = false;
        return true;
    case ScriptOp::TrueColour:
        run.view.colourMode = ColourMode::TrueColour;
        run.sceneCurrent = false;
        return true;
    case ScriptOp::Select:
    case ScriptOp::Hide:
    case ScriptOp::Show: {
        SelectionError mistake;
        const bool done = command.op == ScriptOp::Select ? run.document.Select(command.text, mistake)
            : command.op == ScriptOp::Hide               ? run.document.Hide(command.text, mistake)
                                                         : run.document.Show(command.text, mistake);
        if (!done)
            return fail(mistake.Message());
        // Hidden atoms leave the picture (the view stays as it is); the selection is drawn over it.
        if (command.op != ScriptOp::Select)
            run.sceneCurrent = false;
        return true;
    }
    case ScriptOp::Label: {
        LabelKind kind = LabelKind::None;
        // The parser has let through just the words of LabelNames, and kind starts as None, which
        // suits "none" itself.
        for (const Named<LabelKind>& row : LabelKinds) {
            if (command.word == row.name)
                kind = row.value;
        }
        if (command.text.empty()) {
            // Labels are drawn over the picture, so sceneCurrent is left alone in this case.
            run.document.SetLabels(kind);
            return true;
        }
        SelectionError mistake;
        if (!run.document.LabelPart(kind, command.text, mistake))
            return fail(mistake.Message());
        return true;
    }
    case ScriptOp::Pick: {
        // What the pixel of the picture shows as it would be written now.
        std::string reason;
        if (!SyncScene(run, reason))
            return fail(reason);
        const int x = static_cast<int>(command.numbers[0]);
        const int y = static_cast<int>(command.numbers[1]);
        run.picks.push_back(run.scene.PickAt(x, y));
        return true;
    }
    case ScriptOp::Print: {
        if (command.word == "picks") {
            // The list is not emptied, so a second print gives the earlier picks again along with
            // the new ones.
            for (const PickRecord& pick : run.picks)
                run.printed += PickJson(pick) + "\n";
            return true;
        }
        if (command.word == "selection") {
            std::string line = "{\"selection\":[";
            // Empty before the first number and a comma from then on: atoms 1 and 4 give
            // {"selection":[1,4]}, and no model or no selection gives {"selection":[]}.
            const char* comma = "";
            const MoleculeModel* model = run.document.Model();
            const std::int64_t places = model != nullptr ? static_cast<std::int64_t>(model->placeCount) : 0;
            for (std::int64_t place = 0; place < places; ++place) {
                if (run.document.IsSelected(place)) {
                    line += comma + std::to_string(run.document.NumberOfPlace(place));
                    comma = ",";
                }
            }
            run.printed += line + "]}\n";
            return true;
        }
        for (const ScriptMeasurement& m : run.measurements) {
            AtomPosition at[4];
            for (int k = 0; k < m.count; ++k) {
                const FilePoint p = run.document.FilePosition(
                    static_cast<std::int64_t>(m.atoms[static_cast<std::size_t>(k)]) - 1);
                at[k] = { p.x, p.y, p.z };
            }
            std::optional<double> value;
            Trajectory* frames = run.document.Frames();
            // A distance in a trajectory is read by the frame set itself; angles, torsions and
            // files of separate molecules use the positions gathered above.
            if (m.count == 2 && frames != nullptr && run.document.Kind() != FrameSetKind::Molecules) {
                // From the frame's text, as orbitrax-render --measure has it.
                double distance = 0;
                ReadProblem problem;
                const std::size_t k = run.document.Shown();
                // The range k to k in steps of 1 is the shown frame alone, so the single double is
                // room enough.
                if (!frames->MeasureDistance(m.atoms[0] - 1, m.atoms[1] - 1, k, k, 1, &distance, problem))
                    return fail("measure: " + std::string(problem.text));
                value = distance;
            } else {
                value = m.count == 2 ? Distance(at[0], at[1])
                    : m.count == 3   ? Angle(at[0], at[1], at[2])
                                     : Torsion(at[0], at[1], at[2], at[3]);
            }
            // As orbitrax-render --measure prints them: the frame (from 1) first.
            const std::string line = MeasurementJson(
                std::span<const std::size_t>(m.atoms.data(), static_cast<std::size_t>(m.count)), value);
            // substr(1) drops the opening brace of the measurement's object, so that the frame
            // becomes the first member of the same object. The first frame, Shown() == 0, prints
            // as 1.
            run.printed
                += "{\"frame\":" + std::to_string(run.document.Shown() + 1) + "," + line.substr(1) + "\n";
        }
        return true;
    }
    case ScriptOp::Write: {
        // Without this a %s would expand to nothing and "%s.png" would be written as ".png".
        if (PatternNamesFile(command.text) && run.loadedPath.empty())
            return fail("write: %s stands for the file loaded, and none is");
        const std::string path = ExpandNamePattern(command.text, LoadedName(run));
        std::string reason;
        if (!WriteScenePicture(run, path, command.format, reason))
            return fail("could not write " + path + ": " + reason);
        return true;
    }
    }
    return fail("unknown command"); // every command is one of the above
}

} // namespace

// Stops at the first command that fails.
bool RunScript(const Script& script, ScriptRun& run, std::string& error)
{
    for (const ScriptCommand& command : script.commands) {
        if (!RunCommand(script, command, run, error))
            return false;
    }
    std::string reason;
    // Commands at the end may have changed the view without rendering it; this leaves the scene
    // showing the final view for the caller.
    if (!SyncScene(run, reason)) {
        error = script.name + ": " + reason;
        return false;
    }
    return true;
}

// Runs a script on a document and scene that the caller already has, starting from the caller's
// view and handing the changed one back.
bool RunScriptText(std::string_view text, std::string_view name, Document& document, Scene& scene,
    ModelReaderHost& host, ViewState& view, std::int16_t& solid, std::string& printed, std::string& error)
{
    Script script;
    // A mistake in the text returns before the view, solid or printed is touched.
    if (!ParseScript(text, name, script, error))
        return false;
    ScriptRun run(document, scene, host);
    run.view = view;
    run.solid = solid;
    const bool done = RunScript(script, run, error);
    // Copied back after a failed run too, because the commands before the failure have already
    // acted on the document and scene, and the caller's view must agree with them.
    view = run.view;
    solid = run.solid;
    printed = std::move(run.printed);
    return done;
}
