// The ball-model rule, and distance bonding.
//
// Distance bonding puts the atoms in cubic cells of edge CellEdge, found through a hash table of
// the occupied cells, so that sparse and far-flung structures cost no more than dense ones. Each
// pair is tested once, by the atom of the pair with the larger covalent radius (the lower index
// among equals): that atom looks as far as 1.15 x twice its own radius, which covers every
// partner of no larger radius. With CellEdge = 1.15 x 2 x 0.76 (two carbons) a carbon or a
// hydrogen looks into its 27 neighbour cells only.
#include "import/BallModel.h"

#include "imaging/ThreadPool.h"
#include "import/Elements.h"
#include "import/Readers.h"
#include "model/ModelFit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr double BondTolerance = 1.15;
constexpr double ShortestBond = 0.1;
constexpr double CellEdge = BondTolerance * 2 * 0.76;
// Atoms piled on top of each other would make the tests quadratic; a file that needs this many
// is refused rather than left running.
constexpr std::uint64_t TestsPerAtom = 4096;

struct CellAtom {
    std::uint64_t cell;
    std::int32_t atom;
};

std::int64_t CellOf(double value) { return static_cast<std::int64_t>(std::floor(value / CellEdge)); }

// Coordinates are at most 1e6 in size (TextLines.h), so a cell coordinate is within +-2^20 and
// three of them, offset to be positive, pack into 63 bits.
constexpr std::int64_t CellBias = std::int64_t { 1 } << 20;
std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    return (static_cast<std::uint64_t>(x + CellBias) << 42) | (static_cast<std::uint64_t>(y + CellBias) << 21)
        | static_cast<std::uint64_t>(z + CellBias);
}

std::uint64_t Hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

class CellTable {
public:
    // atoms sorted by cell; returns false when memory runs out.
    bool Build(const GrowableArray<CellAtom>& atoms)
    {
        std::size_t cells = 0;
        for (std::size_t i = 0; i < atoms.Size(); ++i)
            cells += (i == 0 || atoms[i].cell != atoms[i - 1].cell) ? 1 : 0;
        std::size_t size = 16;
        bits = 4;
        while (size < 2 * cells) {
            size *= 2;
            ++bits;
        }
        if (!slots.Resize(size) || !starts.Reserve(cells + 1))
            return false;
        for (std::int32_t& slot : slots)
            slot = -1;
        for (std::size_t i = 0; i < atoms.Size(); ++i) {
            if (i != 0 && atoms[i].cell == atoms[i - 1].cell)
                continue;
            const auto cellNumber = static_cast<std::int32_t>(starts.Size());
            if (!starts.Push(static_cast<std::int32_t>(i)))
                return false;
            std::size_t slot = Hash(atoms[i].cell) >> (64 - bits);
            while (slots[slot] >= 0)
                slot = (slot + 1) & (size - 1);
            slots[slot] = cellNumber;
        }
        return starts.Push(static_cast<std::int32_t>(atoms.Size()));
    }

    // The range [first, last) of the sorted atoms in this cell; empty when there are none.
    void Find(const GrowableArray<CellAtom>& atoms, std::uint64_t key, std::int32_t& first,
        std::int32_t& last) const
    {
        std::size_t slot = Hash(key) >> (64 - bits);
        for (;;) {
            const std::int32_t cell = slots[slot];
            if (cell < 0) {
                first = last = 0;
                return;
            }
            const std::int32_t start = starts[static_cast<std::size_t>(cell)];
            if (atoms[static_cast<std::size_t>(start)].cell == key) {
                first = start;
                last = starts[static_cast<std::size_t>(cell) + 1];
                return;
            }
            slot = (slot + 1) & (slots.Size() - 1);
        }
    }

private:
    GrowableArray<std::int32_t> slots;
    GrowableArray<std::int32_t> starts;
    int bits = 4;
};

} // namespace

