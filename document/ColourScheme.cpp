/*
 * Turns a document and a colour scheme into one 24-bit colour for each place of its model.
 * SchemeColours lays down the requested scheme through WholeSchemeColours, then paints the
 * document's coloured parts over it, each taken from its own scheme. WholeSchemeColours first
 * gathers what a scheme needs from the whole file (chain order or B-factor range), then walks the
 * places and leaves the single colour to small functions without state. Nothing is kept between
 * calls, and a refused allocation leaves the output empty.
 */
#include "document/ColourScheme.h"

#include "document/Document.h"
#include "import/Elements.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct NamedColour {
    const char* name;
    std::uint32_t rgb;
};

// Amino acids by their side chains' kind (acidic reds, basic blues, polar greens and cyans,
// non-polar greys, browns and yellows), nucleotides in four colours of their own.
constexpr NamedColour Residues[] = {
    { "ASP", 0xE60A0A },
    { "GLU", 0xC83232 },
    { "LYS", 0x145AFF },
    { "ARG", 0x3C3CD2 },
    { "HIS", 0x8282D2 },
    { "SER", 0x50C878 },
    { "THR", 0x3CB45A },
    { "ASN", 0x00DCDC },
    { "GLN", 0x00B4B4 },
    { "CYS", 0xE6E600 },
    { "MET", 0xC8B400 },
    { "TYR", 0x6E8C50 },
    { "GLY", 0xEBEBEB },
    { "ALA", 0xC8C8C8 },
    { "VAL", 0x9BA0A0 },
    { "LEU", 0x8C9696 },
    { "ILE", 0x78828C },
    { "PRO", 0xDC9682 },
    { "PHE", 0xA0785A },
    { "TRP", 0xB45AB4 },
    { "A", 0xDC5050 },
    { "DA", 0xDC5050 },
    { "C", 0xDCC83C },
    { "DC", 0xDCC83C },
    { "G", 0x50B450 },
    { "DG", 0x50B450 },
    { "U", 0x5A8CDC },
    { "DT", 0x5A8CDC },
};

// Indexed by the enum's value, so the order must follow ColourScheme; the length also sizes the
// per-scheme arrays in SchemeColours.
constexpr const char* SchemeNames[]
    = { "default", "element", "chain", "residue", "bfactor", "rainbow", "model" };

// The channels are not masked: each must be 0 to 255, or it spills into its neighbour. Rgb(255,
// 128, 0) gives 0xFF8000.
std::uint32_t Rgb(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8
        | static_cast<std::uint32_t>(blue);
}

// Clamps before scaling, so the result fits a channel; 0.5 becomes 127.5 and rounds to 128.
int Component(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

// Full saturation and value; hue in degrees 0 (red) .. 240 (blue).
std::uint32_t Hue(double degrees)
{
    const double h = std::clamp(degrees, 0.0, 240.0) / 60.0;
    // At 240 degrees h is 4, and the limit keeps it in the last sector, where 4 - h = 0 gives pure
    // blue. 90 degrees gives sector 1 with f = 0.5, so 0x80FF00.
    const int sector = std::min(3, static_cast<int>(h));
    const double f = h - sector;
    switch (sector) {
    case 0: // red to yellow
        return Rgb(255, Component(f), 0);
    case 1: // yellow to green
        return Rgb(Component(1.0 - f), 255, 0);
    case 2: // green to cyan
        return Rgb(0, 255, Component(f));
    default: // cyan to blue
        return Rgb(0, Component(4.0 - h), 255);
    }
}

} // namespace

// The result is never Default for either kind of document, so callers can use it as the scheme to
// draw.
ColourScheme ResolvedScheme(ColourScheme scheme, const Document& document)
{
    if (scheme != ColourScheme::Default)
        return scheme;
    return document.FromStructureFile() ? ColourScheme::Element : ColourScheme::Model;
}

std::uint32_t ModelColourRgb(int index)
{
    // Keeps the low three bits, so 8 wraps to 0; index 3 sets red and green and gives 0xFFFF00.
    const int k = index & 7;
    return Rgb((k & 1) != 0 ? 255 : 0, (k & 2) != 0 ? 255 : 0, (k & 4) != 0 ? 255 : 0);
}

