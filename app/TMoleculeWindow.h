// TMoleculeWindow: the viewer's one main window, owner of everything the viewer has.
//
// It owns the molecule (one ModelBlockSize block made at set-up), the Scene (camera, off-screen
// SphereCanvas, colour mode and palette, spin step, render statistics; render/Scene.h), the
// persisted settings, the two menu bars (IDM_MOLECULE attached, IDM_STOP loaded for animation)
// and the black pen of the rotation preview.
//
// Life: the constructor reads "ORBITRAX.INI" (its warnings have no owner: no window exists yet);
// SetupWindow, before the window is shown, loads the menus, grays the model commands, sets up the
// shader, chooses the colour mode from the display (Palette256 from 256 colours on, else Dither),
// builds the palette, makes the model block and starts reading the model the command line names
// (off the window's thread, BackgroundRead.h). The first WM_SIZE makes and renders the picture.
// A read that ends within BackgroundJob::QuietMilliseconds is applied in set-up, so its message
// or tip comes before the window shows; a longer one (a conversion) goes on once the window is on
// the screen, with the busy pointer and the progress window, and is then shown as Open shows a
// file. Open and dropped files are read off the window's thread the same way. WM_DESTROY writes the settings
// and closes the help window; the destructor frees the block, the menu that is not attached, the palette and
// the pen. When set-up runs out of memory the window says so and destroys itself; the settings are written
// all the same.
//
// Display colours: 1 << (planes x bits per pixel), computed in 64 bits and saturated to INT32_MAX,
// so a 32-bit display counts as one with more than 256 colours (Palette256, "&256 colour" enabled).
//
// Responses (commands by menu id, messages by number): see GetResponseTable in
// TMoleculeWindow.cpp. Frame, sizing, palettes and clipboard live in TMoleculeWindow.cpp, the menu
// commands in TMoleculeWindowCommands.cpp, the mouse rotation and the animation in
// TMoleculeWindowMouse.cpp.
#pragma once

#include "app/BackgroundRead.h"
#include "app/RecentFiles.h"
#include "app/ViewOptions.h"
#include "document/Document.h"
#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"
#include "platform/owl/TWindow.h"
#include "platform/win/Commdlg.h"
#include "render/Scene.h"
#include "resources/ResourceIds.h"
#include "settings/ViewerSettings.h"
#include "wo/Owners.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The commands that need a molecule, in the order EnableModelCommands walks them, ended by 0.
inline constexpr UINT ModelCommandIds[]
    = { MenuCommand::Background, MenuCommand::Copy, MenuCommand::Animate, MenuCommand::Dither,
          MenuCommand::Colour256, MenuCommand::Surface, MenuCommand::ViewRight, MenuCommand::ViewLeft,
          MenuCommand::ViewTop, MenuCommand::ViewBottom, MenuCommand::ViewFront, MenuCommand::ViewBack,
          MenuCommand::ZoomOut, MenuCommand::ZoomIn, MenuCommand::ZoomNormal, MenuCommand::DrawLines, 0 };

// The commands beyond the classic menus that need a molecule, grayed and enabled with those.
inline constexpr UINT MoreModelCommandIds[] = { MenuCommand::NextMolecule, MenuCommand::PreviousMolecule,
    MenuCommand::PlayFrames, MenuCommand::LabelsNone, MenuCommand::LabelsElement, MenuCommand::LabelsAtomName,
    MenuCommand::LabelsResidue, MenuCommand::LabelsSerial, MenuCommand::HideHydrogens,
    MenuCommand::HideWaters, MenuCommand::PickList, MenuCommand::Select, MenuCommand::HideSelected,
    MenuCommand::ShowAll, MenuCommand::ClearMeasurements, MenuCommand::MeasureFrames,
    MenuCommand::StyleSpacefill, MenuCommand::StyleBallStick, MenuCommand::StyleSticks,
    MenuCommand::StyleWireframe, MenuCommand::TrueColour, MenuCommand::ColourElement,
    MenuCommand::ColourChain, MenuCommand::ColourResidue, MenuCommand::ColourBFactor,
    MenuCommand::ColourRainbow, MenuCommand::ColourModel, 0 };

