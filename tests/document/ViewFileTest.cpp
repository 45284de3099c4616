// View files: what is written reads back to the same view, exactly; hand-written commands turn
// and set as documented; every mistake names the file and the line and leaves the view alone.
#include "document/ViewFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Views are turned into text by WriteViewText and read back by ReadViewText, and hand-written
// texts, good and bad, go through the same reader. The ViewState handed to the reader is both
// starting point and result: parts the text names are replaced, the others keep their values, and
// a failed read must leave the whole view as it was. ViewRead reports which optional parts, such
// as size or frame, the text itself gave. Results are compared through SameView, whose matrix and
// centre checks are bitwise, so one lost digit in the text is enough to fail.
bool SameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Goes part by part because padding bytes in a memcmp of the whole struct could differ between
// equal views. The matrix and the centre are compared as bytes, which also tells 0.0 from -0.0. A
// new part of ViewState has to be added here too, or both the round trip and the mistakes test
// would pass without checking it.
bool SameView(const ViewState& a, const ViewState& b)
{
    const Lighting& l = a.lighting;
    const Lighting& m = b.lighting;
    return SameBits(a.orientation, b.orientation) && a.zoomStep == b.zoomStep && a.width == b.width
        && a.height == b.height && l.ambient == m.ambient && l.reflect == m.reflect
        && l.specular == m.specular && l.highlight == m.highlight && l.lightX == m.lightX
        && l.lightY == m.lightY && l.lightZ == m.lightZ && l.background == m.background
        && a.colourMode == b.colourMode && a.lines == b.lines && a.frame == b.frame
        && a.colourScheme == b.colourScheme && a.style == b.style && a.centred == b.centred
        && std::memcmp(&a.centre, &b.centre, sizeof a.centre) == 0;
}

// Random views, their orientations products of many small turns as a long drag leaves them.
TEST(ViewFile, WrittenViewsReadBackExactly)
{
    // The fixed seed makes a failing trial repeatable with the same standard library; the
    // distributions may map the same engine output to other values in another library.
    std::mt19937 random(24);
    // Both ends are included, so next(0, 1) is a coin toss and next(0, 16) can give 16.
    auto next = [&](int lowest, int highest) {
        return std::uniform_int_distribution<int>(lowest, highest)(random);
    };
    for (int trial = 0; trial < 200; ++trial) {
        ViewState view;
        // The number of turns is drawn once, in the initialiser, and 0 leaves the default
        // orientation. The largest single turn is 300 * 0.0104 = 3.12 radians about x and 300 *
        // 0.0078 = 2.34 about y. Repeated float products leave elements that are not short
        // decimals, so the writer must give enough digits to restore each bit.
        for (int turn = next(0, 60); turn > 0; --turn)
            view.orientation = Product(view.orientation,
                next(0, 1) ? Matrix4::RotationX(static_cast<float>(next(-300, 300)) * 0.0104f)
                           : Matrix4::RotationY(static_cast<float>(next(-300, 300)) * 0.0078f));
        // The ranges for zoom, size and highlight reach the limits the reader accepts and stop
        // there: zoom 5, size 32767 and highlight 17 are refused in the mistakes test, so a wider
        // range here would make the read fail.
        view.zoomStep = static_cast<std::int16_t>(next(-4, 4));
        view.width = next(1, 32766);
        view.height = next(1, 32766);
        view.lighting.ambient = static_cast<std::int16_t>(next(0, 255));
        view.lighting.reflect = static_cast<std::int16_t>(next(0, 255));
        view.lighting.specular = static_cast<std::int16_t>(next(0, 255));
        view.lighting.highlight = static_cast<std::int16_t>(next(0, 16));
        view.lighting.lightX = static_cast<std::int16_t>(next(-32768, 32767));
        view.lighting.lightY = static_cast<std::int16_t>(next(-32768, 32767));
        view.lighting.lightZ = static_cast<std::int16_t>(next(-32768, 32767));
        // A COLORREF keeps red in its low byte and leaves the top byte zero, so 0xFFFFFF covers
        // the full range of R G B triples.
        view.lighting.background = static_cast<COLORREF>(next(0, 0xFFFFFF));
        // The upper bounds here and for the scheme and style below match the names the reader
        // lists: three modes, seven schemes, four styles. An enumerator added at the end stays
        // untested until its bound is raised.
        view.colourMode = static_cast<ColourMode>(next(0, 2));
        view.lines = next(0, 1) == 1;
        view.colourScheme = static_cast<ColourScheme>(next(0, 6));
        view.style = static_cast<DrawStyle>(next(0, 3));
        view.centred = next(0, 1) == 1;
        // With centred false the centre keeps its default: no centre line is written then, yet
        // SameView still compares the coordinates, so a random one would be lost and fail the
        // trial. Dividing by 7 gives values such as 1/7 that have no finite decimal form.
        if (view.centred) // any double of the range, its digits read back to the same bits
            view.centre = { std::uniform_real_distribution<double>(-1e9, 1e9)(random),
                std::uniform_real_distribution<double>(-1e-3, 1e-3)(random), double(next(-50, 50)) / 7 };

        // Written without asking for the frame, which is why view.frame keeps its default above.
        // The searches that start with a newline match a command at the start of a line, not the
        // same letters elsewhere.
        const std::string text = WriteViewText(view);
        // Nor a centre that is the fitted one.
        EXPECT_EQ(text.find("\ncentre ") != std::string::npos, view.centred);
        // The default scheme is not written: views saved before schemes existed stay as they were.
        EXPECT_EQ(text.find("\ncolour ") != std::string::npos, view.colourScheme != ColourScheme::Default);
        // Nor the ball model: older views and their pictures stay the same.
        EXPECT_EQ(text.find("style") != std::string::npos, view.style != DrawStyle::Spacefill);
        ViewState read; // every part differs from the defaults it starts with, or may
        ViewRead how;
        std::string error;
        ASSERT_TRUE(ReadViewText(text, "v.txt", read, how, error)) << error << "\n" << text;
        EXPECT_TRUE(how.sizeGiven);
        ASSERT_TRUE(SameView(read, view)) << text;
    }
}

