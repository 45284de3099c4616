#include "document/Document.h"

#include "import/BallModel.h"
#include "import/StructureFileReader.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <new>
#include <string>
#include <utility>

namespace {

bool HasFrames(const Structure& structure)
{
    if (structure.convertedByOpenBabel)
        return false;
    switch (structure.format) {
    case StructureFormat::Xyz:
    case StructureFormat::Mdl:
    case StructureFormat::Pdb:
    case StructureFormat::Pdbqt:
    case StructureFormat::Cml:
    case StructureFormat::Mmcif:
        return true;
    case StructureFormat::OwnModel:
    case StructureFormat::Other:
        break;
    }
    return false;
}

std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A long file of several frames is read frame 1 alone: the whole text would cost its size in
// memory and a read of all of it before the first picture, for the frame 1 that the
// one-structure readers take from it anyway. The text is the file's up to the end of frame 1, so
// that the readers' line numbers stay the file's: the header records of a PDB file, the XML
// declaration and root of a CML file come along.
constexpr std::uint64_t LongFileBytes = std::uint64_t { 32 } << 20;

// The bytes of a PDB file's end looked at for CONECT records.
constexpr std::size_t TailBytes = std::size_t { 1 } << 20;

// A plain PDB file whose end, after its last ENDMDL, holds no CONECT record: frame 1's text then
// says all the reader would take from the whole file (the bonds that CONECT records give follow
// the last model). False when the end cannot tell.
bool NoBondsAfterModels(const char* path, std::uint64_t size)
{
    FrameSource source;
    ReadProblem problem;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, TailBytes));
    std::string tail(length, '\0');
    std::size_t got = 0;
    if (!source.Open(path, problem) || source.Compressed()
        || !source.Read(size - length, tail.data(), length, got, problem) || got != length)
        return false;
    const std::size_t last = tail.rfind("\nENDMDL");
    if (last == std::string::npos)
        return false;
    for (std::size_t at = tail.find('\n', last + 1); at != std::string::npos; at = tail.find('\n', at + 1)) {
        if (tail.compare(at + 1, 6, "CONECT") == 0)
            return false;
    }
    return true;
}

// Frame 1's text of a long XYZ, SD, CML or PDB file, as the frame index finds it; false for any
// other file (or when the index cannot tell), which is then read whole.
// The trajectory that found it goes on indexing, for the document to keep.
bool ReadFirstFrameText(const char* path, GrowableArray<char>& text, std::unique_ptr<Trajectory>& opened)
{
    std::error_code error;
    const std::uint64_t size = path != nullptr ? std::filesystem::file_size(path, error) : 0;
    if (path == nullptr || size < LongFileBytes || error)
        return false;
    opened.reset(new (std::nothrow) Trajectory());
    ReadProblem problem;
    if (!opened || !opened->Open(path, problem) || opened->Format() == FrameFormat::Mmcif
        || !opened->Start()) {
        opened.reset();
        return false;
    }
    Trajectory& frames = *opened;
    const FrameFormat format = frames.Format();
    FrameRecord record;
    if (!frames.Index().WaitForFrame(0, record) || record.end > MaxStructureFileBytes)
        return false;
    // XYZ and SD: nothing before frame 1 belongs to it.
    if ((format == FrameFormat::Xyz || format == FrameFormat::Sdf) && record.offset != 0)
        return false;
    if ((format == FrameFormat::Pdb || format == FrameFormat::Pdbqt) && !NoBondsAfterModels(path, size))
        return false;
    FrameSource source;
    std::size_t got = 0;
    return source.Open(path, problem) && text.Resize(static_cast<std::size_t>(record.end))
        && source.Read(0, text.Data(), text.Size(), got, problem) && got == text.Size();
}

} // namespace

