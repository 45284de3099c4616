// TSurfaceDialog: the "Atom Surface" dialog (template 15000), which edits the four surface values
// and the light direction on copies, with the preview sphere beside its scroll bars.
//
// Controls: scroll bars for ambient (15003, 0..255), reflected (15006, 0..255), specular (15008,
// 0..255) and highlight (15009, 1..16), each with the window library's steps (line 1, page 10),
// and a value text beside each (15002, 15004, 15007, 15010); the TSphere preview (15001), built
// for the main window's colour mode. The dialog reads ambient, reflect, specular, highlight, the
// light vector and background from the lighting it edits at set-up; nothing reaches it before Ok.
//
// Set-up: the working values and the preview's light come from the settings, the preview gets
// SetSurface, each bar its range (no redraw) and the working value as its thumb (clamped by the
// bar), each text the working value as "%d" (so a value outside the range shows as it is).
//
// A scroll notification moves the thumb first (the library's default). Then, unless it is a thumb
// track, every thumb that differs from its working value becomes the working value, and the
// preview is re-shaded once when anything changed. Last, each text shows its thumb's position, so
// a dragged number follows the mouse while the preview catches up on release.
//
// Ok stores the working values and the preview's light vector in the lighting and closes with
// IDOK; Cancel (the library's) closes with IDCANCEL and stores nothing. Control colours: kinds 1,
// 2, 4 and 6 get CMDLGHOOK's rule and reply; buttons and scroll bars are left with the library's
// preset result 1, which names no brush, so they keep their default colours.
#pragma once

#include "imaging/ColourMode.h"
#include "imaging/Lighting.h"
#include "platform/owl/TDialog.h"
#include "platform/owl/TScrollBar.h"
#include "platform/owl/TStatic.h"

#include <cstdint>

class TSphere;

class TSurfaceDialog : public TDialog {
public:
    // Which value: the order in which the dialog walks them.
    enum Value { Ambient, Reflected, Specular, Highlight, ValueCount };

    TSurfaceDialog(TWindow* parent, ResourceId resource, Lighting& edited, ColourMode mode);

    void SetupWindow() override;
    void Ok(TMessage& message) override;
    void WMHScroll(TMessage& message);
    void WMCtlColor(TMessage& message);
    const TResponseTable& GetResponseTable() const override;

    TSphere& Preview() const { return *preview; }
    TScrollBar& Bar(Value value) const { return *bars[value]; }
    TStatic& Text(Value value) const { return *texts[value]; }
    std::int16_t Working(Value value) const { return working[value]; }

private:
    void ShowPositions();
    void ShowWorkingValues();
    void ShowNumber(Value value, int number);
    void UpdatePreview();

    // The child objects belong to the dialog: the window library deletes them with it.
    TScrollBar* bars[ValueCount] = {};
    TStatic* texts[ValueCount] = {};
    TSphere* preview = nullptr;
    std::int16_t working[ValueCount] = {};
    Lighting& settings; // what the dialog edits (the Surface command's copy)
};
