// orbitrax-render: renders a model file to a BMP or PNG image without a window.
//
// It runs what the viewer's window runs, in the same order: the settings (when given), the
// shader and palette set-up, the model file, the first size message, then each action as its
// menu command or mouse drag does it. Messages that the window would show in boxes go to standard
// error, one per line, with their line breaks shown as " / ". Exit status: 0 done (settings
// warnings included), 1 when the model, a view file or the settings file could not be read, the
// whole picture not be made (out of memory) or the image not be written (the output is then left
// as it was; an output that is the model file is refused), 2 for a usage error (a measurement of
// an atom the model does not have included). The JSON lines of --pick and --measure go to
// standard output.
#include "document/Document.h"
#include "document/ViewFile.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/Profile.h"
#include "render/OutputFile.h"
#include "render/PictureFile.h"
#include "render/Scene.h"
#include "render/ViewerStart.h"
#include "settings/ViewerSettings.h"
#include "tools/RenderOptions.h"

#include "OrbiTraxVersion.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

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
    void ResetRenderStatistics() override { scene.ResetRenderStatistics(); }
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

void PrintFailure(const char* what, const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "orbitrax-render: %s %s: %s\n", what, path == "-" ? "standard output" : path.c_str(),
        reason.c_str());
}

// Out of memory where no status can carry it (a container of the renderer growing for a large
// picture): the message, the temporary output removed, status 1. Made before the render, so that
// the handler itself needs no memory.
char noMemoryMessage[128];
char temporaryOutput[4096];

void NoMemoryHandler()
{
    // The renderer's helper threads may run out together: one of them speaks and ends the
    // program, the others wait for that.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        for (;;)
            pause();
    if (temporaryOutput[0] != '\0')
        unlink(temporaryOutput);
    (void)!write(STDERR_FILENO, noMemoryMessage, std::strlen(noMemoryMessage));
    _exit(1);
}

void PrepareForNoMemory(const RenderOptions& options)
{
    std::snprintf(noMemoryMessage, sizeof noMemoryMessage,
        "orbitrax-render: not enough memory for a %dx%d picture\n", options.clientWidth,
        options.clientHeight);
    std::set_new_handler(NoMemoryHandler);
}

void PrintNoMemory(const RenderOptions& options)
{
    std::fprintf(stderr, "orbitrax-render: not enough memory for a %dx%d picture\n", options.clientWidth,
        options.clientHeight);
}

// The picture's memory block behind a BMP file header.
ImageWrite WritePictureBlock(std::FILE* file, Scene& scene, std::string& reason)
{
    GlobalBuffer& memory = scene.Canvas().DibBitmap::Memory();
    const DWORD blockBytes = GlobalSize(memory.Handle());
    const auto* block = static_cast<const std::uint8_t*>(memory.Lock());
    ImageWrite written = ImageWrite::Failed;
    if (block != nullptr && blockBytes != 0)
        written = WritePackedDibBmp(file, block, blockBytes, reason);
    else
        reason = "no picture";
    scene.Canvas().UnlockBuffers();
    return written;
}

// The view as a view file, replaced whole or not at all.
int SaveView(const std::string& path, const ViewState& view)
{
    OutputFile output;
    std::string reason;
    if (!output.Open(path, reason)) {
        PrintFailure("cannot write", path, reason);
        return 1;
    }
    const std::string text = WriteViewText(view);
    if (std::fwrite(text.data(), 1, text.size(), output.Stream()) != text.size() || !output.Commit(reason)) {
        PrintFailure("could not write", path, reason.empty() ? "the write failed" : reason);
        return 1;
    }
    return 0;
}