// What a person writes: comments, blank lines, any case, Windows line ends and a byte-order mark;
// rotations about the screen's axes in order; parts not named are kept.
TEST(ViewFile, HandWrittenCommands)
{
    // The escape \xBF ends before the o because o is not a hex digit; a letter from a to f there
    // would be taken into the escape. The last command has no line end, so an unterminated line
    // must be read too.
    const std::string text = "\xEF\xBB\xBForbitrax-view 1\r\n"
                             "# from the left, a little from above\r\n"
                             "\n"
                             "  Rotate Y 90   # the left side to the front\n"
                             "rotate x 15\n"
                             "ZOOM -2\n"
                             "lighting highlight 4 light 0 1 2\n"
                             "background 255 128 0\n"
                             "Colour BFactor\n"
                             "STYLE BallStick\n"
                             "lines ON";
    ViewState view;
    // Set before the read and not named in the text, so a reader that started from a fresh view
    // would lose this value and the width.
    view.lighting.ambient = 77;
    view.width = 640;
    ViewRead read;
    std::string error;
    ASSERT_TRUE(ReadViewText(text, "hand.txt", view, read, error)) << error;
    // Each later turn is the right-hand factor, so y is applied before x. The angle is worked out
    // in double and narrowed to float last; since the comparison is bitwise, another order of
    // arithmetic could change the last bit and fail.
    const Matrix4 expected
        = Product(Product(Matrix4::Identity(),
                      Matrix4::RotationY(static_cast<float>(90 * 3.14159265358979323846 / 180))),
            Matrix4::RotationX(static_cast<float>(15 * 3.14159265358979323846 / 180)));
    EXPECT_TRUE(SameBits(view.orientation, expected));
    EXPECT_EQ(view.zoomStep, -2);
    EXPECT_EQ(view.lighting.highlight, 4);
    EXPECT_EQ(view.lighting.lightX, 0);
    EXPECT_EQ(view.lighting.lightZ, 2);
    EXPECT_EQ(view.lighting.ambient, 77) << "not named: kept";
    EXPECT_EQ(view.lighting.background, RGB(255, 128, 0));
    EXPECT_TRUE(view.lines);
    EXPECT_EQ(view.colourScheme, ColourScheme::BFactor);
    EXPECT_EQ(view.style, DrawStyle::BallStick);
    EXPECT_EQ(view.width, 640) << "no size: kept";
    // The flag speaks of the text, not of the view: the width is 640 here, yet no size line was
    // given.
    EXPECT_FALSE(read.sizeGiven);
    EXPECT_FALSE(view.centred);
    // Each pass first sets a centre, so that the reset after it has something to undo; without
    // that, centred would already be false and the check would prove nothing.
    for (const char* centre : { "centre", "CENTRE All" }) {
        ASSERT_TRUE(ReadViewText("orbitrax-view 1\ncentre -1.5 2e2 0.25\n", "c.txt", view, read, error))
            << error;
        EXPECT_TRUE(view.centred);
        // Plain equality is sound for these three doubles, as -1.5, 200 and 0.25 are exact in
        // binary.
        EXPECT_EQ(view.centre.x, -1.5);
        EXPECT_EQ(view.centre.y, 200.0);
        EXPECT_EQ(view.centre.z, 0.25);
        ASSERT_TRUE(ReadViewText(std::string("orbitrax-view 1\n") + centre, "c.txt", view, read, error))
            << error;
        EXPECT_FALSE(view.centred) << centre << ": the fitted centre again";
    }
    // A positive turn about y brings the left side (-x) to the front (+z).
    EXPECT_GT(Transform({ -1, 0, 0 }, Matrix4::RotationY(1.5707964f)).z, 0.99f);
}

