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
#include "imaging/ThreadPool.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/Profile.h"
#include "render/GifFile.h"
#include "render/OutputFile.h"
#include "render/PictureFile.h"
#include "render/Scene.h"
#include "render/ViewerStart.h"
#include "script/Script.h"
#include "selection/JsonLines.h"
#include "selection/Measure.h"
#include "settings/ViewerSettings.h"
#include "tools/RenderOptions.h"

#include "OrbiTraxVersion.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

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

// The settings file --settings names into settings (the built-in ones without it). Settings asked
// for by name are part of the picture: false, said, when the file cannot be read.
bool LoadNamedSettings(const RenderOptions& options, ViewerSettings& settings, std::int16_t& lineOn)
{
    if (options.settingsPath.empty())
        return true;
    const std::string settingsFile = SettingsFilePath(options.settingsPath);
    const ProfileState state = GetProfileState(settingsFile.c_str());
    if (state != ProfileState::Readable) {
        PrintFailure("cannot read settings", options.settingsPath,
            state == ProfileState::Missing ? "no such file" : "it is not a readable regular file");
        return false;
    }
    PrintedSettingsMessages messages;
    LoadSettings(settings, lineOn, settingsFile.c_str(), messages);
    return true;
}

// The view as Save View writes it, replaced whole or not at all: a view file, or a script once
// atoms are selected, hidden, labelled, coloured or measured.
int SaveView(const std::string& path, const ViewState& view, const Document& document, bool withFrame)
{
    std::string text;
    std::string reason;
    if (!WriteStateScript(view, document, withFrame, text, reason)) {
        PrintFailure("cannot write", path, reason);
        return 1;
    }
    OutputFile output;
    if (!output.Open(path, reason)) {
        PrintFailure("cannot write", path, reason);
        return 1;
    }
    if (std::fwrite(text.data(), 1, text.size(), output.Stream()) != text.size() || !output.Commit(reason)) {
        PrintFailure("could not write", path, reason.empty() ? "the write failed" : reason);
        return 1;
    }
    return 0;
}

// Writes the picture the scene holds to path, replaced whole or not at all; 0 when written.
int WritePicture(Scene& scene, const RenderOptions& options, const std::string& path, const ViewState& view)
{
    OutputFile output;
    std::string reason;
    if (!output.Open(path, reason)) {
        PrintFailure("cannot write", path, reason);
        return 1;
    }
    std::snprintf(temporaryOutput, sizeof temporaryOutput, "%s", output.TemporaryPath().c_str());
    const bool rawPicture = options.format == ImageFormat::Bmp && !view.lines
        && view.style != DrawStyle::Wireframe && !scene.HasOverlay();
    const ImageWrite written = rawPicture ? WritePictureBlock(output.Stream(), scene, reason)
                                          : WriteClientPicture(output.Stream(), scene, view.width,
                                              view.height, options.format, reason, options.transparent);
    if (written == ImageWrite::NoMemory) {
        temporaryOutput[0] = '\0';
        PrintNoMemory(options);
        return 1;
    }
    const bool committed = written == ImageWrite::Done && output.Commit(reason);
    temporaryOutput[0] = '\0';
    if (!committed) {
        PrintFailure("could not write", path, reason);
        return 1;
    }
    return 0;
}

void PrintFrameProblem(const FrameStatus& status)
{
    std::fprintf(stderr, "orbitrax-render: %s\n", status.message.c_str());
}

// The frames of the pictures, 0-based: the range of --frames, or the one frame shown.
std::vector<std::size_t> PictureFrames(Document& document, const RenderOptions& options)
{
    if (!options.framesGiven)
        return { document.Shown() };
    const std::size_t count = document.FrameCount();
    // A range past the end stops at the first frame that is not there, which says so.
    const auto resolve = [count](std::int64_t frame) {
        return frame == RenderOptions::LastFrame ? count - 1
                                                 : std::min(static_cast<std::size_t>(frame), count);
    };
    const std::size_t first = resolve(options.firstFrame);
    const std::size_t last = std::max(first, resolve(options.lastFrame));
    const auto step = static_cast<std::size_t>(options.frameStep);
    std::vector<std::size_t> frames;
    for (std::size_t k = first; k <= last; k += step) {
        frames.push_back(k);
        if (last - k < step)
            break;
    }
    return frames;
}

