// The frames of a structure file, read when they are needed: every frame of a multi-frame XYZ
// file, every MODEL of a PDB file, every record of an SD file, every outermost molecule of a CML
// file, every model of an mmCIF file, any of them gzip-compressed. The index is built on a thread of its own
// (FrameIndex.h) while the first frames are already read.
//
// Frames of one structure have the same atoms in the same order as frame 1. A frame whose atom
// count or elements differ is an error naming the frame (1-based in messages, 0-based in calls)
// and the file's line; the frames before it stay readable. Such a file is a set of molecules
// (an SD file of a screening run, typically) rather than a trajectory: Kind says which, from what
// the index's check and the reads have met so far, and ReadRecord reads any record whole.
//
// Memory: the index, one frame's text, and at most cachedFrames decoded frames (three doubles an
// atom each), whatever the file's length. Calls other than those of Index() come from one
// thread at a time; the index runs beside them.
#pragma once

#include "import/FrameIndex.h"
#include "import/FrameSource.h"
#include "import/Structure.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

enum class FrameSetKind { Trajectory, Molecules };

class Trajectory {
public:
    explicit Trajectory(std::size_t cachedFrames = 4);
    ~Trajectory();
    Trajectory(const Trajectory&) = delete;
    Trajectory& operator=(const Trajectory&) = delete;

    // Opens the file and tells its format by its content (the name breaks ties, .gz aside), or
    // takes the format given: a reader that has seen the whole file knows it better than the
    // first lines do (an mmCIF file's _atom_site loop may come late). False, with the problem
    // said, when it cannot be read or its format has no frames here.
    [[nodiscard]] bool Open(
        const char* path, ReadProblem& problem, StructureFormat known = StructureFormat::Other);
    // The same for a descriptor open for reading, which the trajectory then owns; name stands
    // for the file.
    [[nodiscard]] bool Adopt(int descriptor, std::string_view name, ReadProblem& problem);
    // Starts the index on its own thread; false when no thread can be started (Index().Run()
    // then builds it on the calling thread).
    [[nodiscard]] bool Start();

    FrameFormat Format() const { return format_; }
    FrameIndex& Index() { return *index_; }
    const FrameIndex& Index() const { return *index_; }
    const FrameSource& Source() const { return source_; }

    // Frame 1's atoms, read (waiting for its record) at the first call that needs them.
    [[nodiscard]] bool ReadFirstFrame(ReadProblem& problem);
    std::size_t AtomCount() const { return reference_.Size(); }
    const std::int32_t* Elements() const { return reference_.Data(); }

    // Frame k's coordinates in angstrom, x y z for each atom of frame 1, into xyz (3 AtomCount
    // doubles). Waits until the index has found frame k. False, with the problem said, when
    // there is no frame k, it cannot be read, or its atoms differ from frame 1's.
    [[nodiscard]] bool ReadFrame(std::size_t k, double* xyz, ReadProblem& problem);
    // Record k whole, through the format's one-structure reader: for browsing molecules.
    [[nodiscard]] bool ReadRecord(std::size_t k, Structure& structure, ReadProblem& problem);

    // A trajectory until a frame is met whose atoms differ from frame 1's; final once the
    // index is done (the index checks every frame of up to FrameIndex::CheckedFrameBytes; an mmCIF
    // model only as it is read).
    FrameSetKind Kind() const;
    // The first frame met that differs and why; false while none has.
    bool FirstDifference(std::size_t& frame, ReadProblem& problem) const;

    // The distance in angstrom between atoms i and j (0-based) in frames first, first + step,
    // ... up to last (0-based, inclusive), into distances (one a frame). An XYZ file's frames
    // are not decoded whole: only the two atoms' lines are read.
    [[nodiscard]] bool MeasureDistance(std::size_t i, std::size_t j, std::size_t first, std::size_t last,
        std::size_t step, double* distances, ReadProblem& problem);

    // What the decoded frames held in the cache take, in bytes.
    std::size_t CacheBytes() const;
    std::size_t CacheCapacity() const { return cacheCapacity_; }

private:
    struct CachedFrame {
        std::size_t frame = 0;
        std::uint64_t used = 0;
        GrowableArray<double> xyz;
    };
    static void CheckOnIndexThread(
        void* self, std::size_t frame, const FrameRecord& record, std::string_view text);
    bool Prepare(std::string_view name, StructureFormat known, ReadProblem& problem);
    bool Record(std::size_t k, FrameRecord& record, ReadProblem& problem);
    bool ReadText(std::size_t k, const FrameRecord& record, std::size_t limit, ReadProblem& problem);
    // decodeOnly: only the elements and positions are wanted (Decode).
    bool ReadRecord(std::size_t k, const FrameRecord& record, std::string_view text, Structure& structure,
        ReadProblem& problem, bool decodeOnly = false) const;
    bool Decode(std::size_t k, const FrameRecord& record, std::string_view text,
        GrowableArray<std::int32_t>& elements, GrowableArray<double>* xyz, ReadProblem& problem) const;
    void NoteDifference(std::size_t frame, const ReadProblem& problem);

    FrameSource source_;
    FrameIndex* index_ = nullptr;
    FrameFormat format_ = FrameFormat::Xyz;
    GrowableArray<char> text_; // one frame's text, reused
    GrowableArray<std::int32_t> reference_; // frame 1's elements
    GrowableArray<std::int32_t> elements_; // the frame being read
    bool firstRead_ = false;

    // The index thread's own copy of frame 1's elements, for its check.
    GrowableArray<std::int32_t> checkReference_;
    GrowableArray<std::int32_t> checkElements_;
    bool checkReferenceSet_ = false;

    mutable std::mutex differenceLock_;
    std::atomic<bool> differs_ { false };
    std::size_t firstDifferent_ = 0;
    ReadProblem difference_;

    std::size_t cacheCapacity_;
    CachedFrame* cache_ = nullptr;
    std::size_t cacheUsed_ = 0;
    std::uint64_t tick_ = 0;
};