namespace {

// The bonds that the atoms sorted[first .. last) own, in that order, into found; the pairs tested
// counted into tests, all chunks together, so that a pile of atoms stops every chunk early.
enum class ChunkOutcome { Done, TooManyTests, NoMemory };

ChunkOutcome JoinChunk(const Structure& structure, const std::uint8_t* named,
    const GrowableArray<CellAtom>& sorted, const CellTable& table, const GrowableArray<double>& radius,
    std::size_t first, std::size_t last, std::atomic<std::uint64_t>& tests, std::uint64_t testLimit,
    GrowableArray<StructureBond>& found)
{
    for (std::size_t s = first; s < last; ++s) {
        const std::int32_t i = sorted[s].atom;
        const StructureAtom& a = structure.atoms[static_cast<std::size_t>(i)];
        const double ri = radius[static_cast<std::size_t>(i)];
        const double farthest = BondTolerance * 2 * ri;
        const auto reach = static_cast<std::int64_t>(std::ceil(farthest / CellEdge));
        const std::int64_t cx = CellOf(a.x), cy = CellOf(a.y), cz = CellOf(a.z);
        // How far the atom lies from the near face of the cell d steps away along one axis; cells
        // wholly beyond the farthest partner are not looked up.
        auto gap = [](double value, std::int64_t cell, std::int64_t d) {
            if (d == 0)
                return 0.0;
            const double face = static_cast<double>(d > 0 ? cell + d : cell + d + 1) * CellEdge;
            return d > 0 ? face - value : value - face;
        };
        const double farthestSquared = farthest * farthest;
        std::uint64_t atomTests = 0;
        for (std::int64_t dx = -reach; dx <= reach; ++dx) {
            const double gx = gap(a.x, cx, dx);
            for (std::int64_t dy = -reach; dy <= reach; ++dy) {
                const double gy = gap(a.y, cy, dy);
                for (std::int64_t dz = -reach; dz <= reach; ++dz) {
                    const double gz = gap(a.z, cz, dz);
                    if (gx * gx + gy * gy + gz * gz > farthestSquared)
                        continue;
                    std::int32_t begin = 0, end = 0;
                    table.Find(sorted, CellKey(cx + dx, cy + dy, cz + dz), begin, end);
                    atomTests += static_cast<std::uint64_t>(end - begin);
                    // A single atom's cells can hold the whole pile: checked per cell, not per atom.
                    if (atomTests > 4096) {
                        if (tests.fetch_add(atomTests, std::memory_order_relaxed) + atomTests > testLimit)
                            return ChunkOutcome::TooManyTests;
                        atomTests = 0;
                    }
                    for (std::int32_t k = begin; k < end; ++k) {
                        const std::int32_t j = sorted[static_cast<std::size_t>(k)].atom;
                        const double rj = radius[static_cast<std::size_t>(j)];
                        // This pair belongs to the atom of larger radius, the lower index among equals.
                        if (rj > ri || (rj == ri && j <= i))
                            continue;
                        // Between two atoms that CONECT records name, only the records bond.
                        if (named != nullptr && named[i] != 0 && named[j] != 0)
                            continue;
                        const StructureAtom& b = structure.atoms[static_cast<std::size_t>(j)];
                        const double ex = a.x - b.x, ey = a.y - b.y, ez = a.z - b.z;
                        const double d2 = ex * ex + ey * ey + ez * ez;
                        const double cutoff = BondTolerance * (ri + rj);
                        if (d2 > ShortestBond * ShortestBond && d2 <= cutoff * cutoff
                            && !found.Push(i < j ? StructureBond { i, j } : StructureBond { j, i }))
                            return ChunkOutcome::NoMemory;
                    }
                }
            }
        }
        if (atomTests != 0 && tests.fetch_add(atomTests, std::memory_order_relaxed) + atomTests > testLimit)
            return ChunkOutcome::TooManyTests;
    }
    return ChunkOutcome::Done;
}

// Below this many atoms the threads cost more than they save.
constexpr std::size_t ThreadedAtoms = 50'000;

bool Stopped(const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

} // namespace

bool AddDistanceBonds(Structure& structure, const std::uint8_t* named, ReadProblem& problem, int threads,
    const std::atomic<bool>* cancel)
{
    if (Stopped(cancel))
        return Fail(problem, 0, "cancelled");
    const std::size_t n = structure.atoms.Size();
    GrowableArray<CellAtom> sorted;
    GrowableArray<double> radius;
    if (!sorted.Reserve(n) || !radius.Resize(n))
        return Fail(problem, 0, "not enough memory to join the atoms by distance");
    for (std::size_t i = 0; i < n; ++i) {
        const StructureAtom& a = structure.atoms[i];
        radius[i] = CovalentRadius(a.element);
        (void)sorted.Push({ CellKey(CellOf(a.x), CellOf(a.y), CellOf(a.z)), static_cast<std::int32_t>(i) });
    }
    std::sort(sorted.begin(), sorted.end(), [](const CellAtom& a, const CellAtom& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.atom < b.atom;
    });
    if (Stopped(cancel))
        return Fail(problem, 0, "cancelled");
    CellTable table;
    if (!table.Build(sorted))
        return Fail(problem, 0, "not enough memory to join the atoms by distance");

    // The sorted atoms in fixed chunks, whichever thread joins them; their bonds are appended in
    // chunk order, so the bonds and their order do not depend on the number of threads.
    if (threads <= 0)
        threads = n < ThreadedAtoms ? 1 : UsableProcessors();
    const std::size_t chunkCount = std::clamp<std::size_t>(n / 1024, 1, 256);
    std::vector<GrowableArray<StructureBond>> found(chunkCount);
    std::vector<ChunkOutcome> outcomes(chunkCount, ChunkOutcome::Done);
    std::atomic<std::uint64_t> tests { 0 };
    std::atomic<std::size_t> nextChunk { 0 };
    std::atomic<bool> failed { false };
    const std::uint64_t testLimit = TestsPerAtom * static_cast<std::uint64_t>(n) + 1'000'000;
    auto work = [&](int) {
        for (;;) {
            const std::size_t chunk = nextChunk.fetch_add(1);
            if (chunk >= chunkCount || failed.load(std::memory_order_relaxed))
                return;
            if (Stopped(cancel)) {
                failed = true;
                return;
            }
            const std::size_t first = n * chunk / chunkCount;
            const std::size_t last = n * (chunk + 1) / chunkCount;
            outcomes[chunk] = JoinChunk(
                structure, named, sorted, table, radius, first, last, tests, testLimit, found[chunk]);
            if (outcomes[chunk] != ChunkOutcome::Done)
                failed = true;
        }
    };
    threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), chunkCount));
    if (threads <= 1) {
        work(0);
    } else {
        ThreadPool pool(threads - 1);
        pool.Run(pool.Size(), work);
    }
    if (Stopped(cancel))
        return Fail(problem, 0, "cancelled");
    // Whether the pile is too high depends only on the atoms: the count of tests is the same sum
    // whichever chunk crosses the limit.
    if (std::find(outcomes.begin(), outcomes.end(), ChunkOutcome::TooManyTests) != outcomes.end())
        return Fail(problem, 0, "too many atoms lie on top of each other to be joined by distance");
    if (std::find(outcomes.begin(), outcomes.end(), ChunkOutcome::NoMemory) != outcomes.end())
        return Fail(problem, 0, "not enough memory for more bonds");
    std::size_t total = structure.bonds.Size();
    for (const GrowableArray<StructureBond>& chunk : found)
        total += chunk.Size();
    if (total > static_cast<std::size_t>(MaxStructureBonds))
        return Fail(problem, 0, "more than %d bonds: the most a structure may hold", MaxStructureBonds);
    if (!structure.bonds.Reserve(total))
        return Fail(problem, 0, "not enough memory for more bonds");
    for (GrowableArray<StructureBond>& chunk : found) {
        for (const StructureBond& bond : chunk)
            (void)structure.bonds.Push(bond);
        chunk = GrowableArray<StructureBond>();
    }
    return true;
}