inline constexpr UINT AnimationTimerId = 1;
// Posted by set-up when the file the command line names takes long to read: the window shows
// first, and the read goes on with its progress window once it is on the screen.
inline constexpr UINT FinishStartReadMessage = WM_USER + 1;
inline constexpr UINT AnimationPeriod = 100; // milliseconds
inline constexpr UINT HoverTimerId = 2; // the pointer rests: the tooltip
inline constexpr UINT HoverDelay = 500; // milliseconds
inline constexpr UINT PlayTimerId = 3; // View|Play Frames
inline constexpr UINT PlayPeriod = 100; // milliseconds: ten frames a second
inline constexpr char FrameTitleFormat[] = "frame %zu of %zu";
inline constexpr char MoleculeTitleFormat[] = "molecule %zu of %zu";
inline constexpr char FrameErrorTitle[] = "OrbiTrax";
inline constexpr char PickListTitle[] = "Picked Atoms";
inline constexpr char FrameMeasurementsTitle[] = "Measurements over Frames";
inline constexpr char SelectErrorTitle[] = "Select";
// A press and release at most this many pixels apart (each way) is a click, which picks.
inline constexpr int ClickSlop = 2;
inline constexpr int KeyTurnPixels = 10; // an arrow key turns as a drag of this many pixels
// Between the program's name and the file's in the title: an en dash with a space each side.
inline constexpr char TitleSeparator[] = " \xE2\x80\x93 "; // UTF-8

// Message texts of the main window; the titles spell the program's name in two ways.
inline constexpr char MemoryTitle[] = "Orbitrax";
inline constexpr char LocalMemoryMessage[]
    = "Not enough local memory.\nClose some other applications and try again.";
inline constexpr char ModelMemoryMessage[]
    = "Not enough memory.\nClose some other applications and try again.";
inline constexpr char ClipboardMemoryMessage[]
    = "Not Enough memory.\nCould not create Clipboard bitmap!\nClose some other applications and try again";
inline constexpr char ClipboardBitmapMessage[] = "Could not create Bitmap";
inline constexpr char OpenDialogErrorTitle[] = "WARNING";
inline constexpr char OpenDialogErrorFormat[] = "GetOpenFileName returned Error #%lx";
inline constexpr char SlowAnimationTitle[] = "Animate";
inline constexpr char SlowAnimationMessage[]
    = "The window is too large. This may cause the animation to be very slow.\nAre you sure you want to "
      "continue?";
inline constexpr char TimerTitle[] = "Sorry!";
inline constexpr char TimerMessage[] = "Too many clocks or timers!";

// The open dialog's record.
// Structure files by their usual names, our own model files, and all files (the content decides
// the format, whatever the name). The array's own zero ends the list.
inline constexpr char OpenFilter[] = "Molecule files (*.mol *.sdf *.sd *.xyz *.pdb *.ent *.cml *.gz)\0"
                                     "*.mol;*.sdf;*.sd;*.xyz;*.pdb;*.ent;*.cml;*.gz\0"
                                     "OrbiTrax model (*.mol)\0*.MOL\0"
                                     "All files (*)\0*\0";
inline constexpr char OpenTitle[] = "Open OrbiTrax Model";
inline constexpr char OpenDefaultExtension[] = "*";
// The file must exist; the read-only box is not offered; the hook gives the dialog the grey look.
inline constexpr DWORD OpenFlags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
inline constexpr DWORD OpenFileBufferSize = 256;

// Save Picture (beyond the classic menus).
inline constexpr char SavePictureTitle[] = "Save Picture";
inline constexpr char SavePictureFilter[] = "PNG image (*.png)\0*.png\0BMP image (*.bmp)\0*.bmp\0"
                                            "PNG with transparent background (*.png)\0*.png\0";
