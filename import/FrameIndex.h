// Where each frame of a structure file begins and ends, found on a thread of its own so that the
// first frame can be read while the rest of the file is still being scanned.
//
// A frame is, by format:
//   Xyz  a count line, a comment line (extended XYZ's key=value line too) and that many atom
//        lines; blank lines between frames are passed over. A count line that is not a number
//        stops the scan with a problem naming it; the frames before it stay.
//   Pdb  from a MODEL record to its ENDMDL (or the next MODEL, END or the end of the file); a
//        file without MODEL records is one frame from its first byte. PDBQT (docking poses)
//        likewise.
//   Sdf  one record: from the line after a "$$$$" line (the first line of the file for the first
//        record) to the end of the next "$$$$" line or of the file.
//   Cml  an outermost molecule element, from its '<' to the end of its closing tag.
//   Mmcif the rows of the first data block's _atom_site loop that share a model number
//        (pdbx_PDB_model_num), from the first value of a model's first row to the first value of
//        the next model's (or the end of the loop); a loop without that item is one frame. The
//        loop's tags are kept (MmcifLoopHeader), since a model's rows mean nothing without them.
//        CIF's quoting, text fields and comments are followed, so a value never passes for a tag.
// A last frame that the file cuts off still gets its record, up to the end of the file: reading
// it then says what is missing.
//
// Offsets are in the file's text (inflated, for gzip: FrameSource). Every accessor may be called
// from any thread while the scan runs; a record once found never changes. Memory: 24 bytes a
// frame, plus one frame's text while a check is set.
#pragma once

#include "import/FrameSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string_view>

enum class FrameFormat { Xyz, Pdb, Pdbqt, Sdf, Cml, Mmcif };

struct FrameRecord {
    std::uint64_t offset = 0; // the frame's first byte
    std::uint64_t end = 0; // one past its last byte
    std::int64_t line = 0; // the line of its first byte, 1-based
};

class FrameIndex {
public:
    // A frame's text, handed to the check on the scanning thread once the frame is found (its
    // record is readable already). Frames longer than CheckedFrameBytes are not handed on.
    using FrameCheck
        = void (*)(void* context, std::size_t frame, const FrameRecord& record, std::string_view text);
    static constexpr std::size_t CheckedFrameBytes = std::size_t { 64 } << 20;

    FrameIndex(FrameSource& source, FrameFormat format);
    // Cancels a scan that still runs and waits for its thread.
    ~FrameIndex();
    FrameIndex(const FrameIndex&) = delete;
    FrameIndex& operator=(const FrameIndex&) = delete;

    // Set before Start.
    void SetCheck(FrameCheck check, void* context);
    // Starts scanning on a thread of its own; false when no thread can be started. Once only.
    [[nodiscard]] bool Start();
    // Scans on the calling thread, for callers that want no thread.
    void Run();
    // Asks the scan to stop; it does within one piece of the file (1 MB, 32 KB of gzip text).
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    std::atomic<bool>& CancelFlag() { return cancel_; }
    // Waits for the scanning thread to end.
    void Wait();

    // Start or Run has been called: waiting for a frame then makes sense.
    bool Began() const { return began_.load(std::memory_order_acquire); }
    std::size_t FramesFound() const { return found_.load(std::memory_order_acquire); }
    // The scan has ended: at the end of the file, at a problem, or cancelled.
    bool Done() const { return done_.load(std::memory_order_acquire); }
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    // File bytes read so far against the file's size (compressed bytes for gzip).
    std::uint64_t BytesScanned() const { return scanned_.load(std::memory_order_relaxed); }
    std::uint64_t TotalBytes() const { return source_.FileBytes(); }
    double Progress() const;

    // Frame k (0-based) when it has been found.
    bool Frame(std::size_t k, FrameRecord& record) const;
    // Waits until frame k is found or the scan has ended; false when there is no frame k (at
    // once when the scan has not begun).
    bool WaitForFrame(std::size_t k, FrameRecord& record) const;
    // Why the scan ended before the end of the file (a line that begins no frame, a read
    // error); false when it did not. Meaningful once Done.
    bool Problem(ReadProblem& problem) const;

    // A CML document's root start tag when the molecules sit inside it (its namespace
    // declarations are needed to read one molecule alone) and the root's name; empty when the
    // molecule is the root. Set before the first frame is found.
    std::string_view CmlRootTag() const { return { cmlRoot_, cmlRootLength_ }; }
    std::string_view CmlRootName() const { return { cmlRootName_, cmlRootNameLength_ }; }
    // Its XML declaration ("<?xml version=... encoding=...?>" on one line), empty when none.
    std::string_view CmlDeclaration() const { return { cmlDeclaration_, cmlDeclarationLength_ }; }

    // mmCIF: "loop_" and the _atom_site loop's tags, blank-separated on one line, that make a
    // model's rows readable alone; set before the first frame is found.
    std::string_view MmcifLoopHeader() const { return { mmcifHeader_.Data(), mmcifHeader_.Size() }; }