void SortBonds(Structure& structure)
{
    GrowableArray<StructureBond>& bonds = structure.bonds;
    std::sort(bonds.begin(), bonds.end(), [](const StructureBond& a, const StructureBond& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bonds.Size(); ++i) {
        if (kept > 0 && bonds[kept - 1].first == bonds[i].first && bonds[kept - 1].second == bonds[i].second)
            continue;
        bonds[kept++] = bonds[i];
    }
    bonds.Truncate(kept);
}

bool BuildBallModel(
    Structure& structure, MoleculeModel& model, ReadProblem& problem, const std::atomic<bool>* cancel)
{
    const std::size_t n = structure.atoms.Size();
    if (n == 0 && structure.leftOutAtoms > 0)
        return Fail(
            problem, 0, "the file holds no atom of an element (%d name none)", structure.leftOutAtoms);
    if (n == 0)
        return Fail(problem, 0, "the file holds no atom");
    if (!structure.hasBondTable) {
        const bool named = structure.namedByBondTable.Size() == n;
        if (!AddDistanceBonds(
                structure, named ? structure.namedByBondTable.Data() : nullptr, problem, 0, cancel))
            return false;
    }
    SortBonds(structure);
    if (Stopped(cancel))
        return Fail(problem, 0, "cancelled");
    const auto places = static_cast<std::int32_t>(n);
    const auto lines = static_cast<std::int32_t>(structure.bonds.Size());
    ModelStorage storage;
    if (!storage.Allocate(places, lines))
        return Fail(problem, 0, "not enough memory for %d atoms and %d bonds", places, lines);

    double sum[3] = {};
    for (const StructureAtom& a : structure.atoms) {
        sum[0] += a.x;
        sum[1] += a.y;
        sum[2] += a.z;
    }
    const double count = static_cast<double>(n);
    const double mean[3] = { sum[0] / count, sum[1] / count, sum[2] / count };
    Vector3* positions = storage.Positions();
    float* radii = storage.Radii();
    std::int16_t* colours = storage.Colours();
    for (std::size_t i = 0; i < n; ++i) {
        const StructureAtom& a = structure.atoms[i];
        positions[i] = { static_cast<float>(a.x - mean[0]), static_cast<float>(a.y - mean[1]),
            static_cast<float>(a.z - mean[2]) };
        radii[i] = VanDerWaalsRadius(a.element);
        colours[i] = ElementColour(a.element);
    }
    AtomLine* modelLines = storage.LineArray();
    for (std::size_t j = 0; j < structure.bonds.Size(); ++j)
        modelLines[j] = { structure.bonds[j].second, structure.bonds[j].first };
    if (Stopped(cancel))
        return Fail(problem, 0, "cancelled");
    model.Adopt(std::move(storage));
    // The mean was taken off above: the fit records it, so that model and file coordinates convert.
    NormaliseModel(model, { mean[0], mean[1], mean[2] });
    return true;
}
