// Shared by the structure readers' fuzz targets: runs one reader on the bytes, and when it takes
// them, turns the structure into a ball model and checks what the rule promises. A broken
// promise aborts: a problem without text, bonds naming atoms that are not there or not in
// order, a model whose counts differ from the structure, a non-finite value, a colour out of
// 0..7, an atom beyond the 1.8 bound, a column of another length than the atoms.
#pragma once

#include "import/BallModel.h"
#include "import/Readers.h"
#include "model/ModelFileReader.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

inline void Expect(bool promise)
{
    if (!promise)
        std::abort();
}

using StructureReader = bool (*)(std::string_view, Structure&, ReadProblem&);

inline void FuzzStructureReader(StructureReader read, const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Structure structure;
    ReadProblem problem;
    if (!read(text, structure, problem)) {
        Expect(problem.text[0] != '\0' && problem.line >= 0);
        return;
    }
    for (const StructureBond& bond : structure.bonds)
        Expect(bond.first >= 0 && bond.first < bond.second
            && static_cast<std::size_t>(bond.second) < structure.atoms.Size() && bond.order <= 4);
    // Every column is absent or one entry per atom; every name id is the pool's.
    const std::size_t n = structure.atoms.Size();
    for (const std::size_t size : { structure.atomName.Size(), structure.residueName.Size(),
             structure.chain.Size(), structure.label.Size(), structure.alternateLocation.Size(),
             structure.insertionCode.Size(), structure.residueNumber.Size(), structure.serial.Size(),
             structure.occupancy.Size(), structure.bFactor.Size(), structure.formalCharge.Size() })
        Expect(size == 0 || size == n);
    for (const GrowableArray<std::uint32_t>* ids :
        { &structure.atomName, &structure.residueName, &structure.chain, &structure.label }) {
        for (const std::uint32_t id : *ids)
            Expect(id < structure.names.Count());
    }
    for (std::size_t i = 0; i < n; ++i)
        Expect(structure.Record(i).element == structure.atoms[i].element);
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    if (!BuildBallModel(structure, model, problem)) {
        Expect(problem.text[0] != '\0');
        return;
    }
    Expect(static_cast<std::size_t>(model.placeCount) == structure.atoms.Size());
    Expect(static_cast<std::size_t>(model.lineCount) == structure.bonds.Size());
    for (std::int32_t i = 0; i < model.placeCount; ++i) {
        const Vector3 p = model.positions[i];
        Expect(
            std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(model.radii[i]));
        Expect(model.colours[i] >= 0 && model.colours[i] <= 7);
        Expect(static_cast<double>(VectorLength(p)) + static_cast<double>(model.radii[i]) <= 1.8 + 1e-4);
    }
    for (std::int32_t j = 0; j < model.lineCount; ++j)
        Expect(model.lines[j].first < model.lines[j].second && model.lines[j].second < model.placeCount);
}
