// The main window's menu commands: Open, Exit, About, the view directions, the zoom steps, Draw
// Lines, the two colour modes, Surface and Background (carried out by the dialogs) and the help
// topics; and the grey look of the system dialogs the window owns. See TMoleculeWindow.h.
//
// Every command that changes the view ends the same way: clear the picture to the background
// index, render, and invalidate with erasing so that Paint shows it.
#include "app/TMoleculeWindow.h"

#include "dialogs/BackgroundCommand.h"
#include "dialogs/DialogLook.h"
#include "dialogs/SurfaceCommand.h"

#include "platform/owl/TApplication.h"
#include "platform/owl/TDialog.h"
#include "platform/win/Commdlg.h"
#include "platform/win/UserMenu.h"
#include "resources/ResourceIds.h"

#include <cstdio>

void TMoleculeWindow::RedrawAndInvalidate()
{
    const bool drawn = scene.Redraw(settings.solid);
    InvalidateRect(HWindow, nullptr, TRUE);
    if (!drawn)
        ReportNoPictureMemory();
}

void TMoleculeWindow::ReportNoPictureMemory()
{
    MessageBox(HWindow, NoPictureMemoryMessage, PictureTitle, MB_ICONEXCLAMATION);
}

bool TMoleculeWindow::RunFileDialog(OPENFILENAME& record, bool save)
{
    const TApplication* application = GetApplicationObject();
    const HINSTANCE instance = application ? application->hInstance : HINSTANCE();
    const UniqueProcInstance hook(MakeProcInstance(&CMDLGHOOK, instance));
    record.hwndOwner = HWindow;
    record.lpfnHook = hook.get();
    if ((save ? GetSaveFileName(&record) : GetOpenFileName(&record)) == 1)
        return true;
    if (const DWORD error = CommDlgExtendedError(); error != 0) {
        char text[64];
        std::snprintf(text, sizeof text, save ? SaveDialogErrorFormat : OpenDialogErrorFormat,
            static_cast<unsigned long>(error));
        MessageBox(HWindow, text, OpenDialogErrorTitle, MB_ICONHAND);
    }
    return false;
}

void TMoleculeWindow::CMOpen(TMessage&)
{
    char fileName[OpenFileBufferSize] = {};
    OPENFILENAME record;
    record.lpstrFilter = OpenFilter;
    record.nFilterIndex = 1;
    record.lpstrFile = fileName;
    record.nMaxFile = OpenFileBufferSize;
    record.lpstrTitle = OpenTitle;
    record.Flags = OpenFlags;
    record.lpstrDefExt = OpenDefaultExtension;
    if (RunFileDialog(record, false))
        OpenFile(fileName);
}

void TMoleculeWindow::OpenFile(const char* path)
{
    NoteModelFile(path, ReadOffThread(HWindow, path, document, *this));
    ShowOpenedFile();
}

void TMoleculeWindow::ShowOpenedFile()
{
    // Refits for the current zoom step; the rotation is kept.
    scene.SetZoomStep(scene.GetCamera().zoomLevel);
    const bool drawn = scene.Redraw(settings.solid);
    InvalidateRect(HWindow, nullptr, TRUE);
    if (!drawn)
        ReportNoPictureMemory();
}

void TMoleculeWindow::CMExit(TMessage&) { CloseWindow(); }

void TMoleculeWindow::CMAbout(TMessage&)
{
    if (TApplication* application = GetApplicationObject())
        (void)application->ExecDialog(new TDialog(this, AboutDialogId));
}

// ---- View directions and zoom ----

void TMoleculeWindow::ViewFrom(ViewSide side)
{
    const bool drawn = scene.ViewFrom(side, settings.solid);
    InvalidateRect(HWindow, nullptr, TRUE);
    if (!drawn)
        ReportNoPictureMemory();
}

