// Files of several records in the window: playing and stepping the frames of a trajectory,
// browsing the molecules of an SD file of different molecules. See TMoleculeWindow.h.
//
// The document holds the frames (Document::GoTo); the window shows the record, keeps the title
// saying which it is, and plays on a timer of its own, so the spin of Animate goes on beside it.
#include "app/TMoleculeWindow.h"

#include "platform/win/UserMenu.h"
#include "resources/ResourceIds.h"

bool TMoleculeWindow::HasMolecules() const { return document.Kind() == FrameSetKind::Molecules; }

bool TMoleculeWindow::ShowRecord(std::size_t k)
{
    if (!model || model->placeCount == 0)
        return false;
    const bool molecules = HasMolecules();
    const FrameStatus status = document.GoTo(k);
    if (!status.ok) {
        StopPlaying();
        MessageBox(HWindow, status.message.c_str(), FrameErrorTitle, MB_ICONEXCLAMATION);
        return false;
    }
    // A molecule comes with a fit of its own: the zoom step is fitted anew, as after Open.
    if (molecules) {
        ApplyViewOptions();
        scene.SetZoomStep(scene.GetCamera().zoomLevel);
    }
    const bool drawn = scene.Redraw(settings.solid);
    InvalidateRect(HWindow, nullptr, !drawn);
    if (!drawn)
        ReportNoPictureMemory();
    ShowTitle();
    return true;
}

void TMoleculeWindow::CMNextMolecule(TMessage&)
{
    if (HasMolecules() && document.Shown() + 1 < document.FrameCount())
        (void)ShowRecord(document.Shown() + 1);
}

void TMoleculeWindow::CMPreviousMolecule(TMessage&)
{
    if (HasMolecules() && document.Shown() > 0)
        (void)ShowRecord(document.Shown() - 1);
}

void TMoleculeWindow::StopPlaying()
{
    playTimer.reset();
    CheckMenuItem(mainMenu, MenuCommand::PlayFrames, MF_UNCHECKED);
}

void TMoleculeWindow::CMPlayFrames(TMessage&)
{
    if (playTimer) {
        StopPlaying();
        return;
    }
    if (HasMolecules() || document.FrameCount() < 2)
        return;
    WindowTimer timer(HWindow, PlayTimerId, PlayPeriod);
    if (!timer) {
        MessageBox(HWindow, TimerMessage, TimerTitle, MB_ICONEXCLAMATION);
        return;
    }
    playTimer = std::move(timer);
    CheckMenuItem(mainMenu, MenuCommand::PlayFrames, MF_CHECKED);
}

void TMoleculeWindow::PlayStep()
{
    if (scene.NoPicture())
        return;
    const std::size_t count = document.FrameCount();
    std::size_t next = document.Shown() + 1;
    if (next >= count) {
        // The index may not have reached the end yet: wait for it rather than start again.
        if (!document.FramesComplete())
            return;
        next = 0;
    }
    (void)ShowRecord(next);
}
