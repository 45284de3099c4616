// The main window's frame: construction, set-up, shut-down, the response table, the model
// reader's host, sizing, the palette messages and the clipboard. See TMoleculeWindow.h.
//
// Sections: construction and set-up; shut-down; response table and paint; the reader's host;
// WM_SIZE; palette messages; Copy.
#include "app/TMoleculeWindow.h"

#include "imaging/BufferLocks.h"
#include "platform/owl/TApplication.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/Shell.h"
#include "platform/win/UserClipboard.h"
#include "platform/win/UserMenu.h"
#include "render/ViewerStart.h"
#include "resources/ResourceIds.h"

#include <cstring>
#include <limits>

namespace {

// Gives a null instance while there is no application object, so callers need no test of their
// own.
HINSTANCE ProgramInstance()
{
    const TApplication* application = GetApplicationObject();
    return application ? application->hInstance : HINSTANCE();
}

// 1 << (planes x bits per pixel) as a count of colours. A display of 31 bits or more would
// overflow the signed 32-bit count, so it saturates: it has plenty of colours either way.
std::int32_t DisplayColours(int planes, int bitsPerPixel)
{
    // The product is taken in 64 bits before it is judged. One plane of 8 bits gives 256 colours,
    // four planes of 1 bit give 16, and one plane of 32 bits takes the saturated way out. A count
    // of zero or less gives 1, which makes SetupWindow choose dithering.
    const std::int64_t bits = static_cast<std::int64_t>(planes) * bitsPerPixel;
    if (bits <= 0)
        return 1;
    if (bits >= 31)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::int64_t { 1 } << bits);
}

} // namespace

// ---- Construction and set-up ----

