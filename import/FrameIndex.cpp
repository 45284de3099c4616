/*
 * Finds the byte range and first line of each frame in one pass over a file, while other threads
 * may already ask for the frames found. Run, on the thread Start makes or on its caller's, lets
 * the source push pieces through Consume into Feed, which hands them to a scanner for lines, CML
 * tags or mmCIF words. The scanners keep their state between pieces, since a cut can fall
 * anywhere, and report through OpenFrame and CloseFrame. CloseFrame publishes the record under
 * lock_, wakes the waiters and then runs the optional check. SetCheck has to come before the scan
 * begins.
 */
#include "import/FrameIndex.h"
#include "import/CifWords.h"
#include "import/TextLines.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first six columns of a PDB line, padded with blanks.
bool RecordIs(std::string_view line, const char (&name)[7])
{
    // The padding lets a bare "END" match "END   ", while "ENDMDL" does not.
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < line.size() ? line[i] : ' ';
        if (c != name[i])
            return false;
    }
    return true;
}

// Only the first text is folded; the second must be in lower case already.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && EqualsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

// Appends bytes, growing by doubling so that a long line costs its length once.
bool Append(GrowableArray<char>& into, const char* data, std::size_t size)
{
    const std::size_t before = into.Size();
    // With 90 bytes held in a capacity of 100, adding 20 needs 110 and asks for 200, so many small
    // pieces do not each cause a copy of the whole.
    if (before + size > into.Capacity() && !into.Reserve(std::max(before + size, 2 * into.Capacity())))
        return false;
    if (!into.Resize(before + size))
        return false;
    // memcpy must not be given a null pointer even for zero bytes, and an empty array may have
    // one.
    if (size > 0)
        std::memcpy(into.Data() + before, data, size);
    return true;
}

} // namespace

FrameIndex::FrameIndex(FrameSource& source, FrameFormat format)
    : source_(source)
    , format_(format)
{
    // The first record of an SD file begins on its first line.
    sdfAfterEnd_ = format == FrameFormat::Sdf;
    sdfNextLine_ = 1;
}

FrameIndex::~FrameIndex()
{
    // The order matters: Wait joins the thread, and without the cancel it could last until the
    // whole file is read. Without the join, the thread would go on using an object that is gone.
    Cancel();
    Wait();
}

void FrameIndex::SetCheck(FrameCheck check, void* context)
{
    // The scanning thread reads both fields without a lock, so they must be set before it starts.
    // The check runs on that thread, and the context must live until the scan has ended.
    check_ = check;
    checkContext_ = context;
}

bool FrameIndex::Start()
{
    if (Began())
        return false;
    // Set before the thread exists, so that a WaitForFrame right after Start waits instead of
    // finding that nothing has begun. If the thread cannot be made it is taken back, and the scan
    // can still be started another way.
    began_.store(true, std::memory_order_release);
    if (pthread_create(&thread_, nullptr, &FrameIndex::ThreadMain, this) != 0) {
        began_.store(false, std::memory_order_release);
        return false;
    }
    threadStarted_ = true;
    return true;
}

void* FrameIndex::ThreadMain(void* self)
{
    static_cast<FrameIndex*>(self)->Run();
    return nullptr;
}

void FrameIndex::Wait()
{
    // A second call does nothing, and neither does one after Run was called directly, as there is
    // no thread to join.
    if (threadStarted_) {
        pthread_join(thread_, nullptr);
        threadStarted_ = false;
    }
}

