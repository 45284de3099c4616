// The document's selection, hiding, labels and measurements. See Document.h.
#include "document/Document.h"

#include "import/Elements.h"
#include "selection/Measure.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

// Adapts FindElement to the one-argument form that SelectionExpression::Parse calls for each
// symbol it has to look up.
int ElementOfSymbol(std::string_view symbol) { return FindElement(symbol, true); }

} // namespace

// The range is tested before HasAtom is asked, so HasAtom sees only places inside the model. Place
// 0 gives 1, which leaves 0 free to mean no atom. Other methods here use a result of 0 as their
// test for a bad place.
std::int64_t Document::NumberOfPlace(std::int64_t place) const
{
    return model != nullptr && place >= 0 && place < model->placeCount && model->HasAtom(place) ? place + 1
                                                                                                : 0;
}

std::int64_t Document::PlaceOfNumber(std::int64_t number) const
{
    // Number 1 gives place 0. Number 0 becomes place -1, which NumberOfPlace turns away, so zero
    // and negative numbers need no test of their own.
    return NumberOfPlace(number - 1) != 0 ? number - 1 : -1;
}

AtomPosition Document::FileCoordinates(std::int64_t place) const
{
    // Negative, out-of-range and empty places end here with a default position, so FilePosition is
    // asked only about places that hold an atom.
    if (NumberOfPlace(place) == 0)
        return {};
    const FilePoint p = FilePosition(place);
    return { p.x, p.y, p.z };
}

PickRecord Document::Describe(std::int64_t place) const
{
    PickRecord record;
    const std::int64_t number = NumberOfPlace(place);
    if (number == 0)
        return record;
    record.atom = static_cast<std::size_t>(number);
    record.position = FileCoordinates(place);
    const auto at = static_cast<std::size_t>(place);
    // After a model file the record keeps just the number and position. The size test also covers
    // a model that has more places than the structure has atoms.
    if (!FromStructureFile() || at >= structure.atoms.Size())
        return record;
    // One bit per kind of record the file had. A field whose bit is clear keeps its default, so
    // the caller can tell an absent record from a value.
    const std::uint32_t columns = structure.Columns();
    const StructureAtomRecord atom = structure.Record(at);
    // A blank stands for no character in these one-letter fields and becomes an empty string.
    const auto character = [](char c) { return c == ' ' ? std::string() : std::string(1, c); };
    if (!ElementSymbol(atom.element).empty())
        record.element = std::string(ElementSymbol(atom.element));
    if (columns & AtomNameColumn)
        record.name = std::string(atom.atomName);
    if (columns & AlternateLocationColumn)
        record.altLoc = character(atom.alternateLocation);
    if (columns & ResidueNameColumn)
        record.residue = std::string(atom.residueName);
    if (columns & ResidueNumberColumn)
        record.resSeq = atom.residueNumber;
    if (columns & InsertionCodeColumn)
        record.iCode = character(atom.insertionCode);
    if (columns & ChainColumn)
        record.chain = std::string(atom.chain);
    if (columns & SerialColumn)
        record.serial = atom.serial;
    return record;
}

// Runs after the model, structure and frame number have been replaced, since it sizes the flags to
// the new model and may evaluate expressions on it. The label kind and the hydrogen and water
// switches are not touched, so they carry over to the next file.
void Document::ResetState()
{
    // Must come before UpdateHidden: with a switch on, that evaluates an expression and would
    // otherwise use the columns of the previous structure.
    structureColumns.reset();
    const std::size_t places = PlaceCount();
    selected.assign(places, 0);
    hiddenByHand.assign(places, 0);
    measurements.clear();
    ownLabels.clear();
    ownLabelCount = 0;
    colourOverrides.clear();
    ++generation;
    pending = -1;
    building = -1;
    UpdateHidden();
    CountSelected();
}

// Only ever grows the flags, with new places unselected and not hidden. They can thus be longer
// than the model, which is why loops over two flag arrays stop at the shorter one.
void Document::EnsureSized()
{
    // A model filled by its owner rather than read by Open (tests do) may have grown since.
    const std::size_t places = PlaceCount();
    if (selected.size() < places)
        selected.resize(places, 0);
    if (hiddenByHand.size() < places)
        hiddenByHand.resize(places, 0);
}

