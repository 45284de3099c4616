// Frames through the document and orbitrax-render, on a 10,000-atom XYZ trajectory of 1,000
// frames (about 270 MB, written to the temporary directory at the start and removed at the end):
//   - StepFrame: the step to the next frame in the viewer's way, at 1920 x 1080: the frame read
//     (each a miss of the trajectory's cache), the model moved through the kept fit, the picture
//     drawn;
//   - MeasureAllFrames: orbitrax-render --measure 1,2 --frames 1:1000, process start to the last
//     JSON line (only the two atoms' lines of each frame are read);
//   - SpinGif: orbitrax-render of a 360-atom fragment of three helices (bench/data/helices.pdb)
//     as a GIF of 72 pictures at 640 x 480, --count 72 --spin 0,5,0.
// Run the file from the disk cache (the first iteration warms it).
#include "document/Document.h"
#include "render/Scene.h"
#include "render/ViewerStart.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t Atoms = 10000;
constexpr std::size_t Frames = 1000;

class TrajectoryFile {
public:
    ~TrajectoryFile()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove(path_, ignored);
    }

    // Atoms on a 45 x 45 x 5 grid of 1.5 angstrom, each frame moving them a little.
    const std::string& Path()
    {
        if (!path_.empty())
            return path_;
        path_ = (std::filesystem::temp_directory_path()
            / ("orbitrax-bench-movie-" + std::to_string(::getpid()) + ".xyz"))
                    .string();
        std::FILE* out = std::fopen(path_.c_str(), "wb");
        std::string frame;
        char line[96];
        for (std::size_t k = 0; k < Frames && out != nullptr; ++k) {
            frame = std::to_string(Atoms) + "\nframe " + std::to_string(k + 1) + "\n";
            for (std::size_t i = 0; i < Atoms; ++i) {
                const double wobble = 0.01 * static_cast<double>((k * 7 + i * 13) % 101) - 0.5;
                const int written = std::snprintf(line, sizeof line, "%s %.5f %.5f %.5f\n",
                    i % 3 == 0 ? "O" : "H", 1.5 * static_cast<double>(i % 45) - 33.0 + wobble,
                    1.5 * static_cast<double>((i / 45) % 45) - 33.0 - wobble,
                    1.5 * static_cast<double>(i / 2025) - 3.0 + 0.5 * wobble);
                frame.append(line, static_cast<std::size_t>(written));
            }
            std::fwrite(frame.data(), 1, frame.size(), out);
        }
        if (out != nullptr)
            std::fclose(out);
        return path_;
    }

private:
    std::string path_;
};

TrajectoryFile trajectory;

struct SilentHost final : ModelReaderHost {
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
};

void StepFrame(benchmark::State& state)
{
    alignas(float) static unsigned char block[ModelBlockSize] = {};
    MoleculeModel model(block);
    Document document;
    document.SetModel(&model);
    SilentHost host;
    const auto scene = std::make_unique<Scene>();
    std::int16_t solid = 0;
    if (!StartPicture(*scene, ColourMode::Palette256, Lighting {})
        || OpenStartModel(*scene, document, trajectory.Path().c_str(), host) != 0
        || scene->SetSize(1920, 1080, RGB(0, 0, 0), solid) != SizeOutcome::Rendered) {
        state.SkipWithError("no scene");
        return;
    }
    document.WaitForFrames();
    std::size_t k = 1;
    for (auto _ : state) {
        const FrameStatus status = document.SetFrame(k);
        if (!status.ok) {
            state.SkipWithError(status.message.c_str());
            break;
        }
        if (!scene->Redraw(solid))
            state.SkipWithError("not drawn whole");
        k = k + 1 < Frames ? k + 1 : 1;
    }
}
BENCHMARK(StepFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs orbitrax-render with these arguments, its output to /dev/null; false when it failed.
bool RunTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ORBITRAX_RENDER_TOOL);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = -1;
    const bool ran = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0
        && waitpid(child, &status, 0) == child && status == 0;
    posix_spawn_file_actions_destroy(&files);
    return ran;
}

void MeasureAllFrames(benchmark::State& state)
{
    const std::string& path = trajectory.Path();
    for (auto _ : state) {
        if (!RunTool({ path, "--measure", "1,2", "--frames", "1:1000" }))
            state.SkipWithError("orbitrax-render failed");
    }
}
BENCHMARK(MeasureAllFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void SpinGif(benchmark::State& state)
{
    const std::string gif = (std::filesystem::temp_directory_path()
        / ("orbitrax-bench-spin-" + std::to_string(::getpid()) + ".gif"))
                                .string();
    for (auto _ : state) {
        if (!RunTool({ std::string(ORBITRAX_SOURCE_DIR) + "/bench/data/helices.pdb", gif, "--size", "640x480",
                "--count", "72", "--spin", "0,5,0" }))
            state.SkipWithError("orbitrax-render failed");
    }
    std::error_code ignored;
    state.counters["gif_kB"] = static_cast<double>(std::filesystem::file_size(gif, ignored)) / 1e3;
    std::filesystem::remove(gif, ignored);
}
BENCHMARK(SpinGif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
