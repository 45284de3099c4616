// The lines a drag previews: all of them up to PreviewLineLimit; past that a fixed sample, the same
// with every move (R2_NOT undraws exactly what was drawn), of runs of PreviewRun consecutive lines
// spread evenly over the list. Consecutive lines mostly join atoms stored near each other, so a run
// costs a few cache misses where every k-th line of a model of millions would cost one or two each.
#pragma once

#include <cstdint>

constexpr std::int32_t PreviewLineLimit = 50'000;
constexpr std::int32_t PreviewRun = 64;

// job(j) for each previewed line j of lineCount, in increasing order.
template <typename Job> void ForEachPreviewLine(std::int32_t lineCount, Job job)
{
    if (lineCount <= PreviewLineLimit) {
        for (std::int32_t j = 0; j < lineCount; ++j)
            job(j);
        return;
    }
    // Each run starts at least lineCount / runs > PreviewRun lines after the one before.
    constexpr std::int64_t Runs = PreviewLineLimit / PreviewRun;
    for (std::int64_t k = 0; k < Runs; ++k) {
        const auto first = static_cast<std::int32_t>(k * lineCount / Runs);
        for (std::int32_t j = first; j < first + PreviewRun; ++j)
            job(j);
    }
}
