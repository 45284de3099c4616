// The command line of orbitrax-render (GNU conventions, getopt_long):
//
//   orbitrax-render [OPTION]... MODEL OUTPUT
//
// Options may stand before, between or after the two file names, as "--size 640x480" or
// "--size=640x480"; "--" ends the options. --view, --zoom, --turn, --rotate and --view-file are
// actions, kept in the order given; the other options may be given once each (the last one
// counts). --size, --mode and --lines given on the command line win over a view file's. OUTPUT "-" is
// standard output and needs --format; otherwise the format is --format or else the output name's
// extension, .bmp, .png or .gif in any case. --frames and --count make several pictures, written
// to OUTPUT's numbered names or as the frames of one GIF.
#pragma once

#include "document/Document.h"
#include "geometry/Camera.h"
#include "render/PictureFile.h"
#include "render/Scene.h"
#include "script/Script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An output name holding one picture number, as "out-%04d.png": the text before and after it,
// the width it is written in and whether it is padded with zeros. Only %d, %Nd and %0Nd (N at
// most 9) and %% are taken, and the name is never handed to printf.
struct NumberedName {
    std::string before;
    std::string after;
    int width = 0;
    bool zeros = false;

    std::string For(std::int64_t number) const;
};

// Reads pattern as a NumberedName; false with the reason when it is not exactly one number.
[[nodiscard]] bool ParseNumberedName(std::string_view pattern, NumberedName& name, std::string& error);

struct RenderAction {
    enum class Kind { View, Zoom, Turn, Rotate, ViewFile };
    Kind kind = Kind::View;
    ViewSide side = ViewSide::Front;
    ZoomStep step = ZoomStep::Normal;
    int dx = 0; // --turn: the mouse movement in pixels, -32768 .. 32767 each
    int dy = 0;
    double degrees[3] = {}; // --rotate: about the screen's x, then y, then z
    std::string viewFile; // --view-file
    std::string viewText; // its text, read before anything is drawn
};

// What is asked of the picture and the document after the view's actions, in the order given.
struct RenderQuery {
    enum class Kind { Pick, Measure, Select, Hide, Label };
    Kind kind = Kind::Pick;
    int x = 0; // --pick: picture coordinates, x from the left, y from the top
    int y = 0;
    std::vector<std::int64_t> atoms; // --measure: 2 to 4 atom numbers, 1-based
    std::string expression; // --select, --hide
    LabelKind labels = LabelKind::None; // --label
};

struct RenderOptions {
    static constexpr int LargestSide = 32766; // so that the picture, one pixel larger, fits 16 bits

    bool help = false;
    bool version = false;
    std::string modelPath;
    std::string outputPath; // "-": standard output
    ImageFormat format = ImageFormat::Png;
    int clientWidth = 400;
    int clientHeight = 300;
    bool sizeGiven = false;
    bool dither = false;
    bool trueColour = false;
    bool modeGiven = false;
    ColourScheme colourScheme = ColourScheme::Default; // the true-colour picture's atom colours
    bool colourGiven = false;
    std::string settingsPath; // empty: the built-in defaults
    bool lines = false;
    DrawStyle style = DrawStyle::Spacefill;
    bool styleGiven = false;
    bool transparent = false; // a PNG whose background is transparent
    bool metalBonds = false; // mmCIF metal coordination drawn as bonds
    std::string saveViewPath; // empty: no view is written
    std::vector<RenderAction> actions;
    // --script: the script ("-" standard input), the files it is applied to (none: the script
    // loads its own), the picture after it (a name pattern, empty for none) and the jobs.
    std::string scriptPath;
    std::vector<std::string> inputs;
    std::string outputPattern;
    WriteFormat outputFormat = WriteFormat::Png;
    int jobs = 0; // 0: one for each processor this process may use
    std::vector<RenderQuery> queries;

