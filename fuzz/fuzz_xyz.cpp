// Arbitrary bytes as the text of an XYZ file, through its reader and the ball-model rule.
#include "fuzz/FuzzStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzStructureReader(&ReadXyz, data, size);
    return 0;
}
