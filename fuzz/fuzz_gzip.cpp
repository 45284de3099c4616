// Arbitrary bytes as a gzip-compressed structure file: inflated with its limit, recognised by
// content and read into the viewer's model, which must stay within its promises whatever the
// outcome (a status of 0 or 1, a message exactly when it is 1, finite values).
#include "fuzz/FuzzStructure.h"
#include "import/Gzip.h"
#include "import/StructureFileReader.h"

#include <string>

namespace {

class CountingHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { }
    void ShowMessage(const char* text, const char*, std::uint16_t) override
    {
        Expect(text != nullptr && std::string_view(text).size() < 256);
        ++messages;
    }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
    int messages = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Make every input a gzip stream's start, so that the inflater sees it.
    std::string bytes = "\x1f\x8b";
    bytes.append(reinterpret_cast<const char*>(data), size);
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    CountingHost host;
    const std::int16_t status = ReadStructureText(bytes, "fuzz.gz", model, host);
    Expect((status == 0 && host.messages == 0) || (status == 1 && host.messages == 1));
    for (std::int32_t i = 0; i < model.placeCount; ++i)
        Expect(std::isfinite(model.positions[i].x) && std::isfinite(model.radii[i]));
    return 0;
}