std::int16_t Document::Open(const char* path, ModelReaderHost& host, const std::atomic<bool>* cancel)
{
    assert(model != nullptr && "Document::Open: give the document its model first (SetModel)");
    GrowableArray<char> first;
    std::unique_ptr<Trajectory> frames;
    StructureReadOptions options;
    options.cancel = cancel;
    options.progress = readProgress;
    options.metalBonds = metalBonds;
    const std::int16_t status = ReadFirstFrameText(path, first, frames)
        ? ReadStructureText({ first.Data(), first.Size() }, BaseName(path), *model, host, options, &structure)
        : ReadStructureFile(path, *model, host, options, &structure);
    if (status == 0) {
        OpenFrames(path, std::move(frames));
        ResetState();
    }
    return status;
}

std::int16_t Document::OpenText(std::string_view bytes, std::string_view name, ModelReaderHost& host)
{
    assert(model != nullptr && "Document::OpenText: give the document its model first (SetModel)");
    StructureReadOptions options;
    options.progress = readProgress;
    options.metalBonds = metalBonds;
    const std::int16_t status = ReadStructureText(bytes, name, *model, host, options, &structure);
    if (status == 0) {
        OpenFrames(nullptr, nullptr); // frames are read from a file
        ResetState();
    }
    return status;
}

void Document::OpenFrames(const char* path, std::unique_ptr<Trajectory> opened)
{
    trajectory.reset();
    frame = 0;
    molecule = 0;
    frameXyz.Clear();
    frameName = path != nullptr ? std::string(BaseName(path)) : std::string();
    if (path == nullptr || !FromStructureFile() || !HasFrames(structure))
        return;
    if (opened) {
        trajectory = std::move(opened);
        return;
    }
    opened.reset(new (std::nothrow) Trajectory());
    ReadProblem problem;
    // A file that cannot be opened as frames (gone meanwhile, out of memory) is shown as the one
    // structure read.
    // The reader has seen the whole file: an mmCIF file's atoms may begin past the lines that
    // tell its format.
    const StructureFormat known
        = structure.format == StructureFormat::Mmcif ? StructureFormat::Mmcif : StructureFormat::Other;
    if (!opened || !opened->Open(path, problem, known))
        return;
    if (!opened->Start())
        opened->Index().Run();
    trajectory = std::move(opened);
}

void Document::TakeFrom(Document& other)
{
    assert(
        model != nullptr && other.model != nullptr && "Document::TakeFrom: both documents need their models");
    if (&other == this)
        return;
    model->TakeFrom(*other.model);
    structure = std::move(other.structure);
    other.structure = Structure();
    trajectory = std::move(other.trajectory);
    frameName = std::move(other.frameName);
    frame = std::exchange(other.frame, 0);
    molecule = std::exchange(other.molecule, 0);
    frameXyz = std::move(other.frameXyz);
    // Another file: what was selected, hidden or measured named the last one's atoms.
    ResetState();
    other.ResetState();
}

std::int64_t Document::AtomOfPlace(std::int64_t place) const
{
    if (model == nullptr || place >= model->placeCount || !model->HasAtom(place))
        return -1;
    return FromStructureFile() ? place : place + 1;
}

std::int64_t Document::PlaceOfAtom(std::int64_t atom) const
{
    if (model == nullptr)
        return -1;
    const std::int64_t place = FromStructureFile() ? atom : atom - 1;
    return place < model->placeCount && model->HasAtom(place) ? place : -1;
}

FilePoint Document::FilePosition(std::int64_t place) const
{
    if (model == nullptr || place >= model->placeCount || !model->HasAtom(place))
        return {};
    if (frame != 0 && frameXyz.Size() == 3 * static_cast<std::size_t>(model->placeCount)) {
        const auto at = 3 * static_cast<std::size_t>(place);
        return { frameXyz[at], frameXyz[at + 1], frameXyz[at + 2] };
    }
    // The structure names the places of the model it was read with, and no other.
    if (FromStructureFile() && structure.atoms.Size() == static_cast<std::size_t>(model->placeCount)) {
        const StructureAtom& atom = structure.atoms[static_cast<std::size_t>(place)];
        return { atom.x, atom.y, atom.z };
    }
    return model->fit.ModelToFile(model->positions[place]);
}

std::size_t Document::FrameCount() const
{
    if (!trajectory)
        return 1;
    const std::size_t found = trajectory->Index().FramesFound();
    return found > 1 ? found : 1;
}

