#include "import/Trajectory.h"

#include "import/Elements.h"
#include "import/FormatDetect.h"
#include "import/MmcifReader.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <libxml/parser.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <system_error>

namespace {

// Detection looks at the first lines only (FormatDetect.h); 64 KB holds them.
constexpr std::size_t DetectBytes = 1 << 16;
// A frame's text larger than this is refused rather than read into memory.
constexpr std::uint64_t MaxFrameBytes = std::uint64_t { 1 } << 30;

// "frame K: " before a reader's text, cut to fit.
void NameFrame(std::size_t k, ReadProblem& problem)
{
    char text[sizeof problem.text];
    const int written = std::snprintf(text, sizeof text, "frame %zu: ", k + 1);
    std::size_t n = written > 0 ? static_cast<std::size_t>(written) : 0;
    for (std::size_t i = 0; n + 1 < sizeof text && problem.text[i] != '\0'; ++i)
        text[n++] = problem.text[i];
    text[n] = '\0';
    std::memcpy(problem.text, text, sizeof text);
}

// A reader's line within a frame's text as a line of the file.
std::int64_t FileLine(const FrameRecord& record, std::int64_t lineInFrame)
{
    return lineInFrame > 0 ? record.line + lineInFrame - 1 : record.line;
}

// The XYZ coordinate rule (TextLines.h), taking from_chars' answer directly when it is plainly a
// number in range: the usual case, without the copy the general rule makes.
bool ParseCoordinate(std::string_view word, double& value)
{
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(parsed)
        && std::fabs(parsed) <= 1e6) {
        value = parsed;
        return true;
    }
    return ParseCoordinateText(word, value);
}

// Which words of an XYZ atom line hold the element and the position: "label x y z" unless an
// extended XYZ comment line says otherwise with Properties=name:type:count:...
struct XyzColumns {
    std::size_t element = 0;
    std::size_t position = 1;
    std::size_t words = 4; // words needed
};

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

bool ReadXyzColumns(std::string_view comment, XyzColumns& columns, std::string_view& problem)
{
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i + 11 <= comment.size(); ++i) {
        if ((i == 0 || IsBlankChar(comment[i - 1]))
            && (comment.compare(i, 11, "Properties=") == 0 || comment.compare(i, 11, "properties=") == 0)) {
            at = i + 11;
            break;
        }
    }
    if (at == std::string_view::npos)
        return true;
    std::size_t end = at;
    while (end < comment.size() && !IsBlankChar(comment[end]))
        ++end;
    std::string_view value = comment.substr(at, end - at);
    if (!value.empty() && (value.front() == '"' || value.front() == '\''))
        value = value.substr(
            1, value.size() >= 2 && value.back() == value.front() ? value.size() - 2 : value.size() - 1);
    std::size_t column = 0;
    bool species = false;
    bool number = false;
    bool position = false;
    std::size_t numberColumn = 0;
    while (!value.empty()) {
        std::string_view parts[3];
        for (std::string_view& part : parts) {
            const std::size_t colon = value.find(':');
            part = value.substr(0, colon);
            value = colon == std::string_view::npos ? std::string_view {} : value.substr(colon + 1);
        }
        std::int64_t count = 0;
        if (parts[0].empty() || !ParseInteger(parts[2], count) || count < 1 || count > 64) {
            problem = "the Properties of the comment line are not name:type:count";
            return false;
        }
        if (parts[0] == "species" && !species) {
            species = true;
            columns.element = column;
        } else if (parts[0] == "Z" && !number) {
            number = true;
            numberColumn = column;
        } else if (parts[0] == "pos" && !position) {
            if (count != 3) {
                problem = "the Properties' pos must have 3 columns";
                return false;
            }
            position = true;
            columns.position = column;
        }
        column += static_cast<std::size_t>(count);
    }
    if (!position) {
        problem = "the Properties of the comment line name no pos";
        return false;
    }
    if (!species && !number) {
        problem = "the Properties of the comment line name no species";
        return false;
    }
    if (!species)
        columns.element = numberColumn; // an atomic number is a label too (ElementFromLabel)
    columns.words = std::max(columns.element + 1, columns.position + 3);
    return true;
}

// One atom line: the element's and the position's words.
bool SplitAtomLine(
    std::string_view line, const XyzColumns& columns, std::string_view& label, std::string_view (&xyz)[3])
{
    std::size_t position = 0;
    std::size_t found = 0;
    for (std::size_t word = 0; word < columns.words; ++word) {
        const std::string_view text = NextWord(line, position);
        if (text.empty())
            return false;
        if (word == columns.element)
            label = text;
        if (word >= columns.position && word < columns.position + 3)
            xyz[word - columns.position] = text;
        ++found;
    }
    return found == columns.words;
}

