// Arbitrary bytes as the text of a PDB file and of a PDBQT file, through their reader and the
// ball-model rule.
#include "fuzz/FuzzStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzStructureReader(&ReadPdb, data, size);
    FuzzStructureReader(&ReadPdbqt, data, size);
    return 0;
}