    // Frames and movies. Frames are 0-based here, 1-based on the command line.
    static constexpr std::int64_t LastFrame = -1; // "last"
    static constexpr std::int64_t LargestFrame = 2147483647;
    static constexpr int LargestCount = 100000;
    bool frameGiven = false;
    std::int64_t frame = 0; // --frame
    bool framesGiven = false;
    std::int64_t firstFrame = 0; // --frames A:B:STEP
    std::int64_t lastFrame = 0; // LastFrame for "last"
    std::int64_t frameStep = 1;
    bool spinGiven = false;
    double spin[3] = {}; // --spin: degrees per picture about the screen's x, y and z
    int count = 0; // --count; 0 when not given
    bool gif = false; // one animated GIF of all pictures
    int delay = 10; // --delay: hundredths of a second a GIF picture is shown
    NumberedName numbered; // OUTPUT of one file a picture
    std::vector<std::int64_t> measureAtoms; // --measure: 1-based atoms; empty when not given

    bool ToStandardOutput() const { return outputPath == "-"; }
    // More than one picture is asked for (or a GIF, which holds any number).
    bool Movie() const { return framesGiven || count > 0; }
};

inline constexpr char RenderUsage[]
    = "usage: orbitrax-render [--size WxH] [--mode 256|dither|truecolour] [--colour SCHEME]\n"
      "                       [--settings FILE] [--lines]\n"
      "                       [--style spacefill|ballstick|sticks|wireframe]\n"
      "                       [--format png|bmp|gif] [--transparent] [--save-view FILE]\n"
      "                       [--metal-bonds]\n"
      "                       [--view SIDE | --zoom STEP | --turn DX,DY | --rotate X,Y,Z |\n"
      "                        --view-file FILE]...\n"
      "                       [--frame N | --frames A:B[:STEP]] [--count N] [--spin X,Y,Z]\n"
      "                       [--delay CS]\n"
      "                       [--pick X,Y | --measure I,J[,K[,L]] | --select EXPR |\n"
      "                        --hide EXPR | --label KIND]...\n"
      "                       MODEL OUTPUT\n";

