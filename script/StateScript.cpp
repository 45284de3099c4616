// The figure's whole state as a script. See Script.h.
#include "script/Script.h"

#include "render/CommandWords.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

// "1-3,7,9-12": the numbers (place + 1) of the places where named holds, as "index" reads them.
template <class Named> std::string IndexRanges(std::size_t places, Named named)
{
    std::string ranges;
    std::size_t place = 0;
    while (place < places) {
        if (!named(place)) {
            ++place;
            continue;
        }
        // Grows the run to its last place. With places 0, 1, 2 and 6 held, last stops at 2 and the
        // run is written as "1-3"; place 6 later gives ",7".
        std::size_t last = place;
        while (last + 1 < places && named(last + 1))
            ++last;
        if (!ranges.empty())
            ranges += ',';
        ranges += std::to_string(place + 1);
        if (last != place) {
            ranges += '-';
            ranges += std::to_string(last + 1);
        }
        place = last + 1;
    }
    return ranges;
}

// The words, then the line's end.
void Line(std::string& text, std::initializer_list<std::string_view> words)
{
    for (const std::string_view word : words)
        text += word;
    text += '\n';
}

const char* LabelWord(LabelKind kind)
{
    for (const Named<LabelKind>& row : LabelKinds) {
        if (row.value == kind)
            return row.name;
    }
    return "none";
}

} // namespace

// Starts from the view text and appends the document's parts as ordinary commands, in an order
// that matters when they are run. On failure text is left empty and reason is set; on success
// reason is untouched.
bool WriteStateScript(
    const ViewState& view, const Document& document, bool withFrame, std::string& text, std::string& reason)
{
    const MoleculeModel* model = document.Model();
    const std::size_t places
        = model != nullptr ? static_cast<std::size_t>(std::max(model->placeCount, 0)) : 0;
    text = WriteViewText(view, withFrame);
    const bool holdsMore = document.HiddenCount() != 0 || document.SelectedCount() != 0
        || document.Labels() != LabelKind::None || document.OwnLabelCount() != 0
        || !document.ColourOverrides().empty() || !document.Measurements().empty();
    if (!holdsMore || places == 0)
        return true;
    // No longer a view file: the first line says so, and the comment where it runs.
    const std::size_t firstLineEnd = text.find('\n');
    // The second newline ends the view text's comment line. The replacement stops just before it,
    // so that this newline closes the new comment and the view commands follow unchanged.
    const std::size_t commentEnd = text.find('\n', firstLineEnd + 1);
    text.replace(0, commentEnd,
        "orbitrax-script 1\n"
        "# An OrbiTrax figure: run it on the same file with File|Run Script, File|Apply View or\n"
        "# orbitrax-render --script.");
    // Each part is reset first, so that the script gives the state on a document that has one.
    if (view.colourScheme == ColourScheme::Default)
        text += "colour default\n";
    // Has to stand before the hide line, which it would otherwise undo.
    text += "show all\n";
    if (const std::string hidden
        = IndexRanges(places, [&](std::size_t p) { return document.IsHidden(static_cast<std::int64_t>(p)); });
        !hidden.empty())
        Line(text, { "hide index ", hidden });
    const std::string selected = IndexRanges(
        places, [&](std::size_t p) { return document.IsSelected(static_cast<std::int64_t>(p)); });
    // An index list needs at least one value in the selection grammar, so an empty selection has
    // to be written as none.
    if (selected.empty())
        text += "select none\n";
    else
        Line(text, { "select index ", selected });
    // Has to come before the labels of single atoms: label without an expression drops own labels,
    // so a later one could erase them.
    Line(text, { "label ", LabelWord(document.Labels()) });
    for (const Named<LabelKind>& row : LabelKinds) {
        // OwnLabel's result tells an atom without a label of its own from one whose own label is
        // None; testing own alone would mix the two.
        const std::string labelled = IndexRanges(places, [&](std::size_t p) {
            LabelKind own = LabelKind::None;
            return document.OwnLabel(static_cast<std::int64_t>(p), own) && own == row.value;
        });
        if (!labelled.empty())
            Line(text, { "label ", row.name, " index ", labelled });
    }
    // Keeps the list's order, since a later colour command lies over an earlier one where their
    // atoms overlap.
    for (const ColourOverride& part : document.ColourOverrides()) {
        // The smaller length bounds p, so part.places is not read past its end and no number
        // beyond the model's places is written.
        const std::string coloured = IndexRanges(
            std::min(places, part.places.size()), [&](std::size_t p) { return part.places[p] != 0; });
        if (!coloured.empty())
            Line(text, { "colour ", ColourSchemeName(part.scheme), " index ", coloured });
    }
    text += "measure none\n";
    for (const Measurement& measurement : document.Measurements()) {
        text += "measure";
        for (const std::int64_t place : measurement.Places()) {
            text += ' ';
            text += std::to_string(document.NumberOfPlace(place));
        }
        text += "\n";
    }
    // Measured on the finished text: exactly 1048576 bytes still pass, one more fails.
    if (text.size() > MaxScriptBytes) {
        text.clear();
        reason = "the selection, hidden atoms, labels and coloured parts make a script larger than 1 MiB";
        return false;
    }
    return true;
}
