// The model reader on the largest file it accepts: 256 atoms and 256 lines (the lists are full).
// One iteration reads one file, so the time per iteration is the time per file.
//   BM_ReadModelText  the text already in memory: tokens, records, scaling
//   BM_ReadModelFile  the same text through ReadModelFile, opening and reading a file on disk
#include "bench/QuietReaderHost.h"
#include "model/ModelFileReader.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// 256 atoms on a 8 x 8 x 4 grid with a little deterministic jitter, joined in a ring of 256 lines.
std::string FullModelText()
{
    static const char* const colours[] = { "CYAN", "RED", "BLUE", "WHITE" };
    std::string text = "; 256 atoms on a jittered grid and 256 lines: both lists full.\n";
    char record[96];
    unsigned seed = 12345;
    auto jitter = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) % 2001) / 10000.0 - 0.1;
    };
    for (int i = 0; i < MaxPlaces; ++i) {
        const double x = 1.5 * (i % 8) + jitter();
        const double y = 1.5 * ((i / 8) % 8) + jitter();
        const double z = 1.5 * (i / 64) + jitter();
        std::snprintf(record, sizeof record, "ATOM %d %.4f %.4f %.4f %.2f %s\n", i + 1, x - 5.25, y - 5.25,
            z - 2.25, i % 4 == 3 ? 1.20 : 1.70, colours[i % 4]);
        text += record;
    }
    for (int i = 0; i < MaxLines; ++i) {
        std::snprintf(record, sizeof record, "LINE %d %d\n", i + 1, (i + 1) % MaxPlaces + 1);
        text += record;
    }
    return text;
}

const std::string& ModelText()
{
    static const std::string text = FullModelText();
    return text;
}

// The text written once to a temporary file, removed at exit.
struct ModelFile {
    ModelFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbitrax-bench-XXXXXX").string();
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0)
            return;
        const std::string& text = ModelText();
        const bool written
            = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(descriptor);
        if (written)
            path = pattern;
    }
    ~ModelFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    std::string path;
};

template <class Read> void ReadRepeatedly(benchmark::State& state, Read read)
{
    alignas(16) static std::array<unsigned char, ModelBlockSize> block;
    MoleculeModel model(block.data());
    QuietReaderHost host;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(model, host));
        benchmark::ClobberMemory();
    }
    if (host.messages != 0 || model.placeCount != MaxPlaces || model.lineCount != MaxLines)
        state.SkipWithError("the benchmark file did not read as a full model");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ModelText().size()));
    state.SetLabel("256 atoms, 256 lines");
}

void BM_ReadModelText(benchmark::State& state)
{
    const std::string& text = ModelText();
    ReadRepeatedly(state,
        [&text](MoleculeModel& model, QuietReaderHost& host) { return ReadModelText(text, model, host); });
}

void BM_ReadModelFile(benchmark::State& state)
{
    static const ModelFile file;
    if (file.path.empty()) {
        state.SkipWithError("could not write the temporary model file");
        return;
    }
    ReadRepeatedly(state, [](MoleculeModel& model, QuietReaderHost& host) {
        return ReadModelFile(file.path.c_str(), model, host);
    });
}

} // namespace

BENCHMARK(BM_ReadModelText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadModelFile)->Unit(benchmark::kMicrosecond);
