// bench_selection: selection expressions over a million atoms in a box at about the density of a
// solvated protein (0.1 atoms per cubic angstrom): 26 chains, residues of six atoms, over half of
// them water, and one 50-atom ligand in the middle. Two layouts: "in order", as files have them
// (atoms near in the file are near in space: the box is filled brick after brick of 10 angstrom,
// 100 atoms each), and "scattered", every atom anywhere, the worst case for the caches. A third,
// "water box", is waters alone on a grid of 3.1 angstrom (an oxygen and two hydrogens 0.96 angstrom
// from it), where a third of the atoms are sources of "within 5.0 of name O".
#include "import/Elements.h"
#include "selection/SelectionExpression.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Times SelectionExpression::Evaluate on made-up tables of AtomCount atoms. Million fills parallel
// columns, one entry per atom in each, and Table hands them over as a single AtomTable. Select
// builds the three layouts once, parses the expression picked by its first argument and times only
// the evaluation over the layout picked by its second. The registration at the end crosses every
// expression with every layout, so positions in Expressions, LayoutNames and Layout are the
// benchmark's arguments and have to stay in step.
constexpr std::size_t AtomCount = 1000000;

struct Million {
    std::vector<std::uint8_t> element;
    std::vector<std::string_view> name;
    std::vector<std::string_view> residue;
    std::vector<std::int32_t> residueNumber;
    std::vector<std::string_view> chain;
    std::vector<std::int64_t> serial;
    std::vector<AtomPosition> position;
    // The chain column holds views into these strings, so they are filled before any atom is
    // added. A copied Million would still view the original's strings, so an instance has to be
    // used where it was built.
    std::array<std::string, 26> chainNames;

    enum class Layout { InOrder, Scattered, WaterBox };

    explicit Million(Layout layout)
    {
        for (std::size_t c = 0; c < chainNames.size(); ++c)
            chainNames[c] = std::string(1, static_cast<char>('A' + c));
        if (layout == Layout::WaterBox) {
            FillWaterBox();
            return;
        }
        static constexpr std::string_view Names[] = { "N", "CA", "C", "O", "CB", "H" };
        static constexpr std::uint8_t Elements[] = { 7, 6, 6, 8, 6, 1 };
        static constexpr std::string_view Residues[]
            = { "ALA", "GLY", "SER", "LEU", "HOH", "HOH", "HOH", "HOH", "HOH" };
        // The volume is atoms over density: 1,000,000 / 0.1 is 10,000,000 cubic angstrom, a cube
        // of about 215.4 on a side.
        const double side = std::cbrt(static_cast<double>(AtomCount) / 0.1);
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> coordinate(0.0, side);
        for (std::size_t i = 0; i < AtomCount; ++i) {
            const std::size_t residueIndex = i / 6;
            // Atoms 500,000 to 500,049. Only their residue name and position differ from the
            // pattern: they lie in a cube of 8 angstrom that starts at the box's centre.
            const bool ligand = i >= AtomCount / 2 && i < AtomCount / 2 + 50;
            element.push_back(Elements[i % 6]);
            name.push_back(Names[i % 6]);
            residue.push_back(ligand ? "LIG" : Residues[residueIndex % 9]);
            // Wraps at 10,000, so the 166,667 residues share numbers, 16 or 17 residues to each.
            residueNumber.push_back(static_cast<std::int32_t>(residueIndex % 10000));
            // The integer division keeps the index within 0 to 25: atom 38,461 gives 999,986 /
            // 1,000,000 = 0, and atom 38,462 is the first of chain B.
            chain.push_back(chainNames[i * 26 / AtomCount]);
            serial.push_back(static_cast<std::int64_t>(i + 1));
            if (ligand)
                position.push_back({ side / 2 + coordinate(random) / side * 8,
                    side / 2 + coordinate(random) / side * 8, side / 2 + coordinate(random) / side * 8 });
            else if (layout == Layout::Scattered)
                position.push_back({ coordinate(random), coordinate(random), coordinate(random) });
            else
                position.push_back(InBrick(i, side, random));
        }
    }

