// Which reader a file's text needs, decided by its content; the file's name only breaks a tie.
//
// A leading UTF-8 byte-order mark is passed over. In this order:
//   1. the first character that is not blank is '<': CML;
//   2. line 4 carries V2000 or V3000, or (from writers that leave the version out) holds the
//      counts in columns 1-6 with line 5 an atom line in its columns: an MDL molfile or SD file;
//   3. line 1 holds one whole number and nothing else: XYZ;
//   4. a line beginning "data_" and one beginning "_atom_site.": mmCIF;
//   5. records of our own model format (ATOM with seven tokens ending in a colour name, LINE with
//      three) and PDB coordinate records ("ATOM  " or "HETATM" in columns 1-6 with numbers in
//      columns 31-54): whichever the file has; a file with both is PDB when named .pdb, .ent or
//      .pdbqt, else our own. PDB records with a charge in columns 71-76 and a type from column
//      78 (or the name .pdbqt) are PDBQT;
//   6. otherwise the name: .xyz, .pdb, .ent, .pdbqt, .sdf, .sd, .mdl and .cml name their format
//      (so an empty x.pdb is a PDB file without atoms), .mol our own format, and the extensions
//      of other structure formats (.mol2, .cif, .gro, .hin, .pqr, ...) a format for Open Babel;
//      a text of nothing but blank lines and ';' comments, or with a line whose first token is
//      ATOM or LINE (a broken model file keeps its messages) but no ATOM line of more than seven
//      tokens and no mmCIF data block, is our own;
//   7. anything else is a format for Open Babel.
// A name ending in .gz is looked at without that ending.
#pragma once

#include <string_view>

enum class StructureFormat { OwnModel, Xyz, Mdl, Pdb, Pdbqt, Cml, Mmcif, Other };

StructureFormat DetectFormat(std::string_view text, std::string_view fileName);