inline constexpr DWORD TransparentPngFilter = 3; // the filter above that writes alpha
inline constexpr DWORD SavePictureFlags
    = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK;
inline constexpr char SavePictureFailedFormat[] = "The picture could not be written to %s:\n%s.";
inline constexpr char SavePictureFailedTitle[] = "OrbiTrax";

// The name Save Picture offers for the model read from modelPath: its file name without the
// folder, without ".gz" and without its own extension, with "png" or "bmp" (extension) added;
// empty without a model file, or when the name has nothing left.
std::string SuggestedPictureName(const std::string& modelPath, const char* extension);
inline constexpr char SaveDialogErrorFormat[] = "GetSaveFileName returned Error #%lx";

// Save View and Apply View: view files (document/ViewFile.h) through the dialog of Save Picture.
inline constexpr char SaveViewTitle[] = "Save View";
inline constexpr char ApplyViewTitle[] = "Apply View";
inline constexpr char ViewFilter[] = "OrbiTrax view (*.txt)\0*.txt\0All files (*)\0*\0";
inline constexpr char ViewDefaultExtension[] = "txt";
inline constexpr DWORD ApplyViewFlags
    = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
inline constexpr char SaveViewFailedFormat[] = "The view could not be written to %s:\n%s.";
inline constexpr char ViewFileTitle[] = "OrbiTrax";

// Run Script: a script (script/Script.h) run against the window's document and scene.
inline constexpr char RunScriptTitle[] = "Run Script";
inline constexpr char ScriptFilter[] = "OrbiTrax script (*.txt)\0*.txt\0All files (*)\0*\0";
inline constexpr char ScriptReadFailedFormat[] = "The script %s could not be read.";

class TMoleculeWindow : public TWindow, public ModelReaderHost {
public:
    TMoleculeWindow(TWindow* parent, const char* title);
    ~TMoleculeWindow() override;

    bool CanClose() override;
    void GetWindowClass(WNDCLASS& windowClass) override;
    void SetupWindow() override;
    void Paint(HDC dc, PAINTSTRUCT& paint) override;
    const TResponseTable& GetResponseTable() const override;