void TMoleculeWindow::CMViewRight(TMessage&) { ViewFrom(ViewSide::Right); }
void TMoleculeWindow::CMViewLeft(TMessage&) { ViewFrom(ViewSide::Left); }
void TMoleculeWindow::CMViewTop(TMessage&) { ViewFrom(ViewSide::Top); }
void TMoleculeWindow::CMViewBottom(TMessage&) { ViewFrom(ViewSide::Bottom); }
void TMoleculeWindow::CMViewFront(TMessage&) { ViewFrom(ViewSide::Front); }
void TMoleculeWindow::CMViewBack(TMessage&) { ViewFrom(ViewSide::Back); }

// Without a picture, or at the zoom limit, nothing is redrawn.
void TMoleculeWindow::Zoom(ZoomStep step)
{
    if (!scene.Zoom(step, settings.solid))
        return;
    InvalidateRect(HWindow, nullptr, TRUE);
    if (scene.NoPicture())
        ReportNoPictureMemory();
}

void TMoleculeWindow::CMZoomOut(TMessage&) { Zoom(ZoomStep::Out); }
void TMoleculeWindow::CMZoomIn(TMessage&) { Zoom(ZoomStep::In); }
void TMoleculeWindow::CMZoomNormal(TMessage&) { Zoom(ZoomStep::Normal); }

// ---- Lines and colour modes ----

// The lines are drawn over the picture when it is painted: no render.
void TMoleculeWindow::CMDrawLines(TMessage&)
{
    if (scene.LineOn()) {
        CheckMenuItem(mainMenu, MenuCommand::DrawLines, MF_UNCHECKED);
        scene.SetLineOn(false);
    } else {
        CheckMenuItem(mainMenu, MenuCommand::DrawLines, MF_CHECKED);
        scene.SetLineOn(true);
    }
    InvalidateRect(HWindow, nullptr, TRUE);
}

void TMoleculeWindow::CMDither(TMessage&) { ChooseColourMode(ColourMode::Dither); }

void TMoleculeWindow::CM256Colour(TMessage&) { ChooseColourMode(ColourMode::Palette256); }

// The picture is rebuilt in the new mode at the client size it has, as the size response
// rebuilds it.
void TMoleculeWindow::SwitchColourMode()
{
    ResizePicture(scene.GetCamera().pictureWidth - 1, scene.GetCamera().pictureHeight - 1);
    InvalidateRect(HWindow, nullptr, TRUE);
}

// ---- The lighting and colour dialogs ----

// OK relights and renders once, also without a change.
void TMoleculeWindow::CMSurface(TMessage&)
{
    // The preview has no true colour of its own: its 256 colours show the shades exactly too.
    const ColourMode preview = scene.Mode() == ColourMode::TrueColour ? ColourMode::Palette256 : scene.Mode();
    const std::optional<Lighting> lighting = RunSurfaceCommand(*this, settings, preview, settings.fyi);
    if (!lighting)
        return;
    static_cast<Lighting&>(settings) = *lighting;
    const bool drawn = scene.Relight(settings, settings.solid);
    InvalidateRect(HWindow, nullptr, TRUE);
    if (!drawn)
        ReportNoPictureMemory();
}

void TMoleculeWindow::CMBackground(TMessage&)
{
    const std::optional<COLORREF> colour = ChooseBackground(HWindow, settings.background);
    if (!colour)
        return;
    settings.background = *colour;
    const bool drawn = scene.SetBackground(settings.background, settings.solid);
    InvalidateRect(HWindow, nullptr, TRUE);
    if (!drawn)
        ReportNoPictureMemory();
}

// The system's dialogs that the window owns get the grey look too.
void TMoleculeWindow::WMCtlColor(TMessage& message) { MainWindowCtlColor(message); }

// ---- Help ----

void TMoleculeWindow::CMHelp(TMessage&) { WinHelp(HWindow, HelpFileName, HELP_CONTEXT, HelpContextUsing); }

void TMoleculeWindow::CMFileFormat(TMessage&)
{
    WinHelp(HWindow, HelpFileName, HELP_CONTEXT, HelpContextFileFormat);
}