std::uint32_t ResidueRgb(std::string_view name)
{
    // The match is exact, including case and blanks: "ala" finds no row and turns grey.
    for (const NamedColour& row : Residues)
        if (name == row.name)
            return row.rgb;
    return NoRecordRgb;
}

std::uint32_t BlueWhiteRed(double t)
{
    if (!(t >= 0.0)) // NaN too
        t = 0.0;
    t = std::min(t, 1.0);
    // The halves meet at white: t = 0.25 gives 0x8080FF, t = 0.5 gives 0xFFFFFF and t = 0.75 gives
    // 0xFF8080.
    if (t <= 0.5) {
        const int rise = Component(2.0 * t);
        return Rgb(rise, rise, 255);
    }
    const int fall = Component(2.0 - 2.0 * t);
    return Rgb(255, fall, fall);
}

namespace {

// The scheme's colour of every place, without the document's coloured parts.
bool WholeSchemeColours(const Document& document, ColourScheme scheme, GrowableArray<std::uint32_t>& colours)
{
    // Emptied first, so that a document without a model succeeds with no colours.
    colours.Clear();
    const MoleculeModel* model = document.Model();
    if (model == nullptr)
        return true;
    const auto places = static_cast<std::size_t>(std::max(0, model->placeCount));
    const Structure& structure = document.FileStructure();
    const bool fromStructure = document.FromStructureFile();
    // The atom of the structure a place stands for, or none (a model file's places have no records).
    const auto atomOf = [&](std::size_t place) -> std::int64_t {
        if (!fromStructure)
            return -1;
        const std::int64_t atom = document.AtomOfPlace(static_cast<std::int64_t>(place));
        return atom >= 0 && static_cast<std::size_t>(atom) < structure.atoms.Size() ? atom : -1;
    };
    if (!colours.Resize(places))
        return false;
    const ColourScheme used = ResolvedScheme(scheme, document);
    // Chain ids by the order the file first names them: PDB chain numbers are that order already;
    // other ids are names of the pool, each given its order when first met.
    const bool byChainNumber = !structure.chainNumber.Empty();
    GrowableArray<std::int32_t> chainOrder;
    std::int32_t chainsMet = 0;
    if (used == ColourScheme::Chain && !byChainNumber && !structure.chain.Empty()) {
        // One slot for each name in the pool, because the chain ids below are used as indices into
        // it; -1 marks a chain not yet met.
        if (!chainOrder.Resize(structure.names.Count())) {
            colours.Clear();
            return false;
        }
        for (std::int32_t& order : chainOrder)
            order = -1;
    }
    double lowest = 0.0;
    double highest = 0.0;
    if (used == ColourScheme::BFactor) {
        bool any = false;
        for (const float b : structure.bFactor) {
            if (!std::isfinite(b))
                continue;
            const auto value = static_cast<double>(b);
            // The first finite value sets both ends. Starting from 0 instead would stretch a range
            // of 20 to 80 down to 0.
            lowest = any ? std::min(lowest, value) : value;
            highest = any ? std::max(highest, value) : value;
            any = true;
        }
    }
    for (std::size_t place = 0; place < places; ++place) {
        colours[place] = 0;
        // Skipped before the chain lookup, so an empty place does not use up a chain colour.
        if (model->colours[place] == EmptyPlace)
            continue;
        const std::int64_t atom = atomOf(place);
        // Meaningless when atom is -1, so every use below tests atom >= 0 first.
        const auto a = static_cast<std::size_t>(atom);
        std::uint32_t rgb = NoRecordRgb;
        switch (used) {
        case ColourScheme::Default:
        case ColourScheme::Element:
            rgb = ElementRgb(atom >= 0 ? structure.atoms[a].element : 0);
            break;
        case ColourScheme::Chain: {
            std::int64_t order = 0;
            if (atom >= 0 && byChainNumber && a < structure.chainNumber.Size()) {
                order = std::max(0, structure.chainNumber[a]);
            } else if (atom >= 0 && a < structure.chain.Size() && structure.chain[a] < chainOrder.Size()) {
                // A reference, so the number given at the first meeting is stored for later
                // places: chains met as B, A, B get 0, 1, 0.
                std::int32_t& met = chainOrder[structure.chain[a]];
                if (met < 0)
                    met = chainsMet++;
                order = met;
            }
            // The twelve colours repeat: order 13 takes entry 1, 0xFF8C28. An atom without a chain
            // record keeps order 0.
            rgb = ChainColours[static_cast<std::size_t>(order) % std::size(ChainColours)];
            break;
        }
        case ColourScheme::Residue:
            if (atom >= 0 && a < structure.residueName.Size())
                rgb = ResidueRgb(structure.names.Name(structure.residueName[a]));
            break;
        case ColourScheme::BFactor:
            if (atom >= 0 && a < structure.bFactor.Size() && std::isfinite(structure.bFactor[a])) {
                const auto b = static_cast<double>(structure.bFactor[a]);
                // Equal values would divide by zero, so they take the middle, white. With a range
                // of 20 to 80, a B-factor of 35 gives t = 0.25.
                rgb = BlueWhiteRed(highest > lowest ? (b - lowest) / (highest - lowest) : 0.5);
            }
            break;
        case ColourScheme::Rainbow:
            // Five places get 240, 180, 120, 60 and 0 degrees; empty places count in the spacing
            // too. A single place takes blue, which avoids dividing by zero.
            rgb = Hue(places > 1
                    ? 240.0 * (1.0 - static_cast<double>(place) / static_cast<double>(places - 1))
                    : 240.0);
            break;
        case ColourScheme::Model:
            rgb = ModelColourRgb(model->colours[place]);
            break;
        }
        colours[place] = rgb;
    }
    return true;
}

} // namespace