    // ---- Menu commands ----
    void CMOpen(TMessage& message);
    // What Open does with the name the dialog gave: read the file, refit, render, repaint.
    void OpenFile(const char* path);
    void CMExit(TMessage& message);
    // Writes what the window shows to a PNG or BMP file, as orbitrax-render writes it; the third
    // file type writes a PNG whose background is transparent (--transparent).
    void CMSavePicture(TMessage& message);
    // Writes the view (orientation, zoom, client size, lighting, colour mode, lines, style, colour
    // scheme) to a view file.
    void CMSaveView(TMessage& message);
    // Reads a view file and shows the molecule in that view at the window's own size; a file with
    // a mistake says so (file, line, what) and changes nothing.
    void CMApplyView(TMessage& message);
    // What Apply View does with the name the dialog gave.
    void ApplyViewFile(const char* path);
    ViewState ClientView() const;
    bool ChooseTextFile(const char* filter, const char* title, char (&fileName)[OpenFileBufferSize]);
    void ShowViewChecks(const ViewState& view);
    // Runs a script file against the window's document, from the view shown; a mistake says
    // where (file, line, column, what) and changes nothing. What print gives is not shown.
    void CMRunScript(TMessage& message);
    // takeSize: a size command of the script sizes the window's client area (Run Script, a
    // dropped script); Apply View keeps the window's size.
    void RunScriptFile(const char* path, bool takeSize = true);
    // A dropped file that is a script: a ".txt" name whose whole text reads as one.
    static bool IsScriptFile(const char* path);
    void CMAbout(TMessage& message);
    void CMCopy(TMessage& message);
    void CMBackground(TMessage& message);
    void CMSurface(TMessage& message);
    void CMViewRight(TMessage& message);
    void CMViewLeft(TMessage& message);
    void CMViewTop(TMessage& message);
    void CMViewBottom(TMessage& message);
    void CMViewFront(TMessage& message);
    void CMViewBack(TMessage& message);
    void CMDrawLines(TMessage& message);
    void CMAnimate(TMessage& message);
    void CMZoomOut(TMessage& message);
    void CMZoomIn(TMessage& message);
    void CMZoomNormal(TMessage& message);
    void CMDither(TMessage& message);
    void CM256Colour(TMessage& message);
    // View|Style: how the atoms and bonds are drawn, one checked, kept in the settings.
    void CMStyle(TMessage& message);
    // View|True Colour: the third colour mode, a toggle back to the mode it was chosen from; kept
    // in the settings. Grayed with 256 colour on a display of fewer colours.
    void CMTrueColour(TMessage& message);
    // View|Colour: the true-colour picture's scheme, one checked, kept in the settings. Chosen in
    // another mode it switches to true colour, where alone it shows. A model file has no elements,
    // chains, residues or B-factors: those four are grayed for it, and it shows its own colours
    // while the choice is kept for the next structure file.
    void CMColour(TMessage& message);
    void CMStop(TMessage& message);
    void CMHelp(TMessage& message);
    void CMFileFormat(TMessage& message);
    // One of the files opened last (MenuCommand::RecentFile and after), opened as Open opens it.
    void CMRecentFile(TMessage& message);
    // The next and the previous molecule of a file of different molecules (an SD file).
    void CMNextMolecule(TMessage& message);
    void CMPreviousMolecule(TMessage& message);
    // Plays the frames of a trajectory on a timer of its own (PlayTimerId), alongside the spin of
    // Animate, round from the last to the first; a toggle.
    void CMPlayFrames(TMessage& message);
    // Shows frame k (0-based) of a trajectory, or molecule k of a file of molecules: the picture,
    // the title; a record that cannot be read says so and the picture stays. False then.
    bool ShowRecord(std::size_t k);
    bool Playing() const { return static_cast<bool>(playTimer); }

    // ---- Asking the molecule ----
    // Edit|Select...: the atoms an expression names become the selection; a mistake is shown with
    // its column over the dialog, which stays open.
    void CMSelect(TMessage& message);
    void CMHideSelected(TMessage& message);
    void CMShowAll(TMessage& message);
    // Toggles, kept in the settings (ViewOptions).
    void CMHideHydrogens(TMessage& message);
    void CMHideWaters(TMessage& message);
    void CMMetalBonds(TMessage& message);
    void CMClearMeasurements(TMessage& message);
    // View|Labels: None, Element, Atom Name, Residue, Serial (one checked).
    void CMLabels(TMessage& message);
    // The window of picked atoms and measurements, one a line, tab-separated.
    void CMPickList(TMessage& message);
    // The measurements' values in every frame of a trajectory, a table in the same window.
    void CMMeasureFrames(TMessage& message);
    std::vector<std::string> FrameMeasurementLines();
    // What the tooltip says of the atom at a place; empty for none.
    std::string AtomDescription(std::int64_t place) const;
    // The lines of the picked-atoms window.
    std::vector<std::string> PickListLines() const;
    // The tooltip shown, empty when none.
    const std::string& ToolTip() const { return toolTip; }
    const ViewOptions& Options() const { return viewOptions; }

