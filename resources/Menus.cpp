// The menu bars. No item is checked or grayed here: the main window sets those states itself.
// An ampersand marks the underlined letter; the text after a tab is shown right-aligned.
#include "platform/win/UserMenu.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceParts.h"

#include <utility>

namespace {

// The id is what the menu sends in WM_COMMAND when the item is chosen; zero flags and an empty
// item list set a command apart from a separator and a popup.
MenuItemTemplate Command(const char* text, UINT id) { return { text, id, 0, {} }; }
// Null text and id 0 are enough here, since MF_SEPARATOR makes the line and it cannot be chosen.
MenuItemTemplate Separator() { return { nullptr, 0, MF_SEPARATOR, {} }; }
// A popup opens its items and sends no command of its own, so its id is 0. A popup among the items
// nests, as From does inside View; flags serves the bar, where Help passes MF_HELP.
MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items, UINT flags = 0)
{
    return { text, 0, flags, std::move(items) };
}

} // namespace

// The tree is built from the inside out: the inner Command and Popup calls return finished items
// that the outer Popup takes as its list. The order written here is the order shown. About stands
// in both File and Help with one id, so a handler sees the same command from either; Dither and
// 256 colour stand under Edit, while the third colour mode is a command of View.
MenuResource MoleculeMenuResource()
{
    using namespace MenuCommand;
    // The marked letters differ within a popup, so that a letter picks one item at once: in File,
    // Save View has V and Apply View therefore w. A key named after a tab is text alone and must
    // be handled elsewhere to work.
    MenuTemplate bar { {
        Popup("&File",
            { Command("&Open...", Open), Command("&Save Picture...\tCtrl+S", SavePicture),
                Command("Save &View...", SaveView), Command("Apply Vie&w...", ApplyView),
                Command("R&un Script...", RunScript), Separator(),
                Command("&Next Molecule\tCtrl+PgDown", NextMolecule),
                Command("P&revious Molecule\tCtrl+PgUp", PreviousMolecule), Separator(),
                Command("E&xit", Exit), Separator(), Command("&About", About) }),
        Popup("&Edit",
            { Command("&Copy", Copy), Separator(), Command("&Surface", Surface),
                Popup("C&olours", { Command("&Dither", Dither), Command("&256 colour", Colour256) }),
                Command("&Background", Background), Separator(), Command("Se&lect...", Select),
                Command("&Hide Selected", HideSelected), Command("Show &All", ShowAll),
                Command("Clear &Measurements", ClearMeasurements) }),
        Popup("&View",
            { Popup("&From",
                  { Command("&Right\t+X", ViewRight), Command("&Left\t-X", ViewLeft),
                      Command("&Top\t+Y", ViewTop), Command("&Bottom\t-Y", ViewBottom),
                      Command("&Front\t+Z", ViewFront), Command("B&ack\t-Z", ViewBack) }),
                Popup("&Zoom",
                    { Command("&Out", ZoomOut), Command("&In", ZoomIn), Command("&Normal", ZoomNormal) }),
                Command("&Animate", Animate), Command("&Draw Lines", DrawLines), Separator(),
                Popup("&Style",
                    { Command("&Spacefill\tCtrl+1", StyleSpacefill),
                        Command("&Ball and Stick\tCtrl+2", StyleBallStick),
                        Command("S&ticks\tCtrl+3", StyleSticks),
                        Command("&Wireframe\tCtrl+4", StyleWireframe) }),
                Command("Tr&ue Colour\tCtrl+T", MenuCommand::TrueColour),
                Popup("&Colour",
                    { Command("&Element", ColourElement), Command("&Chain", ColourChain),
                        Command("&Residue", ColourResidue), Command("&B-factor", ColourBFactor),
                        Command("R&ainbow", ColourRainbow), Command("&Model", ColourModel) }),
                Separator(), Command("&Play Frames", PlayFrames), Separator(),
                Popup("La&bels",
                    { Command("&None", LabelsNone), Command("&Element", LabelsElement),
                        Command("&Atom Name", LabelsAtomName), Command("&Residue", LabelsResidue),
                        Command("&Serial", LabelsSerial) }),
                Command("Hide &Hydrogens", HideHydrogens), Command("Hide &Waters", HideWaters),
                Command("Picked A&toms...", PickList),
                Command("Measurements over F&rames...", MeasureFrames) }),
        // The help menu sits at the right end of the bar.
        Popup("&Help",
            { Command("&Help", Help), Command("&File Format", FileFormat), Separator(),
                Command("A&bout", About) },
            MF_HELP),
    } };
    return { IDM_MOLECULE, std::move(bar) };
}

// While the molecule spins, the bar holds this one command and nothing else.
MenuResource StopMenuResource() { return { IDM_STOP, { { Command("&Stop!", MenuCommand::Stop) } } }; }