// The distance between two atoms (from 1) of record k, read whole.
bool MeasureRecord(Trajectory& trajectory, const std::size_t (&atoms)[2], std::size_t k, double& distance,
    ReadProblem& problem)
{
    Structure record;
    if (!trajectory.ReadRecord(k, record, problem))
        return false;
    const std::size_t n = record.atoms.Size();
    if (atoms[0] > n || atoms[1] > n)
        return Fail(problem, 0, "molecule %zu: atom %zu: the molecule has %zu atoms", k + 1,
            atoms[0] > n ? atoms[0] : atoms[1], n);
    const StructureAtom& a = record.atoms[atoms[0] - 1];
    const StructureAtom& b = record.atoms[atoms[1] - 1];
    distance = Distance({ a.x, a.y, a.z }, { b.x, b.y, b.z }).value_or(0.0);
    return true;
}

// One JSON line for each frame: the distance between the two atoms, in angstrom, as the file has
// it. Frames are read from the file text directly, nothing drawn. 0 when every frame was measured.
int Measure(Document& document, const RenderOptions& options, const std::vector<std::size_t>& frames)
{
    const std::size_t atoms[2] = { static_cast<std::size_t>(options.measureAtoms[0]),
        static_cast<std::size_t>(options.measureAtoms[1]) };
    Trajectory* trajectory = document.Frames();
    for (const std::size_t k : frames) {
        std::optional<double> distance;
        if (trajectory != nullptr) {
            double value = 0;
            ReadProblem problem;
            // Records of different molecules are read whole, each with its own atoms.
            const bool measured = document.Kind() == FrameSetKind::Molecules
                ? MeasureRecord(*trajectory, atoms, k, value, problem)
                : trajectory->MeasureDistance(atoms[0] - 1, atoms[1] - 1, k, k, 1, &value, problem);
            if (!measured) {
                const std::string_view path = options.modelPath;
                const std::size_t slash = path.rfind('/');
                FrameStatus status;
                status.message = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1))
                    + (problem.line > 0 ? ", line " + std::to_string(problem.line) : "") + ": "
                    + problem.text;
                PrintFrameProblem(status);
                return 1;
            }
            distance = value;
        } else {
            // A file without frames: the places' positions in the file's coordinates.
            const std::int64_t shift = document.FromStructureFile() ? 1 : 0;
            AtomPosition ends[2];
            for (int e = 0; e < 2; ++e) {
                const std::int64_t place = document.PlaceOfAtom(static_cast<std::int64_t>(atoms[e]) - shift);
                if (place < 0) {
                    std::fprintf(stderr, "orbitrax-render: %s: atom %zu is not in the model\n",
                        options.modelPath.c_str(), atoms[e]);
                    return 1;
                }
                const FilePoint point = document.FilePosition(place);
                ends[e] = { point.x, point.y, point.z };
            }
            distance = Distance(ends[0], ends[1]);
        }
        const std::string line = MeasurementJson(atoms, distance);
        std::printf("{\"frame\":%zu,%s\n", k + 1, line.c_str() + 1);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// A DibBitmap picture cut to the client area, as the window shows it: the picture is one pixel
// larger each way, its extra row at the bottom and column at the right.
IndexedFrame ClientFrame(Scene& scene, const ViewState& view)
{
    IndexedFrame frame = FrameOf(scene.Canvas());
    frame.width = std::min(frame.width, view.width);
    frame.height = std::min(frame.height, view.height);
    return frame;
}

