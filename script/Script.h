// Script: the command language of reproducible figures and of batches, run by orbitrax-render
// --script and by the window.
//
// A script is plain UTF-8 text, one command a line, words as in a view file (ViewFile.h): blanks
// between words, '#' to the end of the line a comment, keywords in any case. A view file is a
// script of view commands: its first line "orbitrax-view 1" (or "orbitrax-script 1") may stand
// first and is then checked; no first line is needed. The commands, run in order:
//
//   load FILE                   read a structure or model file (the rest of the line is its name)
//   frame N|last                the frame (or molecule) of a file of several, from 1
//   size W H                    the client area, each 1 to 32766
//   orientation A B C D E F G H I, rotate x|y|z DEGREES, zoom STEP, lines on|off,
//   background R G B, lighting ...     as in a view file
//   zoom in|out|normal          a step in, out (clamped) or back to 0, as View|Zoom does
//   view SIDE                   right, left, top, bottom, front or back, as View|From does
//   turn DX DY                  turn as one mouse drag of DX, DY pixels does (-32768 to 32767)
//   mode 256|dither|truecolour  the colour mode
//   style spacefill|ballstick|sticks|wireframe
//   colour SCHEME [EXPR]        default, element, chain, residue, bfactor, rainbow or model: the
//                               true-colour scheme of the whole structure (the parts coloured
//                               before go), or, with EXPR (a selection), of those atoms alone, over
//                               the rest in the order given. 256-colour and Dither pictures keep
//                               the model's eight colours whatever is coloured.
//   centre EXPR                 the view turns about and looks at the centroid of the atoms of EXPR
//                               (their file coordinates in the frame shown), the zoom kept;
//                               centre X Y Z a point as a view file gives it; centre or centre all
//                               the fitted centre again
//   select EXPR, hide EXPR, show EXPR
//   label none|element|name|residue|serial [EXPR]   the kind of the labels of the selected atoms
//                               (all atoms when none is and there are at most 500), their own
//                               labels dropped; with EXPR those atoms' own labels, drawn whatever
//                               is selected (none: those atoms go unlabelled)
//   measure I J [K [L]]         atom numbers (1-based): a distance, an angle or a torsion;
//                               measure none clears the measurements
//   pick X Y                    the atom at that pixel of the picture (x from the left, y from the top)
//   transparent on|off          PNG pictures whose background is transparent
//   write FILE                  the picture so far, as PNG, BMP or GIF by the name's end
//   print picks|measurements|selection   JSON lines on standard output: the measurements so far
//                               (as --measure prints them), the picks, the selected atoms
//
// select, hide and show change the document's selection and hidden atoms (show shows again those
// of EXPR that hide hid); the selected atoms are marked, and labelled when label names a kind,
// over the picture, as are the measurements. "print selection" gives one line of the selected
// atoms' numbers, {"selection":[1,5,7]}; "print picks" a line for each pick so far. A GIF holds
// neither true colour, the wireframe's lines nor what is drawn over the picture.
//
// In a name given to write (and orbitrax-render's --output), "%s" stands for the file loaded
// last, without its folder and last extension, and "%%" for "%"; no other '%' may stand there.
// Names are used as written: relative to the working folder or absolute. Nothing but load reads
// a file and nothing but write writes one; no command runs another program.
//
// ParseScript checks the whole text before anything runs: a mistake gives "FILE:LINE:COLUMN:
// what was expected". RunScript runs the commands, and stops at the first that fails (a file that cannot be
// read or written), writing nothing after it.
#pragma once

#include "document/Document.h"
#include "document/ViewFile.h"
#include "document/ViewState.h"
#include "geometry/Camera.h"
#include "model/ModelReaderHost.h"
#include "render/PictureFile.h"
#include "render/Scene.h"
#include "selection/JsonLines.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t MaxScriptBytes = 1 << 20;

enum class ScriptOp {
    View, // a view-file command: size, orientation, rotate, zoom STEP, mode, lines, background, lighting
    Load,
    Frame,
    ViewSide,
    ZoomStep,
    Turn,
    TrueColour,
    Style,
    Colour,
    Centre,
    Select,
    Hide,
    Show,
    Label,
    Measure,
    Pick,
    Transparent,
    Write,
    Print,
};

enum class WriteFormat { Png, Bmp, Gif };

