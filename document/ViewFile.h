// The text form of a ViewState: a view file.
//
// Plain UTF-8 text, one command a line, words separated by blanks; '#' starts a comment that runs
// to the end of the line. The first line is "orbitrax-view 1". Keywords may be written in any
// case. The commands, applied in order to the view they are read onto (so a command that is not
// there leaves that part of the view alone):
//
//   size W H                      client area in pixels, each 1 to 32766
//   orientation A B C D E F G H I the rotation matrix's rows, exactly (what Save View writes)
//   rotate x|y|z DEGREES          turn about the screen's axis, as a drag does: x up-down, y
//                                 left-right, z in the picture's plane (counter-clockwise)
//   zoom STEP                     the zoom step, -4 (out) to 4 (in), 0 normal
//   mode 256|dither|truecolour    the colour mode
//   lines on|off                  the joining lines over the spheres
//   style spacefill|ballstick|sticks|wireframe   how atoms and bonds are drawn (written unless spacefill)
//   colour SCHEME                 the true-colour picture's colour scheme (ColourScheme.h):
//                                 default, element, chain, residue, bfactor, rainbow or model
//   background R G B              each 0 to 255
//   lighting ambient A reflect R specular S highlight H light X Y Z
//                                 any of the five, in any order, each once: ambient, reflect
//                                 and specular 0 to 255, highlight 0 to 16, light -32768 to 32767
//   frame N                       the frame shown, 1 to 2147483647, of a file of several frames
//   centre X Y Z                  the point the view turns about and looks at, in the file's
//                                 coordinates (each at most 1e9 in size); centre all (or centre
//                                 alone) gives back the fitted centre. The zoom step keeps its scale.
//
// WriteViewText writes every part of the view, the orientation with the shortest digits that read
// back to the same floats, so that a saved view gives back the same picture byte for byte; the
// frame only when asked (for a file of more than one frame), the colour scheme only when it is
// not the default and the centre only when the view is centred, so that other views read as before.
// A mistake gives "FILE:LINE: what is wrong" and the view is left exactly as it was.
#pragma once

#include "document/ViewState.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char ViewFileFirstLine[] = "orbitrax-view 1";
inline constexpr std::size_t MaxViewFileBytes = 1 << 20;

inline constexpr std::int64_t LargestViewFrame = 2147483647;
inline constexpr double LargestViewCentre = 1e9; // in the file's units, as a selection's positions

std::string WriteViewText(const ViewState& view, bool withFrame = false);

struct ViewRead {
    bool sizeGiven = false; // a size command was read (a size given otherwise may win over it)
    bool frameGiven = false; // a frame command was read
};

// Applies the commands of text to view; name stands for the file in the message. False with the
// message in error (view unchanged) when any line is wrong.
[[nodiscard]] bool ReadViewText(
    std::string_view text, std::string_view name, ViewState& view, ViewRead& read, std::string& error);

// The text of a view file: a regular file of at most MaxViewFileBytes. False with the message.
[[nodiscard]] bool ReadViewFileText(const char* path, std::string& text, std::string& error);

// The same as ReadViewText from a file.
[[nodiscard]] bool ReadViewFile(const char* path, ViewState& view, ViewRead& read, std::string& error);

// orientation turned by degrees about the screen's axis x (0), y (1) or z (2): multiplied on the
// right, as a drag turns the molecule (a positive turn about y brings the left side to the front,
// about x the top, about z turns the picture counter-clockwise).
Matrix4 TurnedAboutScreen(const Matrix4& orientation, int axis, double degrees);

// ---- The words of a command line, shared with the script language (script/Script.h) ----

struct CommandWord {
    std::string_view text;
    std::size_t column = 1; // 1-based, in characters of the UTF-8 line
    std::size_t offset = 0; // in bytes from the line's start
};

// The words of one line (without its end), the comment from '#' on left out. False when the
// line is not well-formed UTF-8.
[[nodiscard]] bool SplitCommandLine(std::string_view line, std::vector<CommandWord>& words);

enum class ViewCommand { Applied, Unknown, Wrong };
struct ViewCommandProblem {
    std::string what; // "size takes W H, each 1 to 32766"
    std::size_t word = 0; // the word it is about: 0 the command, k its k-th operand
};

// One view command (its words, the command first) applied to view; Unknown when the first word
// is no view command, Wrong with the problem (view and read unchanged either way).
ViewCommand ApplyViewCommand(
    std::span<const std::string_view> words, ViewState& view, ViewRead& read, ViewCommandProblem& problem);

// The keyword rules of view files: a word equal to a lower-case keyword in any case.
bool SameWord(std::string_view word, std::string_view keyword);
// A word as a message shows it: quoted, cut, control characters as '?'.
std::string Shown(std::string_view word);
// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text);
// The whole word as a decimal integer in lowest .. highest.
[[nodiscard]] bool ParseWordInteger(std::string_view word, long lowest, long highest, long& value);
// The whole word as a finite number of at most largest in size.
[[nodiscard]] bool ParseWordReal(std::string_view word, double largest, double& value);