// The pictures of --frames and --count: numbered files, or the frames of one GIF.
int RenderMovie(Scene& scene, Document& document, const RenderOptions& options, std::int16_t solid,
    const std::vector<std::size_t>& frames, ViewState& finalView)
{
    const std::size_t pictures = options.count > 0 ? static_cast<std::size_t>(options.count) : frames.size();
    const Matrix4 start = scene.GetCamera().rotation;
    const ViewState view = scene.View();
    OutputFile output;
    GifFile gif;
    std::string reason;
    if (options.gif) {
        if (!output.Open(options.outputPath, reason)) {
            PrintFailure("cannot write", options.outputPath, reason);
            return 1;
        }
        std::snprintf(temporaryOutput, sizeof temporaryOutput, "%s", output.TemporaryPath().c_str());
        if (gif.Begin(output.Stream(), view.width, view.height, reason) != ImageWrite::Done) {
            PrintFailure("could not write", options.outputPath, reason);
            return 1;
        }
    }
    for (std::size_t p = 0; p < pictures; ++p) {
        const std::size_t frame = frames[p % frames.size()];
        const bool moved = frame != document.Shown();
        const FrameStatus status = document.GoTo(frame);
        if (!status.ok) {
            PrintFrameProblem(status);
            return 1;
        }
        if (options.spinGiven && p > 0) {
            Matrix4 rotation = start;
            for (int axis = 0; axis < 3; ++axis) {
                if (options.spin[axis] != 0.0)
                    rotation = TurnedAboutScreen(rotation, axis, options.spin[axis] * static_cast<double>(p));
            }
            scene.SetOrientation(rotation);
        }
        if ((moved || (options.spinGiven && p > 0)) && !scene.Redraw(solid)) {
            PrintNoMemory(options);
            return 1;
        }
        if (!options.gif) {
            const std::string path = options.numbered.For(static_cast<std::int64_t>(p) + 1);
            if (IsSameFile(options.modelPath, path)) {
                PrintFailure("cannot write", path, "it is the model file");
                return 1;
            }
            if (WritePicture(scene, options, path, view) != 0)
                return 1;
            continue;
        }
        const ImageWrite added = gif.AddFrame(ClientFrame(scene, view), options.delay, reason);
        scene.Canvas().UnlockBuffers();
        if (added == ImageWrite::NoMemory) {
            PrintNoMemory(options);
            return 1;
        }
        if (added != ImageWrite::Done) {
            PrintFailure("could not write", options.outputPath, reason);
            return 1;
        }
    }
    if (options.gif) {
        const bool committed = gif.Finish(reason) == ImageWrite::Done && output.Commit(reason);
        temporaryOutput[0] = '\0';
        if (!committed) {
            PrintFailure("could not write", options.outputPath, reason);
            return 1;
        }
    }
    finalView = scene.View();
    return 0;
}

int Render(RenderOptions& options)
{
    // A picture that would overwrite its own model is no picture of it.
    if (!options.outputPath.empty() && options.outputPath != "-" && !options.Movie()
        && IsSameFile(options.modelPath, options.outputPath)) {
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
    if (!LoadNamedSettings(options, settings, settingsLineOn))
        return 1;

    const std::unique_ptr<Scene> scene(new (std::nothrow) Scene());
    if (!scene) {
        PrintNoMemory(options);
        return 1;
    }
    const ColourMode mode = options.trueColour
        ? ColourMode::TrueColour
        : (options.dither ? ColourMode::Dither : ColourMode::Palette256);
    if (!StartPicture(*scene, mode, settings)) {
        PrintMessage(PaletteMemoryMessage);
        return 1;
    }

    // Zero-filled, so that the places the reader leaves alone hold zeros, not stale bytes.
    alignas(float) static unsigned char modelBlock[ModelBlockSize] = {};
    MoleculeModel model(modelBlock);
    Document document;
    document.SetModel(&model);
    document.SetMetalBonds(options.metalBonds);
    ReaderHost host(*scene);
    if (OpenStartModel(*scene, document, options.modelPath.c_str(), host) != 0)
        return 1;
    scene->SetLineOn(options.lines);
    scene->SetStyle(options.style);
    scene->SetColourScheme(options.colourScheme);

    // The last frame and a range need the whole index, and so does telling frames of one
    // structure from records of different molecules.
    if (options.frameGiven || options.framesGiven)
        document.WaitForFrames();
    if (options.frameGiven || options.framesGiven) {
        std::size_t first = 0;
        if (options.frameGiven)
            first = options.frame == RenderOptions::LastFrame ? document.FrameCount() - 1
                                                              : static_cast<std::size_t>(options.frame);
        else
            first = PictureFrames(document, options).front();
        const FrameStatus status = document.GoTo(first);
        if (!status.ok) {
            PrintFrameProblem(status);
            return 1;
        }
    }

    if (options.outputPath.empty()) {
        // Measuring only: nothing is drawn.
        return Measure(document, options, PictureFrames(document, options));
    }

    // Without the whole picture there is nothing true to write: a part of one would be taken for
    // the model's picture.
    if (scene->SetSize(options.clientWidth, options.clientHeight, settings.background, settings.solid)
            != SizeOutcome::Rendered
        || scene->NoPicture()) {
        PrintNoMemory(options);
        return 1;
    }
    // A view file's frame applies unless the command line names the frames.
    Document* framesFromViews = options.frameGiven || options.framesGiven ? nullptr : &document;
    for (const RenderAction& action : options.actions) {
        std::string problem;
        if (!RunRenderAction(*scene, options, action, settings.solid, framesFromViews, &problem)) {
            std::fprintf(stderr, "orbitrax-render: %s\n", problem.c_str());
            return 1;
        }
    }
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
    const std::vector<std::size_t> frames = PictureFrames(document, options);
    if (!options.measureAtoms.empty() && Measure(document, options, frames) != 0)
        return 1;
    // A view file may have changed the size and the lines.
    ViewState view = scene->View();
    // A saved view names the frame when the file has several: the whole index tells.
    if (!options.saveViewPath.empty())
        document.WaitForFrames();
    const bool withFrame = document.FrameCount() > 1;
    if (options.Movie()) {
        if (RenderMovie(*scene, document, options, settings.solid, frames, view) != 0)
            return 1;
        return options.saveViewPath.empty() ? 0 : SaveView(options.saveViewPath, view, document, withFrame);
    }
    // The picture is final; its depths would only add to the memory the image is written with,
    // unless they are to tell the background from the spheres.
    if (!options.transparent)
        scene->Canvas().ReleaseDepths();
    if (options.gif) {
        // One picture as a GIF of one frame.
        RenderOptions one = options;
        one.count = 1;
        if (RenderMovie(*scene, document, one, settings.solid, frames, view) != 0)
            return 1;
    } else if (WritePicture(*scene, options, options.outputPath, view) != 0) {
        return 1;
    }
    return options.saveViewPath.empty() ? 0 : SaveView(options.saveViewPath, view, document, withFrame);
}

// ---- --script: one script over many inputs, on several threads ----

// A reader's messages, kept for the job's report rather than printed between other jobs' lines.
class CollectingHost final : public ModelReaderHost {
public:
    CollectingHost(Scene& target, std::string& into)
        : scene(target)
        , messages(into)
    {
    }
    void ResetRenderStatistics() override { scene.ResetRenderStatistics(); }
    void ShowMessage(const char* text, const char*, std::uint16_t) override
    {
        for (const char* c = text; *c != '\0'; ++c)
            messages += *c == '\n' ? std::string(" / ") : std::string(1, *c);
        messages += '\n';
    }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }

private:
    Scene& scene;
    std::string& messages;
};