void FrameIndex::Run()
{
    // Start has set this already; it is for a caller who runs the scan on its own thread.
    began_.store(true, std::memory_order_release);
    ReadProblem problem;
    const bool read = source_.Scan(&FrameIndex::Consume, this, cancel_, scanned_, problem);
    // stopped_ means the parser itself ended the scan by returning false from Consume, as after a
    // PDB END record. Testing it keeps such an end from being reported as a read failure.
    if (!read && !stopped_) {
        // The frames found stay; the one being read when the file failed is cut off there.
        Finish();
        // Taken only after Finish, because CloseFrame locks the same mutex and it is not
        // recursive.
        const std::lock_guard<std::mutex> hold(lock_);
        problem_ = problem;
        hasProblem_ = true;
    } else if (!Cancelled() && !stopped_) {
        Finish();
    }
    {
        // done_ changes under the lock so that a waiter cannot test its condition, miss the change
        // and then sleep through the notification.
        const std::lock_guard<std::mutex> hold(lock_);
        done_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

double FrameIndex::Progress() const
{
    const std::uint64_t total = TotalBytes();
    // A scan that stopped early is complete as well, though bytes are left unread. The test for 0
    // avoids a division by zero.
    if (Done() || total == 0)
        return 1.0;
    const std::uint64_t scanned = BytesScanned();
    return scanned >= total ? 1.0 : static_cast<double>(scanned) / static_cast<double>(total);
}

bool FrameIndex::Frame(std::size_t k, FrameRecord& record) const
{
    // The record is copied under the lock because the scanning thread may be adding to the array,
    // which can move it. A frame not found yet gives false at once; WaitForFrame is the call that
    // waits.
    const std::lock_guard<std::mutex> hold(lock_);
    if (k >= records_.Size())
        return false;
    record = records_[k];
    return true;
}

bool FrameIndex::WaitForFrame(std::size_t k, FrameRecord& record) const
{
    std::unique_lock<std::mutex> hold(lock_);
    // Wakes for frame k, for the end of the scan, or at once when no scan has begun, so that a
    // call before Start does not hang.
    changed_.wait(hold, [&] {
        return k < records_.Size() || done_.load(std::memory_order_acquire)
            || !began_.load(std::memory_order_acquire);
    });
    if (k >= records_.Size())
        return false;
    record = records_[k];
    return true;
}

bool FrameIndex::Problem(ReadProblem& problem) const
{
    const std::lock_guard<std::mutex> hold(lock_);
    // Without a problem the caller's object is left as it was.
    if (hasProblem_)
        problem = problem_;
    return hasProblem_;
}

std::size_t FrameIndex::IndexBytes() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return records_.Size() * sizeof(FrameRecord);
}

bool FrameIndex::Consume(void* self, const char* data, std::size_t size)
{
    auto& index = *static_cast<FrameIndex*>(self);
    index.Feed(data, size);
    // False asks the source to stop reading.
    return !index.stopped_;
}

void FrameIndex::Feed(const char* data, std::size_t size)
{
    // The piece's address and file offset are kept so that AppendFrameText can turn file offsets
    // into places in the buffer.
    piece_ = data;
    pieceStart_ = position_;
    if (format_ == FrameFormat::Cml)
        FeedCml(data, size);
    else if (format_ == FrameFormat::Mmcif)
        FeedMmcif(data, size);
    else
        FeedLines(data, size);
    position_ = pieceStart_ + size;
    // A frame that runs on into the next piece has its bytes copied now, while this piece can
    // still be read.
    if (frameOpen_ && !stopped_)
        AppendFrameText(position_);
}

// ---- lines: XYZ, PDB, SDF ---------------------------------------------------------------------

void FrameIndex::FeedLines(const char* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && !stopped_) {
        const void* found = std::memchr(data + i, '\n', size - i);
        const std::size_t stop
            = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1 : size;
        // Atom lines being counted are never looked at: the count alone keeps the scan fast.
        if (skipLines_ == 0 && prefixLength_ < PrefixBytes) {
            // A line cut by the end of a piece is gathered over several calls: "MOD" from one and
            // "EL" from the next make "MODEL". Bytes beyond PrefixBytes are dropped, so a longer
            // line is judged by its beginning.
            const std::size_t n = std::min(stop - i, PrefixBytes - prefixLength_);
            std::memcpy(prefix_ + prefixLength_, data + i, n);
            prefixLength_ += n;
        }
        i = stop;
        if (found == nullptr)
            break;
        // The file offset just past the line end, which is where the following line starts.
        const std::uint64_t next = pieceStart_ + i;
        if (skipLines_ > 0) {
            if (--skipLines_ == 0)
                OnLinesSkipped(next);
        } else {
            std::size_t length = prefixLength_;
            while (length > 0 && (prefix_[length - 1] == '\n' || prefix_[length - 1] == '\r'))
                --length;
            OnLine({ prefix_, length }, lineStart_, next);
        }
        // Moved on only after the handlers have run, since they take lineStart_ and lineNumber_ as
        // those of the line just ended.
        lineStart_ = next;
        ++lineNumber_;
        prefixLength_ = 0;
    }
}

