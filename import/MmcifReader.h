// mmCIF/PDBx: the first data block's _atom_site rows, _struct_conn links, _chem_comp_bond
// tables and _struct.title, read into a Structure.
//
// The CIF syntax is a PEG grammar's (quoting, ';' text fields, comments, '.' and '?' for no
// value); the rows stream straight into the structure's columns, with no document in between.
//
// Per atom: the element from type_symbol (else from the atom name), the atom name (auth_atom_id,
// else label_atom_id), the residue (auth_comp_id, else label_comp_id), the chain (auth_asym_id,
// else label_asym_id) and beside it the label asym id, the residue number (auth_seq_id, else
// label_seq_id) and beside it the label seq id, insertion code, the first alternate location met
// of each atom, occupancy, B-factor, formal charge and the id as serial. The first model (the
// rows up to the first change of pdbx_PDB_model_num) is the structure.
//
// Every later model is a frame of the file (import/Trajectory.h reads them when shown); its rows
// are passed over here.
//
// Bonds: _chem_comp_bond within each residue of that component, with its order; _struct_conn
// rows of type covale* and disulf between atoms that are present (metalc only when asked for;
// links to symmetry mates are not bonds). Atoms a _struct_conn row names are joined by distance
// only to atoms no row names, as with PDB CONECT records; all other pairs are joined by distance.
#pragma once

#include "import/Structure.h"

#include <atomic>
#include <cstdint>
#include <string_view>

struct MmcifOptions {
    bool metalBonds = false; // draw _struct_conn metalc rows as bonds
    // Only the atoms' elements and positions (the rules for which atoms are kept unchanged), no
    // other column and no bond: a frame's coordinates.
    bool atomsOnly = false;
    // May be set from another thread: the read then stops within a few thousand values (well
    // under a millisecond) and fails with the problem "cancelled".
    const std::atomic<bool>* cancel = nullptr;
    // The bytes of the text parsed so far, stored as the read goes on (same polling points).
    std::atomic<std::uint64_t>* progress = nullptr;
};

[[nodiscard]] bool ReadMmcif(
    std::string_view text, Structure& structure, ReadProblem& problem, const MmcifOptions& options = {});