struct JobReport {
    bool done = false;
    std::string printed; // standard output
    std::string messages; // standard error, one line each
    std::string failure; // empty when all went well
};

// The script on one input (or on none), as a run of its own: a scene, a document and a model of
// its own, so that the pictures are those separate runs give.
void RunJob(const Script& script, const RenderOptions& options, const ViewerSettings& settings,
    const std::string* input, int renderThreads, JobReport& report)
{
    const std::unique_ptr<Scene> scene(new (std::nothrow) Scene());
    // Zero-filled, so that the places the reader leaves alone hold zeros, not stale bytes.
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[ModelBlockSize]());
    if (!scene || !block) {
        report.failure = "not enough memory";
        return;
    }
    scene->SetThreadCount(renderThreads);
    // Renders leave the cursor alone, as an animation's do: there is none here, and the cursor is
    // the one thing of the window system that all jobs would share.
    scene->SetAnimating(true);
    if (!StartPicture(*scene, options.dither ? ColourMode::Dither : ColourMode::Palette256, settings)) {
        report.failure = "not enough memory for the palette";
        return;
    }
    MoleculeModel model(block.get());
    Document document;
    document.SetModel(&model);
    document.SetMetalBonds(options.metalBonds);
    CollectingHost host(*scene, report.messages);
    if (OpenStartModel(*scene, document, input != nullptr ? input->c_str() : nullptr, host) != 0) {
        report.failure = "could not be read";
        return;
    }
    ScriptRun run(document, *scene, host);
    run.view = scene->View();
    run.view.width = options.clientWidth;
    run.view.height = options.clientHeight;
    run.view.lines = options.lines;
    run.view.colourMode = options.dither ? ColourMode::Dither : ColourMode::Palette256;
    run.loadedPath = input != nullptr ? *input : std::string();
    std::string error;
    const bool done = RunScript(script, run, error);
    // What was printed before a failure stands: it was true when printed.
    report.printed = std::move(run.printed);
    if (!done) {
        report.failure = error;
        return;
    }
    if (!options.outputPattern.empty()) {
        if (PatternNamesFile(options.outputPattern) && run.loadedPath.empty()) {
            report.failure = "--output names %s, and the script loaded no file";
            return;
        }
        const std::string path = ExpandNamePattern(options.outputPattern, FileStem(run.loadedPath));
        std::string reason;
        if (!WriteScenePicture(run, path, options.outputFormat, reason)) {
            report.failure = "could not write " + path + ": " + reason;
            return;
        }
    }
}

bool ReadScriptText(const std::string& path, std::string& text, std::string& error)
{
    if (path != "-")
        return ReadViewFileText(path.c_str(), text, error);
    text.clear();
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        text.append(buffer, got);
        if (text.size() > MaxScriptBytes) {
            error = "standard input: too large for a script (at most 1 MiB)";
            return false;
        }
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(stdin) != 0) {
        error = "standard input: cannot be read";
        return false;
    }
    return true;
}

