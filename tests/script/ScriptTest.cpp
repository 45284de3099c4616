// The script language: its grammar as a table of commands and what they do, every message of a
// mistake, the name patterns, and a run against a document and its scene.
#include "script/Script.h"

#include "render/ViewerStart.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Stands in for the real host so that a run shows no dialogs. Message texts are joined end to end
// with no separator, and the other calls do nothing.
class QuietHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { }
    void ShowMessage(const char* text, const char*, std::uint16_t) override { messages += text; }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
    std::string messages;
};

// A scene showing ethanol, as orbitrax-render starts one.
struct Stage {
    // The order matters: the scene gets its picture first, the document is then given its model
    // block, and only then can a file be opened into both. The checks are EXPECT because a fatal
    // ASSERT returns from its function, which gtest does not allow in a constructor, so a stage
    // that failed to open is reported and the test goes on.
    explicit Stage(const char* path = ORBITRAX_EXAMPLES_DIR "/ethanol.MOL")
    {
        EXPECT_TRUE(StartPicture(scene, ColourMode::Palette256, Lighting()));
        document.SetModel(&model);
        EXPECT_EQ(OpenStartModel(scene, document, path, host), 0);
    }
    // Members are built in the order they are declared and destroyed in reverse, so the block has
    // to come before the model laid over it, and the model before the document that keeps a
    // pointer to it. The block starts zeroed and is aligned for floats.
    alignas(float) unsigned char block[ModelBlockSize] = {};
    MoleculeModel model { block };
    Document document;
    Scene scene;
    QuietHost host;
};

// Compares bits, with no tolerance: 0.0 and -0.0 count as different. An expected matrix must
// therefore come from the same arithmetic as the one under test, which is why the cases use
// TurnedAboutScreen and the Matrix4 rotations.
bool SameOrientation(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct EffectCase {
    const char* text;
    // Edits a copy of the view the run starts from, so a case states only what changes and an
    // empty function means the view stays as it was.
    std::function<void(ViewState&)> expect; // what the text does to the default view
};

TEST(Script, ViewCommandsChangeTheViewAsTheyShould)
{
    // Builds the expected effect of a rotate command. The inner lambda captures by value because
    // axis and degrees are gone by the time the case is run.
    const auto turned = [](int axis, double degrees) {
        return [=](ViewState& v) { v.orientation = TurnedAboutScreen(v.orientation, axis, degrees); };
    };
    // Later commands act on what earlier ones left: two "zoom in" reach step 2, while "zoom 4"
    // then "zoom in" stays at 4 because the step stops at its limits of -4 and 4. A named side
    // replaces the orientation, so the "rotate x 10" before "view right" leaves no trace. Texts
    // with and without a final newline, in mixed case and with either header line are all
    // accepted.
    const EffectCase cases[] = {
        { "", [](ViewState&) {} },
        { "# only a comment\n\n   \n", [](ViewState&) {} },
        { "orbitrax-view 1\nsize 120 80\n", [](ViewState& v) { v.width = 120, v.height = 80; } },
        { "orbitrax-script 1\nSIZE 5 6 # in any case\n", [](ViewState& v) { v.width = 5, v.height = 6; } },
        { "zoom 3\n", [](ViewState& v) { v.zoomStep = 3; } },
        { "zoom in\nzoom in\n", [](ViewState& v) { v.zoomStep = 2; } },
        { "zoom -4\nzoom out\n", [](ViewState& v) { v.zoomStep = -4; } },
        { "zoom 4\nzoom in\n", [](ViewState& v) { v.zoomStep = 4; } },
        { "zoom 2\nzoom normal", [](ViewState& v) { v.zoomStep = 0; } },
        { "rotate y 30\n", turned(1, 30) },
        { "rotate Z -12.5\n", turned(2, -12.5) },
        { "mode dither\n", [](ViewState& v) { v.colourMode = ColourMode::Dither; } },
        { "mode dither\nmode 256\n", [](ViewState&) {} },
        { "lines on\n", [](ViewState& v) { v.lines = true; } },
        { "background 1 2 3\n", [](ViewState& v) { v.lighting.background = RGB(1, 2, 3); } },
        { "lighting ambient 7 light 1 2 3\n",
            [](ViewState& v) {
                // Parts of the lighting may be given together on one line; here the single number
                // goes to ambient and the three after light go to its X, Y and Z.
                v.lighting.ambient = 7;
                v.lighting.lightX = 1, v.lighting.lightY = 2, v.lighting.lightZ = 3;
            } },
        { "colour bfactor\n", [](ViewState& v) { v.colourScheme = ColourScheme::BFactor; } },
        { "view top\n", [](ViewState& v) { v.orientation = Matrix4::RotationX(Camera::QuarterTurn); } },
        { "rotate x 10\nview right\n",
            [](ViewState& v) { v.orientation = Matrix4::RotationY(-Camera::QuarterTurn); } },
        { "turn 0 0\n", [](ViewState&) {} },
        { "style sticks\nSTYLE Wireframe\n", [](ViewState& v) { v.style = DrawStyle::Wireframe; } },
        { "mode truecolour\n", [](ViewState& v) { v.colourMode = ColourMode::TrueColour; } },
    };
    for (const EffectCase& c : cases) {
        // A new stage for each case, since a run changes both the document and the scene and would
        // otherwise carry over into the next case.
        Stage stage;
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, "s.txt", script, error)) << c.text << error;
        ScriptRun run(stage.document, stage.scene, stage.host);
        // A run does not fetch the view by itself: the caller hands it the one to start from. The
        // expected view is copied from it before the run, because RunScript changes run.view in
        // place.
        run.view = stage.scene.View();
        ViewState expected = run.view;
        c.expect(expected);
        ASSERT_TRUE(RunScript(script, run, error)) << c.text << error;
        EXPECT_TRUE(SameOrientation(run.view.orientation, expected.orientation)) << c.text;
        EXPECT_EQ(run.view.width, expected.width) << c.text;
        EXPECT_EQ(run.view.height, expected.height) << c.text;
        EXPECT_EQ(run.view.zoomStep, expected.zoomStep) << c.text;
        EXPECT_EQ(run.view.colourMode, expected.colourMode) << c.text;
        EXPECT_EQ(run.view.lines, expected.lines) << c.text;
        EXPECT_EQ(run.view.lighting.background, expected.lighting.background) << c.text;
        EXPECT_EQ(run.view.lighting.ambient, expected.lighting.ambient) << c.text;
        EXPECT_EQ(run.view.lighting.lightZ, expected.lighting.lightZ) << c.text;
        EXPECT_EQ(run.view.colourScheme, expected.colourScheme) << c.text;
        // The scene shows the view the script left.
        EXPECT_TRUE(SameOrientation(stage.scene.View().orientation, run.view.orientation)) << c.text;
        // The run's view and the scene's are separate copies, so agreement between them shows that
        // the run also brought the scene up to date.
        EXPECT_EQ(stage.scene.View().width, run.view.width) << c.text;
    }
}

