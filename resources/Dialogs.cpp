// The dialog templates, positions and sizes in dialog units. The dialogs are modal popups with a
// caption, a system menu and a modal frame, in the 10-point "System" font. Static texts with id -1
// are labels that the program never addresses.
#include "platform/win/User.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceParts.h"

#include <utility>

namespace {

constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD ChildStyle = WS_CHILD | WS_VISIBLE;

DialogItemTemplate Label(const char* text, int id, int x, int y, int cx, int cy, DWORD align = SS_LEFT)
{
    return { "STATIC", text, id, x, y, cx, cy, ChildStyle | align };
}

DialogItemTemplate HorizontalBar(int id, int x, int y, int cx, int cy)
{
    return { "SCROLLBAR", "", id, x, y, cx, cy, ChildStyle | SBS_HORZ };
}

DialogItemTemplate PushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD extra = 0)
{
    return { "BUTTON", text, id, x, y, cx, cy, ChildStyle | BS_PUSHBUTTON | extra };
}

} // namespace

// The About box: the icon, the program's name centred beside it, and OK.
DialogResource AboutDialogResource()
{
    DialogTemplate about { "About OrbiTrax", 128, 70, 141, 115, DialogStyle, "System", 10,
        {
            { "STATIC", "IDI_MOLECULE", -1, 36, 4, 18, 20, ChildStyle | SS_ICON },
            Label("OrbiTrax", -1, 54, 7, 47, 9, SS_CENTER),
            PushButton("&OK", IDOK, 55, 98, 24, 14),
        } };
    return { AboutDialogId, std::move(about) };
}

// The Atom Surface dialog: four scroll bars with their value texts and labels, the preview
// sphere, OK and Cancel. The order of the items is the template's order, which the dialog's
// tab order and creation order follow.
DialogResource SurfaceDialogResource()
{
    using namespace SurfaceControl;
    DialogTemplate surface { "Atom Surface", 26, 81, 180, 91, DialogStyle, "System", 10,
        {
            HorizontalBar(AmbientBar, 7, 16, 79, 9),
            Label("0", AmbientText, 90, 16, 15, 9),
            Label("Ambient light", -1, 7, 6, 44, 8),
            HorizontalBar(ReflectBar, 7, 36, 79, 9),
            Label("0", ReflectText, 90, 36, 14, 9),
            Label("Reflected light", -1, 7, 26, 54, 8),
            HorizontalBar(HighlightBar, 7, 76, 79, 9),
            Label("0", HighlightText, 90, 76, 14, 9),
            Label("Highlight", -1, 7, 66, 61, 8),
            HorizontalBar(SpecularBar, 7, 56, 79, 9),
            Label("0", SpecularText, 90, 56, 15, 9),
            Label("Specular Light", -1, 7, 46, 61, 8),
            { "TSphere", "", Sphere, 107, 4, 66, 61, ChildStyle },
            PushButton("&OK", IDOK, 107, 70, 30, 14, WS_TABSTOP),
            PushButton("&Cancel", IDCANCEL, 142, 70, 31, 14, WS_TABSTOP),
        } };
    return { SurfaceDialogId, std::move(surface) };
}

// The progress window of a slow job (app/BackgroundJob.h): what the job does, two lines of it, and
// Cancel.
DialogResource ProgressDialogResource()
{
    DialogTemplate progress { "OrbiTrax", 40, 40, 180, 54, DialogStyle, "System", 10,
        {
            Label("", ProgressTextId, 8, 7, 164, 18),
            PushButton("&Cancel", IDCANCEL, 70, 33, 40, 14, WS_TABSTOP),
        } };
    return { ProgressDialogId, std::move(progress) };
}

// Edit|Select...: the expression, OK and Cancel. A mistake is reported over it and the text stays.
DialogResource SelectDialogResource()
{
    DialogTemplate select { "Select", 40, 40, 200, 58, DialogStyle, "System", 10,
        {
            Label("Atoms (for example: chain A and not water, within 5 of resname HEM):", -1, 7, 6, 186, 9),
            { "EDIT", "", SelectExpressionId, 7, 18, 186, 12, ChildStyle | ES_LEFT | WS_BORDER | WS_TABSTOP },
            PushButton("&OK", IDOK, 112, 37, 38, 14, WS_TABSTOP | BS_DEFPUSHBUTTON),
            PushButton("&Cancel", IDCANCEL, 155, 37, 38, 14, WS_TABSTOP),
        } };
    return { SelectDialogId, std::move(select) };
}