void FrameIndex::OnLine(std::string_view line, std::uint64_t start, std::uint64_t next)
{
    // start is the offset of this line and next that of the one after it. A frame closed at start
    // leaves this line out; one closed at next includes it.
    switch (format_) {
    case FrameFormat::Xyz: {
        // Blank lines between frames are passed over here. A blank comment line inside a frame
        // does not arrive, because it is counted off by skipLines_.
        if (Trim(line).empty())
            return;
        std::int64_t count = 0;
        // The upper limit also bounds the number of lines to be skipped. Frames found before a bad
        // count line stay in the index.
        if (!ParseInteger(line, count) || count < 0 || count > MaxStructureAtoms) {
            char text[96];
            std::snprintf(text, sizeof text, "frame %zu: the first line must hold the number of atoms",
                FramesFound() + 1);
            Stop(lineNumber_, text);
            return;
        }
        OpenFrame(start, lineNumber_);
        // One more than the atoms, for the comment line. A count of 3 skips 4 lines, and a count
        // of 0 still skips the comment.
        skipLines_ = count + 1;
        return;
    }
    case FrameFormat::Pdb:
    case FrameFormat::Pdbqt:
        if (RecordIs(line, "MODEL ")) {
            // A model without ENDMDL ends where the next MODEL line starts.
            if (frameOpen_)
                CloseFrame(start);
            OpenFrame(start, lineNumber_);
        } else if (RecordIs(line, "ENDMDL")) {
            // ENDMDL belongs to its model, so the frame ends after this line.
            if (frameOpen_)
                CloseFrame(next);
        } else if (RecordIs(line, "END   ")) {
            // The reader stops here too.
            if (frameOpen_)
                CloseFrame(start);
            stopped_ = true;
        } else if ((RecordIs(line, "ATOM  ") || RecordIs(line, "HETATM")) && !everOpened_) {
            // Atoms before any MODEL: a file of one model, from its first byte.
            OpenFrame(0, 1);
        }
        return;
    case FrameFormat::Sdf:
        // Opening waits for a line with text, so blank lines at the end of the file make no frame.
        // The frame still starts right after the last "$$$$", because a molfile's title line may
        // be blank and its lines are known by position.
        if (sdfAfterEnd_ && !Trim(line).empty()) {
            sdfAfterEnd_ = false;
            OpenFrame(sdfNextStart_, sdfNextLine_);
        }
        // Tested after the opening above, so a record that consists of "$$$$" alone still counts
        // as a frame and later numbers do not shift.
        if (line.substr(0, 4) == "$$$$") {
            if (frameOpen_)
                CloseFrame(next);
            sdfAfterEnd_ = true;
            sdfNextStart_ = next;
            // lineNumber_ is still that of the "$$$$" line.
            sdfNextLine_ = lineNumber_ + 1;
        }
        return;
    case FrameFormat::Cml:
    case FrameFormat::Mmcif:
        return;
    }
}

void FrameIndex::OnLinesSkipped(std::uint64_t next)
{
    if (format_ == FrameFormat::Xyz && frameOpen_)
        CloseFrame(next);
}

// ---- CML: tags ---------------------------------------------------------------------------------

