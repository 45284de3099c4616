// Asking the molecule: the tooltip over an atom, clicks that select and measure, labels, the
// selection expression, hiding, and the list of picked atoms and measurements. See
// TMoleculeWindow.h.
//
// Picking is the scene's (Scene::AtomAt: the sphere the pixel shows, by the rasteriser's own depth
// rule; the tooltip takes Scene::PrimitiveAt, which names a bond's cylinder too); what is selected, hidden,
// labelled and measured is the document's; the marks, labels and measurements are drawn over the picture when
// it is painted, so a click only repaints.
#include "app/TMoleculeWindow.h"

#include "app/TTextDialog.h"
#include "platform/win/Host.h"
#include "platform/win/UserMenu.h"
#include "resources/ResourceIds.h"
#include "selection/Measure.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Coordinates with three decimals, as a person reads them off a structure file.
std::string Coordinates(double x, double y, double z)
{
    // Gives, for example, "1.500, -2.000, 0.250 Å": the two escaped bytes are the UTF-8 form of Å.
    char text[96];
    std::snprintf(text, sizeof text, "%.3f, %.3f, %.3f \xC3\x85", x, y, z);
    return text;
}

// Walks the table up to the entry whose name is null; an index without an entry gives "?", so the
// result can always be printed with %s.
const char* ColourText(std::int16_t index)
{
    for (const ColourName* c = ColourNames; c->name != nullptr; ++c)
        if (c->index == index)
            return c->name;
    return "?";
}

// Pairs each label command with the kind it sets. CMLabels uses the one table both to move the
// check mark and to choose the kind, so a new kind of label needs a row here.
constexpr struct {
    UINT id;
    LabelKind kind;
} LabelCommands[] = {
    { MenuCommand::LabelsNone, LabelKind::None },
    { MenuCommand::LabelsElement, LabelKind::Element },
    { MenuCommand::LabelsAtomName, LabelKind::AtomName },
    { MenuCommand::LabelsResidue, LabelKind::Residue },
    { MenuCommand::LabelsSerial, LabelKind::Serial },
};

// "bond C1 (C) - O2 (O)" and its length, from what the file says of the two atoms.
std::string BondDescription(const Document& document, std::int64_t line)
{
    const MoleculeModel* shown = document.Model();
    // The index comes from the picture under the pointer; without a model, or outside the model's
    // lines, the empty text means no tip.
    if (shown == nullptr || line < 0 || line >= shown->lineCount)
        return {};
    const AtomLine bond = shown->lines[line];
    // Falls back step by step: "C1 (C)" with name and element, "C1" or "C" with only one of them,
    // "atom 12" with neither.
    const auto name = [&](std::int64_t place) {
        const PickRecord record = document.Describe(place);
        std::string text = record.name ? *record.name : std::string();
        if (record.element)
            text += text.empty() ? *record.element : " (" + *record.element + ")";
        return text.empty() ? "atom " + std::to_string(document.NumberOfPlace(place)) : text;
    };
    std::string text = "bond " + name(bond.first) + " \xE2\x80\x93 " + name(bond.second);
    // Measured between the file's own coordinates, not the fitted ones the picture uses. Without a
    // value the line is left out, and Å is written only for a structure file.
    if (const std::optional<double> length
        = Distance(document.FileCoordinates(bond.first), document.FileCoordinates(bond.second))) {
        char value[64];
        std::snprintf(value, sizeof value, document.FromStructureFile() ? "%.3f \xC3\x85" : "%.3f", *length);
        text += '\n';
        text += value;
    }
    return text;
}

} // namespace

// ---- The tooltip ----

