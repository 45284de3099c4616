// Frames of a long trajectory: a 10,000-atom XYZ file of 1,000 frames (about 270 MB), written to
// the temporary directory at the start and removed at the end (and its gzip copy, for the
// benchmarks that name it):
//   - FirstFrame: open, start the index on its thread, frame 1 read and decoded;
//   - NextFrame: the step to the next frame with the index done (each read misses the cache);
//   - FullIndex: open and index the whole file;
//   - StepAllFrames: every frame in order, with the resident memory of the process at most while
//     stepping (rss_MB), and what the trajectory holds: decoded frames, the index, checkpoints;
//   - MeasureDistance: the distance of atoms 1 and 2 in every frame (only their lines are read).
// The gzip variants show what a compressed file costs. Run the file from the disk cache (the
// first iteration warms it).
#include "import/Trajectory.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t Atoms = 10000;
constexpr std::size_t Frames = 1000;

class TrajectoryFiles {
public:
    ~TrajectoryFiles()
    {
        std::error_code ignored;
        if (!plain_.empty())
            std::filesystem::remove(plain_, ignored);
        if (!gzip_.empty())
            std::filesystem::remove(gzip_, ignored);
    }

    const std::string& Plain()
    {
        if (plain_.empty())
            Write();
        return plain_;
    }

    const std::string& Gzip()
    {
        if (gzip_.empty()) {
            const std::string& plain = Plain();
            gzip_ = plain + ".gz";
            std::FILE* in = std::fopen(plain.c_str(), "rb");
            gzFile out = gzopen(gzip_.c_str(), "wb6");
            std::vector<char> buffer(1 << 20);
            std::size_t n = 0;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
                gzwrite(out, buffer.data(), static_cast<unsigned>(n));
            gzclose(out);
            std::fclose(in);
        }
        return gzip_;
    }

private:
    // Atoms on a 45 x 45 x 5 grid of 1.5 angstrom, each frame moving them a little.
    void Write()
    {
        plain_ = (std::filesystem::temp_directory_path()
            / ("orbitrax-bench-trajectory-" + std::to_string(::getpid()) + ".xyz"))
                     .string();
        std::FILE* out = std::fopen(plain_.c_str(), "wb");
        std::string frame;
        char line[96];
        for (std::size_t k = 0; k < Frames; ++k) {
            frame.clear();
            frame += std::to_string(Atoms) + "\nframe " + std::to_string(k + 1) + " time=" + std::to_string(k)
                + "\n";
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
        std::fclose(out);
    }

    std::string plain_;
    std::string gzip_;
};

TrajectoryFiles files;

const std::string& FileFor(const benchmark::State& state)
{
    return state.range(0) != 0 ? files.Gzip() : files.Plain();
}

std::size_t ResidentBytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[128];
    std::size_t kilobytes = 0;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kilobytes = std::strtoull(line + 6, nullptr, 10);
    }
    if (status != nullptr)
        std::fclose(status);
    return kilobytes * 1024;
}

void Open(Trajectory& trajectory, const std::string& path, benchmark::State& state)
{
    ReadProblem problem;
    if (!trajectory.Open(path.c_str(), problem) || !trajectory.Start())
        state.SkipWithError(problem.text);
}

void FirstFrame(benchmark::State& state)
{
    const std::string& path = FileFor(state);
    std::vector<double> frame(3 * Atoms);
    for (auto _ : state) {
        Trajectory trajectory;
        Open(trajectory, path, state);
        ReadProblem problem;
        if (!trajectory.ReadFrame(0, frame.data(), problem))
            state.SkipWithError(problem.text);
        benchmark::DoNotOptimize(frame.data());
        // Timed too: the index is cancelled and its thread joined as the trajectory goes.
    }
}
BENCHMARK(FirstFrame)->ArgName("gzip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void NextFrame(benchmark::State& state)
{
    Trajectory trajectory;
    Open(trajectory, FileFor(state), state);
    trajectory.Index().Wait();
    std::vector<double> frame(3 * Atoms);
    std::size_t k = 0;
    for (auto _ : state) {
        ReadProblem problem;
        if (!trajectory.ReadFrame(k, frame.data(), problem))
            state.SkipWithError(problem.text);
        k = (k + 1) % Frames;
    }
}
BENCHMARK(NextFrame)->ArgName("gzip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void FullIndex(benchmark::State& state)
{
    const std::string& path = FileFor(state);
    for (auto _ : state) {
        Trajectory trajectory;
        Open(trajectory, path, state);
        trajectory.Index().Wait();
        if (trajectory.Index().FramesFound() != Frames)
            state.SkipWithError("frames missing");
    }
    state.counters["MB/s"]
        = benchmark::Counter(static_cast<double>(std::filesystem::file_size(files.Plain())) / 1e6,
            benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(FullIndex)->ArgName("gzip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void StepAllFrames(benchmark::State& state)
{
    std::vector<double> frame(3 * Atoms);
    std::size_t most = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        Trajectory trajectory;
        Open(trajectory, FileFor(state), state);
        for (std::size_t k = 0; k < Frames; ++k) {
            ReadProblem problem;
            if (!trajectory.ReadFrame(k, frame.data(), problem))
                state.SkipWithError(problem.text);
            if (k % 50 == 0)
                most = std::max(most, ResidentBytes());
        }
        held = trajectory.CacheBytes() + trajectory.Index().IndexBytes()
            + trajectory.Source().CheckpointBytes();
    }
    state.counters["rss_MB"] = static_cast<double>(most) / 1e6;
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(StepAllFrames)
    ->ArgName("gzip")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void MeasureDistance(benchmark::State& state)
{
    const std::string& path = FileFor(state);
    std::vector<double> distances(Frames);
    for (auto _ : state) {
        Trajectory trajectory;
        Open(trajectory, path, state);
        ReadProblem problem;
        if (!trajectory.MeasureDistance(0, 1, 0, Frames - 1, 1, distances.data(), problem))
            state.SkipWithError(problem.text);
        benchmark::DoNotOptimize(distances.data());
    }
}
BENCHMARK(MeasureDistance)->ArgName("gzip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