bool DecodeXyz(std::size_t k, const FrameRecord& record, std::string_view text,
    GrowableArray<std::int32_t>& elements, GrowableArray<double>* xyz, ReadProblem& problem)
{
    TextLines lines(text);
    std::string_view line;
    const std::int64_t base = record.line - 1;
    if (!lines.Next(line))
        return Fail(problem, record.line, "frame %zu: no atom count", k + 1);
    std::int64_t count = 0;
    if (!ParseInteger(line, count) || count < 0 || count > MaxStructureAtoms)
        return Fail(problem, record.line, "frame %zu: the first line must hold the number of atoms", k + 1);
    if (!lines.Next(line))
        return Fail(problem, record.line + 1, "frame %zu: the comment line is missing", k + 1);
    XyzColumns columns;
    std::string_view columnProblem;
    if (!ReadXyzColumns(line, columns, columnProblem))
        return Fail(problem, record.line + 1, "frame %zu: %.*s", k + 1,
            static_cast<int>(columnProblem.size()), columnProblem.data());
    // The index's check needs the elements alone: the coordinates' words are not split off.
    if (xyz == nullptr)
        columns.words = columns.element + 1;
    const auto n = static_cast<std::size_t>(count);
    // An atom line takes at least 8 bytes ("H 0 0 0" and its line end): a count the text cannot
    // hold allocates no more than the text could, and the frame is then cut off below.
    const std::size_t room = std::min(n, text.size() / 8 + 1);
    if (!elements.Resize(room) || (xyz != nullptr && !xyz->Resize(3 * room)))
        return Fail(problem, record.line, "frame %zu: not enough memory for %zu atoms", k + 1, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == elements.Size() && (!elements.Resize(n) || (xyz != nullptr && !xyz->Resize(3 * n))))
            return Fail(problem, record.line, "frame %zu: not enough memory for %zu atoms", k + 1, n);
        if (!lines.Next(line))
            return Fail(problem, base + lines.Number() + 1, "frame %zu: the file ends after %zu of %zu atoms",
                k + 1, i, n);
        std::string_view label;
        std::string_view words[3];
        if (!SplitAtomLine(line, columns, label, words))
            return Fail(problem, base + lines.Number(),
                "frame %zu: an atom needs a label and three coordinates", k + 1);
        const int element = ElementFromLabel(label);
        if (element == 0)
            return Fail(problem, base + lines.Number(), "frame %zu: \"%s\" names no element", k + 1,
                Shown(label).text);
        elements[i] = element;
        if (xyz == nullptr)
            continue;
        for (std::size_t c = 0; c < 3; ++c) {
            if (!ParseCoordinate(words[c], (*xyz)[3 * i + c]))
                return Fail(problem, base + lines.Number(),
                    "frame %zu: coordinate \"%s\" is not a number of at most 1e6", k + 1,
                    Shown(words[c]).text);
        }
    }
    return true;
}

bool SameAtoms(std::size_t k, const FrameRecord& record, FrameFormat format,
    const GrowableArray<std::int32_t>& atoms, const GrowableArray<std::int32_t>& first, ReadProblem& problem)
{
    if (atoms.Size() != first.Size())
        return Fail(problem, record.line, "frame %zu has %zu atoms where frame 1 has %zu", k + 1,
            atoms.Size(), first.Size());
    for (std::size_t i = 0; i < atoms.Size(); ++i) {
        if (atoms[i] == first[i])
            continue;
        // Only an XYZ frame puts atom i on a line of its own at a known place.
        const std::int64_t line
            = format == FrameFormat::Xyz ? record.line + 2 + static_cast<std::int64_t>(i) : record.line;
        const std::string_view is = ElementSymbol(atoms[i]);
        const std::string_view was = ElementSymbol(first[i]);
        return Fail(problem, line, "frame %zu: atom %zu is %.*s where frame 1 has %.*s", k + 1, i + 1,
            static_cast<int>(is.size()), is.data(), static_cast<int>(was.size()), was.data());
    }
    return true;
}

