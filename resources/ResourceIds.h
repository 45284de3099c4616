// The names and numbers of the program's resources and of the commands and controls inside them.
//
// Menus and the icon are named; dialogs and cursors are numbered. Command ids are those that the
// menus send in WM_COMMAND; control ids are those of the Atom Surface dialog's template. The help
// file name and its two context numbers are what WinHelp is called with.
#pragma once

#include "platform/win/Resource.h"
#include "platform/win/Types.h"

inline constexpr ResourceId IDM_MOLECULE { "IDM_MOLECULE" }; // the main menu bar
inline constexpr ResourceId IDM_STOP { "IDM_STOP" }; // the bar shown while the molecule spins
inline constexpr ResourceId IDI_MOLECULE { "IDI_MOLECULE" }; // the program's icon

inline constexpr WORD AboutDialogId = 103;
inline constexpr WORD SurfaceDialogId = 15000;
inline constexpr WORD ProgressDialogId = 104; // a slow job's progress window, with Cancel
inline constexpr int ProgressTextId = 10401; // its text: what the job does
inline constexpr WORD SelectDialogId = 105; // Edit|Select...: a selection expression
inline constexpr int SelectExpressionId = 10501; // its edit field
inline constexpr WORD LightBulbCursorId = 201; // over the preview sphere
inline constexpr WORD HandCursorId = 202; // over the main window

namespace MenuCommand {
inline constexpr UINT Open = 102;
inline constexpr UINT SavePicture = 103; // beyond the classic menus, with the desktop's Ctrl+S
inline constexpr UINT Exit = 105;
inline constexpr UINT SaveView = 110; // beyond the classic menus: the view as a view file
inline constexpr UINT ApplyView = 111;
inline constexpr UINT RunScript = 112; // a script of commands run against the window's document
inline constexpr UINT About = 107;
// The files opened last, listed in the File menu: RecentFile + 0 is the newest.
inline constexpr UINT RecentFile = 120;
// Files of several records: the molecules of an SD file of different molecules, the frames of a
// trajectory.
inline constexpr UINT NextMolecule = 130;
inline constexpr UINT PreviousMolecule = 131;
inline constexpr UINT PlayFrames = 330;
// Asking the molecule: labels, hiding, the list of picked atoms; selection and measurements.
inline constexpr UINT LabelsNone = 320;
inline constexpr UINT LabelsElement = 321;
inline constexpr UINT LabelsAtomName = 322;
inline constexpr UINT LabelsResidue = 323;
inline constexpr UINT LabelsSerial = 324;
inline constexpr UINT HideHydrogens = 325;
inline constexpr UINT HideWaters = 326;
inline constexpr UINT PickList = 327;
inline constexpr UINT MeasureFrames = 328;
// How the atoms are drawn (View|Style, one checked) and the true-colour picture's colours
// (View|Colour, one checked), each in the order of its kind's words.
inline constexpr UINT StyleSpacefill = 340;
inline constexpr UINT StyleBallStick = 341;
inline constexpr UINT StyleSticks = 342;
inline constexpr UINT StyleWireframe = 343;
inline constexpr UINT ColourElement = 350;
inline constexpr UINT ColourChain = 351;
inline constexpr UINT ColourResidue = 352;
inline constexpr UINT ColourBFactor = 353;
inline constexpr UINT ColourRainbow = 354;
inline constexpr UINT ColourModel = 355;
inline constexpr UINT Select = 610;
inline constexpr UINT HideSelected = 611;
inline constexpr UINT ShowAll = 612;
inline constexpr UINT ClearMeasurements = 613;
inline constexpr UINT Surface = 205;
inline constexpr UINT ViewRight = 301;
inline constexpr UINT ViewLeft = 302;
inline constexpr UINT ViewTop = 303;
inline constexpr UINT ViewBottom = 304;
inline constexpr UINT ViewFront = 305;
inline constexpr UINT ViewBack = 306;
inline constexpr UINT Animate = 307;
inline constexpr UINT Stop = 308;
inline constexpr UINT DrawLines = 309;
inline constexpr UINT ZoomOut = 311;
inline constexpr UINT ZoomIn = 312;
inline constexpr UINT ZoomNormal = 313;
inline constexpr UINT Dither = 401;
inline constexpr UINT Colour256 = 402;
inline constexpr UINT TrueColour = 403; // View|True Colour: the third colour mode beside these two
inline constexpr UINT Help = 501;
inline constexpr UINT FileFormat = 502;
inline constexpr UINT Background = 504;
inline constexpr UINT Copy = 601;
} // namespace MenuCommand

// Controls of dialog 15000. The value texts show the numbers of the scroll bars beside them.
namespace SurfaceControl {
inline constexpr int Sphere = 15001; // the "TSphere" preview control
inline constexpr int AmbientText = 15002;
inline constexpr int AmbientBar = 15003;
inline constexpr int ReflectText = 15004;
inline constexpr int ReflectBar = 15006;
inline constexpr int SpecularText = 15007;
inline constexpr int SpecularBar = 15008;
inline constexpr int HighlightBar = 15009;
inline constexpr int HighlightText = 15010;
} // namespace SurfaceControl

inline constexpr char HelpFileName[] = "ORBITRAX.HLP";
inline constexpr DWORD HelpContextUsing = 0x4000; // Help|Help
inline constexpr DWORD HelpContextFileFormat = 0x4002; // Help|File Format
