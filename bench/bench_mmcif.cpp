// mmCIF reading, on a box of 333,334 waters (1,000,002 atoms) on a 3.1 angstrom grid written as
// the Protein Data Bank writes _atom_site rows, generated when the benchmark starts:
//   - MmcifText: ReadMmcif on the text in memory, every record of each atom kept; its counters
//     give the structure's bytes per atom and the process's peak memory;
//   - MmcifFile: ReadStructureFile of the file from the disk cache: reading the file, recognition,
//     ReadMmcif, distance bonds and the ball-model rule, what the viewer does before a picture;
//   - FileBytes: the file read into memory with nothing done, the limit the others approach;
//   - CancelLatency: a read of the file on a thread of its own cancelled as the file is being
//     read (argument 0), when the mmCIF reader is halfway through the text (50) or has just ended
//     and the atoms are being joined (100): the time from setting the flag to the read's return,
//     as the window's Cancel waits for it.
// ORBITRAX_MMCIF_ATOMS sets another count; bench/mmcif_compare.sh writes the same file.
// Models as frames, on an ensemble of 100 models of 3,334 waters (10,002 atoms; 80 MB), written
// once as mmCIF (argument 0) and once as PDB MODELs (argument 1) to set the two side by side:
//   - EnsembleScan: the index's scan alone, on this thread, without the check of each model;
//   - EnsembleIndex: the whole index of the models, on its thread, each model checked, waited for;
//   - EnsembleNextFrame: Trajectory::ReadFrame of each model in turn (never in the cache);
//   - EnsembleSetFrame: Document::SetFrame, what a step of Play Frames costs before drawing.
#include "bench/QuietReaderHost.h"
#include "document/Document.h"
#include "import/MmcifReader.h"
#include "import/StructureFileReader.h"
#include "model/ModelStorage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int AtomCount()
{
    const char* set = std::getenv("ORBITRAX_MMCIF_ATOMS");
    const long count = set != nullptr ? std::strtol(set, nullptr, 10) : 0;
    return count > 0 && count < 100'000'000 ? static_cast<int>(count) : 1'000'002;
}

// The file, in the temporary directory, made once per count.
const std::string& BoxFile()
{
    static const std::string path = [] {
        const int atoms = AtomCount();
        const std::filesystem::path file = std::filesystem::temp_directory_path()
            / ("orbitrax-bench-waters-" + std::to_string(atoms) + ".cif");
        if (std::filesystem::exists(file))
            return file.string();
        // Written aside and renamed, so that a benchmark running at the same time never reads half.
        const std::filesystem::path part = file.string() + "." + std::to_string(::getpid());
        std::ofstream out(part);
        out << "data_WATERBOX\n_struct.title 'water box'\nloop_\n";
        for (const char* item : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id",
                 "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code",
                 "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_formal_charge",
                 "auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num" })
            out << "_atom_site." << item << '\n';
        int side = 1;
        while (3 * side * side * side < atoms)
            ++side;
        static constexpr struct {
            const char *name, *element;
            double dx, dy;
        } Water[] = { { "O", "O", 0, 0 }, { "H1", "H", 0.96, 0 }, { "H2", "H", -0.24, 0.93 } };
        char line[160];
        for (int i = 0; i < atoms; ++i) {
            const int water = i / 3;
            const auto& w = Water[i % 3];
            const double x = 3.1 * (water / (side * side)) + w.dx, y = 3.1 * ((water / side) % side) + w.dy,
                         z = 3.1 * (water % side);
            std::snprintf(line, sizeof line,
                "HETATM %d %s %s . HOH A 2 . ? %.3f %.3f %.3f 1.00 20.00 ? %d HOH A %s 1\n", i + 1, w.element,
                w.name, x, y, z, water + 1, w.name);
            out << line;
        }
        out << "#\n";
        out.close();
        std::filesystem::rename(part, file);
        return file.string();
    }();
    return path;
}

