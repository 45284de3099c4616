// The main window's styles and colours: View|Style, View|True Colour and View|Colour, kept in the
// settings (ViewOptions.h); and the window following a script's size. See TMoleculeWindow.h.
#include "app/TMoleculeWindow.h"

#include "platform/win/UserMenu.h"
#include "resources/ResourceIds.h"

namespace {

constexpr UINT StyleIds[] = { MenuCommand::StyleSpacefill, MenuCommand::StyleBallStick,
    MenuCommand::StyleSticks, MenuCommand::StyleWireframe };
// In the order of ColourScheme from Element on.
constexpr UINT SchemeIds[]
    = { MenuCommand::ColourElement, MenuCommand::ColourChain, MenuCommand::ColourResidue,
          MenuCommand::ColourBFactor, MenuCommand::ColourRainbow, MenuCommand::ColourModel };
constexpr int FirstScheme = static_cast<int>(ColourScheme::Element);

// The schemes that read columns only a structure file has.
bool ReadsStructure(ColourScheme scheme)
{
    return scheme == ColourScheme::Element || scheme == ColourScheme::Chain || scheme == ColourScheme::Residue
        || scheme == ColourScheme::BFactor;
}

} // namespace

ColourScheme TMoleculeWindow::UsableScheme() const
{
    if (ReadsStructure(viewOptions.colourScheme) && !document.FromStructureFile())
        return ColourScheme::Default;
    return viewOptions.colourScheme;
}

void TMoleculeWindow::ShowColourChecks()
{
    const ColourMode mode = scene.Mode();
    CheckMenuItem(
        mainMenu, MenuCommand::Colour256, mode == ColourMode::Palette256 ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(mainMenu, MenuCommand::Dither, mode == ColourMode::Dither ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(
        mainMenu, MenuCommand::TrueColour, mode == ColourMode::TrueColour ? MF_CHECKED : MF_UNCHECKED);
    for (std::size_t k = 0; k < std::size(StyleIds); ++k)
        CheckMenuItem(
            mainMenu, StyleIds[k], static_cast<std::size_t>(scene.Style()) == k ? MF_CHECKED : MF_UNCHECKED);
    const int shown = static_cast<int>(ResolvedScheme(scene.Scheme(), document)) - FirstScheme;
    for (std::size_t k = 0; k < std::size(SchemeIds); ++k)
        CheckMenuItem(mainMenu, SchemeIds[k], static_cast<int>(k) == shown ? MF_CHECKED : MF_UNCHECKED);

    // The styles are grayed with the other model commands alone: their state says whether those are.
    const bool modelCommands
        = (GetMenuState(mainMenu, MenuCommand::StyleSpacefill, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))
        == 0;
    const bool trueColour = modelCommands && TrueColourAvailable();
    EnableMenuItem(mainMenu, MenuCommand::TrueColour, trueColour ? MF_ENABLED : MF_GRAYED);
    const bool structure = document.FromStructureFile();
    for (std::size_t k = 0; k < std::size(SchemeIds); ++k) {
        const auto scheme = static_cast<ColourScheme>(static_cast<int>(k) + FirstScheme);
        EnableMenuItem(mainMenu, SchemeIds[k],
            trueColour && (structure || !ReadsStructure(scheme)) ? MF_ENABLED : MF_GRAYED);
    }
}

void TMoleculeWindow::CMStyle(TMessage& message)
{
    const auto k = static_cast<std::size_t>(message.WParam - MenuCommand::StyleSpacefill);
    if (k >= std::size(StyleIds))
        return;
    viewOptions.style = static_cast<DrawStyle>(k);
    scene.SetStyle(viewOptions.style);
    ShowColourChecks();
    RedrawAndInvalidate();
}

void TMoleculeWindow::ChooseColourMode(ColourMode mode)
{
    if (mode != ColourMode::TrueColour)
        classicMode = mode;
    viewOptions.trueColour = mode == ColourMode::TrueColour;
    scene.SetColourMode(mode);
    ShowColourChecks();
    SwitchColourMode();
}

void TMoleculeWindow::CMTrueColour(TMessage&)
{
    if (!TrueColourAvailable())
        return;
    ChooseColourMode(scene.Mode() == ColourMode::TrueColour ? classicMode : ColourMode::TrueColour);
}

void TMoleculeWindow::CMColour(TMessage& message)
{
    const auto k = static_cast<std::size_t>(message.WParam - MenuCommand::ColourElement);
    if (k >= std::size(SchemeIds) || !TrueColourAvailable())
        return;
    viewOptions.colourScheme = static_cast<ColourScheme>(static_cast<int>(k) + FirstScheme);
    scene.SetColourScheme(UsableScheme());
    // A scheme shows only in true colour: choosing one asks for it.
    if (scene.Mode() != ColourMode::TrueColour) {
        ChooseColourMode(ColourMode::TrueColour);
        return;
    }
    ShowColourChecks();
    RedrawAndInvalidate();
}

void TMoleculeWindow::FitClientTo(int width, int height)
{
    RECT client {};
    GetClientRect(HWindow, &client);
    if (client.right != width || client.bottom != height) {
        RECT frame {};
        GetWindowRect(HWindow, &frame);
        MoveWindow(HWindow, frame.left, frame.top, width, height, TRUE);
        GetClientRect(HWindow, &client);
    }
    // A window that cannot take that size (maximised, or larger than the screen) keeps its own,
    // and the picture is made for what it has, as after any size change.
    const Camera& camera = scene.GetCamera();
    if (client.right != camera.pictureWidth - 1 || client.bottom != camera.pictureHeight - 1) {
        ResizePicture(client.right, client.bottom);
        InvalidateRect(HWindow, nullptr, TRUE);
    }
}
