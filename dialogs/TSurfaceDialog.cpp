// The Atom Surface dialog. See TSurfaceDialog.h for the contract.
#include "dialogs/TSurfaceDialog.h"

#include "dialogs/DialogLook.h"
#include "dialogs/TSphere.h"
#include "resources/ResourceIds.h"

#include <cstdio>

namespace {

// Four characters and the terminator; every value the settings file accepts for these four has
// at most three digits.
constexpr int ValueTextLength = 5;

// One row per value; the same index also selects bars, texts and working, so a new value needs its
// row at the enum's place.
struct ValueControls {
    int bar;
    int text;
    int minimum;
    int maximum;
};

// In the order of TSurfaceDialog::Value.
constexpr ValueControls Controls[TSurfaceDialog::ValueCount] = {
    { SurfaceControl::AmbientBar, SurfaceControl::AmbientText, 0, 255 },
    { SurfaceControl::ReflectBar, SurfaceControl::ReflectText, 0, 255 },
    { SurfaceControl::SpecularBar, SurfaceControl::SpecularText, 0, 255 },
    { SurfaceControl::HighlightBar, SurfaceControl::HighlightText, 1, 16 },
};

} // namespace

// edited is kept by reference and must outlive the dialog. The children get their parent here;
// their windows follow in SetupWindow.
TSurfaceDialog::TSurfaceDialog(TWindow* parent, ResourceId resource, Lighting& edited, ColourMode mode)
    : TDialog(parent, resource)
    , settings(edited)
{
    preview = new TSphere(this, SurfaceControl::Sphere, mode);
    for (int v = 0; v < ValueCount; ++v) {
        bars[v] = new TScrollBar(this, Controls[v].bar);
        texts[v] = new TStatic(this, Controls[v].text, ValueTextLength);
    }
}

void TSurfaceDialog::SetupWindow()
{
    // First, because the calls below act on the children's windows, which the base set-up creates.
    TDialog::SetupWindow();
    working[Ambient] = settings.ambient;
    working[Reflected] = settings.reflect;
    working[Specular] = settings.specular;
    working[Highlight] = settings.highlight;
    preview->light = TSphere::LightVector { settings.lightX, settings.lightY, settings.lightZ };
    UpdatePreview();
    for (int v = 0; v < ValueCount; ++v) {
        bars[v]->SetRange(Controls[v].minimum, Controls[v].maximum);
        bars[v]->SetPosition(working[v]);
    }
    // Working values rather than positions: a stored ambient of 300 shows as 300 beside a thumb at
    // 255, and the first scroll that is not a thumb track, on any bar, takes 255 over.
    ShowWorkingValues();
}

void TSurfaceDialog::WMHScroll(TMessage& message)
{
    TDialog::WMHScroll(message);
    // Dragging from 100 to 140 leaves the working value at 100 until a notification other than a
    // track arrives, while the text already reads 140.
    if (message.WParam != SB_THUMBTRACK) {
        bool changed = false;
        for (int v = 0; v < ValueCount; ++v) {
            // Thumb positions lie in the bars' ranges, which fit 16 bits.
            const auto position = static_cast<std::int16_t>(bars[v]->GetPosition());
            if (position != working[v]) {
                working[v] = position;
                changed = true;
            }
        }
        // Re-shading rebuilds the shade tables, so a notification that moved no thumb, such as an
        // arrow press at the end of a bar, skips it.
        if (changed)
            UpdatePreview();
    }
    ShowPositions();
}

void TSurfaceDialog::WMCtlColor(TMessage& message)
{
    switch (message.Hi()) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
    case CTLCOLOR_DLG:
    case CTLCOLOR_STATIC:
        message.Result
            = HookReplyResult(CMDLGHOOK(message.Receiver, message.Message, message.WParam, message.LParam));
        break;
    default: // the preset result 1 stands: no brush, the default colours
        break;
    }
}

void TSurfaceDialog::Ok(TMessage&)
{
    // The one place that writes to the lighting. The light is read from the preview because clicks
    // change it there; background is not edited here.
    settings.ambient = working[Ambient];
    settings.reflect = working[Reflected];
    settings.specular = working[Specular];
    settings.highlight = working[Highlight];
    settings.lightX = preview->light.x;
    settings.lightY = preview->light.y;
    settings.lightZ = preview->light.z;
    CloseWindow(IDOK);
}

const TResponseTable& TSurfaceDialog::GetResponseTable() const
{
    // Built at the first call and shared by all dialogs of this class; messages not listed go on
    // to TDialog's table.
    static const TResponseTable table(&TDialog::GetResponseTable(),
        {
            OnMessage<&TSurfaceDialog::WMHScroll>(WM_HSCROLL),
            OnMessage<&TSurfaceDialog::WMCtlColor>(WM_CTLCOLOR),
            OnCommand<&TSurfaceDialog::Ok>(IDOK),
        });
    return table;
}

void TSurfaceDialog::UpdatePreview()
{
    preview->SetSurface(
        working[Ambient], working[Reflected], working[Specular], working[Highlight], settings.background);
}

void TSurfaceDialog::ShowNumber(Value value, int number)
{
    // Room for the longest 32-bit int, -2147483648, with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    texts[value]->SetText(text);
}

void TSurfaceDialog::ShowWorkingValues()
{
    for (int v = 0; v < ValueCount; ++v)
        ShowNumber(static_cast<Value>(v), working[v]);
}

void TSurfaceDialog::ShowPositions()
{
    for (int v = 0; v < ValueCount; ++v)
        ShowNumber(static_cast<Value>(v), bars[v]->GetPosition());
}