std::string FileText()
{
    std::string text;
    if (std::FILE* file = std::fopen(BoxFile().c_str(), "rb")) {
        text.resize(static_cast<std::size_t>(std::filesystem::file_size(BoxFile())));
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
    }
    return text;
}

double PeakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void MmcifText(benchmark::State& state)
{
    const std::string text = FileText();
    std::size_t atoms = 0, bytes = 0;
    for (auto _ : state) {
        Structure structure;
        ReadProblem problem;
        if (!ReadMmcif(text, structure, problem))
            state.SkipWithError(problem.text);
        atoms = structure.atoms.Size();
        bytes = structure.AtomBytes();
    }
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["structureBytesPerAtom"]
        = atoms > 0 ? static_cast<double>(bytes) / static_cast<double>(atoms) : 0;
    state.counters["fileBytesPerAtom"]
        = atoms > 0 ? static_cast<double>(text.size()) / static_cast<double>(atoms) : 0;
    state.counters["peakMB"] = PeakMegabytes();
}
BENCHMARK(MmcifText)->Unit(benchmark::kMillisecond)->Iterations(3);

void MmcifFile(benchmark::State& state)
{
    const std::string& path = BoxFile();
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    QuietReaderHost host;
    for (auto _ : state) {
        Structure structure;
        if (ReadStructureFile(path.c_str(), model, host, nullptr, &structure) != 0)
            state.SkipWithError("the file was refused");
    }
    state.counters["lines"] = model.lineCount;
    state.counters["modelBytesPerAtom"] = model.placeCount > 0
        ? static_cast<double>(ModelStorageBytes(model.placeCount, model.lineCount)) / model.placeCount
        : 0;
    state.counters["peakMB"] = PeakMegabytes();
}
BENCHMARK(MmcifFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void FileBytes(benchmark::State& state)
{
    const std::string& path = BoxFile();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = FileText();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    (void)path;
}
BENCHMARK(FileBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void CancelLatency(benchmark::State& state)
{
    const std::string& path = BoxFile();
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    const auto percent = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        QuietReaderHost host;
        std::atomic<bool> cancel { false };
        ReadProgress progress;
        StructureReadOptions options;
        options.cancel = &cancel;
        options.progress = &progress;
        std::int16_t status = 0;
        std::atomic<bool> ended { false };
        std::thread reader([&] {
            status = ReadStructureFile(path.c_str(), model, host, options, nullptr);
            ended = true;
        });
        if (percent > 0) {
            while (!ended && (progress.total == 0 || progress.done * 100 < progress.total * percent))
                std::this_thread::yield();
        }
        const auto set = std::chrono::steady_clock::now();
        cancel = true;
        reader.join();
        const std::chrono::duration<double> latency = std::chrono::steady_clock::now() - set;
        state.SetIterationTime(latency.count());
        if (status != 1)
            state.SkipWithError("the read was not cancelled");
    }
}
BENCHMARK(CancelLatency)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

constexpr int EnsembleModels = 100;
constexpr int EnsembleWaters = 3334;

// The ensemble's file, mmCIF or PDB, made once: model k is the grid moved by k/100 angstrom.
const std::string& EnsembleFile(bool pdb)
{
    static std::string made[2];
    std::string& path = made[pdb ? 1 : 0];
    if (!path.empty())
        return path;
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / (pdb ? "orbitrax-bench-ensemble.pdb" : "orbitrax-bench-ensemble.cif");
    path = file.string();
    if (std::filesystem::exists(file))
        return path;
    const std::filesystem::path part = path + "." + std::to_string(::getpid());
    std::ofstream out(part);
    if (!pdb) {
        out << "data_ENSEMBLE\nloop_\n";
        for (const char* item : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id",
                 "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id", "pdbx_PDB_ins_code",
                 "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "pdbx_formal_charge",
                 "auth_seq_id", "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num" })
            out << "_atom_site." << item << '\n';
    }
    static constexpr struct {
        const char *name, *element;
        double dx, dy;
    } Water[] = { { "O", "O", 0, 0 }, { "H1", "H", 0.96, 0 }, { "H2", "H", -0.24, 0.93 } };
    char line[160];
    for (int k = 0; k < EnsembleModels; ++k) {
        if (pdb)
            out << "MODEL     " << std::to_string(k + 1) << "\n";
        for (int i = 0; i < 3 * EnsembleWaters; ++i) {
            const int water = i / 3;
            const auto& w = Water[i % 3];
            const double x = 3.1 * (water / 225) + w.dx + 0.01 * k, y = 3.1 * ((water / 15) % 15) + w.dy,
                         z = 3.1 * (water % 15);
            if (pdb)
                std::snprintf(line, sizeof line,
                    "HETATM%5d  %-3sHOH A%4d    %8.3f%8.3f%8.3f  1.00 20.00          %2s\n", i + 1, w.name,
                    water % 9999 + 1, x, y, z, w.element);
            else
                std::snprintf(line, sizeof line,
                    "HETATM %d %s %s . HOH A 2 . ? %.3f %.3f %.3f 1.00 20.00 ? %d HOH A %s %d\n", i + 1,
                    w.element, w.name, x, y, z, water % 9999 + 1, w.name, k + 1);
            out << line;
        }
        if (pdb)
            out << "ENDMDL\n";
    }
    out << (pdb ? "END\n" : "#\n");
    out.close();
    std::filesystem::rename(part, file);
    return path;
}