struct ScriptCommand {
    ScriptOp op = ScriptOp::View;
    std::size_t line = 0;
    std::size_t column = 1;
    std::vector<std::string> words; // View: the words of the line, the command first
    std::string text; // Load and Write: the name; the expression of those that take one (may be empty)
    std::string word; // Style, Colour: the scheme; Label: what; Print: what; Frame: "last" or empty
    long numbers[4] = {}; // Frame, Turn, Measure, Pick
    int count = 0; // how many numbers
    bool on = false; // Transparent
    ViewSide side = ViewSide::Front;
    ZoomStep step = ZoomStep::Normal;
    WriteFormat format = WriteFormat::Png;
};

struct Script {
    std::string name; // the file, in messages
    std::vector<ScriptCommand> commands;

    bool Writes() const;
    bool Loads() const;
    // The names given to write, as written (patterns).
    std::vector<std::string> WriteNames() const;
    // True when some write name leaves out "%s", so that two inputs would write the same file.
    bool HasFixedWriteName() const;
};

// The whole text checked and read into script; false with "NAME:LINE:COLUMN: what" in error.
[[nodiscard]] bool ParseScript(
    std::string_view text, std::string_view name, Script& script, std::string& error);

// A name pattern: only "%s" and "%%" after '%'. False with the problem and the byte at fault.
[[nodiscard]] bool CheckNamePattern(std::string_view pattern, std::string& problem, std::size_t& at);
bool PatternNamesFile(std::string_view pattern); // holds "%s"
std::string ExpandNamePattern(std::string_view pattern, std::string_view stem);
// The name without its folder and its last extension: "a/b/1abc.pdb.gz" gives "1abc.pdb".
std::string FileStem(std::string_view path);
// The format a file name's end asks for (.png, .bmp, .gif in any case); false for none.
[[nodiscard]] bool FormatOfName(std::string_view name, WriteFormat& format);

// A measurement of 2 to 4 atoms by number (1-based), printed from the frame shown.
struct ScriptMeasurement {
    std::array<std::size_t, 4> atoms {};
    int count = 0;
};

// What a script runs against: the document (with its model) that the scene shows, and the view.
struct ScriptRun {
    ScriptRun(Document& shownDocument, Scene& shownScene, ModelReaderHost& readerHost)
        : document(shownDocument)
        , scene(shownScene)
        , host(readerHost)
    {
    }
    Document& document;
    Scene& scene;
    ModelReaderHost& host;
    ViewState view; // the view the commands change; the scene shows it after SyncScene
    bool sceneCurrent = false; // the scene shows view
    std::int16_t solid = 0; // the background index of the scene's mode
    std::string loadedPath; // the file loaded last ("" for none): never written over
    std::string printed; // what print gave, JSON lines each ending in '\n'
    bool transparent = false; // PNG pictures with the background transparent
    std::vector<ScriptMeasurement> measurements;
    std::vector<PickRecord> picks; // each pick's atom, as it was when picked
    std::vector<std::string> written; // the files written, in order
};

// The commands of script run against run. False with the message ("NAME:LINE:COLUMN: what")
// at the first that fails; nothing is written from there on. The scene shows the final view.
[[nodiscard]] bool RunScript(const Script& script, ScriptRun& run, std::string& error);

// For the window: the text checked, then run against the document and the scene, starting at
// view, which becomes the final view (the scene shows it; solid becomes its background index).
// printed gets what print gives.
[[nodiscard]] bool RunScriptText(std::string_view text, std::string_view name, Document& document,
    Scene& scene, ModelReaderHost& host, ViewState& view, std::int16_t& solid, std::string& printed,
    std::string& error);

// Makes the scene show run.view (a render when it does not yet); false with the reason when no
// picture can be had at that size.
[[nodiscard]] bool SyncScene(ScriptRun& run, std::string& reason);

// The scene's picture (after SyncScene) as that format, replaced whole or not at all; "-" is
// standard output. False with the reason.
[[nodiscard]] bool WriteScenePicture(
    ScriptRun& run, const std::string& path, WriteFormat format, std::string& reason);

// The whole state of the figure as a script that File|Save View writes: the view (WriteViewText,
// the frame when withFrame), then the document's hidden atoms, selection, labels, coloured parts
// and measurements, atoms named by "index" ranges, each part reset first. Run on the same file
// (File|Run Script, File|Apply View, orbitrax-render --script) it gives the same document state
// and the same picture. Atoms hidden by the window's switches are written as hidden atoms. A
// document with none of these gives the view file alone, as before. False with the reason when
// the text would be larger than a script may be.
[[nodiscard]] bool WriteStateScript(
    const ViewState& view, const Document& document, bool withFrame, std::string& text, std::string& reason);