int RunScriptBatch(RenderOptions& options)
{
    std::string text;
    std::string error;
    Script script;
    if (!ReadScriptText(options.scriptPath, text, error)
        || !ParseScript(
            text, options.scriptPath == "-" ? "standard input" : options.scriptPath, script, error)) {
        std::fprintf(stderr, "orbitrax-render: %s\n", error.c_str());
        return 2;
    }
    const std::size_t count = std::max<std::size_t>(options.inputs.size(), 1);
    if (options.inputs.size() > 1 && script.HasFixedWriteName()) {
        std::fprintf(stderr,
            "orbitrax-render: a write in the script needs %%s for more than one input, "
            "or each would replace the last\n");
        return 2;
    }
    if (options.inputs.size() > 1 && script.Loads()) {
        std::fprintf(
            stderr, "orbitrax-render: a script that loads its own file runs once: give it no inputs\n");
        return 2;
    }
    // Two inputs of one name (in different folders, or of different formats) would write the
    // same picture.
    if (options.inputs.size() > 1) {
        std::vector<std::string> patterns = script.WriteNames();
        if (!options.outputPattern.empty())
            patterns.push_back(options.outputPattern);
        std::map<std::string, const std::string*> outputs;
        for (const std::string& pattern : patterns) {
            for (const std::string& input : options.inputs) {
                const auto [at, added] = outputs.emplace(ExpandNamePattern(pattern, FileStem(input)), &input);
                if (!added) {
                    std::fprintf(stderr, "orbitrax-render: %s and %s would both write %s\n",
                        at->second->c_str(), input.c_str(), at->first.c_str());
                    return 2;
                }
            }
        }
    }
    ViewerSettings settings;
    std::int16_t settingsLineOn = 0;
    if (!LoadNamedSettings(options, settings, settingsLineOn))
        return 1;

    const int wanted = options.jobs > 0 ? options.jobs : UsableProcessors();
    const int jobs
        = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 1)), count));
    ThreadPool pool(jobs - 1);
    const int workers = std::min(jobs, pool.Size());
    // Several jobs at once share the processors already: each draws on one thread.
    const int renderThreads = workers > 1 ? 1 : 0;
    const bool progress = isatty(STDERR_FILENO) != 0 && count > 1;

    std::vector<JobReport> reports(count);
    std::atomic<std::size_t> next { 0 };
    std::mutex reporting;
    std::size_t shown = 0; // reports printed, in input order
    std::size_t finished = 0;
    std::size_t failed = 0;
    const auto nameOf = [&](std::size_t i) {
        return options.inputs.empty() ? std::string("the script") : options.inputs[i];
    };
    pool.Run(workers, [&](int) {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            JobReport report;
            RunJob(script, options, settings, options.inputs.empty() ? nullptr : &options.inputs[i],
                renderThreads, report);
            const std::lock_guard<std::mutex> lock(reporting);
            reports[i] = std::move(report);
            reports[i].done = true;
            ++finished;
            if (!reports[i].failure.empty())
                ++failed;
            if (progress)
                std::fputs("\r\033[K", stderr);
            // What each input printed comes out in input order, whatever the jobs.
            while (shown < count && reports[shown].done) {
                JobReport& done = reports[shown];
                std::fwrite(done.printed.data(), 1, done.printed.size(), stdout);
                std::fwrite(done.messages.data(), 1, done.messages.size(), stderr);
                if (!done.failure.empty() && options.inputs.empty())
                    std::fprintf(stderr, "orbitrax-render: %s\n", done.failure.c_str());
                else if (!done.failure.empty())
                    std::fprintf(
                        stderr, "orbitrax-render: %s: %s\n", nameOf(shown).c_str(), done.failure.c_str());
                done.printed = std::string();
                done.messages = std::string();
                ++shown;
            }
            std::fflush(stdout);
            if (progress)
                std::fprintf(stderr, "orbitrax-render: %zu of %zu done, %zu failed", finished, count, failed);
            std::fflush(stderr);
        }
    });
    if (progress)
        std::fputs("\r\033[K", stderr);
    if (failed == 0)
        return 0;
    if (count > 1) {
        std::fprintf(stderr, "orbitrax-render: %zu of %zu inputs failed:\n", failed, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!reports[i].failure.empty())
                std::fprintf(stderr, "  %s\n", nameOf(i).c_str());
        }
    }
    return 1;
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
    if (!options.scriptPath.empty())
        return RunScriptBatch(options);
    return Render(options);
}