// A drag's turn depends on the size and zoom the picture has when it happens.
TEST(Script, TurnIsTheDragAtTheSizeOfTheMoment)
{
    // Two stages, so that the first turn cannot affect the second.
    Stage small;
    Stage large;
    std::string error;
    ViewState view = small.scene.View();
    std::int16_t solid = 0;
    std::string printed;
    ASSERT_TRUE(RunScriptText("size 100 80\nturn 30 0\n", "s", small.document, small.scene, small.host, view,
        solid, printed, error))
        << error;
    // Copied out because the same view variable is started afresh for the second run.
    const Matrix4 smallTurn = view.orientation;
    // Taken again from an untouched scene, so both turns start from the same orientation.
    view = large.scene.View();
    // The size goes back to 100 by 80 after the turn, so both runs end at the same size. If a turn
    // were worked out at the final size, the two orientations would be equal and the check below
    // would fail.
    ASSERT_TRUE(RunScriptText("size 800 600\nturn 30 0\nsize 100 80\n", "s", large.document, large.scene,
        large.host, view, solid, printed, error))
        << error;
    EXPECT_FALSE(SameOrientation(smallTurn, view.orientation));
}

// One command line with the op it is read as and one value that shows what was kept of its
// arguments.
struct ParsedCase {
    const char* text;
    ScriptOp op;
    const char* word; // the command's word, text or first number, as the op keeps it
};

// The commands whose feature this build may lack: read whole, each with what it keeps.
TEST(Script, EveryCommandIsRead)
{
    // Keywords are folded to lower case, so "LAST" is kept as "last", but file names and
    // selections stay as typed, down to the double space in "chain A or  resid 1-5". The word
    // centre leads to two ops: three numbers make it a View command, a selection makes it Centre,
    // and "all" on its own keeps no text, just like a bare "centre".
    const ParsedCase cases[] = {
        { "load some folder/a b.pdb", ScriptOp::Load, "some folder/a b.pdb" },
        { "write out/%s-1.png", ScriptOp::Write, "out/%s-1.png" },
        { "frame 3", ScriptOp::Frame, "3" },
        { "frame LAST", ScriptOp::Frame, "last" },
        { "view back", ScriptOp::ViewSide, "" },
        { "turn -3 4", ScriptOp::Turn, "-3" },
        { "mode TrueColour", ScriptOp::TrueColour, "" },
        { "style ballstick", ScriptOp::Style, "ballstick" },
        { "colour chain", ScriptOp::Colour, "chain" },
        { "colour element chain A or  resid 1-5", ScriptOp::Colour, "chain A or  resid 1-5" },
        { "centre within 5 of resname HEM", ScriptOp::Centre, "within 5 of resname HEM" },
        { "select not hydrogen", ScriptOp::Select, "not hydrogen" },
        { "hide water", ScriptOp::Hide, "water" },
        { "show all", ScriptOp::Show, "all" },
        { "label residue name CA", ScriptOp::Label, "name CA" },
        { "label none", ScriptOp::Label, "none" },
        { "centre", ScriptOp::Centre, "" },
        { "centre ALL", ScriptOp::Centre, "" },
        { "centre 1 -2.5 3e2", ScriptOp::View, "centre" },
        { "centre all and not water", ScriptOp::Centre, "all and not water" },
        { "measure 1 2 3 4", ScriptOp::Measure, "1" },
        { "measure none", ScriptOp::Measure, "" },
        { "pick 10 20", ScriptOp::Pick, "10" },
        { "transparent on", ScriptOp::Transparent, "" },
        { "print measurements", ScriptOp::Print, "measurements" },
        { "lighting specular 3 highlight 2", ScriptOp::View, "lighting" },
    };
    for (const ParsedCase& c : cases) {
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, "s.txt", script, error)) << c.text << ": " << error;
        // Checked before the first command is used below, so a line read as nothing cannot index
        // an empty list.
        ASSERT_EQ(script.commands.size(), 1U) << c.text;
        const ScriptCommand& command = script.commands[0];
        EXPECT_EQ(command.op, c.op) << c.text;
        // Takes the first of these that is present: the word list, the first number, the text,
        // then the command's own word. "turn -3 4" has numbers and gives "-3"; "centre 1 -2.5 3e2"
        // gives "centre", because a View command leaves the first three empty and its coordinates
        // are not held in numbers.
        const std::string kept = !command.words.empty() ? command.words[0]
            : command.count > 0                         ? std::to_string(command.numbers[0])
            : !command.text.empty()                     ? command.text
                                                        : command.word;
        EXPECT_EQ(kept, c.word) << c.text;
    }
}