void Document::CountSelected()
{
    // Counts bytes equal to 1, so flags must be exactly 0 or 1. The masks made with ^ 1 elsewhere
    // rely on the same rule.
    selectedCount
        = static_cast<std::size_t>(std::count(selected.begin(), selected.end(), std::uint8_t { 1 }));
}

void Document::SetSelected(std::int64_t place, bool on)
{
    EnsureSized();
    if (NumberOfPlace(place) == 0 || IsHidden(place) || static_cast<std::size_t>(place) >= selected.size())
        return;
    std::uint8_t& flag = selected[static_cast<std::size_t>(place)];
    // Setting a flag to the value it already has must not change the count, or selectedCount would
    // drift from the flags.
    if (flag == static_cast<std::uint8_t>(on))
        return;
    flag = on ? 1 : 0;
    // Adding the largest size_t wraps round and so subtracts one: a count of 5 becomes 4. It
    // cannot pass below zero, because the flag was set until now.
    selectedCount += on ? 1 : static_cast<std::size_t>(-1);
}

void Document::ClearSelection()
{
    std::fill(selected.begin(), selected.end(), std::uint8_t { 0 });
    selectedCount = 0;
}

// Fills the columns in one of two ways: from the structure's records when its atoms match the
// model's places one to one, otherwise from place numbers and positions alone. Columns the file
// lacks stay empty. The table is given the vectors at the end, once they have their final sizes.
void Document::FillColumns(SelectionColumns& columns) const
{
    const std::size_t places = PlaceCount();
    AtomTable& table = columns.table;
    table.atomCount = places;
    if (FromStructureFile() && structure.atoms.Size() == places) {
        const std::uint32_t has = structure.Columns();
        columns.element.resize(places);
        columns.position.resize(places);
        for (std::size_t i = 0; i < places; ++i) {
            // Clamped so that the value fits a byte: 300 becomes 255 instead of wrapping to 44,
            // and a negative number becomes 0.
            columns.element[i] = static_cast<std::uint8_t>(std::clamp(structure.atoms[i].element, 0, 255));
            // The frame shown, which need not be the first.
            columns.position[i] = FileCoordinates(static_cast<std::int64_t>(i));
        }
        // Looks up each atom's name id. The views point into structure.names, so the columns must
        // be dropped when the structure is replaced.
        const auto names = [&](const GrowableArray<std::uint32_t>& ids, std::vector<std::string_view>& into) {
            into.resize(places);
            for (std::size_t i = 0; i < places; ++i)
                into[i] = structure.names.Name(ids[i]);
        };
        if (has & AtomNameColumn)
            names(structure.atomName, columns.atomName);
        if (has & ResidueNameColumn)
            names(structure.residueName, columns.residueName);
        if (has & ChainColumn)
            names(structure.chain, columns.chain);
        if (has & SerialColumn)
            columns.serial.assign(structure.serial.begin(), structure.serial.end());
        // Points straight at the structure's own array instead of a copy, which ties the table to
        // this structure as well.
        if (has & ResidueNumberColumn)
            table.residueNumber = { structure.residueNumber.Data(), places };
        table.elementNumber = columns.element;
    } else {
        // A model file names its atoms by place number, and has no elements or residues.
        columns.serial.resize(places);
        columns.position.resize(places);
        for (std::size_t i = 0; i < places; ++i) {
            columns.serial[i] = static_cast<std::int64_t>(i + 1);
            columns.position[i] = FileCoordinates(static_cast<std::int64_t>(i));
        }
    }
    table.atomName = columns.atomName;
    table.residueName = columns.residueName;
    table.chain = columns.chain;
    table.serial = columns.serial;
    table.position = columns.position;
}

// Parses first, so a bad expression returns before out is touched. Although const, it may fill the
// mutable structureColumns, so two threads must not call it on one document at once.
bool Document::Evaluate(
    std::string_view expression, std::vector<std::uint8_t>& out, SelectionError& error) const
{
    SelectionExpression parsed;
    if (!parsed.Parse(expression, ElementOfSymbol, error))
        return false;
    const std::size_t places = PlaceCount();
    // A structure's table is made once for the file (Open drops it); a model file's, of at
    // most 256 places that its owner may move, each time.
    SelectionColumns madeNow;
    const SelectionColumns* columns = &madeNow;
    // The same test as in FillColumns. The cached columns include positions, which is why SetFrame
    // drops them when the atoms move.
    if (FromStructureFile() && structure.atoms.Size() == places) {
        if (!structureColumns) {
            structureColumns = std::make_unique<SelectionColumns>();
            FillColumns(*structureColumns);
        }
        columns = structureColumns.get();
    } else {
        FillColumns(madeNow);
    }
    const AtomTable& table = columns->table;
    parsed.Evaluate(table, out);
    // Empty places are no atoms.
    for (std::size_t i = 0; i < places; ++i) {
        // Without a model places is 0, so the loop does not run and the null pointer is not
        // followed.
        if (!model->HasAtom(static_cast<std::int64_t>(i)))
            out[i] = 0;
    }
    return true;
}