int Render(RenderOptions& options)
{
    // A picture that would overwrite its own model is no picture of it.
    if (options.outputPath != "-" && IsSameFile(options.modelPath, options.outputPath)) {
        PrintFailure("cannot write", options.outputPath, "it is the model file");
        return 1;
    }
    // The view written last must not replace the picture or the model just drawn from.
    if (!options.saveViewPath.empty() && options.saveViewPath != "-") {
        const bool image = options.saveViewPath == options.outputPath
            || (options.outputPath != "-" && IsSameFile(options.saveViewPath, options.outputPath));
        if (image || IsSameFile(options.saveViewPath, options.modelPath)) {
            PrintFailure("cannot write", options.saveViewPath,
                image ? "it is the image file" : "it is the model file");
            return 1;
        }
    }
    // Every view file is read and checked first: a mistake in one draws and writes nothing.
    {
        std::string error;
        if (!ReadViewFiles(options, error)) {
            std::fprintf(stderr, "orbitrax-render: %s\n", error.c_str());
            return 1;
        }
    }
    ViewerSettings settings;
    std::int16_t settingsLineOn = 0;
    if (!options.settingsPath.empty()) {
        // Settings asked for by name are part of the picture: without them it would be another.
        const std::string settingsFile = SettingsFilePath(options.settingsPath);
        const ProfileState state = GetProfileState(settingsFile.c_str());
        if (state != ProfileState::Readable) {
            PrintFailure("cannot read settings", options.settingsPath,
                state == ProfileState::Missing ? "no such file" : "it is not a readable regular file");
            return 1;
        }
        PrintedSettingsMessages messages;
        LoadSettings(settings, settingsLineOn, settingsFile.c_str(), messages);
    }

    const std::unique_ptr<Scene> scene(new (std::nothrow) Scene());
    if (!scene) {
        PrintNoMemory(options);
        return 1;
    }
    if (!StartPicture(*scene, options.dither ? ColourMode::Dither : ColourMode::Palette256, settings)) {
        PrintMessage(PaletteMemoryMessage);
        return 1;
    }

    // Zero-filled, so that the places the reader leaves alone hold zeros, not stale bytes.
    alignas(float) static unsigned char modelBlock[ModelBlockSize] = {};
    MoleculeModel model(modelBlock);
    Document document;
    document.SetModel(&model);
    ReaderHost host(*scene);
    if (OpenStartModel(*scene, document, options.modelPath.c_str(), host) != 0)
        return 1;
    scene->SetLineOn(options.lines);

    // Without the whole picture there is nothing true to write: a part of one would be taken for
    // the model's picture.
    if (scene->SetSize(options.clientWidth, options.clientHeight, settings.background, settings.solid)
            != SizeOutcome::Rendered
        || scene->NoPicture()) {
        PrintNoMemory(options);
        return 1;
    }
    for (const RenderAction& action : options.actions)
        RunRenderAction(*scene, options, action, settings.solid);
    for (const RenderQuery& query : options.queries) {
        std::string error;
        if (!RunRenderQuery(*scene, document, query, settings.solid, error)) {
            std::fprintf(stderr, "orbitrax-render: %s\n%s", error.c_str(), RenderUsage);
            return 2;
        }
    }
    std::fflush(stdout);
    // A render that failed for want of memory has set noPicture.
    if (scene->NoPicture()) {
        PrintNoMemory(options);
        return 1;
    }
    // A view file may have changed the size and the lines.
    const ViewState view = scene->View();
    // The picture is final; its depths would only add to the memory the image is written with.
    scene->Canvas().ReleaseDepths();

    OutputFile output;
    std::string reason;
    if (!output.Open(options.outputPath, reason)) {
        PrintFailure("cannot write", options.outputPath, reason);
        return 1;
    }
    std::snprintf(temporaryOutput, sizeof temporaryOutput, "%s", output.TemporaryPath().c_str());
    const bool rawPicture = options.format == ImageFormat::Bmp && !view.lines && !scene->HasOverlay();
    const ImageWrite written = rawPicture
        ? WritePictureBlock(output.Stream(), *scene, reason)
        : WriteClientPicture(output.Stream(), *scene, view.width, view.height, options.format, reason);
    if (written == ImageWrite::NoMemory) {
        PrintNoMemory(options);
        return 1;
    }
    const bool committed = written == ImageWrite::Done && output.Commit(reason);
    temporaryOutput[0] = '\0';
    if (!committed) {
        PrintFailure("could not write", options.outputPath, reason);
        return 1;
    }
    return options.saveViewPath.empty() ? 0 : SaveView(options.saveViewPath, view);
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
    if (options.version) {
        std::printf("orbitrax-render %s\n", OrbiTraxVersion);
        return 0;
    }
    if (options.help) {
        std::fputs(RenderUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(RenderHelp, stdout);
        return 0;
    }
    PrepareForNoMemory(options);
    return Render(options);
}