void FrameIndex::FeedCml(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size && !stopped_; ++i) {
        const char c = data[i];
        const std::uint64_t offset = pieceStart_ + i;
        if (cmlCapturing_) {
            if (cmlRootLength_ < sizeof cmlRoot_) {
                // Line ends and tabs become blanks, which keeps the copied tag on one line.
                cmlRoot_[cmlRootLength_++] = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
            } else {
                // Too long to carry along: the molecules are then read without it.
                cmlCapturing_ = false;
                cmlRootLength_ = 0;
                // Marks the root as dealt with, or a later tag would be captured in its place.
                cmlRootSeen_ = true;
            }
        }
        switch (cmlState_) {
        case CmlState::Text:
            if (c == '<') {
                cmlState_ = CmlState::TagOpen;
                // Kept from the '<' on, because only the whole tag shows whether it opens a
                // molecule, and the frame must begin here.
                cmlTagStart_ = offset;
                cmlTagLine_ = lineNumber_;
                cmlClosing_ = false;
                cmlSelfClosing_ = false;
                cmlNameLength_ = 0;
                cmlQuote_ = 0;
            }
            break;
        case CmlState::TagOpen:
            if (c == '/') {
                cmlClosing_ = true;
                cmlState_ = CmlState::Name;
            } else if (c == '!') {
                cmlState_ = CmlState::Comment;
                cmlCommentDashes_ = 0;
            } else if (c == '?') {
                cmlState_ = CmlState::Skip;
                // The XML declaration: its encoding is needed to read a molecule alone.
                cmlDeclaring_ = !cmlRootSeen_ && cmlDeclarationLength_ == 0;
                if (cmlDeclaring_) {
                    // These two characters went by before the copying began, so they are put in by
                    // hand.
                    cmlDeclaration_[0] = '<';
                    cmlDeclaration_[1] = '?';
                    cmlDeclarationLength_ = 2;
                }
            } else {
                // The first tag that is neither a comment nor a declaration is the root. Its '<'
                // and first letter have passed the capture step above and are stored here.
                if (!cmlRootSeen_) {
                    cmlCapturing_ = true;
                    cmlRoot_[0] = '<';
                    cmlRoot_[1] = c;
                    cmlRootLength_ = 2;
                }
                cmlState_ = CmlState::Name;
                cmlName_[cmlNameLength_++] = c;
            }
            break;
        case CmlState::Name:
            if (IsBlank(c) || c == '/' || c == '>') {
                cmlState_ = CmlState::Attributes;
                --i; // the attributes' state reads this character again
                // The character comes round again and would be captured twice. The continue below
                // likewise keeps a line end after the name from being counted twice.
                if (cmlCapturing_)
                    --cmlRootLength_;
                continue;
            }
            if (cmlNameLength_ < sizeof cmlName_)
                cmlName_[cmlNameLength_++] = c;
            break;
        case CmlState::Attributes:
            // Inside quotes '>' and '/' are plain text, so title="a>b" does not end the tag.
            if (cmlQuote_ != 0) {
                if (c == cmlQuote_)
                    cmlQuote_ = 0;
            } else if (c == '"' || c == '\'') {
                cmlQuote_ = c;
            } else if (c == '>') {
                cmlState_ = CmlState::Text;
                OnCmlTag(offset + 1);
            } else if (!IsBlank(c)) {
                // An ordinary character after the '/' takes the mark back: in <a b=c/d> the 'd'
                // clears it before the '>' arrives.
                cmlSelfClosing_ = c == '/';
            }
            break;
        case CmlState::Comment:
            // "<!--" ... "-->"; any other "<!" (a declaration) ends at its '>'.
            if (cmlCommentDashes_ < 2) {
                if (c == '-')
                    ++cmlCommentDashes_;
                else
                    cmlState_ = c == '>' ? CmlState::Text : CmlState::Skip;
            } else if (c == '-') {
                // Past the opening, 2 means no dash just read, 3 one and 4 two or more. "-->" goes
                // 2, 3, 4 and ends, and "--->" ends too because the count stays at 4; another
                // character sets it back to 2.
                cmlCommentDashes_ = cmlCommentDashes_ < 4 ? cmlCommentDashes_ + 1 : 4;
            } else {
                if (c == '>' && cmlCommentDashes_ >= 4)
                    cmlState_ = CmlState::Text;
                cmlCommentDashes_ = 2;
            }
            break;
        case CmlState::Skip:
            if (cmlDeclaring_) {
                if (cmlDeclarationLength_ < sizeof cmlDeclaration_)
                    cmlDeclaration_[cmlDeclarationLength_++] = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
                else
                    cmlDeclaring_ = false;
            }
            if (c == '>') {
                cmlState_ = CmlState::Text;
                const std::string_view declaration(cmlDeclaration_, cmlDeclarationLength_);
                if (!cmlDeclaring_ || declaration.substr(0, 6) != "<?xml " || declaration.size() < 8
                    || declaration.substr(declaration.size() - 2) != "?>")
                    cmlDeclarationLength_ = 0;
                cmlDeclaring_ = false;
            }
            break;
        }
        if (c == '\n')
            ++lineNumber_;
    }
}