bool Document::Select(std::string_view expression, SelectionError& error)
{
    std::vector<std::uint8_t> named;
    if (!Evaluate(expression, named, error))
        return false;
    // Brings hidden up to the model's present size before it is used as a mask. What this does to
    // the old selection does not matter, as that is replaced below.
    UpdateHidden();
    // hidden ^ 1 is 0 for a hidden place and 1 for a visible one, so the AND drops hidden atoms
    // and keeps the rest.
    for (std::size_t i = 0; i < named.size() && i < hidden.size(); ++i)
        named[i] &= static_cast<std::uint8_t>(hidden[i] ^ 1);
    selected = std::move(named);
    CountSelected();
    return true;
}

void Document::HideSelected()
{
    EnsureSized();
    // The flags are merged before ClearSelection wipes them. With OR, atoms hidden earlier stay
    // hidden.
    for (std::size_t i = 0; i < selected.size() && i < hiddenByHand.size(); ++i)
        hiddenByHand[i] |= selected[i];
    ClearSelection();
    UpdateHidden();
}

bool Document::Hide(std::string_view expression, SelectionError& error)
{
    std::vector<std::uint8_t> named;
    if (!Evaluate(expression, named, error))
        return false;
    // Sized only after the expression has been accepted; a failed one returns above with the
    // hiding as it was.
    EnsureSized();
    for (std::size_t i = 0; i < named.size() && i < hiddenByHand.size(); ++i)
        hiddenByHand[i] |= named[i];
    UpdateHidden();
    return true;
}

// Clears flags in hiddenByHand only. A hydrogen named here while the hydrogen switch is on stays
// out of the picture, because UpdateHidden adds it again.
bool Document::Show(std::string_view expression, SelectionError& error)
{
    std::vector<std::uint8_t> named;
    if (!Evaluate(expression, named, error))
        return false;
    EnsureSized();
    for (std::size_t i = 0; i < named.size() && i < hiddenByHand.size(); ++i) {
        if (named[i] != 0)
            hiddenByHand[i] = 0;
    }
    UpdateHidden();
    return true;
}

void Document::ShowAll()
{
    std::fill(hiddenByHand.begin(), hiddenByHand.end(), std::uint8_t { 0 });
    UpdateHidden();
}

void Document::SetHideHydrogens(bool on)
{
    // The switch is kept apart from hiddenByHand, so turning it off brings back the hydrogens
    // except those also hidden by hand.
    hideHydrogens = on;
    UpdateHidden();
}

void Document::SetHideWaters(bool on)
{
    hideWaters = on;
    UpdateHidden();
}

// Rebuilds hidden from nothing: the flags set by hand, then what each switch adds. Every change to
// hiddenByHand or a switch must be followed by this call, which also takes newly hidden atoms out
// of the selection and recounts both totals.
void Document::UpdateHidden()
{
    EnsureSized();
    hidden = hiddenByHand;
    // Trims or extends the copy to the model's exact size, since hiddenByHand may be longer than
    // the model.
    hidden.resize(PlaceCount(), 0);
    // Evaluate does not read hidden, so it can be called while hidden is half built. An expression
    // that fails adds nothing.
    const auto add = [&](const char* expression) {
        std::vector<std::uint8_t> named;
        SelectionError error;
        if (!Evaluate(expression, named, error))
            return;
        for (std::size_t i = 0; i < named.size() && i < hidden.size(); ++i)
            hidden[i] |= named[i];
    };
    if (hideHydrogens)
        add("hydrogen");
    if (hideWaters)
        add("water");
    hiddenCount = static_cast<std::size_t>(std::count(hidden.begin(), hidden.end(), std::uint8_t { 1 }));
    // What is hidden cannot stay selected.
    for (std::size_t i = 0; i < hidden.size() && i < selected.size(); ++i)
        selected[i] &= static_cast<std::uint8_t>(hidden[i] ^ 1);
    CountSelected();
}

