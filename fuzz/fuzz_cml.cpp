// Arbitrary bytes as the text of a CML document, through its reader and the ball-model rule.
#include "fuzz/FuzzStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzStructureReader(&ReadCml, data, size);
    return 0;
}
