// The one rule that turns every structure into a ball model, so that a molecule looks the same
// whatever file it came from: the model equals what our own model file would give with one ATOM
// per atom in the file's order and one LINE per bond.
//
// - Centres: the file's coordinates in angstrom less their mean (taken in double), each rounded
//   to float; then fitted into the sphere of radius 1.8 exactly as a model file's atoms are.
// - Radius: the element's van der Waals radius; colour: the element's ball colour (Elements.h).
// - Lines: the structure's bonds. A structure without a bond table is joined by distance; in a
//   PDB file every pair of which not both atoms are named by CONECT records is joined by
//   distance, and the CONECT bonds are added. Two atoms
//   are joined when 0.1 < d <= 1.15 x the sum of their covalent radii. Each bond once, sorted by
//   (first, second). A structure without any bond has no line (no chain is made up).
//
// The storage is sized to the structure and allocated before the model is touched: past the
// capacity or out of memory, BuildBallModel returns false with the problem said and the model
// exactly as it was.
#pragma once

#include "import/Structure.h"
#include "model/MoleculeModel.h"

#include <atomic>

// Joins atoms by distance with a cell grid (never testing all pairs). named, when not null, holds
// one byte per atom: a pair of two atoms whose bytes are both 1 is not joined. Appends to
// structure.bonds. threads 0: one for a small structure, every usable processor for a large one;
// the bonds and their order are the same for any count.
// cancel, when not null, may be set from another thread: the joining then stops within a chunk
// of atoms and fails with the problem "cancelled".
[[nodiscard]] bool AddDistanceBonds(Structure& structure, const std::uint8_t* named, ReadProblem& problem,
    int threads = 0, const std::atomic<bool>* cancel = nullptr);

// Sorts the bonds by (first, second) and drops repeats.
void SortBonds(Structure& structure);

// A set cancel flag stops it, before the model is touched, with the problem "cancelled".
[[nodiscard]] bool BuildBallModel(Structure& structure, MoleculeModel& model, ReadProblem& problem,
    const std::atomic<bool>* cancel = nullptr);