void Document::SetLabels(LabelKind kind)
{
    labels = kind;
    ownLabels.clear();
    ownLabelCount = 0;
}

bool Document::LabelPart(LabelKind kind, std::string_view expression, SelectionError& error)
{
    std::vector<std::uint8_t> named;
    if (!Evaluate(expression, named, error))
        return false;
    // The vector is empty until the first part is labelled; places not named keep 0 and go on
    // following the document's kind.
    ownLabels.resize(PlaceCount(), 0);
    // Shifted by one so that 0 can mean no label of its own: None is stored as 1, Element as 2 and
    // Serial as 5.
    const auto value = static_cast<std::uint8_t>(static_cast<int>(kind) + 1);
    for (std::size_t i = 0; i < named.size() && i < ownLabels.size(); ++i) {
        if (named[i] != 0)
            ownLabels[i] = value;
    }
    // Recounted from the whole vector, because a place may be labelled again. Places set to None
    // count too, as they hold 1.
    ownLabelCount = ownLabels.size()
        - static_cast<std::size_t>(std::count(ownLabels.begin(), ownLabels.end(), std::uint8_t { 0 }));
    return true;
}

bool Document::OwnLabel(std::int64_t place, LabelKind& kind) const
{
    // Flag also answers false for a place out of range or a vector still empty, and kind is then
    // left as the caller had it.
    if (!Flag(ownLabels, place))
        return false;
    kind = static_cast<LabelKind>(ownLabels[static_cast<std::size_t>(place)] - 1);
    return true;
}

LabelKind Document::ShownLabel(std::int64_t place, std::int64_t most) const
{
    LabelKind own = LabelKind::None;
    // An own label of None is returned here as well, which is how a part is kept free of labels
    // while the document's kind is on.
    if (OwnLabel(place, own))
        return own;
    if (labels == LabelKind::None)
        return LabelKind::None;
    // With a selection the limit is not consulted: selected atoms are labelled in a model of any
    // size.
    if (selectedCount != 0)
        return IsSelected(place) ? labels : LabelKind::None;
    // The limit is inclusive: with most at 500, a model of 500 places is labelled and one of 501
    // is not.
    return static_cast<std::int64_t>(PlaceCount()) <= most ? labels : LabelKind::None;
}

// Repeats the conditions of ShownLabel without asking about a place, so the two must change
// together. It can be true when nothing is drawn, for instance when all own labels are None.
bool Document::AnyLabelShown(std::int64_t most) const
{
    return ownLabelCount != 0
        || (labels != LabelKind::None
            && (selectedCount != 0 || static_cast<std::int64_t>(PlaceCount()) <= most));
}

bool Document::ColourPart(ColourScheme scheme, std::string_view expression, SelectionError& error)
{
    ColourOverride part;
    part.scheme = scheme;
    if (!Evaluate(expression, part.places, error))
        return false;
    if (std::find(part.places.begin(), part.places.end(), std::uint8_t { 1 }) == part.places.end())
        return true; // colours nothing
    // What a later part colours, an earlier one no longer shows: one that keeps nothing goes.
    std::erase_if(colourOverrides, [&](ColourOverride& before) {
        bool kept = false;
        // Runs to the end even once kept is true, because it also clears bytes. If an earlier part
        // holds places 0 to 3 and the new one 2 to 5, the earlier keeps 0 and 1; a new part of 0
        // to 5 would remove it.
        for (std::size_t i = 0; i < before.places.size(); ++i) {
            if (i < part.places.size() && part.places[i] != 0)
                before.places[i] = 0;
            kept = kept || before.places[i] != 0;
        }
        return !kept;
    });
    // Added after the clearing above, which would otherwise wipe the new part itself.
    colourOverrides.push_back(std::move(part));
    return true;
}