// The frame: written 1-based when asked (a file of several frames), left out otherwise so that a
// view of any other file reads as before; read back exactly, the largest included.
TEST(ViewFile, FrameIsWrittenForFilesOfSeveralFrames)
{
    // The braced list needs one element type, hence the explicit std::int64_t on the small values.
    // The last entry is written as LargestViewFrame itself, the 1-based number at the top of the
    // accepted range.
    for (const std::int64_t frame : { std::int64_t { 0 }, std::int64_t { 41 }, LargestViewFrame - 1 }) {
        ViewState view;
        view.frame = frame;
        const std::string withFrame = WriteViewText(view, true);
        // Frame 41 must appear as "frame 42". The newline at the end keeps a longer number such as
        // 421 from matching.
        EXPECT_NE(withFrame.find("\nframe " + std::to_string(frame + 1) + "\n"), std::string::npos)
            << withFrame;
        // This bare search relies on the default style, which is not written: the style name
        // wireframe contains the word as well.
        EXPECT_EQ(WriteViewText(view).find("frame"), std::string::npos);
        ViewState read;
        ViewRead how;
        std::string error;
        ASSERT_TRUE(ReadViewText(withFrame, "v.txt", read, how, error)) << error;
        EXPECT_TRUE(how.frameGiven);
        EXPECT_EQ(read.frame, frame);
        ViewRead without;
        // 7 is none of the frames in the list, so finding it afterwards shows it was kept and not
        // read from the text.
        read.frame = 7;
        ASSERT_TRUE(ReadViewText(WriteViewText(view), "v.txt", read, without, error)) << error;
        EXPECT_FALSE(without.frameGiven);
        EXPECT_EQ(read.frame, 7) << "a view without a frame leaves the frame alone";
    }
}