// Atoms i and j of an XYZ frame whose text may be cut short (whole false): the lines before
// them are counted, not read. False with needsMore set when a cut-short text ends too soon.
bool MeasureXyzFrame(std::string_view text, bool whole, std::size_t k, const FrameRecord& record,
    std::size_t n, std::size_t i, std::size_t j, const std::int32_t* elements, double (&a)[3], double (&b)[3],
    bool& needsMore, ReadProblem& problem)
{
    needsMore = false;
    TextLines lines(text);
    std::string_view line;
    std::int64_t count = -1;
    XyzColumns columns;
    std::string_view columnProblem;
    if (!lines.Next(line) || !ParseInteger(line, count) || count < 0 || static_cast<std::size_t>(count) != n)
        return Fail(problem, record.line, "frame %zu has not the %zu atoms of frame 1", k + 1, n);
    if (!lines.Next(line) || !ReadXyzColumns(line, columns, columnProblem)) {
        needsMore = !whole;
        return Fail(problem, record.line + 1, "frame %zu: the comment line is missing or broken", k + 1);
    }
    const std::size_t far = std::max(i, j);
    for (std::size_t atom = 0; atom <= far; ++atom) {
        if (!lines.Next(line)) {
            needsMore = !whole;
            return Fail(problem, record.line + lines.Number() + 1, "frame %zu: the file ends after %zu atoms",
                k + 1, atom);
        }
        if (atom != i && atom != j)
            continue;
        // The last line of a cut-short text may itself be cut.
        const auto after = static_cast<std::size_t>(line.data() + line.size() - text.data());
        if (!whole && text.find('\n', after) == std::string_view::npos) {
            needsMore = true;
            return false;
        }
        const std::int64_t at = record.line + lines.Number() - 1;
        std::string_view label;
        std::string_view words[3];
        if (!SplitAtomLine(line, columns, label, words))
            return Fail(
                problem, at, "frame %zu: atom %zu needs a label and three coordinates", k + 1, atom + 1);
        if (ElementFromLabel(label) != elements[atom])
            return Fail(
                problem, at, "frame %zu: atom %zu is not the element it is in frame 1", k + 1, atom + 1);
        double* into = atom == i ? a : b;
        for (std::size_t c = 0; c < 3; ++c) {
            if (!ParseCoordinate(words[c], into[c]))
                return Fail(problem, at,
                    "frame %zu: atom %zu has a coordinate that is not a number of at most 1e6", k + 1,
                    atom + 1);
        }
        if (i == j)
            std::memcpy(b, a, sizeof b);
    }
    return true;
}

void CopyFrame(double* xyz, const GrowableArray<double>& frame)
{
    if (!frame.Empty())
        std::memcpy(xyz, frame.Data(), frame.Size() * sizeof(double));
}

std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The parts one after another in joined; false when there is no memory for them.
bool JoinParts(std::span<const std::string_view> parts, GrowableArray<char>& joined)
{
    std::size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    if (!joined.Resize(size))
        return false;
    std::size_t at = 0;
    for (const std::string_view part : parts) {
        if (!part.empty())
            std::memcpy(joined.Data() + at, part.data(), part.size());
        at += part.size();
    }
    return true;
}

} // namespace

Trajectory::Trajectory(std::size_t cachedFrames)
    : cacheCapacity_(cachedFrames < 1 ? 1 : cachedFrames)
{
}

Trajectory::~Trajectory()
{
    // The index thread calls back into this object: it ends first.
    delete index_;
    delete[] cache_;
}

bool Trajectory::Open(const char* path, ReadProblem& problem, StructureFormat known)
{
    return source_.Open(path, problem) && Prepare(BaseName(path), known, problem);
}

bool Trajectory::Adopt(int descriptor, std::string_view name, ReadProblem& problem)
{
    return source_.Adopt(descriptor, problem) && Prepare(name, StructureFormat::Other, problem);
}