bool Document::FramesComplete() const { return !trajectory || trajectory->Index().Done(); }

void Document::WaitForFrames()
{
    if (trajectory)
        trajectory->Index().Wait();
}

FrameSetKind Document::Kind() const
{
    // Only the records of an SD file are molecules of their own (a screening run's); in any other
    // file a frame that differs from the first is a broken frame of the one structure.
    if (trajectory && trajectory->Format() == FrameFormat::Sdf)
        return trajectory->Kind();
    return FrameSetKind::Trajectory;
}

FrameStatus Document::FrameProblem(const ReadProblem& problem) const
{
    FrameStatus status;
    status.ok = false;
    status.message = frameName;
    if (problem.line > 0)
        status.message += ", line " + std::to_string(problem.line);
    status.message += ": ";
    status.message += problem.text;
    return status;
}

FrameStatus Document::SetFrame(std::size_t k)
{
    ReadProblem problem;
    if (model == nullptr || !FromStructureFile()) {
        if (k == 0)
            return {};
        (void)Fail(problem, 0, "frame %zu: the file has one frame", k + 1);
        return FrameProblem(problem);
    }
    if (molecule != 0) {
        (void)Fail(problem, 0, "frame %zu: a molecule other than the first is shown", k + 1);
        return FrameProblem(problem);
    }
    const std::size_t n = structure.atoms.Size();
    if (n != static_cast<std::size_t>(model->placeCount)) {
        if (k == 0)
            return {};
        (void)Fail(problem, 0, "frame %zu: the model does not hold the file's atoms", k + 1);
        return FrameProblem(problem);
    }
    if (k == frame)
        return {};
    if (k == 0) {
        // Frame 1 as read: the very coordinates the model was fitted from.
        for (std::size_t i = 0; i < n; ++i) {
            const StructureAtom& atom = structure.atoms[i];
            model->positions[i] = FitPosition(model->fit, { atom.x, atom.y, atom.z });
        }
        frame = 0;
        frameXyz.Clear();
        structureColumns.reset();
        return {};
    }
    if (!trajectory) {
        (void)Fail(problem, 0, "frame %zu: the file has one frame", k + 1);
        return FrameProblem(problem);
    }
    GrowableArray<double> xyz;
    if (!xyz.Resize(3 * n)) {
        (void)Fail(problem, 0, "frame %zu: not enough memory", k + 1);
        return FrameProblem(problem);
    }
    if (!trajectory->ReadFirstFrame(problem))
        return FrameProblem(problem);
    if (trajectory->AtomCount() != n) {
        (void)Fail(problem, 0, "frame %zu: the frames have %zu atoms where the model has %zu", k + 1,
            trajectory->AtomCount(), n);
        return FrameProblem(problem);
    }
    if (!trajectory->ReadFrame(k, xyz.Data(), problem))
        return FrameProblem(problem);
    for (std::size_t i = 0; i < n; ++i)
        model->positions[i] = FitPosition(model->fit, { xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2] });
    frameXyz = std::move(xyz);
    frame = k;
    // "within" goes by the frame's coordinates.
    structureColumns.reset();
    return {};
}

FrameStatus Document::Molecule(std::size_t k)
{
    ReadProblem problem;
    if (k == molecule && frame == 0)
        return {};
    if (model == nullptr || !trajectory) {
        (void)Fail(problem, 0, "molecule %zu: the file holds one molecule", k + 1);
        return FrameProblem(problem);
    }
    Structure read;
    if (!trajectory->ReadRecord(k, read, problem) || !BuildBallModel(read, *model, problem))
        return FrameProblem(problem);
    structure = std::move(read);
    molecule = k;
    frame = 0;
    frameXyz.Clear();
    // Another molecule: what was selected, hidden or measured named the last one's atoms.
    ResetState();
    return {};
}

FrameStatus Document::GoTo(std::size_t k)
{
    if (Kind() == FrameSetKind::Molecules)
        return Molecule(k);
    return SetFrame(k);
}
