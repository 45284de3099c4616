// Feeds orbitrax-render's whole path with arbitrary input: the first line is its command line
// after the model's name (options and the output name, "out.png" or "out.bmp"), the rest is the
// model file. The line is
// parsed by the renderer's own option parser, the picture started, the model read, the first size
// made and rendered, each action run, and the image composed as the renderer writes it, into
// memory. Sizes are folded into 1 .. 48 each way so that an input stays quick.
//
// Besides the sanitizers' reports, a broken promise aborts: a picture not made at a small size, an
// image not composed, or an image whose length or signature is not what its format says.
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "render/PictureFile.h"
#include "render/Scene.h"
#include "render/ViewerStart.h"
#include "settings/ViewerSettings.h"
#include "tools/RenderOptions.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int LargestFuzzedSide = 48;
constexpr std::size_t LargestCommandWords = 32;

void Expect(bool promise)
{
    if (!promise)
        std::abort();
}

class QuietHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

// The model file lives in memory; the reader opens it by name like any other file.
const std::string& ModelFile(int& descriptor)
{
    static int file = -1;
    static std::string name;
    if (file < 0) {
        file = ::memfd_create("fuzz-render-model", 0);
        Expect(file >= 0);
        name = "/proc/self/fd/" + std::to_string(file);
    }
    descriptor = file;
    return name;
}

void StoreModel(std::string_view text)
{
    int file = -1;
    ModelFile(file);
    Expect(::ftruncate(file, 0) == 0);
    Expect(text.empty() || ::pwrite(file, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
}

// The words of the command line, split at blanks; false when there are too many.
bool SplitWords(std::string_view line, std::vector<std::string>& words)
{
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            words.emplace_back(line.substr(at, end - at));
        if (words.size() > LargestCommandWords)
            return false;
        at = end;
    }
    return true;
}

int FoldSide(int side) { return 1 + (side - 1) % LargestFuzzedSide; }

// Composes the image into memory as the renderer writes it to its file; returns its bytes.
std::string ComposeImage(Scene& scene, const RenderOptions& options)
{
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* stream = ::open_memstream(&bytes, &length);
    Expect(stream != nullptr);
    std::string reason;
    ImageWrite written = ImageWrite::Failed;
    if (options.format == ImageFormat::Bmp && !options.lines && !scene.HasOverlay()) {
        GlobalBuffer& memory = scene.Canvas().DibBitmap::Memory();
        const DWORD blockBytes = GlobalSize(memory.Handle());
        const auto* block = static_cast<const std::uint8_t*>(memory.Lock());
        Expect(block != nullptr && blockBytes != 0);
        written = WritePackedDibBmp(stream, block, blockBytes, reason);
        scene.Canvas().UnlockBuffers();
        Expect(std::fflush(stream) == 0 && length == 14 + static_cast<std::size_t>(blockBytes));
    } else {
        Surface client;
        Expect(client.TryResize(options.clientWidth, options.clientHeight, PixelFromColour(RGB(0, 0, 0))));
        const HDC dc = CreateSurfaceDC(&client, HWND());
        Expect(static_cast<bool>(dc));
        scene.Paint(dc);
        DeleteSurfaceDC(dc);
        written = options.format == ImageFormat::Png ? WriteSurfacePng(stream, client, reason)
                                                     : WriteSurfaceBmp24(stream, client, reason);
    }
    Expect(written == ImageWrite::Done);
    Expect(std::fclose(stream) == 0);
    std::string image(bytes, length);
    std::free(bytes);
    return image;
}

void CheckImage(const std::string& image, const RenderOptions& options)
{
    if (options.format == ImageFormat::Png) {
        Expect(image.size() > 8 && image.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0);
        return;
    }
    Expect(image.size() > 54 && image.compare(0, 2, "BM") == 0);
    std::uint32_t declared = 0;
    for (int i = 0; i < 4; ++i)
        declared |= static_cast<std::uint32_t>(static_cast<unsigned char>(image[2 + i])) << (8 * i);
    Expect(declared == image.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    const std::string_view model = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    // The model's name first: the line's own names follow it, so the output name is the second.
    int file = -1;
    std::vector<std::string> words { "orbitrax-render", ModelFile(file) };
    if (line.find('\0') != std::string_view::npos || !SplitWords(line, words))
        return 0;
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(static_cast<int>(words.size()), argv.data(), options, error) || options.help
        || options.version || options.modelPath != words[1] || options.ToStandardOutput())
        return 0;
    // View files are read from the disk and may name any size; their reader has its own target.
    for (const RenderAction& action : options.actions) {
        if (action.kind == RenderAction::Kind::ViewFile)
            return 0;
    }
    options.clientWidth = FoldSide(options.clientWidth);
    options.clientHeight = FoldSide(options.clientHeight);
    StoreModel(model);

    // The built-in settings: the settings reader has its own target.
    const ViewerSettings settings;
    std::int16_t solid = settings.solid;
    const std::unique_ptr<Scene> owned = std::make_unique<Scene>();
    Scene& scene = *owned;
    Expect(StartPicture(scene, options.dither ? ColourMode::Dither : ColourMode::Palette256, settings));
    alignas(float) static unsigned char modelBlock[ModelBlockSize];
    std::memset(modelBlock, 0, sizeof modelBlock);
    MoleculeModel molecule(modelBlock);
    Document document;
    document.SetModel(&molecule);
    QuietHost host;
    if (OpenStartModel(scene, document, options.modelPath.c_str(), host) != 0)
        return 0;
    scene.SetLineOn(options.lines);
    Expect(scene.SetSize(options.clientWidth, options.clientHeight, settings.background, solid)
            == SizeOutcome::Rendered
        && !scene.NoPicture());
    for (const RenderAction& action : options.actions)
        RunRenderAction(scene, options, action, solid);
    // The queries as the tool runs them; a pick's line is left out, its atom checked.
    for (const RenderQuery& query : options.queries) {
        if (query.kind == RenderQuery::Kind::Pick) {
            const std::int64_t place = scene.AtomAt(query.x, query.y);
            Expect(place == -1 || (document.NumberOfPlace(place) != 0 && !document.IsHidden(place)));
            continue;
        }
        if (query.kind == RenderQuery::Kind::Measure) {
            std::vector<std::int64_t> places;
            for (const std::int64_t number : query.atoms)
                places.push_back(document.PlaceOfNumber(number));
            (void)document.AddMeasurement(places);
            continue;
        }
        std::string refused;
        Expect(RunRenderQuery(scene, document, query, solid, refused));
    }
    CheckImage(ComposeImage(scene, options), options);
    return 0;
}