    // The bytes the index holds (records and reserve).
    std::size_t IndexBytes() const;

private:
    static void* ThreadMain(void* self);
    static bool Consume(void* self, const char* data, std::size_t size);
    void Feed(const char* data, std::size_t size);
    void FeedLines(const char* data, std::size_t size);
    void FeedCml(const char* data, std::size_t size);
    void FeedMmcif(const char* data, std::size_t size);
    void OnMmcifLine(std::string_view line, std::uint64_t start);
    void OnMmcifToken(std::string_view token, bool quoted, std::uint64_t offset);
    void EndMmcifAtomLoop(std::uint64_t offset);
    void OnLine(std::string_view prefix, std::uint64_t start, std::uint64_t next);
    void OnLinesSkipped(std::uint64_t next);
    void OnCmlTag(std::uint64_t end);
    void Finish();
    void OpenFrame(std::uint64_t offset, std::int64_t line);
    void CloseFrame(std::uint64_t end);
    void Stop(std::int64_t line, const char* text);
    void AppendFrameText(std::uint64_t upTo);

    FrameSource& source_;
    const FrameFormat format_;
    FrameCheck check_ = nullptr;
    void* checkContext_ = nullptr;

    pthread_t thread_ {};
    bool threadStarted_ = false;
    std::atomic<bool> cancel_ { false };
    std::atomic<bool> began_ { false };
    std::atomic<bool> done_ { false };
    std::atomic<std::size_t> found_ { 0 };
    std::atomic<std::uint64_t> scanned_ { 0 };

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    GrowableArray<FrameRecord> records_;
    ReadProblem problem_;
    bool hasProblem_ = false;

    // The scanning thread's own state.
    const char* piece_ = nullptr; // the piece being fed and its offset in the text
    std::uint64_t pieceStart_ = 0;
    std::uint64_t position_ = 0; // text bytes fed so far
    std::uint64_t lineStart_ = 0;
    std::int64_t lineNumber_ = 1;
    static constexpr std::size_t PrefixBytes = 128;
    char prefix_[PrefixBytes] = {};
    std::size_t prefixLength_ = 0;
    std::int64_t skipLines_ = 0;
    bool stopped_ = false;
    bool frameOpen_ = false;
    FrameRecord open_;
    bool everOpened_ = false;
    bool sdfAfterEnd_ = false; // SDF: the line after "$$$$" begins the next record
    std::uint64_t sdfNextStart_ = 0;
    std::int64_t sdfNextLine_ = 0;
    // The open frame's text, for the check.
    GrowableArray<char> frameText_;
    bool frameCheckable_ = false;
    std::uint64_t appendedUpTo_ = 0;
    // CML: the tag being read.
    enum class CmlState { Text, TagOpen, Name, Attributes, Comment, Skip };
    CmlState cmlState_ = CmlState::Text;
    bool cmlClosing_ = false;
    bool cmlSelfClosing_ = false;
    char cmlQuote_ = 0;
    char cmlName_[64] = {};
    std::size_t cmlNameLength_ = 0;
    std::uint64_t cmlTagStart_ = 0;
    std::int64_t cmlTagLine_ = 0;
    int cmlCommentDashes_ = 0;
    int cmlDepth_ = 0;
    bool cmlRootSeen_ = false;
    bool cmlCapturing_ = false;
    char cmlRoot_[4096] = {};
    std::size_t cmlRootLength_ = 0;
    char cmlRootName_[64] = {};
    bool cmlDeclaring_ = false;
    char cmlDeclaration_[256] = {};
    std::size_t cmlDeclarationLength_ = 0;
    std::size_t cmlRootNameLength_ = 0;
    // mmCIF: where the scan is in the CIF syntax.
    enum class MmcifState { Outside, LoopTags, AtomRows, OtherRows };
    MmcifState mmcifState_ = MmcifState::Outside;
    bool mmcifTextField_ = false; // inside a ';' text field
    bool mmcifAtomLoop_ = false; // the loop whose tags are being read is _atom_site's
    bool mmcifAtomLoopSeen_ = false;
    int mmcifBlocks_ = 0;
    std::size_t mmcifColumns_ = 0; // the atom loop's tags
    std::size_t mmcifModelColumn_ = SIZE_MAX; // pdbx_PDB_model_num's place among them
    std::size_t mmcifColumn_ = 0; // of the next value in its row
    std::uint64_t mmcifRowStart_ = 0;
    std::int64_t mmcifRowLine_ = 0;
    std::int64_t mmcifModel_ = 0;
    bool mmcifModelSeen_ = false;
    std::int64_t mmcifLine_ = 0; // the line being tokenised
    GrowableArray<char> mmcifCarry_; // a line begun in an earlier piece
    GrowableArray<char> mmcifHeader_;
};