bool Trajectory::Prepare(std::string_view name, StructureFormat known, ReadProblem& problem)
{
    if (index_ != nullptr)
        return Fail(problem, 0, "the trajectory is open already");
    if (!text_.Resize(DetectBytes))
        return Fail(problem, 0, "not enough memory");
    std::size_t got = 0;
    // A gzip stream cut off within its first bytes still shows what comes before the cut.
    if (!source_.Read(0, text_.Data(), DetectBytes, got, problem) && got == 0)
        return false;
    switch (known != StructureFormat::Other ? known : DetectFormat({ text_.Data(), got }, name)) {
    case StructureFormat::Xyz:
        format_ = FrameFormat::Xyz;
        break;
    case StructureFormat::Mdl:
        format_ = FrameFormat::Sdf;
        break;
    case StructureFormat::Pdb:
        format_ = FrameFormat::Pdb;
        break;
    case StructureFormat::Pdbqt:
        format_ = FrameFormat::Pdbqt;
        break;
    case StructureFormat::Cml:
        format_ = FrameFormat::Cml;
        // Once, before two threads parse: libxml2 sets up its globals on first use.
        xmlInitParser();
        break;
    case StructureFormat::Mmcif:
        format_ = FrameFormat::Mmcif;
        break;
    case StructureFormat::OwnModel:
    case StructureFormat::Other:
        return Fail(problem, 0, "frames are read from XYZ, PDB, PDBQT, SD, CML and mmCIF files only");
    }
    text_.Clear();
    cache_ = new (std::nothrow) CachedFrame[cacheCapacity_];
    index_ = new (std::nothrow) FrameIndex(source_, format_);
    if (cache_ == nullptr || index_ == nullptr)
        return Fail(problem, 0, "not enough memory");
    // An mmCIF model is not checked as the index finds it: the check would parse every model
    // with the whole grammar a second time, and only an SD file's records are told apart as
    // molecules of their own (a model that differs is an error when it is read).
    if (format_ != FrameFormat::Mmcif)
        index_->SetCheck(&Trajectory::CheckOnIndexThread, this);
    return true;
}

bool Trajectory::Start() { return index_ != nullptr && index_->Start(); }

bool Trajectory::Record(std::size_t k, FrameRecord& record, ReadProblem& problem)
{
    if (index_ == nullptr)
        return Fail(problem, 0, "no file is open");
    // A caller who reads before starting the index gets it started rather than a wait forever.
    if (!index_->Began() && !Start())
        index_->Run();
    if (index_->WaitForFrame(k, record))
        return true;
    ReadProblem stopped;
    if (index_->Problem(stopped) && k == index_->FramesFound()) {
        problem = stopped;
        return false;
    }
    if (index_->Cancelled())
        return Fail(
            problem, 0, "frame %zu: the index was cancelled after %zu frames", k + 1, index_->FramesFound());
    return Fail(problem, 0, "frame %zu: the file has %zu frames", k + 1, index_->FramesFound());
}

bool Trajectory::ReadText(std::size_t k, const FrameRecord& record, std::size_t limit, ReadProblem& problem)
{
    const std::uint64_t length = std::min<std::uint64_t>(record.end - record.offset, limit);
    if (length > MaxFrameBytes)
        return Fail(problem, record.line, "frame %zu: longer than %llu MB", k + 1,
            static_cast<unsigned long long>(MaxFrameBytes >> 20));
    if (!text_.Resize(static_cast<std::size_t>(length)))
        return Fail(problem, record.line, "frame %zu: not enough memory", k + 1);
    std::size_t got = 0;
    if (!source_.Read(record.offset, text_.Data(), text_.Size(), got, problem)) {
        NameFrame(k, problem);
        problem.line = record.line;
        return false;
    }
    text_.Truncate(got);
    return true;
}

bool Trajectory::Decode(std::size_t k, const FrameRecord& record, std::string_view text,
    GrowableArray<std::int32_t>& elements, GrowableArray<double>* xyz, ReadProblem& problem) const
{
    if (format_ == FrameFormat::Xyz)
        return DecodeXyz(k, record, text, elements, xyz, problem);
    Structure structure;
    if (!ReadRecord(k, record, text, structure, problem, true))
        return false;
    const std::size_t n = structure.atoms.Size();
    if (!elements.Resize(n) || (xyz != nullptr && !xyz->Resize(3 * n)))
        return Fail(problem, record.line, "frame %zu: not enough memory for %zu atoms", k + 1, n);
    for (std::size_t i = 0; i < n; ++i) {
        const StructureAtom& atom = structure.atoms[i];
        elements[i] = atom.element;
        if (xyz != nullptr) {
            (*xyz)[3 * i] = atom.x;
            (*xyz)[3 * i + 1] = atom.y;
            (*xyz)[3 * i + 2] = atom.z;
        }
    }
    return true;
}