// A faulty text and its whole message, used both for mistakes found while parsing and for those
// found only while running.
struct ErrorCase {
    const char* text;
    const char* message;
};

TEST(Script, EveryMistakeNamesItsLineColumnAndWhatWasExpected)
{
    const ErrorCase cases[] = {
        { "sise 1 2", "s.txt:1:1: unknown command \"sise\"" },
        { "\n  size 0 2", "s.txt:2:8: size takes W H, each 1 to 32766" },
        { "size 10", "s.txt:1:1: size takes W H, each 1 to 32766" },
        { "zoom 9", "s.txt:1:6: zoom takes a step from -4 to 4, or in, out or normal" },
        { "zoom sideways", "s.txt:1:6: zoom takes a step from -4 to 4, or in, out or normal" },
        { "rotate w 3", "s.txt:1:8: rotate takes the axis x, y or z, not \"w\"" },
        { "rotate x nan", "s.txt:1:10: rotate takes x, y or z and an angle in degrees" },
        { "orientation 1 0 0 0 1 0 0 0 99",
            "s.txt:1:29: orientation: \"99\" is not a number from -16 to 16" },
        { "mode 16", "s.txt:1:6: mode takes 256, dither or truecolour" },
        { "lines maybe", "s.txt:1:7: lines takes on or off" },
        { "background 1 2 300", "s.txt:1:16: background takes R G B, each 0 to 255" },
        { "lighting ambient 1 ambient 2", "s.txt:1:20: lighting names ambient twice" },
        { "lighting glow 1",
            "s.txt:1:10: lighting: unknown part \"glow\" (ambient, reflect, specular, highlight or light)" },
        { "lighting light 1 2", "s.txt:1:10: lighting: light takes X Y Z, each -32768 to 32767" },
        { "load", "s.txt:1:5: load takes a file name" },
        { "write", "s.txt:1:6: write takes a file name ending in .png, .bmp or .gif" },
        { "write a.jpg", "s.txt:1:7: write takes a file name ending in .png, .bmp or .gif" },
        { "write %d.png",
            "s.txt:1:7: write: a name may hold %s (the input's name) and %% (a %), no other %" },
        { "frame 0", "s.txt:1:7: frame takes a frame number from 1, or last" },
        { "view inside", "s.txt:1:6: view takes right, left, top, bottom, front or back" },
        { "turn 1", "s.txt:1:7: turn takes DX DY, each -32768 to 32767" },
        { "turn 1 2 3", "s.txt:1:10: turn takes DX DY, each -32768 to 32767" },
        { "style cartoon", "s.txt:1:7: style takes spacefill, ballstick, sticks or wireframe" },
        { "style sticks now", "s.txt:1:14: style takes spacefill, ballstick, sticks or wireframe" },
        { "colour mauve",
            "s.txt:1:8: colour takes default, element, chain, residue, bfactor, rainbow or model, then a "
            "selection if "
            "any" },
        { "colour chain chain",
            "s.txt:1:19: expected a chain after 'chain', found the end of the expression" },
        { "centre 1 2", "s.txt:1:8: expected a selection such as 'all', 'name CA' or '(', found '1'" },
        { "centre chain A)", "s.txt:1:15: expected 'and', 'or' or the end of the expression, found ')'" },
        { "select", "s.txt:1:7: select takes a selection" },
        { "hide", "s.txt:1:5: hide takes a selection" },
        { "show", "s.txt:1:5: show takes a selection" },
        { "select chain A and",
            "s.txt:1:19: expected a selection such as 'all', 'name CA' or '(', found the end of the "
            "expression" },
        { "hide (water", "s.txt:1:12: expected 'and', 'or' or ')', found the end of the expression" },
        { "label colour",
            "s.txt:1:7: label takes none, element, name, residue or serial, then a selection if any" },
        { "measure 1", "s.txt:1:10: measure takes 2 to 4 atom numbers, each from 1" },
        { "measure 1 0", "s.txt:1:11: measure takes 2 to 4 atom numbers, each from 1" },
        { "measure 1 2 3 4 5", "s.txt:1:17: measure takes 2 to 4 atom numbers, each from 1" },
        { "measure none 2", "s.txt:1:9: measure takes 2 to 4 atom numbers, each from 1" },
        { "pick 1 -1", "s.txt:1:8: pick takes X Y, each 0 to 32767" },
        { "transparent yes", "s.txt:1:13: transparent takes on or off" },
        { "print all", "s.txt:1:7: print takes picks, measurements or selection" },
        { "orbitrax-view 2", "s.txt:1:15: version 1 after orbitrax-view" },
        { "size 1 1\norbitrax-view 1", "s.txt:2:1: unknown command \"orbitrax-view\"" },
        { "size 1 1\n\xC3\x28", "s.txt:2:1: not UTF-8 text" },
    };
    for (const ErrorCase& c : cases) {
        Script script;
        // A marker that must survive: a failed parse leaves the caller's script untouched, so a
        // good script is not half replaced by a bad one.
        script.name = "kept";
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, "s.txt", script, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_EQ(script.name, "kept") << c.text;
    }
    Script script;
    std::string error;
    // One byte over the limit. The text is a single long comment, which would be valid at a
    // smaller size, so the length is the only thing that can be refused.
    EXPECT_FALSE(ParseScript(std::string(MaxScriptBytes + 1, '#'), "big.txt", script, error));
    EXPECT_EQ(error, "big.txt: too large for a script (at most 1 MiB)");
}

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps line-ending translation from altering the bytes on platforms that do it. A
    // file that cannot be opened gives an empty string, so callers see a missing picture as no
    // bytes.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The PNG a script's commands give, written after them, from the stage as it is.
