// Arbitrary bytes as the text of a PDB file, through its reader and the ball-model rule.
#include "fuzz/FuzzStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzStructureReader(&ReadPdb, data, size);
    return 0;
}
