// ColourScheme: how the true-colour picture colours each atom, as one 24-bit colour (0xRRGGBB)
// per model place, made from the document's structure columns (import/Structure.h).
//
//   Element  the element's colour of the Blue Obelisk data (ElementRgb); the data's dummy-atom
//            colour for an atom without an element (our own model files name none)
//   Chain    ChainColours by the atom's chain in the order the file first names it (the PDB chain
//            number where the file has one, else the chain id); one chain without the column
//   Residue  a colour per standard amino acid and nucleotide (ResidueRgb), grey for any other
//            residue name and for a file without residue names
//   BFactor  blue (lowest) through white (the middle) to red (highest) over the file's range of
//            finite B-factors; white when they are all equal; grey for an atom without one
//   Rainbow  by place index, hue from blue (first) to red (last)
//   Model    the model's own eight colours, each channel full or none (index bits: red 1,
//            green 2, blue 4, as the shade tables read them)
//   Default  Element for a structure file, Model for our own model file (ResolvedScheme)
//
// The 256-colour and Dither pictures keep the model's eight colours whatever the scheme, and
// whatever parts of the structure were coloured otherwise.
#pragma once

#include "import/Structure.h"

#include <cstdint>
#include <string_view>

class Document;

enum class ColourScheme : std::int16_t { Default = 0, Element, Chain, Residue, BFactor, Rainbow, Model };

inline constexpr std::uint32_t NoRecordRgb = 0x808080; // grey: the record the scheme reads is missing
inline constexpr std::uint32_t ChainColours[] = {
    0x3C8CFF,
    0xFF8C28,
    0x32C850,
    0xE63C50,
    0xA064E6,
    0xD2B428,
    0x28C8C8,
    0xF078C8,
    0x8CA03C,
    0xB47850,
    0x6478B4,
    0xC8C8C8,
};

// The scheme the picture uses: Default as the document's kind of file decides, others as they are.
ColourScheme ResolvedScheme(ColourScheme scheme, const Document& document);

// The model's colour index 0 .. 7 as 24 bits.
std::uint32_t ModelColourRgb(int index);

// A residue name's colour ("ALA", "DG", ...), NoRecordRgb for a name not in the table.
std::uint32_t ResidueRgb(std::string_view name);

// The B-factor scale: t in 0 .. 1 from blue through white to red.
std::uint32_t BlueWhiteRed(double t);

// One colour per model place (placeCount entries; 0 for an empty place), the document's coloured
// parts (Document::ColourPart) over the scheme in their order. False when the memory for them
// cannot be had (colours is then empty).
[[nodiscard]] bool SchemeColours(
    const Document& document, ColourScheme scheme, GrowableArray<std::uint32_t>& colours);

// The scheme's word in view files and on the command line ("element", ...; "default"), and back.
const char* ColourSchemeName(ColourScheme scheme);
[[nodiscard]] bool FindColourScheme(std::string_view name, ColourScheme& scheme);