std::string PictureOf(Stage& stage, const std::string& commands, const std::filesystem::path& folder)
{
    // The name is the same for each call with the same folder, so the bytes are returned and not
    // the path: the next call overwrites the file.
    const std::string picture = (folder / "p.png").string();
    // Without this, a write that failed would leave the previous call's picture in place, and its
    // bytes would be returned as if they were new.
    std::filesystem::remove(picture);
    Script script;
    std::string error;
    // The newline put before write means the commands need none of their own at the end; if they
    // have one, the blank line does nothing.
    EXPECT_TRUE(ParseScript(commands + "\nwrite " + picture + "\n", "s.txt", script, error)) << error;
    // The run works on the caller's stage, so the document and the scene keep what the commands
    // did. Tests inspect them afterwards, and a second call on the same stage continues from
    // there.
    ScriptRun run(stage.document, stage.scene, stage.host);
    run.view = stage.scene.View();
    EXPECT_TRUE(RunScript(script, run, error)) << commands << ": " << error;
    return FileBytes(picture);
}

// A mistake found while running: its line and column, and nothing written from there on.
TEST(Script, MistakesOfARunStopItThere)
{
    const TempDirectory temp("orbitrax-script");
    const std::string picture = (temp.path() / "after.png").string();
    // These selections and atom numbers are well formed, so parsing accepts them; only the loaded
    // molecule shows that they name no atom. The expected position is 2:3 because each text is put
    // on the second line after two spaces.
    const ErrorCase cases[] = {
        { "centre none", "s.txt:2:3: centre: the selection names no atom" },
        { "centre index 40-50", "s.txt:2:3: centre: the selection names no atom" },
        { "measure 1 99", "s.txt:2:3: measure: there is no atom 99" },
    };
    for (const ErrorCase& c : cases) {
        Stage stage;
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(
            std::string("size 40 30\n  ") + c.text + "\nwrite " + picture + "\n", "s.txt", script, error))
            << error;
        ScriptRun run(stage.document, stage.scene, stage.host);
        run.view = stage.scene.View();
        EXPECT_FALSE(RunScript(script, run, error)) << c.text;
        EXPECT_EQ(error, c.message);
        // The path is shared by all cases and nothing creates it, so a file here could only come
        // from a write made after the mistake.
        EXPECT_FALSE(std::filesystem::exists(picture)) << c.text;
    }
}

// colour SCHEME EXPR: only the true-colour picture shows it; the 256-colour picture keeps the
// model's colours byte for byte. colour SCHEME alone colours everything again.
TEST(Script, ColourForAPartShowsInTrueColourAlone)
{
    const TempDirectory temp("orbitrax-script");
    const std::string base = "size 90 70\nzoom 2\n";
    // Dither is an indexed mode too, so it must ignore the partial colouring just as plain 256
    // colours does.
    for (const char* mode : { "mode 256\n", "mode dither\n", "mode truecolour\n" }) {
        SCOPED_TRACE(mode);
        const bool trueColour = std::string(mode) == "mode truecolour\n";
        Stage plain;
        const std::string before = PictureOf(plain, base + mode, temp.path());
        // Two failed writes would both give empty strings and compare as equal, so the reference
        // picture must hold something.
        ASSERT_FALSE(before.empty());
        Stage coloured;
        const std::string part = PictureOf(coloured, base + mode + "colour element index 1-3", temp.path());
        // Equal bytes are expected in the two indexed modes and different bytes in true colour;
        // one comparison covers both.
        EXPECT_EQ(part == before, !trueColour);
        // The override is stored in the document whatever the mode, even where the picture does
        // not show it.
        EXPECT_EQ(coloured.document.ColourOverrides().size(), 1u);
        Stage again;
        // The scheme without a selection comes last, so it has to remove the rainbow part as well
        // as set the colours for the picture to match the plain one.
        EXPECT_EQ(
            PictureOf(again, base + mode + "colour rainbow index 1-3\ncolour default", temp.path()), before);
        EXPECT_TRUE(again.document.ColourOverrides().empty()) << "colour SCHEME alone drops the parts";
    }
}