TMoleculeWindow::TMoleculeWindow(TWindow* parent, const char* title)
    : TWindow(parent, title)
{
    AssignMenu(IDM_MOLECULE);
    std::int16_t lineOn = 0;
    // lineOn is filled by reference and passed on to the scene; just the value 1 turns the lines
    // on, and any other number counts as off.
    LoadSettings(settings, lineOn, SettingsFileName, MessageBoxSettingsMessages());
    scene.SetLineOn(lineOn == 1);
    viewOptions = LoadViewOptions(SettingsFileName);
    linePen.reset(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    // The scene starts without a picture (NoPicture 1) until the first size message.
}

void TMoleculeWindow::GetWindowClass(WNDCLASS& windowClass)
{
    // The base class fills the whole structure first; the icon, the cursor and the background are
    // then replaced. Called later, it could overwrite them. The brush is a stock object, so nobody
    // has to delete it.
    TWindow::GetWindowClass(windowClass);
    windowClass.hIcon = LoadIcon(ProgramInstance(), IDI_MOLECULE);
    windowClass.hCursor = LoadCursor(ProgramInstance(), HandCursorId);
    windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
}

void TMoleculeWindow::SetupWindow()
{
    TWindow::SetupWindow();

    // The handle is kept because the window's bar can be exchanged for the stop menu: GetMenu
    // would then return the other one, while the checks and greying here are meant for this bar.
    mainMenu = GetMenu(HWindow);
    programTitle = GetWindowTextString(HWindow);
    recentFiles.Load();
    ShowRecentFiles();
    stopMenu = LoadMenu(ProgramInstance(), IDM_STOP);
    // detachedMenu owns whichever bar is not attached to the window, at first the stop menu. The
    // attached one is destroyed with the window, so each bar has one owner.
    detachedMenu.reset(stopMenu);
    EnableModelCommands(mainMenu, ModelCommandsGrayed);

    // The check marks are set from the settings the constructor loaded, so the menu agrees with
    // the scene from the start.
    CheckMenuItem(mainMenu, MenuCommand::DrawLines, scene.LineOn() ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(mainMenu, MenuCommand::LabelsNone, MF_CHECKED);
    CheckMenuItem(
        mainMenu, MenuCommand::HideHydrogens, viewOptions.hideHydrogens ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(mainMenu, MenuCommand::HideWaters, viewOptions.hideWaters ? MF_CHECKED : MF_UNCHECKED);
    {
        // The inner block gives the device context back as soon as the two capabilities are read.
        const WindowDC dc(HWindow);
        deviceColours = DisplayColours(GetDeviceCaps(dc.dc(), PLANES), GetDeviceCaps(dc.dc(), BITSPIXEL));
    }

    // An 8-bit display has exactly 256 colours and gets the palette; a 4-bit one has 16, is
    // dithered, and has the 256 colour command greyed.
    const ColourMode mode = deviceColours >= 256 ? ColourMode::Palette256 : ColourMode::Dither;
    if (mode == ColourMode::Palette256) {
        CheckMenuItem(mainMenu, MenuCommand::Colour256, MF_CHECKED);
    } else {
        EnableMenuItem(mainMenu, MenuCommand::Colour256, MF_GRAYED);
        CheckMenuItem(mainMenu, MenuCommand::Dither, MF_CHECKED);
    }
    // Without a picture there is nothing to show, so the window goes at once. The return leaves
    // model empty, which FreeModelBlock allows for when the destructor calls it.
    if (!StartPicture(scene, mode, settings)) {
        MessageBox(HWindow, LocalMemoryMessage, MemoryTitle, MB_OK);
        DestroyWindow(HWindow);
        return;
    }
    // True colour starts from the palette made above, which 256 colour needs when chosen later.
    classicMode = mode;
    // The saved wish for true colour is left as it is when the display cannot show it; the scene
    // then stays in the mode chosen above.
    if (viewOptions.trueColour && TrueColourAvailable())
        scene.SetColourMode(ColourMode::TrueColour);
    scene.SetStyle(viewOptions.style);
    scene.SetColourScheme(UsableScheme());
    ShowColourChecks();

    // Zero-filled, so that no place the reader leaves alone holds stale bytes.
    modelBlock.reset(GlobalAlloc(GHND, static_cast<DWORD>(ModelBlockSize)));
    // A failed allocation is not tested on its own: it shows as a null address below. The lock is
    // held as long as the model exists, because the model works directly in this memory and a
    // movable block may move once unlocked.
    modelLock = GlobalLockOwner(modelBlock.get());
    void* block = modelLock.address();
    if (block == nullptr) {
        // The model has not been made yet, so this just gives back the lock and the block.
        FreeModelBlock();
        MessageBox(HWindow, ModelMemoryMessage, MemoryTitle, MB_OK);
        DestroyWindow(HWindow);
        return;
    }
    // The model is built on the locked block and the document gets a pointer to it. FreeModelBlock
    // takes these steps back in the opposite order.
    model.emplace(block);
    document.SetModel(&*model);

    // Dropped files are accepted from here on, when there is a model to read them into.
    DragAcceptFiles(HWindow, TRUE);
    const TApplication* application = GetApplicationObject();
    const char* commandLine = application ? application->GetCommandLine() : "";
    (void)OpenStartModel(scene, document, nullptr, *this);
    if (commandLine[0] == '\0')
        return;
    // The read is a member, not a local, because it may have to outlive this function until
    // FinishStartReadMessage arrives. There are three ways on: no memory for a second model, a
    // read that ends within the quiet time, and a longer one.
    startRead = std::make_unique<BackgroundRead>();
    if (!startRead->Start(commandLine)) {
        startRead.reset();
        // The file is read on this thread straight into the window's own document, with the window
        // itself as the reader's host.
        NoteModelFile(commandLine, document.Open(commandLine, *this));
    } else if (startRead->WaitFor(BackgroundJob::QuietMilliseconds)) {
        // The read has ended, so Finish has nothing to wait for and opens no progress window; the
        // model is in place before set-up returns.
        NoteModelFile(commandLine, startRead->Finish(HWindow, document, *this));
        startRead.reset();
    } else {
        // Posted, not called, so that set-up can return and the long wait, with its progress
        // window, starts from the message loop.
        PostMessage(HWindow, FinishStartReadMessage, 0, 0);
    }
}

void TMoleculeWindow::WMFinishStartRead(TMessage&)
{
    // There is nothing to do when the read has already been taken over.
    if (!startRead)
        return;
    // Finish may handle this window's messages while it waits. Moving the read into a local first
    // leaves startRead empty, so a second such message arriving meanwhile returns above instead of
    // finishing the same read twice.
    const std::unique_ptr<BackgroundRead> reading = std::move(startRead);
    const TApplication* application = GetApplicationObject();
    // The name comes from the application again, as the message carries none.
    NoteModelFile(
        application ? application->GetCommandLine() : "", reading->Finish(HWindow, document, *this));
    ShowOpenedFile();
}

bool TMoleculeWindow::CanClose() { return true; }

// ---- Shut-down ----

void TMoleculeWindow::WMDestroy(TMessage& message)
{
    // The settings are written and the help is closed while HWindow is still valid; the default
    // handling comes last.
    SaveSettings(settings, LineOn(), SettingsFileName);
    (void)SaveViewOptions(viewOptions, SettingsFileName);
    WinHelp(HWindow, HelpFileName, HELP_QUIT, 0);
    DefWndProc(message);
}

TMoleculeWindow::~TMoleculeWindow()
{
    startRead.reset(); // cancelled and waited for before the model goes
    FreeModelBlock();
    // The window destroyed the bar attached to it; detachedMenu destroys the other, then the pen
    // goes, the scene deletes the palette and the canvas gives back its bitmap and depth buffer.
}

void TMoleculeWindow::FreeModelBlock()
{
    // The users are detached from the outside in: the scene from the document, the document from
    // the model, then the model itself. After that the lock goes before the block it holds. In
    // another order something would keep a pointer to freed memory. A second call, as from the
    // destructor after a failed set-up, finds everything empty and does nothing.
    if (model) {
        scene.SetDocument(nullptr);
        document.SetModel(nullptr);
        model.reset();
    }
    modelLock.reset();
    modelBlock.reset();
}

// ---- Response table and paint ----

const TResponseTable& TMoleculeWindow::GetResponseTable() const
{
    using namespace MenuCommand;
    // The table is static, so it is built at the first call and shared from then on; what it does
    // not list is looked up in TWindow's table. Where one handler stands for several commands, as
    // with CMStyle, CMColour and CMLabels, it has to tell them apart by the command's number. The
    // RecentFile rows, from + 0 to + 7, must match RecentFileCount, which is 8: a longer list
    // would need more rows here, or its last entries would do nothing.
    static const TResponseTable table(&TWindow::GetResponseTable(),
        {
            OnCommand<&TMoleculeWindow::CMOpen>(Open),
            OnCommand<&TMoleculeWindow::CMSavePicture>(SavePicture),
            OnCommand<&TMoleculeWindow::CMSaveView>(SaveView),
            OnCommand<&TMoleculeWindow::CMApplyView>(ApplyView),
            OnCommand<&TMoleculeWindow::CMRunScript>(RunScript),
            OnCommand<&TMoleculeWindow::CMExit>(Exit),
            OnCommand<&TMoleculeWindow::CMAbout>(About),
            OnCommand<&TMoleculeWindow::CMCopy>(Copy),
            OnCommand<&TMoleculeWindow::CMBackground>(Background),
            OnCommand<&TMoleculeWindow::CMSurface>(MenuCommand::Surface),
            OnCommand<&TMoleculeWindow::CMViewRight>(ViewRight),
            OnCommand<&TMoleculeWindow::CMViewLeft>(ViewLeft),
            OnCommand<&TMoleculeWindow::CMViewTop>(ViewTop),
            OnCommand<&TMoleculeWindow::CMViewBottom>(ViewBottom),
            OnCommand<&TMoleculeWindow::CMViewFront>(ViewFront),
            OnCommand<&TMoleculeWindow::CMViewBack>(ViewBack),
            OnCommand<&TMoleculeWindow::CMDrawLines>(DrawLines),
            OnCommand<&TMoleculeWindow::CMAnimate>(Animate),
            OnCommand<&TMoleculeWindow::CMZoomOut>(ZoomOut),
            OnCommand<&TMoleculeWindow::CMZoomIn>(ZoomIn),
            OnCommand<&TMoleculeWindow::CMZoomNormal>(ZoomNormal),
            OnCommand<&TMoleculeWindow::CMDither>(Dither),
            OnCommand<&TMoleculeWindow::CM256Colour>(Colour256),
            OnCommand<&TMoleculeWindow::CMTrueColour>(MenuCommand::TrueColour),
            OnCommand<&TMoleculeWindow::CMStyle>(StyleSpacefill),
            OnCommand<&TMoleculeWindow::CMStyle>(StyleBallStick),
            OnCommand<&TMoleculeWindow::CMStyle>(StyleSticks),
            OnCommand<&TMoleculeWindow::CMStyle>(StyleWireframe),
            OnCommand<&TMoleculeWindow::CMColour>(ColourElement),
            OnCommand<&TMoleculeWindow::CMColour>(ColourChain),
            OnCommand<&TMoleculeWindow::CMColour>(ColourResidue),
            OnCommand<&TMoleculeWindow::CMColour>(ColourBFactor),
            OnCommand<&TMoleculeWindow::CMColour>(ColourRainbow),
            OnCommand<&TMoleculeWindow::CMColour>(ColourModel),
            OnCommand<&TMoleculeWindow::CMStop>(Stop),
            OnCommand<&TMoleculeWindow::CMHelp>(Help),
            OnCommand<&TMoleculeWindow::CMFileFormat>(FileFormat),
            OnCommand<&TMoleculeWindow::CMNextMolecule>(NextMolecule),
            OnCommand<&TMoleculeWindow::CMPreviousMolecule>(PreviousMolecule),
            OnCommand<&TMoleculeWindow::CMPlayFrames>(PlayFrames),
            OnCommand<&TMoleculeWindow::CMSelect>(Select),
            OnCommand<&TMoleculeWindow::CMHideSelected>(HideSelected),
            OnCommand<&TMoleculeWindow::CMShowAll>(ShowAll),
            OnCommand<&TMoleculeWindow::CMHideHydrogens>(HideHydrogens),
            OnCommand<&TMoleculeWindow::CMHideWaters>(HideWaters),
            OnCommand<&TMoleculeWindow::CMClearMeasurements>(ClearMeasurements),
            OnCommand<&TMoleculeWindow::CMLabels>(LabelsNone),
            OnCommand<&TMoleculeWindow::CMLabels>(LabelsElement),
            OnCommand<&TMoleculeWindow::CMLabels>(LabelsAtomName),
            OnCommand<&TMoleculeWindow::CMLabels>(LabelsResidue),
            OnCommand<&TMoleculeWindow::CMLabels>(LabelsSerial),
            OnCommand<&TMoleculeWindow::CMPickList>(PickList),
            OnCommand<&TMoleculeWindow::CMMeasureFrames>(MeasureFrames),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 1),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 2),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 3),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 4),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 5),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 6),
            OnCommand<&TMoleculeWindow::CMRecentFile>(RecentFile + 7),
            OnMessage<&TMoleculeWindow::WMSize>(WM_SIZE),
            OnMessage<&TMoleculeWindow::WMQueryNewPalette>(WM_QUERYNEWPALETTE),
            OnMessage<&TMoleculeWindow::WMPaletteChanged>(WM_PALETTECHANGED),
            OnMessage<&TMoleculeWindow::WMTimer>(WM_TIMER),
            OnMessage<&TMoleculeWindow::WMCtlColor>(WM_CTLCOLOR),
            OnMessage<&TMoleculeWindow::WMLButtonDown>(WM_LBUTTONDOWN),
            OnMessage<&TMoleculeWindow::WMMouseMove>(WM_MOUSEMOVE),
            OnMessage<&TMoleculeWindow::WMLButtonUp>(WM_LBUTTONUP),
            OnMessage<&TMoleculeWindow::WMDestroy>(WM_DESTROY),
            OnMessage<&TMoleculeWindow::WMDropFiles>(WM_DROPFILES),
            OnMessage<&TMoleculeWindow::WMFinishStartRead>(FinishStartReadMessage),
            OnMessage<&TMoleculeWindow::WMKeyDown>(WM_KEYDOWN),
            OnMessage<&TMoleculeWindow::WMMouseWheel>(WM_MOUSEWHEEL),
        });
    return table;
}