void FrameIndex::OnCmlTag(std::uint64_t end)
{
    std::string_view name(cmlName_, cmlNameLength_);
    const std::size_t colon = name.find(':');
    // A namespace prefix does not matter: "cml:molecule" counts as "molecule".
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    const bool molecule = local == "molecule";
    if (cmlCapturing_) {
        cmlCapturing_ = false;
        cmlRootSeen_ = true;
        // A root that is itself a molecule lies within its own frame, and one that closes itself
        // encloses nothing, so neither is kept as a wrapper. Otherwise the name is stored with its
        // prefix.
        if (molecule || cmlSelfClosing_) {
            cmlRootLength_ = 0;
        } else {
            std::memcpy(cmlRootName_, cmlName_, cmlNameLength_);
            cmlRootNameLength_ = cmlNameLength_;
        }
    }
    if (!molecule)
        return;
    if (cmlClosing_) {
        // Only the outermost molecule is a frame. An inner one takes the depth from 1 to 2 and
        // back, and the frame closes when it reaches 0. A closing tag with nothing open is
        // ignored.
        if (cmlDepth_ > 0 && --cmlDepth_ == 0 && frameOpen_)
            CloseFrame(end);
        return;
    }
    if (cmlDepth_ == 0)
        OpenFrame(cmlTagStart_, cmlTagLine_);
    // A molecule that closes itself leaves the depth alone. At depth 0 it is a frame of one tag;
    // inside another molecule it changes nothing.
    if (cmlSelfClosing_) {
        if (cmlDepth_ == 0)
            CloseFrame(end);
    } else {
        ++cmlDepth_;
    }
}

// ---- mmCIF: the _atom_site rows ------------------------------------------------------------------

void FrameIndex::FeedMmcif(const char* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && !stopped_) {
        const void* found = std::memchr(data + i, '\n', size - i);
        const std::size_t stop
            = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1 : size;
        // A line that lies wholly in this piece is read in place. Copying is only for one cut by
        // the end of a piece, and then for its remaining parts.
        if (found == nullptr || !mmcifCarry_.Empty()) {
            // Inside a text field only a line's first byte matters, unless it ends the field.
            const bool first = mmcifCarry_.Empty();
            const bool whole = !mmcifTextField_ || (first ? data[i] == ';' : mmcifCarry_[0] == ';');
            // One byte is kept even of a text line that is not needed: it shows the next piece
            // that a line has begun, and whether it began with ';'.
            const std::size_t keep = whole ? stop - i : (first ? 1 : 0);
            if (!Append(mmcifCarry_, data + i, keep)) {
                Stop(lineNumber_, "not enough memory for a line of the file");
                return;
            }
        }
        if (found == nullptr)
            break;
        if (mmcifCarry_.Empty()) {
            OnMmcifLine({ data + i, stop - i }, lineStart_);
        } else {
            OnMmcifLine({ mmcifCarry_.Data(), mmcifCarry_.Size() }, lineStart_);
            mmcifCarry_.Clear();
        }
        i = stop;
        lineStart_ = pieceStart_ + i;
        ++lineNumber_;
    }
}

void FrameIndex::OnMmcifLine(std::string_view line, std::uint64_t start)
{
    // The line number that frames and problems get from the words below.
    mmcifLine_ = lineNumber_;
    (void)ForEachCifWord(line, mmcifTextField_, [&](std::string_view word, bool quoted, std::size_t at) {
        // Place in the line becomes place in the file: a word at 5 in a line that starts at 1000
        // is at 1005. Returning false ends the walk, so nothing after a stop on the same line is
        // handled.
        OnMmcifToken(word, quoted, start + at);
        return !stopped_;
    });
}

