// SphereScratch: the working tables of one sphere being drawn, one set per thread rather than one
// per shader, so that a canvas (the preview control's, say) costs its picture and its shade tables
// only.
//
// Per sphere: (x - centreX) lightX / radius by picture column and z lightZ / radius by height z.
// Per slice: the heights of a slice too large for the circle cache, by column offset
// -32768 .. 32767 (the offsets of one slice span at most the picture's width), kept for the next
// slice: near the middle of a sphere that fills the picture many rows share one slice radius, and
// each height costs a square root.
#pragma once

#include <cstdint>

struct SphereScratch {
    static constexpr int MaxExtent = 32768;
    std::int8_t columnQuotient[MaxExtent];
    std::int8_t heightQuotient[MaxExtent];
    // Column quotients 0 .. columnsZeroed - 1 were zeroed once, so that a run's lanes outside a
    // sphere read defined values (they are not used).
    int columnsZeroed = 0;

    // The heights of the circle of radius b > CachedRadius for the column offsets first .. last,
    // indexed by offset; those of the slice before are reused when its radius was the same.
    const std::int16_t* SliceHeights(int b, int first, int last);

    // The calling thread's scratch, made on its first use and kept until the thread ends; null
    // when the memory cannot be had.
    static SphereScratch* ForThisThread();

    // Tests: refuse the scratch (as if its memory could not be had) to every thread, or to every
    // thread but the one that asks for the refusal, even where one was made before.
    enum class Refusal { None, OtherThreads, AllThreads };
    static void RefuseForTesting(Refusal refusal);

private:
    std::int16_t sliceHeights[2 * MaxExtent];
    // sliceHeights holds the offsets sliceFirst .. sliceLast of radius sliceRadius (none at first).
    int sliceRadius = -1;
    int sliceFirst = 0;
    int sliceLast = -1;
};