// label WHAT EXPR labels those atoms whatever is selected; label WHAT alone drops those labels.
TEST(Script, LabelForAPartIsDrawnOverThePicture)
{
    const TempDirectory temp("orbitrax-script");
    Stage plain;
    const std::string before = PictureOf(plain, "size 90 70", temp.path());
    Stage labelled;
    // The label is given to atom 2 and the selection to atom 1, so the two can be told apart in
    // the checks below.
    const std::string part
        = PictureOf(labelled, "size 90 70\nlabel serial index 2\nselect index 1", temp.path());
    EXPECT_NE(part, before);
    LabelKind own = LabelKind::None;
    // Places count from 0 and script indices from 1, so "index 2" is place 1. The return value
    // tells whether the atom has a label of its own, and own receives its kind.
    ASSERT_TRUE(labelled.document.OwnLabel(1, own));
    EXPECT_EQ(own, LabelKind::Serial);
    // Place 0 is the selected atom. Selecting it gives it no label, because the script only
    // labelled a part and set no label in general.
    EXPECT_EQ(labelled.document.ShownLabel(0, Scene::MostLabelledAtoms), LabelKind::None);
    Stage dropped;
    EXPECT_EQ(PictureOf(dropped, "size 90 70\nlabel serial index 2\nlabel none", temp.path()), before);
}

// centre EXPR: the view turns about the centroid of those atoms, the zoom step kept; centre all
// gives back the fitted view, the same picture byte for byte.
TEST(Script, CentreMovesTheAtomsCentroidToThePicturesMiddle)
{
    const TempDirectory temp("orbitrax-script");
    const char* const path = ORBITRAX_EXAMPLES_DIR "/caffeine.pdb";
    Stage plain(path);
    const std::string fitted = PictureOf(plain, "size 81 61\nzoom 3", temp.path());
    Stage centred(path);
    // The atom farthest from the fitted centre, alone, so that nothing in front of it hides it.
    std::int64_t place = 0;
    double farthest = 0;
    // The fitted centre is the point the picture turns about until a script gives another.
    const FilePoint fit = centred.document.Fit().centre;
    for (std::int64_t p = 0; p < centred.model.placeCount; ++p) {
        const FilePoint q = centred.document.FilePosition(p);
        // The distance is measured in the file's coordinates, the same ones the view's centre is
        // given in further down.
        const double d = std::hypot(q.x - fit.x, q.y - fit.y, q.z - fit.z);
        if (d > farthest)
            place = p, farthest = d;
    }
    // From a place counted from 0 to the index a script uses, counted from 1.
    const std::string number = std::to_string(place + 1);
    Script script;
    std::string error;
    ScriptRun run(centred.document, centred.scene, centred.host);
    run.view = centred.scene.View();
    // Hiding all other atoms means that a pixel can only give this atom or none, which keeps the
    // two AtomAt checks clear.
    ASSERT_TRUE(ParseScript("size 81 61\nzoom 3\nhide not index " + number + "\n", "s.txt", script, error));
    ASSERT_TRUE(RunScript(script, run, error)) << error;
    // The odd size has one exact middle pixel: (81 - 1) / 2 = 40 and (61 - 1) / 2 = 30. The result
    // -1 means no atom is drawn there, which shows that the later hit is due to centring.
    ASSERT_EQ(centred.scene.AtomAt(40, 30), -1) << "off the middle before";
    // The same run is used again, so the size, the zoom and the hidden atoms carry over. Turning
    // after centring tells the two centres apart: about the fitted centre, an atom this far out
    // would swing away from the middle.
    ASSERT_TRUE(ParseScript("centre index " + number + "\nrotate y 70\n", "s.txt", script, error)) << error;
    ASSERT_TRUE(RunScript(script, run, error)) << error;
    EXPECT_TRUE(run.view.centred);
    const FilePoint at = centred.document.FilePosition(place);
    // Exact equality is right here, since the centroid of a single atom is its own position with
    // no rounding.
    EXPECT_EQ(run.view.centre.x, at.x);
    EXPECT_EQ(run.view.centre.y, at.y);
    EXPECT_EQ(run.view.centre.z, at.z);
    EXPECT_EQ(run.view.zoomStep, 3);
    EXPECT_TRUE(centred.scene.View().centred) << "the scene shows the centre";
    EXPECT_EQ(centred.scene.AtomAt(40, 30), place) << "turned about the atom, it stays in the middle";
    // The centroid of several atoms, and back to the fitted centre.
    ASSERT_TRUE(ParseScript("show all\ncentre index 1-2\n", "s.txt", script, error)) << error;
    ASSERT_TRUE(RunScript(script, run, error)) << error;
    const FilePoint a = centred.document.FilePosition(0);
    const FilePoint b = centred.document.FilePosition(1);
    // For two atoms the centroid is their midpoint. It is compared with a few units of rounding
    // allowed, because the sum and the division may be done in another order.
    EXPECT_DOUBLE_EQ(run.view.centre.x, (a.x + b.x) / 2);
    EXPECT_DOUBLE_EQ(run.view.centre.z, (a.z + b.z) / 2);
    // A file read since then: the point was the other file's, the fitted centre is taken again.
    ASSERT_TRUE(SyncScene(run, error)) << error;
    ASSERT_TRUE(centred.scene.View().centred);
    // Opened directly through the document and not by a load command. Even the same path counts as
    // a new file, so the redraw that follows must drop the old point.
    ASSERT_EQ(centred.document.Open(path, centred.host), 0);
    ASSERT_TRUE(centred.scene.Redraw(0));
    EXPECT_FALSE(centred.scene.View().centred);
    Stage back(path);
    // The centre is moved first and then given back, so the match proves that "centre all" undoes
    // a real change.
    EXPECT_EQ(PictureOf(back, "size 81 61\nzoom 3\ncentre index 2\ncentre all", temp.path()), fitted);
    EXPECT_FALSE(back.scene.View().centred);
}