inline constexpr char RenderHelp[]
    = "Renders a model file to an image, as the viewer's window would show it.\n"
      "\n"
      "  --size WxH          client area in pixels (default 400x300); the picture is one pixel larger\n"
      "                      each way\n"
      "  --mode 256|dither|truecolour\n"
      "                      256-colour palette picture (default), dithered 16-colour picture, or a\n"
      "                      24-bit picture of each atom's own colour\n"
      "  --colour SCHEME     the true-colour picture's atom colours: element (default for structure\n"
      "                      files), chain, residue, bfactor, rainbow or model (default for model files)\n"
      "  --settings FILE     lighting and background from a settings file (default: built-in settings)\n"
      "  --lines             draw the connecting lines over the spheres\n"
      "  --style STYLE       spacefill (the ball model, default), ballstick (small balls and\n"
      "                      sticks), sticks, or wireframe (the bonds as lines)\n"
      "  --format png|bmp|gif the image format (default: from OUTPUT's extension)\n"
      "  --transparent       a PNG with alpha: 0 where the picture shows the background, 255 elsewhere\n"
      "  --metal-bonds       draw an mmCIF file's metal coordination (_struct_conn metalc) as bonds\n"
      "  --view SIDE         look from right, left, top, bottom, front or back, as View|From does\n"
      "  --zoom STEP         zoom in, out or back to normal, as View|Zoom does\n"
      "  --turn DX,DY        turn as one mouse drag of DX, DY pixels does\n"
      "  --rotate X,Y,Z      turn X degrees about the screen's x axis, then Y about y, then Z about z\n"
      "  --view-file FILE    apply a view file (File|Save View writes one); --size, --mode,\n"
      "                      --lines and --style given here win over the file's\n"
      "  --save-view FILE    write the view after all actions as a view file (a script of\n"
      "                      the whole state once atoms are selected, hidden or labelled)\n"
      "  --frame N           draw frame N (from 1, or last) of a file of several frames\n"
      "  --frames A:B[:STEP] one picture for each frame A, A+STEP, ... up to B (B may be last)\n"
      "  --count N           N pictures: of the one frame, or of the frames of --frames in turn\n"
      "  --spin X,Y,Z        turn each picture X, Y, Z degrees further than the one before\n"
      "                      (about the screen's x, y, z), after the actions\n"
      "  --delay CS          how long a GIF shows each picture, in 1/100 s (default 10)\n"
      "  --script FILE       run the commands of a script (- for standard input) on each INPUT in\n"
      "                      turn, or once when none is given; --size, --mode and --lines give\n"
      "                      the view it starts from\n"
      "  --output PATTERN    with --script: write the picture after the script (PNG, BMP or GIF\n"
      "                      by the name's end); %s stands for the input's name without its\n"
      "                      folder and last extension, %% for %\n"
      "  --jobs N            with --script: run N inputs at a time (default: one per processor)\n"
      "  --pick X,Y          print what the picture shows at X,Y (from its top left) as a JSON line\n"
      "  --measure I,J[,K[,L]]\n"
      "                      print the distance, angle or torsion of atoms I, J, K, L (numbered\n"
      "                      from 1 in the file's order) as a JSON line, and draw it; with\n"
      "                      --frames, or no OUTPUT, the distance of I and J in each frame\n"
      "  --select EXPR       select the atoms EXPR names: they are marked, and labelled\n"
      "  --hide EXPR         hide the atoms EXPR names\n"
      "  --label KIND        label atoms with none, element, name, residue or serial\n"
      "  -h, --help          show this text\n"
      "      --version       show the version\n"
      "\n"
      "OUTPUT - writes the image to standard output (give --format then). Any other OUTPUT is\n"
      "replaced only once the whole image is written; a failed run leaves it as it was.\n"
      "With --frames or --count, OUTPUT holds the picture number (from 1), as out-%04d.png, or\n"
      "ends in .gif: one animated GIF of all pictures, in the picture's own 256 or 16 colours.\n"
      "All frames share frame 1's bonds and fit. A frame that cannot be read stops the run with\n"
      "its line; the pictures before it stay written.\n"
      "The actions run in the order given; --pick, --measure, --select, --hide and --label run\n"
      "after all the others, in the order given, and their JSON lines go to standard output (so\n"
      "OUTPUT may not be - with --pick or --measure). A selection expression is, for example,\n"
      "\"chain A and not water\" or \"within 5 of resname HEM\". A BMP without lines (--lines or a\n"
      "view file's), marks, labels or measurements holds the picture's memory block exactly;\n"
      "otherwise, and as a PNG, the image holds what the window shows, in 24-bit colour.\n"
      "Exit status: 0 done, 1 the model or a view file could not be read or the image not made or\n"
      "written (with --script: some input failed, each named at the end), 2 usage error (with\n"
      "--script also a mistake in the script: nothing is run then).\n";

// False with a short reason in error when the command line is not understood.
[[nodiscard]] bool ParseRenderOptions(
    int argc, const char* const* argv, RenderOptions& options, std::string& error);

// Reads the text of every --view-file into its action and checks it; false with the message
// ("FILE:LINE: what") in error, before anything is drawn.
[[nodiscard]] bool ReadViewFiles(RenderOptions& options, std::string& error);

// One query on the scene and its document, after the actions: a pick or a measurement prints its
// JSON line on standard output, a hiding renders again. False with the reason when a measurement
// names an atom the file does not have.
[[nodiscard]] bool RunRenderQuery(
    Scene& scene, Document& document, const RenderQuery& query, std::int16_t solid, std::string& error);

// One action on the scene, as the viewer's command or mouse drag does it. A render that fails
// for want of memory sets the scene's noPicture, which the caller checks before writing. solid is
// the background index, which a view file may change. A view file's frame moves document, when
// given, to it; false with the message in problem when that frame cannot be shown.
bool RunRenderAction(Scene& scene, const RenderOptions& options, const RenderAction& action,
    std::int16_t& solid, Document* document = nullptr, std::string* problem = nullptr);