bool SchemeColours(const Document& document, ColourScheme scheme, GrowableArray<std::uint32_t>& colours)
{
    if (!WholeSchemeColours(document, scheme, colours))
        return false;
    const std::vector<ColourOverride>& parts = document.ColourOverrides();
    if (parts.empty())
        return true;
    // Each scheme the parts use, worked out once.
    GrowableArray<std::uint32_t> byScheme[std::size(SchemeNames)];
    bool made[std::size(SchemeNames)] = {};
    for (const ColourOverride& part : parts) {
        // Resolved before it is used as an index, so a part set to Default shares the colours of
        // Element or Model instead of working them out again.
        const auto k = static_cast<std::size_t>(ResolvedScheme(part.scheme, document));
        if (k >= std::size(SchemeNames))
            continue;
        if (!made[k]) {
            if (!WholeSchemeColours(document, static_cast<ColourScheme>(k), byScheme[k])) {
                colours.Clear();
                return false;
            }
            made[k] = true;
        }
        // A part's list may differ in length from the model's places; those beyond the shortest
        // array keep their colour.
        const std::size_t count = std::min({ part.places.size(), colours.Size(), byScheme[k].Size() });
        for (std::size_t place = 0; place < count; ++place) {
            // Non-zero marks a place of the part. Where parts overlap, the later one wins; an
            // empty place stays 0, since it is 0 in every scheme.
            if (part.places[place] != 0)
                colours[place] = byScheme[k][place];
        }
    }
    return true;
}

const char* ColourSchemeName(ColourScheme scheme)
{
    const auto index = static_cast<std::size_t>(scheme);
    // A value outside the enum gets the word "default" instead of reading past the table.
    return index < std::size(SchemeNames) ? SchemeNames[index] : SchemeNames[0];
}

bool FindColourScheme(std::string_view name, ColourScheme& scheme)
{
    // Exact match only; when no word fits, scheme keeps the caller's value.
    for (std::size_t i = 0; i < std::size(SchemeNames); ++i) {
        if (name == SchemeNames[i]) {
            scheme = static_cast<ColourScheme>(i);
            return true;
        }
    }
    return false;
}