void OpenEnsemble(Trajectory& trajectory, benchmark::State& state)
{
    ReadProblem problem;
    const StructureFormat format = state.range(0) != 0 ? StructureFormat::Other : StructureFormat::Mmcif;
    if (!trajectory.Open(EnsembleFile(state.range(0) != 0).c_str(), problem, format) || !trajectory.Start())
        state.SkipWithError(problem.text);
}

void EnsembleScan(benchmark::State& state)
{
    const bool pdb = state.range(0) != 0;
    const std::string& path = EnsembleFile(pdb);
    for (auto _ : state) {
        FrameSource source;
        ReadProblem problem;
        if (!source.Open(path.c_str(), problem))
            state.SkipWithError(problem.text);
        FrameIndex index(source, pdb ? FrameFormat::Pdb : FrameFormat::Mmcif);
        index.Run();
        if (index.FramesFound() != EnsembleModels)
            state.SkipWithError("models missing");
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(std::filesystem::file_size(path)) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(EnsembleScan)->ArgName("pdb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void EnsembleIndex(benchmark::State& state)
{
    for (auto _ : state) {
        Trajectory trajectory;
        OpenEnsemble(trajectory, state);
        trajectory.Index().Wait();
        if (trajectory.Index().FramesFound() != EnsembleModels)
            state.SkipWithError("models missing");
    }
}
BENCHMARK(EnsembleIndex)->ArgName("pdb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void EnsembleNextFrame(benchmark::State& state)
{
    Trajectory trajectory;
    OpenEnsemble(trajectory, state);
    trajectory.Index().Wait();
    std::vector<double> frame(3 * 3 * EnsembleWaters);
    std::size_t k = 0;
    for (auto _ : state) {
        ReadProblem problem;
        if (!trajectory.ReadFrame(k, frame.data(), problem))
            state.SkipWithError(problem.text);
        k = (k + 1) % EnsembleModels;
    }
}
BENCHMARK(EnsembleNextFrame)->ArgName("pdb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void EnsembleSetFrame(benchmark::State& state)
{
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    QuietReaderHost host;
    Document document;
    document.SetModel(&model);
    if (document.Open(EnsembleFile(state.range(0) != 0).c_str(), host) != 0) {
        state.SkipWithError("the file was refused");
        return;
    }
    document.WaitForFrames();
    if (document.FrameCount() != EnsembleModels)
        state.SkipWithError("models missing");
    std::size_t k = 1;
    for (auto _ : state) {
        const FrameStatus status = document.SetFrame(k);
        if (!status.ok)
            state.SkipWithError(status.message.c_str());
        k = (k + 1) % EnsembleModels;
    }
}
BENCHMARK(EnsembleSetFrame)->ArgName("pdb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