void FrameIndex::OnMmcifToken(std::string_view token, bool quoted, std::uint64_t offset)
{
    const CifWordKind kind = ClassifyCifWord(token, quoted);
    if (kind != CifWordKind::Value) {
        // Any tag or keyword among the atom rows means that the loop is over.
        if (mmcifState_ == MmcifState::AtomRows) {
            EndMmcifAtomLoop(offset);
            return;
        }
        if (kind == CifWordKind::Data && ++mmcifBlocks_ > 1) {
            // Only the first data block is read.
            stopped_ = true;
            return;
        }
        if (kind == CifWordKind::Tag && mmcifState_ == MmcifState::LoopTags) {
            // The loop's first tag decides for the whole loop, and only until one _atom_site loop
            // with rows has been met.
            if (mmcifColumns_ == 0)
                mmcifAtomLoop_ = !mmcifAtomLoopSeen_ && StartsNoCase(token, "_atom_site.");
            if (mmcifAtomLoop_) {
                // The column is counted from 0 and taken before the increment below: the fifth tag
                // gives 4.
                if (EqualsNoCase(token, "_atom_site.pdbx_pdb_model_num"))
                    mmcifModelColumn_ = mmcifColumns_;
                // Builds "loop_" and the tags on one line, separated by blanks. The frames hold
                // rows alone, so this is what names their columns.
                const bool appended = mmcifHeader_.Empty() ? Append(mmcifHeader_, "loop_", 5) : true;
                if (!appended || !Append(mmcifHeader_, " ", 1)
                    || !Append(mmcifHeader_, token.data(), token.size())) {
                    Stop(mmcifLine_, "not enough memory for the _atom_site loop's tags");
                    return;
                }
            }
            ++mmcifColumns_;
            return;
        }
        // A tag outside a loop's head belongs to a single item and ends any rows before it;
        // "loop_" starts the column count afresh.
        mmcifState_ = kind == CifWordKind::Loop ? MmcifState::LoopTags : MmcifState::Outside;
        if (kind == CifWordKind::Loop) {
            mmcifColumns_ = 0;
            mmcifAtomLoop_ = false;
        }
        return;
    }
    // A value.
    if (mmcifState_ == MmcifState::LoopTags) {
        // The first value after the tags starts the rows, so an _atom_site loop without values
        // opens no frame.
        mmcifState_ = mmcifAtomLoop_ && mmcifColumns_ > 0 ? MmcifState::AtomRows : MmcifState::OtherRows;
        if (mmcifState_ == MmcifState::AtomRows) {
            mmcifAtomLoopSeen_ = true;
            mmcifColumn_ = 0;
            // The frame starts at the first value, leaving the tags outside it.
            OpenFrame(offset, mmcifLine_);
        }
    }
    if (mmcifState_ != MmcifState::AtomRows)
        return;
    // The model number can stand far into a row, so the row's start is kept for cutting the file
    // there and not in the middle.
    if (mmcifColumn_ == 0) {
        mmcifRowStart_ = offset;
        mmcifRowLine_ = mmcifLine_;
    }
    if (mmcifColumn_ == mmcifModelColumn_) {
        // As the reader takes it: a number, '.' or '?' for model 1; any other text changes
        // nothing here and is the reader's to refuse.
        std::int64_t model = 1;
        // A quoted "." is text and not a missing value.
        const bool missing = !quoted && token.size() == 1 && (token.front() == '.' || token.front() == '?');
        // Takes off the quote marks, so that '2' reads as the number 2.
        if (quoted && token.size() >= 2)
            token = token.substr(1, token.size() - 2);
        if (!missing && !ParseInteger(token, model))
            model = mmcifModelSeen_ ? mmcifModel_ : 1;
        // The first row only sets the number, as its frame is open already.
        if (!mmcifModelSeen_) {
            mmcifModelSeen_ = true;
            mmcifModel_ = model;
        } else if (model != mmcifModel_) {
            // The new frame begins exactly where the old one ends. Only neighbouring rows are
            // compared, so models 1, 2, 1 make three frames.
            mmcifModel_ = model;
            CloseFrame(mmcifRowStart_);
            // CloseFrame stops the scan when it has no memory for the record, and then no new
            // frame may be opened.
            if (!stopped_)
                OpenFrame(mmcifRowStart_, mmcifRowLine_);
        }
    }
    // Rows are told apart by counting values, not lines, so a row may run over several lines.
    if (++mmcifColumn_ == mmcifColumns_)
        mmcifColumn_ = 0;
}

void FrameIndex::EndMmcifAtomLoop(std::uint64_t offset)
{
    mmcifState_ = MmcifState::Outside;
    // The offset is that of the word that ended the loop, which stays outside the last frame.
    if (frameOpen_)
        CloseFrame(offset);
    // A second _atom_site loop is the reader's error; nothing after this one is a frame.
    stopped_ = true;
}

// ---- frames -----------------------------------------------------------------------------------