// Save View's script: run on a fresh document of the same file it gives the same state and the
// same picture; run again on the document it came from it changes nothing; without such state
// it is the view file alone.
TEST(Script, SavedStateRunsBackToTheSameStateAndPicture)
{
    const TempDirectory temp("orbitrax-script");
    const char* const path = ORBITRAX_EXAMPLES_DIR "/caffeine.pdb";
    // Order matters in this text. "label name" comes before the labels for single atoms, because a
    // label command without a selection drops those; likewise "colour chain" comes before the
    // rainbow and residue parts. "label none index 3" then changes one atom inside the range 2-4
    // just labelled, so the saved text has to describe a range with a gap.
    const std::string made = "size 120 90\nzoom 1\nrotate x 30\nmode truecolour\ncolour chain\n"
                             "hide index 20-22\nselect element N and not index 1\nlabel name\n"
                             "label serial index 2-4,24\nlabel none index 3\ncolour rainbow index 5-9\n"
                             "colour residue name C1\ncentre index 1-6\nmeasure 1 2\nmeasure 3 4 5 6\n";
    Stage first(path);
    const std::string picture = PictureOf(first, made, temp.path());
    std::string text;
    std::string reason;
    ASSERT_TRUE(WriteStateScript(first.scene.View(), first.document, false, text, reason)) << reason;
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix without scanning the rest of the text.
    EXPECT_EQ(text.rfind("orbitrax-script 1\n", 0), 0u) << text;

    // Compares the state that belongs to the document and not to the view. The lambda returns
    // nothing, as ASSERT needs, and a failed ASSERT leaves only the lambda, not the test around
    // it.
    const auto sameState = [](const Document& a, const Document& b) {
        const std::int64_t places = a.Model()->placeCount;
        ASSERT_EQ(places, b.Model()->placeCount);
        for (std::int64_t p = 0; p < places; ++p) {
            LabelKind ownA = LabelKind::None;
            LabelKind ownB = LabelKind::None;
            EXPECT_EQ(a.IsSelected(p), b.IsSelected(p)) << p;
            EXPECT_EQ(a.IsHidden(p), b.IsHidden(p)) << p;
            // Both the flag and the kind are compared, so an atom with no label of its own is told
            // apart from one whose own label is none.
            EXPECT_EQ(a.OwnLabel(p, ownA), b.OwnLabel(p, ownB)) << p;
            EXPECT_EQ(ownA, ownB) << p;
        }
        EXPECT_EQ(a.Labels(), b.Labels());
        // The sizes are asserted first so that k is a valid index in both lists. Entries are
        // compared position by position, so their order has to survive the round trip as well.
        ASSERT_EQ(a.ColourOverrides().size(), b.ColourOverrides().size());
        for (std::size_t k = 0; k < a.ColourOverrides().size(); ++k) {
            EXPECT_EQ(a.ColourOverrides()[k].scheme, b.ColourOverrides()[k].scheme);
            EXPECT_EQ(a.ColourOverrides()[k].places, b.ColourOverrides()[k].places);
        }
        ASSERT_EQ(a.Measurements().size(), b.Measurements().size());
        for (std::size_t k = 0; k < a.Measurements().size(); ++k)
            EXPECT_EQ(a.Measurements()[k].places, b.Measurements()[k].places);
    };
    Stage fresh(path);
    // The fresh stage starts with default settings, so equal bytes mean that the text also carries
    // the size, the zoom, the colour mode and the centre.
    EXPECT_EQ(PictureOf(fresh, text, temp.path()), picture) << text;
    sameState(first.document, fresh.document);
    // Again over the state it holds: each part is reset, nothing doubles.
    EXPECT_EQ(PictureOf(fresh, text, temp.path()), picture);
    sameState(first.document, fresh.document);

    Stage bare(path);
    const ViewState view = bare.scene.View();
    // With nothing selected, hidden, labelled, coloured or measured there is only the view to
    // save, so the text must equal the view file exactly.
    ASSERT_TRUE(WriteStateScript(view, bare.document, false, text, reason));
    EXPECT_EQ(text, WriteViewText(view));
}

// A script and the exact text its print commands must give, newlines included.
struct PrintCase {
    const char* text;
    const char* printed;
};