// Drawing is left to the scene; the paint structure is not used, so the scene is not told which
// part needs repainting.
void TMoleculeWindow::Paint(HDC dc, PAINTSTRUCT&) { scene.Paint(dc); }

// ---- The model reader's host ----

void TMoleculeWindow::ResetRenderStatistics() { scene.ResetRenderStatistics(); }

void TMoleculeWindow::ShowMessage(const char* text, const char* caption, std::uint16_t style)
{
    MessageBox(HWindow, text, caption, style);
}

// This is the reader's form of the call and acts on the main bar; the overload with a menu does
// the work.
void TMoleculeWindow::EnableModelCommands(std::uint16_t flag) { EnableModelCommands(mainMenu, flag); }

// The leading :: is needed: without it the name would find this member, which takes one argument,
// and hide the free function.
void TMoleculeWindow::ShowTip(std::uint16_t bit) { ::ShowTip(bit, settings.fyi); }

void TMoleculeWindow::EnableModelCommands(HMENU menu, UINT flag)
{
    // Both lists end with a 0, so a new command must be put before it to be reached.
    for (const UINT* id = ModelCommandIds; *id != 0; ++id)
        EnableMenuItem(menu, *id, flag);
    for (const UINT* id = MoreModelCommandIds; *id != 0; ++id)
        EnableMenuItem(menu, *id, flag);
    // The loops may just have enabled the 256 colour command, so a display too poor for it has it
    // greyed again. The count is a power of two or the saturated maximum, so below 255 means 128
    // or fewer, in agreement with the test for 256 in SetupWindow.
    if (deviceColours < 255)
        EnableMenuItem(menu, MenuCommand::Colour256, MF_GRAYED);
    // The colour checks are refreshed just when the main bar was changed, not for another menu
    // passed in.
    if (menu == mainMenu)
        ShowColourChecks();
}

