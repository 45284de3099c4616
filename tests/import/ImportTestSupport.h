// Shared by the import tests: a model in a fixed block as the viewer has one, read through the
// structure file reader, and the texts of one small molecule written in every format.
#pragma once

#include "import/StructureFileReader.h"
#include "tests/model/ModelTestSupport.h"

#include <string>
#include <string_view>

struct ImportedModel {
    ImportedModel() { block.fill(BlockSentinel); }

    alignas(16) std::array<unsigned char, ModelBlockSize> block;
    MoleculeModel model { block.data() };
    RecordingHost host;

    std::int16_t Read(std::string_view bytes, std::string_view name = "test")
    {
        host.events.clear();
        host.message.clear();
        return ReadStructureText(bytes, name, model, host);
    }
};

// Every array entry in use of two models is the same, bit for bit.
void ExpectSameModel(const MoleculeModel& a, const MoleculeModel& b, const std::string& what);

// Ethanol, CH3-CH2-OH, in angstrom with three decimals (as a PDB file holds them), nine atoms in
// this order: C1 C2 O H H H H H H(O).
struct SampleAtom {
    const char* symbol;
    double x, y, z;
};
inline constexpr SampleAtom Ethanol[] = {
    { "C", -1.213, -0.224, 0.000 },
    { "C", 0.254, 0.212, 0.000 },
    { "O", 1.040, -0.976, 0.000 },
    { "H", -1.871, 0.657, 0.000 },
    { "H", -1.430, -0.826, 0.885 },
    { "H", -1.430, -0.826, -0.885 },
    { "H", 0.484, 0.816, 0.885 },
    { "H", 0.484, 0.816, -0.885 },
    { "H", 1.958, -0.693, 0.000 },
};
// Its bonds, 1-based.
inline constexpr int EthanolBonds[][2]
    = { { 1, 2 }, { 2, 3 }, { 1, 4 }, { 1, 5 }, { 1, 6 }, { 2, 7 }, { 2, 8 }, { 3, 9 } };

std::string EthanolXyz();
std::string EthanolV2000();
std::string EthanolV3000();
std::string EthanolSd();
std::string EthanolPdb(bool withConect);
std::string EthanolCmlElements();
std::string EthanolCmlArrays();
// Our own model file of the same molecule by the ball-model rule: one ATOM per atom (centres less
// their mean, van der Waals radius, colour) and one LINE per bond.
std::string EthanolOwnModel();

std::string Gzip(std::string_view text);
