// orbitrax-render: renders a model file to a BMP or PNG image without a window.
//
// It runs what the viewer's window runs, in the same order: the settings (when given), the
// shader and palette set-up, the model file, the first size message, then each action as its
// menu command or mouse drag does it. Messages that the window would show in boxes go to standard
// error, one per line, with their line breaks shown as " / ". Exit status: 0 done (settings
// warnings included), 1 when the model file could not be read or no image could be written
// (nothing is written then), 2 for a usage error.
#include "app/ViewerStart.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "render/Scene.h"
#include "settings/ViewerSettings.h"
#include "tools/ImageFiles.h"
#include "tools/RenderOptions.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr char PaletteMemoryMessage[]
    = "Not enough local memory.\nClose some other applications and try again.";

void PrintMessage(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            std::fputs(" / ", stderr);
        else
            std::fputc(*c, stderr);
    }
    std::fputc('\n', stderr);
}

struct PrintedSettingsMessages final : SettingsMessages {
    void Warn(const char* text) override { PrintMessage(text); }
    // Tips explain the mouse; there is none here.
    bool AskTip(const char*) override { return false; }
};

class ReaderHost final : public ModelReaderHost {
public:
    explicit ReaderHost(Scene& target)
        : scene(target)
    {
    }
    void ResetRenderStatistics() override
    {
        scene.renderTimeTotal = 0;
        scene.renderCount = 0;
    }
    void ShowMessage(const char* text, const char*, std::uint16_t) override { PrintMessage(text); }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }

private:
    Scene& scene;
};

// The settings service takes a bare name as one in the viewer's configuration folder; a name given
// on the command line means the file in the current directory.
std::string SettingsFilePath(const std::string& name)
{
    return name.find('/') == std::string::npos ? "./" + name : name;
}

void RunAction(Scene& scene, const RenderAction& action, std::int16_t solid)
{
    switch (action.kind) {
    case RenderAction::Kind::View:
        scene.ViewFrom(action.side, solid);
        return;
    case RenderAction::Kind::Zoom:
        (void)scene.Zoom(action.step, solid);
        return;
    case RenderAction::Kind::Turn:
        // One mouse move of the drag: the spin step is the 16-bit difference; a move of nothing
        // turns nothing, and the button-up then renders nothing.
        scene.spinX = static_cast<float>(action.dx);
        scene.spinY = static_cast<float>(action.dy);
        if (action.dx == 0 && action.dy == 0)
            return;
        scene.TurnBySpin();
        scene.Redraw(solid);
        return;
    }
}

// The picture's memory block behind a BMP file header, or nothing without a picture.
ImageBytes PictureBlockFile(Scene& scene)
{
    GlobalBuffer& memory = scene.canvas.DibBitmap::Memory();
    const DWORD blockBytes = GlobalSize(memory.Handle());
    const auto* block = static_cast<const std::uint8_t*>(memory.Lock());
    ImageBytes file;
    if (block != nullptr && blockBytes != 0)
        file = BmpFromPackedDib(block, blockBytes);
    scene.canvas.UnlockBuffers();
    return file;
}

// What the window's client area shows after a paint.
ImageBytes ClientAreaFile(Scene& scene, const RenderOptions& options)
{
    Surface client;
    if (!client.TryResize(options.clientWidth, options.clientHeight, PixelFromColour(RGB(0, 0, 0))))
        return {};
    const HDC dc = CreateSurfaceDC(&client, HWND());
    if (!dc)
        return {};
    scene.Paint(dc);
    DeleteSurfaceDC(dc);
    return options.format == ImageFormat::Png ? PngFromSurface(client) : Bmp24FromSurface(client);
}

int Render(const RenderOptions& options)
{
    ViewerSettings settings;
    std::int16_t settingsLineOn = 0;
    if (!options.settingsPath.empty()) {
        PrintedSettingsMessages messages;
        LoadSettings(settings, settingsLineOn, SettingsFilePath(options.settingsPath).c_str(), messages);
    }

    auto scene = std::make_unique<Scene>();
    if (!StartPicture(*scene, options.dither ? ColourMode::Dither : ColourMode::Palette256, settings)) {
        PrintMessage(PaletteMemoryMessage);
        return 1;
    }

    // Zero-filled, so that the places the reader leaves alone hold zeros, not stale bytes.
    alignas(float) static unsigned char modelBlock[ModelBlockSize] = {};
    MoleculeModel model(modelBlock);
    ReaderHost host(*scene);
    if (OpenStartModel(*scene, model, options.modelPath.c_str(), host) != 0)
        return 1;

    if (scene->SetSize(options.clientWidth, options.clientHeight, settings.background, settings.solid)
        == SizeOutcome::OutOfMemory)
        PrintMessage(NoPictureMemoryMessage);
    for (const RenderAction& action : options.actions)
        RunAction(*scene, action, settings.solid);
    scene->lineOn = options.lines ? 1 : 0;

    const bool rawPicture = options.format == ImageFormat::Bmp && !options.lines;
    const ImageBytes file = rawPicture ? PictureBlockFile(*scene) : ClientAreaFile(*scene, options);
    if (file.empty()) {
        std::fprintf(stderr, "No picture to write to %s\n", options.outputPath.c_str());
        return 1;
    }
    if (!WriteImageFile(options.outputPath.c_str(), file)) {
        std::fprintf(stderr, "Could not write %s\n", options.outputPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "orbitrax-render: %s\n%s", error.c_str(), RenderUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(RenderUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(RenderHelp, stdout);
        return 0;
    }
    return Render(options);
}
