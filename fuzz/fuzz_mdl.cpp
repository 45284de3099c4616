// Arbitrary bytes as the text of an MDL molfile or SD file, through its reader and the ball-model rule.
#include "fuzz/FuzzStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzStructureReader(&ReadMdl, data, size);
    return 0;
}