// ---- WM_SIZE ----

void TMoleculeWindow::WMSize(TMessage& message) { ResizePicture(message.Lo(), message.Hi()); }

void TMoleculeWindow::ResizePicture(int clientWidth, int clientHeight)
{
    // The scene makes the picture for the new size and reports how that went. Running out of
    // memory is the one outcome the user is told about.
    const SizeOutcome outcome = scene.SetSize(clientWidth, clientHeight, settings.background, settings.solid);
    if (outcome == SizeOutcome::OutOfMemory)
        MessageBox(HWindow, NoPictureMemoryMessage, PictureTitle, MB_ICONEXCLAMATION);
}

// ---- Palette messages ----

bool TMoleculeWindow::RealizeWindowPalette()
{
    const WindowDC dc(HWindow);
    // FALSE asks for the palette as a foreground one, which gives it first claim on the system's
    // colours while the window is active.
    SelectPalette(dc.dc(), scene.Palette(), FALSE);
    // RealizePalette returns how many entries were mapped differently. If there are any, the
    // pixels on the screen stand for other colours and the picture is painted again, without
    // erasing, so that the black background does not flash.
    const bool changed = RealizePalette(dc.dc()) != 0;
    if (changed)
        InvalidateRect(HWindow, nullptr, FALSE);
    return changed;
}