    // ---- Messages ----
    void WMSize(TMessage& message);
    void WMQueryNewPalette(TMessage& message);
    void WMPaletteChanged(TMessage& message);
    void WMTimer(TMessage& message);
    void WMCtlColor(TMessage& message);
    void WMLButtonDown(TMessage& message);
    void WMMouseMove(TMessage& message);
    void WMLButtonUp(TMessage& message);
    void WMDestroy(TMessage& message);
    // Files dropped on the window: the first is opened as Open opens it.
    void WMDropFiles(TMessage& message);
    // The read of the command line's file, when it outlasted set-up.
    void WMFinishStartRead(TMessage& message);
    // The keys: the arrows turn the molecule as a short drag does (KeyTurnPixels, 1 with Shift),
    // '+' and '-' zoom, Ctrl+O opens, Ctrl+C copies, Ctrl+Q quits, F1 shows the help; a key's
    // command is taken only while its menu item is enabled.
    void WMKeyDown(TMessage& message);
    // The wheel zooms a step a notch, away from the user in; parts of a notch add up.
    void WMMouseWheel(TMessage& message);

    // Turns the rotation by the spin step about the screen axes (the mouse and the timer).
    void TurnBySpin() { scene.TurnBySpin(); }

    // Grays (ModelCommandsGrayed) or enables (ModelCommandsEnabled) every id of ModelCommandIds in
    // menu; on a display of fewer than 255 colours 402 is grayed again.
    void EnableModelCommands(HMENU menu, UINT flag);

    // ---- The model reader's host ----
    void ResetRenderStatistics() override;
    void ShowMessage(const char* text, const char* caption, std::uint16_t style) override;
    void EnableModelCommands(std::uint16_t flag) override;
    void ShowTip(std::uint16_t bit) override;