bool Trajectory::ReadRecord(std::size_t k, const FrameRecord& record, std::string_view text,
    Structure& structure, ReadProblem& problem, bool decodeOnly) const
{
    bool read = false;
    switch (format_) {
    case FrameFormat::Xyz:
        read = ReadXyz(text, structure, problem);
        break;
    case FrameFormat::Pdb:
        read = ReadPdb(text, structure, problem);
        break;
    case FrameFormat::Pdbqt:
        read = ReadPdbqt(text, structure, problem);
        break;
    case FrameFormat::Sdf:
        read = ReadMdl(text, structure, problem);
        break;
    case FrameFormat::Mmcif: {
        // A model's rows after a line of the loop's tags (under a data block's heading), so that
        // the reader's line 2 is the record's first line.
        const std::string_view parts[] = { "data_frame ", index_->MmcifLoopHeader(), "\n", text };
        GrowableArray<char> wrapped;
        if (!JoinParts(parts, wrapped))
            return Fail(problem, record.line, "frame %zu: not enough memory", k + 1);
        MmcifOptions options;
        options.atomsOnly = decodeOnly;
        read = ReadMmcif({ wrapped.Data(), wrapped.Size() }, structure, problem, options);
        if (!read && problem.line > 0)
            --problem.line; // no line of the file's before the record's first
        break;
    }
    case FrameFormat::Cml: {
        // A molecule inside a root element is read inside a copy of the root's start tag, which
        // declares the namespaces its names use, after the document's XML declaration, which
        // names its encoding. Both are on one line, that of the molecule's first line, so the
        // reader's line numbers still count from the molecule's.
        const std::string_view declaration = index_->CmlDeclaration();
        const std::string_view root = index_->CmlRootTag();
        const std::string_view name = index_->CmlRootName();
        if (root.empty() && declaration.empty()) {
            read = ReadCml(text, structure, problem);
            break;
        }
        const std::string_view close[3] = { root.empty() ? "" : "</", name, root.empty() ? "" : ">" };
        const std::string_view parts[] = { declaration, root, text, close[0], close[1], close[2] };
        GrowableArray<char> wrapped;
        if (!JoinParts(parts, wrapped))
            return Fail(problem, record.line, "frame %zu: not enough memory", k + 1);
        read = ReadCml({ wrapped.Data(), wrapped.Size() }, structure, problem);
        break;
    }
    }
    if (!read) {
        problem.line = FileLine(record, problem.line);
        NameFrame(k, problem);
        return false;
    }
    if (structure.atoms.Empty())
        return Fail(problem, record.line, "frame %zu: no atoms", k + 1);
    return true;
}

bool Trajectory::ReadRecord(std::size_t k, Structure& structure, ReadProblem& problem)
{
    FrameRecord record;
    return Record(k, record, problem) && ReadText(k, record, SIZE_MAX, problem)
        && ReadRecord(k, record, { text_.Data(), text_.Size() }, structure, problem);
}

bool Trajectory::ReadFirstFrame(ReadProblem& problem)
{
    if (firstRead_)
        return true;
    FrameRecord record;
    if (!Record(0, record, problem) || !ReadText(0, record, SIZE_MAX, problem))
        return false;
    CachedFrame& slot = cache_[0];
    if (!Decode(0, record, { text_.Data(), text_.Size() }, reference_, &slot.xyz, problem))
        return false;
    if (reference_.Empty())
        return Fail(problem, record.line, "frame 1: no atoms");
    slot.frame = 0;
    slot.used = ++tick_;
    cacheUsed_ = 1;
    firstRead_ = true;
    return true;
}

bool Trajectory::ReadFrame(std::size_t k, double* xyz, ReadProblem& problem)
{
    if (!ReadFirstFrame(problem))
        return false;
    for (std::size_t i = 0; i < cacheUsed_; ++i) {
        if (cache_[i].frame == k) {
            cache_[i].used = ++tick_;
            CopyFrame(xyz, cache_[i].xyz);
            return true;
        }
    }
    // The least recently used slot, or a free one; a slot keeps its array, so stepping through
    // the file allocates nothing.
    std::size_t victim = cacheUsed_;
    if (cacheUsed_ == cacheCapacity_) {
        victim = 0;
        for (std::size_t i = 1; i < cacheUsed_; ++i) {
            if (cache_[i].used < cache_[victim].used)
                victim = i;
        }
    }
    CachedFrame& slot = cache_[victim];
    FrameRecord record;
    if (!Record(k, record, problem) || !ReadText(k, record, SIZE_MAX, problem))
        return false;
    // Decoded into the slot, which holds no frame until the frame proves good.
    slot.frame = SIZE_MAX;
    if (victim == cacheUsed_)
        ++cacheUsed_;
    if (!Decode(k, record, { text_.Data(), text_.Size() }, elements_, &slot.xyz, problem))
        return false;
    if (!SameAtoms(k, record, format_, elements_, reference_, problem)) {
        NoteDifference(k, problem);
        return false;
    }
    slot.frame = k;
    slot.used = ++tick_;
    CopyFrame(xyz, slot.xyz);
    return true;
}