void TMoleculeWindow::WMQueryNewPalette(TMessage& message)
{
    // In the other modes the result is left untouched, as no palette was realised.
    if (scene.Mode() == ColourMode::Palette256)
        message.Result = RealizeWindowPalette() ? 1 : 0;
}

void TMoleculeWindow::WMPaletteChanged(TMessage& message)
{
    // Realising again after our own realisation would start an endless exchange of messages.
    if (scene.Mode() == ColourMode::Palette256 && HWND(message.WParam) != HWindow)
        (void)RealizeWindowPalette();
}

// ---- Copy ----

void TMoleculeWindow::CMCopy(TMessage&)
{
    SphereCanvas& canvas = scene.Canvas();
    GlobalBuffer& picture = canvas.DibBitmap::Memory();
    // A size of 0 means there is no picture to copy; the clipboard then keeps what it had.
    const DWORD size = GlobalSize(picture.Handle());
    if (size == 0)
        return;
    // The copy is allocated before the clipboard is opened, so running out of memory here costs
    // the user nothing already on it.
    GlobalBuffer copy;
    if (!copy.Allocate(size, 1)) {
        MessageBox(HWindow, ClipboardMemoryMessage, MemoryTitle, MB_ICONHAND);
        return;
    }

    // From here on the clipboard's earlier contents are gone, whatever happens next.
    const OpenedClipboard clipboard(HWindow);
    // This needs the clipboard open, and it also makes this window its owner, which must come
    // before any data is set.
    EmptyClipboard();
    // The picture is read from here on; its buffers are unlocked on every way out.
    const CanvasBuffersUnlock unlockPicture(canvas);

    {
        const WindowDC windowDC(HWindow);
        const UniqueMemoryDC memoryDC(CreateCompatibleDC(windowDC.dc()));
        // The bitmap is made to match the window's context, not the memory one: a new memory
        // context holds a monochrome bitmap, and one compatible with it would have no colours.
        UniqueBitmap bitmap(CreateCompatibleBitmap(
            windowDC.dc(), scene.GetCamera().pictureWidth, scene.GetCamera().pictureHeight));
        if (!bitmap) {
            MessageBox(HWND(), ClipboardBitmapMessage, PictureTitle, MB_ICONEXCLAMATION);
            // The clipboard stays empty in this case, since it was cleared above and nothing has
            // been put on it yet.
            return;
        }
        const ObjectSelection selection(memoryDC.get(), bitmap.get());
        // The conversion matches the picture's colours against the window's palette.
        if (scene.Mode() == ColourMode::Palette256)
            SelectPalette(memoryDC.get(), scene.Palette(), FALSE);
        (void)canvas.Draw(memoryDC.get(), 0, 0, bitmap.get());
        // The clipboard owns what it took; a bitmap it refused is deleted here.
        if (SetClipboardData(CF_BITMAP, bitmap.get()))
            (void)bitmap.release();
    }

    {
        const GlobalBufferLock target(copy);
        const void* source = picture.Lock();
        if (source != nullptr && target.address() != nullptr)
            std::memcpy(target.address(), source, size);
    }
    // Unlocked by now: the clipboard frees the block later, which a locked block would refuse.
    SetClipboardData(CF_DIB, copy.Handle());
    copy.Free(true);

    // The palette goes along just in 256 colour mode, so that a program pasting the bitmap can
    // show its colours as they were here.
    if (scene.Mode() == ColourMode::Palette256) {
        HPALETTE made;
        if (!CreatePaletteFromColourTable(canvas.ColourTable(), made)) {
            // The bitmap and the picture block were offered before this point, so a failure here
            // costs the palette and not the whole copy.
            MessageBox(HWindow, ClipboardMemoryMessage, MemoryTitle, MB_ICONHAND);
            return;
        }
        // The new palette is deleted on leaving unless the clipboard took it; release is called
        // after success alone, because the clipboard owns the handle from then on.
        UniquePalette clipboardPalette(made);
        if (clipboardPalette && SetClipboardData(CF_PALETTE, clipboardPalette.get()))
            (void)clipboardPalette.release();
    }
}
