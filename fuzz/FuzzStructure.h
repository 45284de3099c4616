// Shared by the structure readers' fuzz targets: runs one reader on the bytes, and when it takes
// them, turns the structure into a ball model and checks what the rule promises. A broken
// promise aborts: a problem without text, bonds naming atoms that are not there or not in
// order, a model whose counts differ from the structure, a non-finite value, a colour out of
// 0..7, an atom beyond the 1.8 bound.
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
            && static_cast<std::size_t>(bond.second) < structure.atoms.Size());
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
