// The text of a structure file read by offset, without holding the file in memory: pread on a
// plain file, inflate from the nearest checkpoint on a gzip file.
//
// Offsets and lengths are in the file's text (the inflated bytes of a gzip file). Two threads
// may use one source at once, and no more: one scanning it from the start (Scan, the indexer,
// which also lays the gzip checkpoints) and one reading at offsets (Read, the frames).
//
// Why checkpoints for gzip: a deflate stream can only be entered where the inflater's state is
// known, so a frame deep in the file needs either the whole text before it inflated again or a
// saved state near it. Keeping the inflated text (or a cache of it) costs the file's size; a
// saved state costs the 32 KB window deflate may refer back into plus a bit position, so one
// every CheckpointSpacing bytes of text costs 0.8 % of the text and a read inflates at most
// CheckpointSpacing bytes (a few milliseconds) before its frame. Stepping forward goes on from
// where the last read stopped without going back to a checkpoint.
#pragma once

#include "import/Structure.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class FrameSource {
public:
    // Text bytes between two gzip checkpoints.
    static constexpr std::uint64_t CheckpointSpacing = std::uint64_t { 4 } << 20;
    static constexpr std::size_t WindowBytes = 32768;

    FrameSource() = default;
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Opens a regular file (a FIFO or device is refused without blocking on it); gzip is told by
    // its magic number. False, with the problem said, when it cannot be read.
    [[nodiscard]] bool Open(const char* path, ReadProblem& problem);
    // The same for a descriptor already open for reading, which the source then owns.
    [[nodiscard]] bool Adopt(int descriptor, ReadProblem& problem);

    bool Compressed() const { return compressed_; }
    // The file's size on disk (the compressed size of a gzip file).
    std::uint64_t FileBytes() const { return fileBytes_; }

    // Reads the whole text from the start, handing it on in pieces to consume(context, data,
    // size), which returns false to stop. cancel is polled between pieces. progress receives the
    // file bytes read so far. False, with the problem said, for a read error or a damaged or
    // cut-off gzip stream (the pieces handed on before it stay good).
    using Consumer = bool (*)(void* context, const char* data, std::size_t size);
    [[nodiscard]] bool Scan(Consumer consume, void* context, const std::atomic<bool>& cancel,
        std::atomic<std::uint64_t>& progress, ReadProblem& problem);

    // Up to size bytes of text at offset into buffer; got is less than size only at the end of
    // the text. False, with the problem said, for a read error or a damaged gzip stream.
    [[nodiscard]] bool Read(
        std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got, ReadProblem& problem);

    // The gzip checkpoints laid so far, and the bytes they hold.
    std::size_t CheckpointCount() const;
    std::size_t CheckpointBytes() const;

private:
    struct Checkpoint {
        std::uint64_t text; // offset in the text
        std::uint64_t file; // offset of the first whole byte in the file
        int bits; // bits of the byte before `file` still to be read
        unsigned char* window; // the 32 KB of text before it; null at a gzip member's start
    };
    struct Inflater;

    bool ReadPlain(
        std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got, ReadProblem& problem);
    bool ReadCompressed(
        std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got, ReadProblem& problem);
    bool ScanPlain(Consumer consume, void* context, const std::atomic<bool>& cancel,
        std::atomic<std::uint64_t>& progress, ReadProblem& problem);
    bool ScanCompressed(Consumer consume, void* context, const std::atomic<bool>& cancel,
        std::atomic<std::uint64_t>& progress, ReadProblem& problem);
    bool AddCheckpoint(const Checkpoint& checkpoint);
    bool NearestCheckpoint(std::uint64_t offset, Checkpoint& checkpoint) const;

    int descriptor_ = -1;
    bool compressed_ = false;
    std::uint64_t fileBytes_ = 0;

    mutable std::mutex checkpointLock_;
    GrowableArray<Checkpoint> checkpoints_;

    // The reading side's inflater, kept between reads so that stepping forward goes on.
    Inflater* reader_ = nullptr;
};