std::string TMoleculeWindow::AtomDescription(std::int64_t place) const
{
    if (!model || !model->HasAtom(place))
        return {};
    // Each field of the record may be absent, so every part below is added only when it is there,
    // and a line left empty is dropped.
    const PickRecord record = document.Describe(place);
    std::vector<std::string> lines;
    if (document.FromStructureFile()) {
        std::string first;
        if (record.name)
            first = *record.name;
        if (record.element)
            first += first.empty() ? *record.element : " (" + *record.element + ")";
        if (record.altLoc && !record.altLoc->empty())
            first += " alt " + *record.altLoc;
        if (!first.empty())
            lines.push_back(first);
        std::string residue;
        if (record.residue)
            residue = *record.residue;
        // The insertion code follows the number directly and is shown only with one: ALA, 42, A
        // and chain B give "ALA 42A, chain B", and a chain alone gives "chain B".
        if (record.resSeq) {
            if (!residue.empty())
                residue += ' ';
            residue += std::to_string(*record.resSeq);
            if (record.iCode)
                residue += *record.iCode;
        }
        if (record.chain && !record.chain->empty()) {
            residue += residue.empty() ? "chain " : ", chain ";
            residue += *record.chain;
        }
        if (!residue.empty())
            lines.push_back(residue);
        std::string number = "atom " + std::to_string(document.NumberOfPlace(place));
        if (record.serial)
            number += ", serial " + std::to_string(*record.serial);
        lines.push_back(number);
    } else {
        char text[96];
        // The model's radii are scaled by the fit; dividing by its scale gives the radius in the
        // file's units. A stored 30 at a scale of 20 reads 1.500.
        std::snprintf(text, sizeof text, "place %lld, %s, radius %.3f",
            static_cast<long long>(document.NumberOfPlace(place)), ColourText(model->colours[place]),
            static_cast<double>(model->radii[place]) / document.Fit().scale);
        lines.emplace_back(text);
    }
    if (record.position)
        lines.push_back(Coordinates(record.position->x, record.position->y, record.position->z));
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

void TMoleculeWindow::ShowHoverTip()
{
    // A window timer goes on ticking until it is dropped. Dropping it before the tests below makes
    // one rest of the pointer ask once, even when no tip comes of it.
    hoverTimer.reset();
    if (dragState != 0 || scene.NoPicture() || !model)
        return;
    // The index means a place for an atom but a line for a bond, so the kind must be tested before
    // it is used.
    const PickedPrimitive picked = scene.PrimitiveAt(hoverX, hoverY);
    const std::string text = picked.kind == PickedPrimitive::Kind::Atom ? AtomDescription(picked.index)
        : picked.kind == PickedPrimitive::Kind::Bond ? BondDescription(document, picked.index)
                                                     : std::string();
    if (text.empty())
        return;
    // Kept as the sign that a tip is up: NoteHover clears it, and tells the host, only when it is
    // not empty.
    toolTip = text;
    GetHost().ShowToolTip(HWindow, hoverX, hoverY, toolTip);
}

// Called for every move without a button: the tip goes, and comes back where the pointer rests.
void TMoleculeWindow::NoteHover(int x, int y)
{
    // A repeated report of the same point leaves the waiting timer alone; starting it again would
    // put the tip off each time.
    if (x == hoverX && y == hoverY && hoverTimer)
        return;
    hoverX = x;
    hoverY = y;
    if (!toolTip.empty()) {
        toolTip.clear();
        GetHost().ShowToolTip(HWindow, x, y, toolTip);
    }
    // The old timer must go before the new one is made. Both have the same id, so dropping the old
    // one afterwards would stop the new one; CMAnimate avoids the same trap with release().
    hoverTimer.reset();
    hoverTimer = WindowTimer(HWindow, HoverTimerId, HoverDelay);
}

// ---- Clicks ----

void TMoleculeWindow::Click(int x, int y, WPARAM keys)
{
    if (!model || scene.NoPicture())
        return;
    const std::int64_t place = scene.AtomAt(x, y);
    // Ctrl is tested first, so Ctrl and Shift together measure. With either key a click beside the
    // atoms (a negative place) changes nothing, which spares a selection or measurement from a
    // near miss.
    if ((keys & MK_CONTROL) != 0) {
        if (place < 0)
            return;
        document.ExtendMeasurement(place);
    } else if ((keys & MK_SHIFT) != 0) {
        if (place < 0)
            return;
        document.SetSelected(place, !document.IsSelected(place));
    } else {
        // Cleared before the atom is set, so a plain click leaves just that atom selected, even if
        // it was selected already, and a click on the background leaves none.
        document.ClearSelection();
        if (place >= 0)
            document.SetSelected(place, true);
    }
    PicksChanged();
}

// Follows any change to what is selected or measured. The list is filled again only if it is
// already open, so a click never brings it up.
void TMoleculeWindow::PicksChanged()
{
    InvalidateRect(HWindow, nullptr, FALSE);
    if (GetHost().TextListOpen(HWindow))
        ShowPickList();
}

// ---- The list of picked atoms and measurements ----

std::vector<std::string> TMoleculeWindow::PickListLines() const
{
    std::vector<std::string> lines;
    if (!model)
        return lines;
    // Rows come in the order of the places, not in the order the atoms were clicked.
    for (std::int64_t place = 0; place < model->placeCount; ++place) {
        if (!document.IsSelected(place))
            continue;
        const PickRecord record = document.Describe(place);
        std::string line = std::to_string(document.NumberOfPlace(place));
        // A missing value still gets its tab, so later columns stay in place: "12", "C", "CA",
        // "ALA", "42A", "B" and then the coordinates. Only the coordinates, being last, can be
        // left off.
        for (const std::optional<std::string>* column : { &record.element, &record.name, &record.residue }) {
            line += '\t';
            line += column->value_or("");
        }
        line += '\t';
        if (record.resSeq) {
            line += std::to_string(*record.resSeq);
            line += record.iCode.value_or("");
        }
        line += '\t';
        line += record.chain.value_or("");
        if (record.position) {
            char text[96];
            std::snprintf(text, sizeof text, "\t%.3f\t%.3f\t%.3f", record.position->x, record.position->y,
                record.position->z);
            line += text;
        }
        lines.push_back(line);
    }
    for (const Measurement& measurement : document.Measurements()) {
        // Indexed by the number of atoms: 2 is a distance, 3 an angle, 4 a torsion. The empty
        // entries only fill 0 and 1; a count above 4 would read past the table.
        static const char* const kinds[] = { "", "", "distance", "angle", "torsion" };
        std::string line = kinds[measurement.count];
        for (const std::int64_t place : measurement.Places()) {
            line += '\t';
            line += std::to_string(document.NumberOfPlace(place));
        }
        line += '\t';
        line += document.MeasurementText(measurement);
        lines.push_back(line);
    }
    return lines;
}

void TMoleculeWindow::ShowPickList() { GetHost().ShowTextList(HWindow, PickListTitle, PickListLines()); }

void TMoleculeWindow::CMPickList(TMessage&) { ShowPickList(); }

// ---- Selection, hiding, labels, measurements ----

void TMoleculeWindow::CMSelect(TMessage&)
{
    // On the stack, not through ExecDialog (which deletes it): the text is read after the run.
    TTextDialog dialog(
        this, SelectDialogId, SelectExpressionId, lastSelection,
        [this](const std::string& text, std::string& message) {
            // The check makes the selection itself, so after IDOK only the text is left to keep
            // and the picks to show. On failure the message goes back to the dialog through the
            // reference.
            SelectionError error;
            if (document.Select(text, error))
                return true;
            message = error.Message();
            return false;
        },
        SelectErrorTitle);
    if (dialog.Execute() == IDOK) {
        lastSelection = dialog.Text();
        PicksChanged();
    }
}

// Hidden atoms are absent from the rendered picture itself, so unlike PicksChanged this must
// render again before it repaints.
void TMoleculeWindow::HidingChanged()
{
    // Hiding moves and refits nothing: the spheres left are drawn where they were.
    const bool drawn = scene.Redraw(settings.solid);
    InvalidateRect(HWindow, nullptr, FALSE);
    if (!drawn)
        ReportNoPictureMemory();
    if (GetHost().TextListOpen(HWindow))
        ShowPickList();
}

void TMoleculeWindow::CMHideSelected(TMessage&)
{
    document.HideSelected();
    HidingChanged();
}

void TMoleculeWindow::CMShowAll(TMessage&)
{
    document.ShowAll();
    HidingChanged();
}

void TMoleculeWindow::CMHideHydrogens(TMessage&)
{
    // The switch lives in the window and not only in the document, so that ApplyViewOptions can
    // set it again for the next file or molecule. The check mark and the document both follow the
    // new value.
    viewOptions.hideHydrogens = !viewOptions.hideHydrogens;
    CheckMenuItem(
        mainMenu, MenuCommand::HideHydrogens, viewOptions.hideHydrogens ? MF_CHECKED : MF_UNCHECKED);
    document.SetHideHydrogens(viewOptions.hideHydrogens);
    HidingChanged();
}

void TMoleculeWindow::CMHideWaters(TMessage&)
{
    // The same order as for the hydrogens: flip the switch, then bring the menu and the document
    // into line, then render.
    viewOptions.hideWaters = !viewOptions.hideWaters;
    CheckMenuItem(mainMenu, MenuCommand::HideWaters, viewOptions.hideWaters ? MF_CHECKED : MF_UNCHECKED);
    document.SetHideWaters(viewOptions.hideWaters);
    HidingChanged();
}

void TMoleculeWindow::CMClearMeasurements(TMessage&)
{
    document.ClearMeasurements();
    PicksChanged();
}

void TMoleculeWindow::CMLabels(TMessage& message)
{
    // Runs through the whole table without stopping at the match, because the same pass clears the
    // previous check mark. Labels are drawn when the window is painted, so a repaint is enough.
    for (const auto& command : LabelCommands) {
        CheckMenuItem(mainMenu, command.id, command.id == message.WParam ? MF_CHECKED : MF_UNCHECKED);
        if (command.id == message.WParam)
            document.SetLabels(command.kind);
    }
    InvalidateRect(HWindow, nullptr, FALSE);
}

// A file just opened starts with nothing selected or measured; the switches carry over.
void TMoleculeWindow::ApplyViewOptions()
{
    // Sets the document only and renders nothing: ShowRecord calls this before its own Redraw, so
    // that the new molecule is drawn with the switches applied.
    document.SetHideHydrogens(viewOptions.hideHydrogens);
    document.SetHideWaters(viewOptions.hideWaters);
}

// ---- A measurement along the frames ----

// One line a frame, a column a measurement: "frame", then each measurement's kind and atoms; the
// values from each frame's own coordinates, as orbitrax-render --measure with --frames gives them.
std::vector<std::string> TMoleculeWindow::FrameMeasurementLines()
{
    std::vector<std::string> lines;
    Trajectory* frames = document.Frames();
    const std::vector<Measurement>& measurements = document.Measurements();
    // Measurements belong to one set of atoms followed through the frames; different molecules
    // share no such set, so they give an empty list.
    if (frames == nullptr || HasMolecules() || measurements.empty())
        return lines;
    // The index of frames may still be growing, as PlayStep allows for. Without the wait,
    // FrameCount below could stop short of the end.
    document.WaitForFrames();
    ReadProblem problem;
    if (!frames->ReadFirstFrame(problem))
        return lines;
    // Asked for only after the first frame has been read successfully; the size of the buffer and
    // the bounds test below rest on it.
    const std::size_t atoms = frames->AtomCount();
    std::string header = "frame";
    static const char* const kinds[] = { "", "", "distance", "angle", "torsion" };
    // Two measurements might give "frame", "distance 1 5" and "angle 1 5 9" as headings; the rows
    // below go through the measurements in the same order.
    for (const Measurement& measurement : measurements) {
        header += '\t';
        header += kinds[measurement.count];
        for (const std::int64_t place : measurement.Places()) {
            header += ' ';
            header += std::to_string(document.NumberOfPlace(place));
        }
    }
    lines.push_back(header);
    // One buffer serves all frames, three values to an atom: place 5 has its x, y and z at 15, 16
    // and 17. The frames are read into it directly, not through Document::GoTo.
    std::vector<double> xyz(3 * atoms);
    for (std::size_t k = 0; k < document.FrameCount(); ++k) {
        // A frame that cannot be read ends the table with its number, counted from 1 as in the
        // title, and the reason; the rows before it are kept.
        if (!frames->ReadFrame(k, xyz.data(), problem)) {
            std::string line = std::to_string(k + 1);
            line += '\t';
            line += problem.text;
            lines.push_back(line);
            break;
        }
        std::string line = std::to_string(k + 1);
        for (const Measurement& measurement : measurements) {
            AtomPosition at[4];
            bool inside = true;
            for (int i = 0; i < measurement.count; ++i) {
                const auto place = static_cast<std::size_t>(measurement.places[static_cast<std::size_t>(i)]);
                // Once one atom is outside the frame, the measurement stays outside. A negative
                // place turns into a huge unsigned number and fails the same test, so nothing is
                // read beyond the buffer.
                inside = inside && place < atoms;
                if (inside)
                    at[i] = { xyz[3 * place], xyz[3 * place + 1], xyz[3 * place + 2] };
            }
            std::optional<double> value;
            if (inside && measurement.count == 2)
                value = Distance(at[0], at[1]);
            else if (inside && measurement.count == 3)
                value = Angle(at[0], at[1], at[2]);
            else if (inside && measurement.count == 4)
                value = Torsion(at[0], at[1], at[2], at[3]);
            // Starts as a lone tab, so a measurement without a value leaves an empty cell and the
            // next ones stay under their headings.
            char text[48] = "\t";
            if (value)
                std::snprintf(text, sizeof text, "\t%.4f", *value);
            line += text;
        }
        lines.push_back(line);
    }
    return lines;
}

void TMoleculeWindow::CMMeasureFrames(TMessage&)
{
    // The lines are complete before the list is shown, so the command lasts as long as reading
    // every frame takes.
    GetHost().ShowTextList(HWindow, FrameMeasurementsTitle, FrameMeasurementLines());
}