    void FillWaterBox()
    {
        static constexpr std::string_view Names[] = { "O", "H1", "H2" };
        // Rounded up to count the last, incomplete water: 333,334 waters, the last an oxygen
        // alone. The side becomes 70, whose cube of 343,000 places holds them all.
        const std::size_t waters = (AtomCount + 2) / 3;
        const auto side = static_cast<std::size_t>(std::ceil(std::cbrt(static_cast<double>(waters))));
        for (std::size_t i = 0; i < AtomCount; ++i) {
            const std::size_t w = i / 3;
            const std::size_t k = i % 3;
            element.push_back(k == 0 ? 8 : 1);
            name.push_back(Names[k]);
            residue.push_back("HOH");
            residueNumber.push_back(static_cast<std::int32_t>(w % 10000));
            chain.push_back(chainNames[i * 26 / AtomCount]);
            serial.push_back(static_cast<std::int64_t>(i + 1));
            position.push_back({ static_cast<double>(w % side) * 3.1 + (k == 1 ? 0.96 : 0.0),
                static_cast<double>(w / side % side) * 3.1 + (k == 2 ? 0.96 : 0.0),
                static_cast<double>(w / side / side) * 3.1 });
        }
    }

    static AtomPosition InBrick(std::size_t i, double side, std::mt19937_64& random)
    {
        // Whole bricks in a row: 215.4 / 10 gives 21. Atom 12,345 is in brick 123, which is 18
        // along x, 5 along y and 0 along z, so its x lies from 180 to 190. The z index is not
        // wrapped: 10,000 bricks at 441 a layer take 23 layers, a little more than side.
        const auto bricks = static_cast<std::size_t>(side / 10.0);
        const std::size_t brick = i / 100;
        std::uniform_real_distribution<double> offset(0.0, 10.0);
        return { static_cast<double>(brick % bricks) * 10.0 + offset(random),
            static_cast<double>(brick / bricks % bricks) * 10.0 + offset(random),
            static_cast<double>(brick / bricks / bricks) * 10.0 + offset(random) };
    }

    AtomTable Table() const
    {
        return { AtomCount, element, name, residue, residueNumber, chain, serial, position };
    }
};

// The water box has no LIG residue and no atom named CA or CB, so there some of these time a
// search that finds nothing.
const char* const Expressions[] = {
    "name CA,CB",
    "water",
    "chain A",
    "chain A,B and not hydrogen",
    "resid 10-20,25 or index 1-50 or serial 100-200",
    "water or element C,N,O and not resname ALA,GLY",
    "within 5.0 of resname LIG",
    "within 5.0 of chain A",
    "not water and within 3 of water",
    "within 5 of not water",
    "within 5.0 of name O",
};

constexpr const char* LayoutNames[] = { ", in order (", ", scattered (", ", water box (" };

void Select(benchmark::State& state)
{
    // Static because the library may call this function several times for one benchmark, and a
    // million atoms should not be built again each time.
    static const Million inOrder(Million::Layout::InOrder);
    static const Million scattered(Million::Layout::Scattered);
    static const Million waterBox(Million::Layout::WaterBox);
    const Million* layouts[] = { &inOrder, &scattered, &waterBox };
    const auto layout = static_cast<std::size_t>(state.range(1));
    const AtomTable table = layouts[layout]->Table();
    const char* text = Expressions[state.range(0)];
    SelectionExpression expression;
    SelectionError error;
    if (!expression.Parse(
            text, [](std::string_view s) { return FindElement(s, true); }, error)) {
        state.SkipWithError(error.Message().c_str());
        return;
    }
    std::vector<std::uint8_t> selected;
    std::size_t count = 0;
    for (auto _ : state) {
        expression.Evaluate(table, selected);
        benchmark::DoNotOptimize(selected.data());
    }
    // Each selected atom is expected to hold 1, so the sum is the count; chain A in order is
    // labelled "chain A, in order (38462 atoms)".
    for (const std::uint8_t s : selected)
        count += s;
    state.SetLabel(std::string(text) + LayoutNames[layout] + std::to_string(count) + " atoms)");
}

} // namespace

// CreateDenseRange includes its upper limit, hence the minus 1; a new expression is picked up
// without a change here.
BENCHMARK(Select)
    ->ArgsProduct({ benchmark::CreateDenseRange(0, std::size(Expressions) - 1, 1), { 0, 1, 2 } })
    ->Unit(benchmark::kMillisecond);