std::string Document::LabelText(std::int64_t place, LabelKind kind) const
{
    if (NumberOfPlace(place) == 0 || kind == LabelKind::None)
        return {};
    const auto at = static_cast<std::size_t>(place);
    // A model file has only place numbers to show, so Serial gives place + 1 and the other kinds
    // give nothing.
    if (!FromStructureFile() || at >= structure.atoms.Size())
        return kind == LabelKind::Serial ? std::to_string(place + 1) : std::string();
    const std::uint32_t columns = structure.Columns();
    const StructureAtomRecord atom = structure.Record(at);
    switch (kind) {
    case LabelKind::None:
        return {};
    case LabelKind::Element:
        return std::string(ElementSymbol(atom.element));
    case LabelKind::AtomName:
        return (columns & AtomNameColumn) ? std::string(atom.atomName) : std::string();
    case LabelKind::Residue: {
        std::string text;
        if (columns & ResidueNameColumn)
            text = atom.residueName;
        if (columns & ResidueNumberColumn) {
            // The space goes in only after a name: residue 12 with insertion code A reads "ALA
            // 12A", or "12A" where the file gives no residue names.
            if (!text.empty())
                text += ' ';
            text += std::to_string(atom.residueNumber);
            if ((columns & InsertionCodeColumn) && atom.insertionCode != ' ')
                text += atom.insertionCode;
        }
        return text;
    }
    case LabelKind::Serial:
        return (columns & SerialColumn) ? std::to_string(atom.serial) : std::string();
    }
    return {};
}

bool Document::AddMeasurement(std::span<const std::int64_t> places)
{
    if (places.size() < 2 || places.size() > 4)
        return false;
    Measurement measurement;
    for (const std::int64_t place : places) {
        // Each place is checked while the measurement is still local, so one bad place leaves the
        // list unchanged.
        if (NumberOfPlace(place) == 0)
            return false;
        measurement.places[static_cast<std::size_t>(measurement.count++)] = place;
    }
    measurements.push_back(measurement);
    // A measurement added directly is complete: the next click must not extend it or an earlier
    // one.
    building = -1;
    return true;
}

// Clicks on places 4, 7 and 9 go as follows: 4 is kept in pending, 7 adds the distance 4-7 and
// sets building to its index, and 9 turns that entry into the angle at 7. Clicks on places without
// an atom change nothing.
void Document::ExtendMeasurement(std::int64_t place)
{
    if (NumberOfPlace(place) == 0)
        return;
    if (pending >= 0) {
        const std::int64_t pair[] = { pending, place };
        pending = -1;
        // building is set after the call, since AddMeasurement resets it.
        if (AddMeasurement(pair))
            building = static_cast<std::int64_t>(measurements.size()) - 1;
        return;
    }
    // building is an index because the vector may move its elements as it grows. It stays valid
    // because entries are only appended, and both places that clear the list set it to -1.
    if (building >= 0 && measurements[static_cast<std::size_t>(building)].count < 4) {
        Measurement& last = measurements[static_cast<std::size_t>(building)];
        last.places[static_cast<std::size_t>(last.count++)] = place;
        return;
    }
    building = -1;
    pending = place;
}

void Document::ClearMeasurements()
{
    measurements.clear();
    pending = -1;
    building = -1;
}

// Works from the coordinates of the frame shown each time it is called, so values follow the
// frame. The count must not exceed 4, the size of p; fewer than 2 places give no value.
std::optional<double> Document::MeasuredValue(const Measurement& measurement) const
{
    AtomPosition p[4];
    for (int i = 0; i < measurement.count; ++i)
        p[i] = FileCoordinates(measurement.places[static_cast<std::size_t>(i)]);
    switch (measurement.count) {
    case 2:
        return Distance(p[0], p[1]);
    case 3:
        return Angle(p[0], p[1], p[2]);
    case 4:
        return Torsion(p[0], p[1], p[2], p[3]);
    default:
        return std::nullopt;
    }
}

std::string Document::MeasurementText(const Measurement& measurement) const
{
    const std::optional<double> value = MeasuredValue(measurement);
    if (!value)
        return {};
    // to_chars, not printf: the same digits whatever locale the desktop set.
    char digits[400];
    // Distances get three decimals and angles and torsions one. The largest double has 309 digits
    // before the point, so with sign, point and decimals it still fits the 400 characters.
    const bool distance = measurement.count == 2;
    const auto written
        = std::to_chars(digits, digits + sizeof digits, *value, std::chars_format::fixed, distance ? 3 : 1);
    if (written.ec != std::errc())
        return {};
    std::string text(digits, written.ptr);
    // A value that rounds to zero from below is written without its sign.
    if (text == "-0.000" || text == "-0.0")
        text.erase(0, 1);
    return text + (distance ? " \u00C5" : "\u00B0");
}
