// The structure-file readers. Each reads the text of one file (already decompressed, without a
// byte-order mark) into a Structure with the columns its format has (Structure.h), or says on
// which line what is wrong and returns false; the structure is then to be thrown away. Atoms
// that name no element (IsNoElement) are left out and counted; bonds to them are dropped.
//
//   ReadXyz   XYZ: a count line, a comment line (the title), then one "label x y z" line per
//             atom (the first frame of a multi-frame file). The label is an element symbol, a
//             label such as C01 or F1 (ElementFromLabel), or an atomic number; it is kept. No
//             bond table.
//   ReadMdl   MDL molfile V2000 or V3000, or the first record of an SD file: the name line (the
//             title), the atom block (numbers and charges kept; M  CHG lines replace V2000's
//             charges) and the bond block with its bond types (always a bond table, also when it
//             is empty).
//   ReadPdb   PDB/ENT: ATOM and HETATM records of the first MODEL with all their columns, the
//             first alternate location of each atom, CONECT records (bonds between atoms that are
//             present; atoms they name are marked), serials and residue numbers in hybrid-36,
//             chains counted across TER records, the title from TITLE, else COMPND, else HEADER.
//             The element comes from columns 77-78; where they name none (missing, or an old
//             layout's ID code), in the standard amino acids, nucleotides and water from the atom
//             name's first letter after its digits (the SE of MSE is selenium), elsewhere from the
//             atom name by ElementFromPdbName.
//   ReadPdbqt PDBQT (AutoDock): as PDB, with the element from the AutoDock type in columns 78-79.
//   ReadCml   CML through libxml2's streaming reader (CmlReader.cpp): the first molecule's first
//             atomArray, in its element form (atom children) or its array form (attributes of
//             space-separated values), CML 2 attributes or CML 1 builtin children, and the
//             bondArray that follows it, likewise, with bond orders; x3/y3/z3, else x2/y2 with
//             z = 0; ids, formal charges and the molecule's title or name kept. A bondArray is a
//             bond table.
#pragma once

#include "import/Structure.h"

#include <string_view>

[[nodiscard]] bool ReadXyz(std::string_view text, Structure& structure, ReadProblem& problem);
[[nodiscard]] bool ReadMdl(std::string_view text, Structure& structure, ReadProblem& problem);
[[nodiscard]] bool ReadPdb(std::string_view text, Structure& structure, ReadProblem& problem);
[[nodiscard]] bool ReadPdbqt(std::string_view text, Structure& structure, ReadProblem& problem);
[[nodiscard]] bool ReadCml(std::string_view text, Structure& structure, ReadProblem& problem);

// The element of an XYZ label, 0 for none. A whole number is an atomic number. Otherwise, of the
// label's leading letters: two that name an element in either case are that element; a longer
// run gives its first two when the second is lower case and they name an element; otherwise
// the first letter, when it names one.
int ElementFromLabel(std::string_view label);

// A symbol that stands for no element: a dummy or virtual atom ("*", "Du", "X", "Xx"), an
// R group ("R", "R#") or a lone pair ("Lp"), in any case. Readers leave such atoms out and count
// them (Structure::leftOutAtoms).
bool IsNoElement(std::string_view symbol);

// The element of an AutoDock atom type (PDBQT columns 78-79): "A" aromatic carbon, "NA" "NS"
// nitrogen, "OA" "OS" oxygen, "SA" sulfur, "HD" "HS" hydrogen, "G0".."G3" "CG0".."CG3" "Z" "J"
// "Q" carbon, "W" water oxygen; otherwise the element symbol in either case ("Cl", "BR"). 0 for none.
int AutoDockElement(std::string_view type);

// The element of a PDB atom name (columns 13-16, padded with blanks to four): a blank or a digit
// in column 13 means the one-letter element in column 14 (" CA " is carbon); two letters that
// name an element and do not start with H are that element ("CA  " calcium, "FE  " iron);
// otherwise the first letter. 0 when that names no element.
int ElementFromPdbName(std::string_view name);

// Sets the structure's title to text, trimmed, tabs and line breaks as blanks; false when memory
// runs out.
[[nodiscard]] bool SetTitle(Structure& structure, std::string_view text);

// Adds an atom; false past MaxStructureAtoms or when memory runs out.
[[nodiscard]] bool AddAtom(
    Structure& structure, double x, double y, double z, int element, std::int64_t line, ReadProblem& problem);
// Adds a bond between two different 0-based atoms, in either order; false past MaxStructureBonds
// or when memory runs out.
[[nodiscard]] bool AddBond(
    Structure& structure, std::int32_t a, std::int32_t b, std::int64_t line, ReadProblem& problem);