void Trajectory::CheckOnIndexThread(
    void* self, std::size_t frame, const FrameRecord& record, std::string_view text)
{
    auto& trajectory = *static_cast<Trajectory*>(self);
    ReadProblem problem;
    if (!trajectory.checkReferenceSet_) {
        // Frame 1 sets the reference, whether or not it reads: a frame that does not read is
        // broken, not a different molecule.
        if (frame != 0 || !trajectory.Decode(0, record, text, trajectory.checkReference_, nullptr, problem))
            return;
        trajectory.checkReferenceSet_ = true;
        return;
    }
    if (trajectory.differs_.load(std::memory_order_relaxed))
        return;
    if (!trajectory.Decode(frame, record, text, trajectory.checkElements_, nullptr, problem))
        return;
    if (!SameAtoms(frame, record, trajectory.format_, trajectory.checkElements_, trajectory.checkReference_,
            problem))
        trajectory.NoteDifference(frame, problem);
}

void Trajectory::NoteDifference(std::size_t frame, const ReadProblem& problem)
{
    const std::lock_guard<std::mutex> hold(differenceLock_);
    if (differs_.load(std::memory_order_relaxed) && firstDifferent_ <= frame)
        return;
    firstDifferent_ = frame;
    difference_ = problem;
    differs_.store(true, std::memory_order_release);
}

FrameSetKind Trajectory::Kind() const
{
    return differs_.load(std::memory_order_acquire) ? FrameSetKind::Molecules : FrameSetKind::Trajectory;
}

bool Trajectory::FirstDifference(std::size_t& frame, ReadProblem& problem) const
{
    const std::lock_guard<std::mutex> hold(differenceLock_);
    if (!differs_.load(std::memory_order_relaxed))
        return false;
    frame = firstDifferent_;
    problem = difference_;
    return true;
}

std::size_t Trajectory::CacheBytes() const
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < cacheUsed_; ++i)
        bytes += cache_[i].xyz.Size() * sizeof(double);
    return bytes;
}

bool Trajectory::MeasureDistance(std::size_t i, std::size_t j, std::size_t first, std::size_t last,
    std::size_t step, double* distances, ReadProblem& problem)
{
    if (!ReadFirstFrame(problem))
        return false;
    const std::size_t n = AtomCount();
    if (i >= n || j >= n)
        return Fail(problem, 0, "atom %zu: frame 1 has %zu atoms", (i >= n ? i : j) + 1, n);
    if (step == 0 || last < first)
        return Fail(problem, 0, "no frames to measure");
    GrowableArray<double> frame;
    if (format_ != FrameFormat::Xyz && !frame.Resize(3 * n))
        return Fail(problem, 0, "not enough memory");
    const std::size_t far = std::max(i, j);
    std::size_t out = 0;
    for (std::size_t k = first; k <= last; k += step) {
        double a[3] = {};
        double b[3] = {};
        if (format_ != FrameFormat::Xyz) {
            if (!ReadFrame(k, frame.Data(), problem))
                return false;
            std::memcpy(a, frame.Data() + 3 * i, sizeof a);
            std::memcpy(b, frame.Data() + 3 * j, sizeof b);
        } else {
            // Only the text up to atom far's line, guessed from the frame's mean line length;
            // the whole frame when the guess falls short.
            FrameRecord record;
            if (!Record(k, record, problem))
                return false;
            const std::uint64_t frameBytes = record.end - record.offset;
            const std::uint64_t perLine = frameBytes / (n + 2) + 1;
            const std::uint64_t guess = (static_cast<std::uint64_t>(far) + 3) * perLine * 2 + 4096;
            if (!ReadText(k, record, static_cast<std::size_t>(std::min(guess, frameBytes)), problem))
                return false;
            bool needsMore = false;
            if (!MeasureXyzFrame({ text_.Data(), text_.Size() }, text_.Size() == frameBytes, k, record, n, i,
                    j, Elements(), a, b, needsMore, problem)) {
                if (!needsMore || !ReadText(k, record, SIZE_MAX, problem)
                    || !MeasureXyzFrame({ text_.Data(), text_.Size() }, true, k, record, n, i, j, Elements(),
                        a, b, needsMore, problem))
                    return false;
            }
        }
        const double dx = a[0] - b[0];
        const double dy = a[1] - b[1];
        const double dz = a[2] - b[2];
        distances[out++] = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (last - k < step)
            break;
    }
    return true;
}
