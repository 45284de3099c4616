// Arbitrary bytes as the text of an mmCIF file, through its reader (with and without metal
// bonds) and the ball-model rule; the label columns keep to the atoms. (Models as frames are the
// frames target's: it reads mmCIF files by their content too.)
#include "fuzz/FuzzStructure.h"
#include "import/MmcifReader.h"

namespace {

bool ReadWithMetalBonds(std::string_view text, Structure& structure, ReadProblem& problem)
{
    return ReadMmcif(text, structure, problem, { true });
}

bool ReadAndCheck(std::string_view text, Structure& structure, ReadProblem& problem)
{
    if (!ReadMmcif(text, structure, problem))
        return false;
    const std::size_t n = structure.atoms.Size();
    Expect(structure.labelChain.Size() == 0 || structure.labelChain.Size() == n);
    Expect(structure.labelResidueNumber.Size() == 0 || structure.labelResidueNumber.Size() == n);
    for (const std::uint32_t id : structure.labelChain)
        Expect(id < structure.names.Count());
    Expect(structure.namedByBondTable.Size() == 0 || structure.namedByBondTable.Size() == n);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzStructureReader(&ReadAndCheck, data, size);
    FuzzStructureReader(&ReadWithMetalBonds, data, size);
    return 0;
}