// Each mistake: "FILE:LINE: what", and the view exactly as it was.
TEST(ViewFile, MistakesNameTheFileTheLineAndWhat)
{
    struct Case {
        // A C string ends at its first zero byte, so a case in this table cannot test text
        // containing one.
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        { "", "bad.txt:1: not a view file: the first line must be \"orbitrax-view 1\"" },
        { "size 10 10\n", "bad.txt:1: not a view file: the first line must be \"orbitrax-view 1\"" },
        { "orbitrax-view 2\n", "bad.txt:1: view file version \"2\" is not known (1 is)" },
        { "orbitrax-view 1\nzoom 1\nspin 3\n", "bad.txt:3: unknown command \"spin\"" },
        { "orbitrax-view 1\nsize 0 10\n", "bad.txt:2: size takes W H, each 1 to 32766" },
        { "orbitrax-view 1\nsize 32767 10\n", "bad.txt:2: size takes W H, each 1 to 32766" },
        { "orbitrax-view 1\nsize 10\n", "bad.txt:2: size takes W H, each 1 to 32766" },
        { "orbitrax-view 1\nsize 10 10x\n", "bad.txt:2: size takes W H, each 1 to 32766" },
        { "orbitrax-view 1\nzoom 5\n", "bad.txt:2: zoom takes a step from -4 to 4" },
        { "orbitrax-view 1\nzoom in\n", "bad.txt:2: zoom takes a step from -4 to 4" },
        { "orbitrax-view 1\nrotate w 10\n", "bad.txt:2: rotate takes the axis x, y or z, not \"w\"" },
        { "orbitrax-view 1\nrotate x nan\n", "bad.txt:2: rotate takes x, y or z and an angle in degrees" },
        { "orbitrax-view 1\nrotate x 1e9\n", "bad.txt:2: rotate takes x, y or z and an angle in degrees" },
        { "orbitrax-view 1\norientation 1 0 0 0 1 0 0 0\n",
            "bad.txt:2: orientation takes the nine numbers of the rotation matrix, row by row" },
        { "orbitrax-view 1\norientation 1 0 0 0 inf 0 0 0 1\n",
            "bad.txt:2: orientation: \"inf\" is not a number from -16 to 16" },
        { "orbitrax-view 1\nmode 16\n", "bad.txt:2: mode takes 256, dither or truecolour" },
        { "orbitrax-view 1\nlines yes\n", "bad.txt:2: lines takes on or off" },
        { "orbitrax-view 1\nstyle cartoon\n",
            "bad.txt:2: style takes spacefill, ballstick, sticks or wireframe" },
        { "orbitrax-view 1\ncolour cpk\n",
            "bad.txt:2: colour takes default, element, chain, residue, bfactor, rainbow or model" },
        { "orbitrax-view 1\ncolour chain residue\n",
            "bad.txt:2: colour takes default, element, chain, residue, bfactor, rainbow or model" },
        { "orbitrax-view 1\nbackground 0 0 256\n", "bad.txt:2: background takes R G B, each 0 to 255" },
        { "orbitrax-view 1\nlighting\n",
            "bad.txt:2: lighting takes ambient, reflect, specular, highlight or light with their values" },
        { "orbitrax-view 1\nlighting highlight 17\n",
            "bad.txt:2: lighting: highlight takes a number from 0 to 16" },
        { "orbitrax-view 1\nlighting ambient 1 ambient 2\n", "bad.txt:2: lighting names ambient twice" },
        { "orbitrax-view 1\nlighting light 1 2\n",
            "bad.txt:2: lighting: light takes X Y Z, each -32768 to 32767" },
        { "orbitrax-view 1\nlighting shine 3\n",
            "bad.txt:2: lighting: unknown part \"shine\" (ambient, reflect, specular, highlight or light)" },
        { "orbitrax-view 1\nzoom 1\n\xC3\x28\n", "bad.txt:3: not UTF-8 text" },
        { "orbitrax-view 1\n\x01\x7F\n", "bad.txt:2: unknown command \"??\"" },
        { "orbitrax-view 1\nframe 0\n", "bad.txt:2: frame takes a frame number from 1 to 2147483647" },
        { "orbitrax-view 1\nframe 2147483648\n",
            "bad.txt:2: frame takes a frame number from 1 to 2147483647" },
        { "orbitrax-view 1\nframe last\n", "bad.txt:2: frame takes a frame number from 1 to 2147483647" },
        { "orbitrax-view 1\nframe 1 2\n", "bad.txt:2: frame takes a frame number from 1 to 2147483647" },
        { "orbitrax-view 1\ncentre 1 2\n",
            "bad.txt:2: centre takes X Y Z in the file's coordinates, or all" },
        { "orbitrax-view 1\ncentre 1 2 1e10\n",
            "bad.txt:2: centre takes X Y Z in the file's coordinates, or all" },
        { "orbitrax-view 1\ncentre chain A\n",
            "bad.txt:2: centre takes X Y Z in the file's coordinates, or all" },
    };
    for (const Case& c : cases) {
        // Several cases share one message, so the trace shows which text failed.
        SCOPED_TRACE(c.text);
        ViewState view;
        // No case asks for zoom 3, so a step taken from the text, such as the 1 before spin, would
        // show up as a change.
        view.zoomStep = 3;
        const ViewState before = view;
        ViewRead read;
        std::string error;
        // EXPECT and not ASSERT, so one failing case does not hide the rest of the table.
        EXPECT_FALSE(ReadViewText(c.text, "bad.txt", view, read, error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(SameView(view, before)) << "a mistake anywhere changes nothing";
    }
}

} // namespace