void FrameIndex::Finish()
{
    // The scan's buffer is gone: a frame opened by the last line is checked when it is read.
    piece_ = nullptr;
    if (format_ == FrameFormat::Mmcif) {
        // A last line without its line end.
        if (!mmcifCarry_.Empty() && !stopped_)
            OnMmcifLine({ mmcifCarry_.Data(), mmcifCarry_.Size() }, lineStart_);
        mmcifCarry_.Clear();
        // The last line may have closed the frame already, as when it is a tag.
        if (frameOpen_ && !stopped_)
            CloseFrame(position_);
        return;
    }
    // A last line without its line end.
    if (format_ != FrameFormat::Cml && lineStart_ < position_ && !stopped_) {
        // A last atom line without a line end counts like any other. With a count of 3, the fourth
        // skipped line brings skipLines_ to 0 and the frame closes as complete.
        if (skipLines_ > 0) {
            if (--skipLines_ == 0)
                OnLinesSkipped(position_);
        } else {
            std::size_t length = prefixLength_;
            while (length > 0 && prefix_[length - 1] == '\r')
                --length;
            OnLine({ prefix_, length }, lineStart_, position_);
        }
    }
    // Whatever is still open ends with the file: a CML molecule without its closing tag, an SD
    // record without "$$$$", or an XYZ frame with too few lines.
    if (frameOpen_)
        CloseFrame(position_);
}

void FrameIndex::OpenFrame(std::uint64_t offset, std::int64_t line)
{
    frameOpen_ = true;
    // Not reset when a frame closes, which keeps PDB atoms that stand between or after models from
    // opening a frame of their own.
    everOpened_ = true;
    // The end is a placeholder until CloseFrame sets it. The record is not in records_ before
    // then, so other threads do not see it half made.
    open_ = { offset, offset, line };
    frameText_.Clear();
    // A frame that began in a piece already gone (the one-model PDB file) cannot be checked
    // from here; it is checked when it is read.
    frameCheckable_ = check_ != nullptr && offset >= pieceStart_;
    appendedUpTo_ = offset;
}

void FrameIndex::AppendFrameText(std::uint64_t upTo)
{
    // Also leaves early when these bytes were copied before, so it can be called at the end of a
    // piece and again at the close.
    if (!frameCheckable_ || upTo <= appendedUpTo_)
        return;
    // After the last piece there is no buffer to copy from, so only the check is given up.
    if (piece_ == nullptr) {
        frameCheckable_ = false;
        return;
    }
    const std::size_t n = static_cast<std::size_t>(upTo - appendedUpTo_);
    const std::size_t before = frameText_.Size();
    // A frame too large to hold, or no memory for it, costs the frame its check but not its place
    // in the index.
    if (before + n > CheckedFrameBytes || !frameText_.Resize(before + n)) {
        frameCheckable_ = false;
        frameText_.Clear();
        return;
    }
    // With a piece that starts at 1000 and bytes copied up to 1200, a call for 1500 takes 300
    // bytes from place 200 of the piece.
    std::memcpy(frameText_.Data() + before, piece_ + (appendedUpTo_ - pieceStart_), n);
    appendedUpTo_ = upTo;
}

void FrameIndex::CloseFrame(std::uint64_t end)
{
    // Needs open_.offset as the frame's start, and must come before the record is pushed because
    // it can still withdraw the check.
    AppendFrameText(end);
    // A frame that ends within a piece already appended (a line begun in the piece before) has
    // more text than its own.
    frameText_.Truncate(static_cast<std::size_t>(end - open_.offset));
    frameOpen_ = false;
    open_.end = end;
    std::size_t frame = 0;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Sets the problem directly because Stop would lock lock_ again, and this thread already
        // holds it.
        if (!records_.Push(open_)) {
            problem_.line = open_.line;
            std::snprintf(problem_.text, sizeof problem_.text, "not enough memory for the frames' index");
            hasProblem_ = true;
            stopped_ = true;
            return;
        }
        frame = records_.Size() - 1;
        // Stored after the push, so a thread that reads the count finds that many records present.
        found_.store(records_.Size(), std::memory_order_release);
    }
    changed_.notify_all();
    // Called without the lock, so the check may ask this index for frames. The record is visible
    // to others before its check has run, and the text passed is valid only during the call.
    if (frameCheckable_)
        check_(checkContext_, frame, open_, { frameText_.Data(), frameText_.Size() });
    frameText_.Clear();
}

void FrameIndex::Stop(std::int64_t line, const char* text)
{
    // The caller must not hold lock_. After a stop Run leaves out Finish, so a frame still open is
    // not recorded.
    const std::lock_guard<std::mutex> hold(lock_);
    problem_.line = line;
    // Copied through "%s" so that a percent sign in the message is not read as a format; a text
    // too long for the field is cut.
    std::snprintf(problem_.text, sizeof problem_.text, "%s", text);
    hasProblem_ = true;
    stopped_ = true;
}