// Selection, hiding, picks and what print gives of them.
TEST(Script, SelectionHidingAndPicksPrintAsJsonLines)
{
    // A second select replaces the first, so 4-9 followed by 1-3 gives only 1, 2 and 3. An empty
    // selection still prints a line with an empty list, while print picks writes one line for each
    // pick and so nothing when there are none. A pick that hits no atom is still recorded, with
    // null for the atom.
    const PrintCase cases[] = {
        { "print selection\n", "{\"selection\":[]}\n" },
        { "select index 4-9\nselect index 1-3\nprint selection\n", "{\"selection\":[1,2,3]}\n" },
        { "select index 2\nprint selection\nselect none\nprint selection\n",
            "{\"selection\":[2]}\n{\"selection\":[]}\n" },
        // Hidden atoms are never selected; show gives back only those it names.
        { "hide index 2\nselect index 1-3\nprint selection\n", "{\"selection\":[1,3]}\n" },
        { "hide index 1-3\nshow index 3\nselect index 1-3\nprint selection\n", "{\"selection\":[3]}\n" },
        { "hide all\nshow all\nselect index 1\nprint selection\n", "{\"selection\":[1]}\n" },
        { "size 60 40\npick 0 0\nprint picks\n", "{\"x\":0,\"y\":0,\"atom\":null}\n" },
        { "print picks\n", "" },
    };
    for (const PrintCase& c : cases) {
        Stage stage;
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, "s.txt", script, error)) << error;
        ScriptRun run(stage.document, stage.scene, stage.host);
        run.view = stage.scene.View();
        ASSERT_TRUE(RunScript(script, run, error)) << c.text << error;
        // The output of several print commands is gathered in order in one string, which is why
        // the case with two prints expects two lines.
        EXPECT_EQ(run.printed, c.printed) << c.text;
    }
}

// A pick finds the atom drawn under the pixel, as the scene picks it, and none once it is hidden.
TEST(Script, PickNamesTheAtomUnderThePixel)
{
    Stage stage;
    ScriptRun run(stage.document, stage.scene, stage.host);
    run.view = stage.scene.View();
    // Set directly on the view and not by a size command, so the scene does not have this size
    // until it is synchronised below.
    run.view.width = 120;
    run.view.height = 90;
    std::string error;
    // Needed before AtomAt, which answers for the picture the scene holds; without it the pixel
    // would be looked up at the old size.
    ASSERT_TRUE(SyncScene(run, error)) << error;
    const std::int64_t place = stage.scene.AtomAt(60, 45);
    // Background at this pixel would give a negative place, which cannot be described or hidden
    // below.
    ASSERT_GE(place, 0);
    // Describe is given only the place, so the pixel has to be filled in by hand before the record
    // can match the one the script makes.
    PickRecord expected = stage.document.Describe(place);
    expected.x = 60;
    expected.y = 45;
    Script script;
    const std::string number = std::to_string(stage.document.NumberOfPlace(place));
    ASSERT_TRUE(ParseScript(
        "pick 60 45\nhide index " + number + "\npick 60 45\nprint picks\n", "s.txt", script, error));
    ASSERT_TRUE(RunScript(script, run, error)) << error;
    ASSERT_EQ(run.picks.size(), 2u);
    // Only the first printed line is compared, up to and including its newline. With no newline at
    // all, npos + 1 wraps to 0 and the piece is empty, so the check fails cleanly.
    EXPECT_EQ(run.printed.substr(0, run.printed.find('\n') + 1), PickJson(expected) + "\n");
    // Compared with the hidden atom and not with -1, because hiding it may bring another atom
    // behind it into view.
    EXPECT_NE(stage.scene.AtomAt(60, 45), place);
    EXPECT_TRUE(stage.scene.HasOverlay() == false);
    // Labels, a selection and measurements are drawn over the picture; a GIF cannot hold them.
    const TempDirectory temp("orbitrax-script");
    const std::string gif = (temp.path() / "o.gif").string();
    // Each kind of overlay gets its own stage, so each must cause the refusal alone.
    for (const char* line : { "label element", "select all", "measure 1 2" }) {
        Stage other;
        ScriptRun again(other.document, other.scene, other.host);
        again.view = other.scene.View();
        ASSERT_TRUE(ParseScript(std::string(line) + "\nwrite " + gif + "\n", "s.txt", script, error));
        EXPECT_FALSE(RunScript(script, again, error)) << line;
        EXPECT_EQ(error,
            "s.txt:2:1: could not write " + gif
                + ": a GIF holds the picture without the selection, labels or measurements drawn over it")
            << line;
        // The refused write does not undo the command before it: the overlay is still there after
        // the run has failed.
        EXPECT_TRUE(other.scene.HasOverlay()) << line;
    }
    // Back on the first run, which has no overlay, so the style is the only reason left to refuse.
    ASSERT_TRUE(ParseScript("style wireframe\nwrite " + gif + "\n", "s.txt", script, error));
    EXPECT_FALSE(RunScript(script, run, error));
    EXPECT_EQ(error,
        "s.txt:2:1: could not write " + gif
            + ": a GIF holds the indexed picture, which has no lines: give another style before it");
    // The failed run left wireframe in the view. It is put back by hand so that the next refusal
    // comes from the colour mode and not from the missing indexed picture.
    run.view.style = DrawStyle::Spacefill;
    ASSERT_TRUE(ParseScript("mode truecolour\nwrite " + gif + "\n", "s.txt", script, error));
    EXPECT_FALSE(RunScript(script, run, error));
    EXPECT_EQ(error,
        "s.txt:2:1: could not write " + gif + ": a GIF holds 256 colours: give mode 256 or dither before it");
    // All the attempts above used this one path, so this shows that a refusal comes before the
    // file is created.
    EXPECT_FALSE(std::filesystem::exists(gif));
}