    // ---- State, for the commands of other modules and for tests ----
    Scene& GetScene() { return scene; }
    ViewerSettings& Settings() { return settings; }
    // Null until set-up has made the model block.
    MoleculeModel* Model() { return model ? &*model : nullptr; }
    const Document& GetDocument() const { return document; }
    Document& GetDocument() { return document; }
    ColourMode Mode() const { return scene.Mode(); }
    // The window's flags, 16-bit as they always were.
    std::int16_t NoPicture() const { return scene.NoPicture() ? 1 : 0; }
    std::int16_t LineOn() const { return scene.LineOn() ? 1 : 0; }
    std::int16_t Animating() const { return scene.Animating() ? 1 : 0; }
    std::int16_t DragState() const { return dragState; }
    float SpinX() const { return scene.SpinX(); }
    float SpinY() const { return scene.SpinY(); }
    std::int32_t DeviceColours() const { return deviceColours; }
    HMENU MainMenu() const { return mainMenu; }
    HMENU StopMenu() const { return stopMenu; }
    HPALETTE Palette() const { return scene.Palette(); }
    const RecentFiles& Recent() const { return recentFiles; }

private:
    // Clears the picture to the background index, renders and repaints with erasing: the end of
    // every command that changes the view.
    void RedrawAndInvalidate();
    // A render that could not draw the whole picture has set noPicture: the repaint shows the
    // red screen, and the user is told as when the picture's memory fails for a new size.
    void ReportNoPictureMemory();
    // After a file was read: refit the zoom, render, repaint.
    void ShowOpenedFile();
    // Keeps the name of the file the model came from for Save Picture (a read that failed and
    // left the model empty forgets it; one that left the model as it was keeps the old name).
    void NoteModelFile(const char* path, std::int16_t status);
    void ViewFrom(ViewSide side);
    void Zoom(ZoomStep step);
    // The picture rebuilt for this client size in the current mode and rendered: the size
    // response, and the colour commands at the size the picture has.
    void ResizePicture(int clientWidth, int clientHeight);
    void SwitchColourMode();
    // The colour mode chosen by a menu command: the three items' checks, the settings, then the
    // picture rebuilt in it.
    void ChooseColourMode(ColourMode mode);
    // The checks of the three colour modes, the styles and the schemes as the scene shows them;
    // the scheme items a file cannot use, and true colour on a display without it, grayed.
    void ShowColourChecks();
    // The settings' scheme as the document shown can use it (ViewOptions::colourScheme).
    ColourScheme UsableScheme() const;
    // The true colour items can be chosen: a display of 256 colours or more.
    bool TrueColourAvailable() const { return deviceColours >= 256; }
    // A script's size: the window's client area becomes the view's, and the picture follows
    // what the window then has.
    void FitClientTo(int width, int height);
    // Runs the open or the save dialog for the record, owned by this window and hooked for the
    // dialog look; true when a file was chosen. A failure of the dialog itself is reported in a
    // message box with its error code.
    bool RunFileDialog(OPENFILENAME& record, bool save);
    // Realises the palette on a DC of the client area; true when any system entry changed, in
    // which case the client area is invalidated without erasing.
    bool RealizeWindowPalette();
    void FreeModelBlock();
    // After a SetMenu: the bar just taken off the window is the one to destroy at the end.
    void SwapDetachedMenu(HMENU nowDetached);
    void ShowHoverTip();
    void NoteHover(int x, int y);
    // A click at (x, y) with the keys held: selects, adds to the selection, or measures.
    void Click(int x, int y, WPARAM keys);
    // Marks, labels or measurements changed: repaint, and bring the list up to date.
    void PicksChanged();
    void ShowPickList();
    // Atoms were hidden or shown: render again (nothing moves), repaint, the list.
    void HidingChanged();
    // The switches carried to the document after an open.
    void ApplyViewOptions();
    // View|Metal Bonds: the switch, its check mark and the document's reads.
    void SetMetalBonds(bool on);
    std::int16_t pressX = 0; // where the button went down
    std::int16_t pressY = 0;
    int hoverX = -1; // where the pointer rests
    int hoverY = -1;
    WindowTimer hoverTimer; // from a move without a button until the pointer has rested
    std::string toolTip;
    std::string lastSelection; // Edit|Select... offers the last expression taken
    ViewOptions viewOptions;
    // A play tick: the next frame, round to the first.
    void PlayStep();
    // The records of the file shown: frames (a trajectory) or molecules, and how many.
    bool HasMolecules() const;
    void StopPlaying();
    // The title: the program's name, then the name of the file shown, and the frame or molecule
    // shown of several.
    void ShowTitle();
    // The File menu lists recentFiles after Apply View, behind a separator of their own.
    void ShowRecentFiles();
    // A key's command, taken only while its item in the main menu is enabled (also while the
    // stop bar is shown).
    void KeyCommand(UINT id);
    // Turns as a mouse move by (dx, dy) pixels does: the spin step is set, and applied at once
    // unless the timer applies it.
    void TurnByKeys(int dx, int dy);
    std::string programTitle; // the title the window was made with
    RecentFiles recentFiles;
    std::size_t recentShown = 0; // items of recentFiles in the File menu
    int wheelTurn = 0; // parts of a wheel notch not yet zoomed
    // The filter of the format Save Picture wrote last (1 PNG, 2 BMP, 3 PNG with a transparent
    // background), shown next.
    DWORD savePictureFilter = 1;
    // The mode True Colour goes back to when it is chosen again: the last of the other two.
    ColourMode classicMode = ColourMode::Palette256;
    std::string modelFile; // the file the model was read from, empty for none

    Scene scene;
    ViewerSettings settings;
    std::int16_t dragState = 0;
    std::int16_t lastMouseX = 0;
    std::int16_t lastMouseY = 0;
    UniquePen linePen;
    MouseCapture capture; // from a press to its release
    WindowTimer animationTimer; // while animating
    WindowTimer playTimer; // while the frames play
    std::int32_t deviceColours = 0;
    HMENU mainMenu;
    HMENU stopMenu;
    UniqueMenu detachedMenu; // the bar not attached to the window: the stop bar but while animating
    UniqueGlobal modelBlock;
    GlobalLockOwner modelLock;
    std::optional<MoleculeModel> model;
    Document document; // the file shown: the model above, its structure and their fit
    // The read of the command line's file, from set-up until it is applied.
    std::unique_ptr<BackgroundRead> startRead;
};