TEST(Script, LoadAndWriteStopAtTheFirstFailure)
{
    const TempDirectory temp("orbitrax-script");
    const std::string first = (temp.path() / "first.bmp").string();
    const std::string second = (temp.path() / "second.gif").string();
    Stage stage;
    Script script;
    std::string error;
    // One write on each side of a load that fails: the first picture must remain and the second
    // must not be made.
    ASSERT_TRUE(ParseScript(
        "write " + first + "\nload " + (temp.path() / "none.MOL").string() + "\nwrite " + second + "\n",
        "s.txt", script, error));
    ScriptRun run(stage.document, stage.scene, stage.host);
    run.view = stage.scene.View();
    EXPECT_FALSE(RunScript(script, run, error));
    EXPECT_EQ(error, "s.txt:2:1: load: " + (temp.path() / "none.MOL").string() + " could not be read");
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    // Lists only finished pictures, so a caller can tell what a run that failed part of the way
    // has produced.
    EXPECT_EQ(run.written, std::vector<std::string> { first });

    // %s with no file loaded, and a picture over the file it was drawn from.
    ASSERT_TRUE(ParseScript("write %s.png\n", "s.txt", script, error));
    // The stage's own molecule was opened without a load command and the load above failed, so the
    // run has no file name to put in place of %s.
    EXPECT_FALSE(RunScript(script, run, error));
    EXPECT_EQ(error, "s.txt:1:1: write: %s stands for the file loaded, and none is");
    // The molecule is copied under a picture's extension on purpose: "write %s.bmp" then expands
    // to the name of the very file that was loaded.
    const std::string model = (temp.path() / "m.bmp").string();
    std::filesystem::copy_file(ORBITRAX_EXAMPLES_DIR "/ethanol.MOL", model);
    ASSERT_TRUE(ParseScript("load " + model + "\nwrite %s.bmp\n", "s.txt", script, error));
    const std::filesystem::path before = std::filesystem::current_path();
    // %s gives the stem without its folder, so "m.bmp" is a relative name and matches the model
    // only when the current folder is the one that holds it.
    std::filesystem::current_path(temp.path());
    EXPECT_FALSE(RunScript(script, run, error));
    // The model was loaded by its full path and the picture is named by a relative one, so the two
    // must be recognised as one file although their texts differ.
    EXPECT_EQ(error, "s.txt:2:1: could not write m.bmp: it is the model file");
    // A GIF cannot hold the lines.
    ASSERT_TRUE(ParseScript("lines on\nwrite x.gif\n", "s.txt", script, error));
    EXPECT_FALSE(RunScript(script, run, error));
    EXPECT_EQ(error,
        "s.txt:2:1: could not write x.gif: a GIF holds the picture without lines: give lines off before it");
    EXPECT_FALSE(std::filesystem::exists("x.gif"));
    // The current folder belongs to the whole process, so it is put back for the tests that run
    // after this one.
    std::filesystem::current_path(before);
}

TEST(Script, NamePatterns)
{
    struct Case {
        const char* pattern;
        bool valid;
        bool namesFile;
        const char* expanded; // with stem "1abc"
    };
    // %% is taken as a pair first, so "%%s.png" means a plain % followed by the letter s and names
    // no file. "a%" ends in a lone %, and "%5s" is refused because no width may stand between the
    // % and the s.
    const Case cases[] = {
        { "thumbs/%s.png", true, true, "thumbs/1abc.png" },
        { "100%%-%s-%s.bmp", true, true, "100%-1abc-1abc.bmp" },
        { "plain.png", true, false, "plain.png" },
        { "%%s.png", true, false, "%s.png" },
        { "%d.png", false, false, "" },
        { "a%", false, false, "" },
        { "%5s.png", false, false, "" },
    };
    for (const Case& c : cases) {
        std::string problem;
        std::size_t at = 0;
        EXPECT_EQ(CheckNamePattern(c.pattern, problem, at), c.valid) << c.pattern;
        // A refused pattern has no expansion to compare, so the rest applies to valid ones only.
        if (!c.valid)
            continue;
        EXPECT_EQ(PatternNamesFile(c.pattern), c.namesFile) << c.pattern;
        EXPECT_EQ(ExpandNamePattern(c.pattern, "1abc"), c.expanded) << c.pattern;
    }
    // Only the last extension is cut off, so "1abc.pdb.gz" keeps its ".pdb". A dot in a folder's
    // name does not count, and a name that starts with its only dot is kept whole.
    EXPECT_EQ(FileStem("data/pdb/1abc.pdb"), "1abc");
    EXPECT_EQ(FileStem("1abc.pdb.gz"), "1abc.pdb");
    EXPECT_EQ(FileStem("/x.y/noext"), "noext");
    EXPECT_EQ(FileStem(".hidden"), ".hidden");
    // Starts as a format other than the expected one, so the check shows that the call really set
    // it.
    WriteFormat format = WriteFormat::Png;
    EXPECT_TRUE(FormatOfName("A.GIF", format));
    EXPECT_EQ(format, WriteFormat::Gif);
    // The last extension decides: ".txt" is no picture format, whatever stands before it.
    EXPECT_FALSE(FormatOfName("a.png.txt", format));
}

} // namespace
