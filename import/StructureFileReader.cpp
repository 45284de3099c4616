/*
 * Loads a molecule from a file or from bytes in memory into a MoleculeModel and reports problems
 * through the host. Both entry points end in ReadBytes, which takes off gzip layers, detects the
 * format and hands the text to the model's own reader or to ImportStructure; a file of unknown
 * format is first converted by Open Babel and then read as MDL. ImportStructure parses into a
 * local Structure and builds the model from it. Status 0 means success, and the caller's optional
 * Structure is replaced only then. A cancel noticed between steps gives 1 without a message.
 */
#include "import/StructureFileReader.h"

#include "import/BallModel.h"
#include "import/FormatDetect.h"
#include "import/Gzip.h"
#include "import/ImportMessages.h"
#include "import/MmcifReader.h"
#include "import/OpenBabel.h"
#include "import/Readers.h"
#include "model/ModelFileReader.h"
#include "model/ModelMessages.h"

#include <cstdio>
#include <limits>

namespace {

// Four layers are unpacked; a fifth is refused, which bounds the work on a file nested without
// end.
constexpr int MaxGzipLayers = 4;

// The part after the last slash, for messages: "dir/a.pdb" gives "a.pdb", and a name without a
// slash is returned whole.
std::string_view BaseName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void Show(ModelReaderHost& host, const MessageText& message)
{
    host.ShowMessage(message.text, ModelMessageCaption, ModelMessageStyle);
}

std::int16_t ShowProblem(
    ModelReaderHost& host, std::string_view name, const ReadProblem& problem, bool converted)
{
    const std::int64_t line = std::min<std::int64_t>(problem.line, std::numeric_limits<std::int32_t>::max());
    if (problem.line > 0)
        Show(host,
            FormatMessageText(converted ? OpenBabelOutputMessage : StructureLineMessage,
                { BaseName(name), line, problem.text }));
    else
        Show(host, FormatMessageText(StructureFileMessage, { BaseName(name), problem.text }));
    return 1;
}

bool Cancelled(const StructureReadOptions& options)
{
    // Relaxed order is enough, as the flag is read by itself and no other data is handed over with
    // it. A null pointer means the read cannot be cancelled.
    return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

bool ReadByFormat(StructureFormat format, std::string_view text, Structure& structure, ReadProblem& problem,
    const StructureReadOptions& options)
{
    switch (format) {
    case StructureFormat::Xyz:
        return ReadXyz(text, structure, problem);
    case StructureFormat::Mdl:
        return ReadMdl(text, structure, problem);
    case StructureFormat::Pdb:
        return ReadPdb(text, structure, problem);
    case StructureFormat::Pdbqt:
        return ReadPdbqt(text, structure, problem);
    case StructureFormat::Cml:
        return ReadCml(text, structure, problem);
    // Of these readers this one alone is given the cancel flag and the progress counter; the
    // others run to their end, and a cancel is noticed after they return.
    case StructureFormat::Mmcif: {
        MmcifOptions mmcif;
        mmcif.metalBonds = options.metalBonds;
        mmcif.cancel = options.cancel;
        mmcif.progress = options.progress != nullptr ? &options.progress->done : nullptr;
        return ReadMmcif(text, structure, problem, mmcif);
    }
    // ReadBytes sends neither of these here: it reads OwnModel by another path and has Other
    // converted to Mdl first.
    case StructureFormat::OwnModel:
    case StructureFormat::Other:
        break;
    }
    return Fail(problem, 0, "no reader for this format");
}

// Reads a structure and, only when all of it is good, replaces the model.
std::int16_t ImportStructure(StructureFormat format, std::string_view text, std::string_view name,
    MoleculeModel& model, ModelReaderHost& host, bool converted, Structure* read,
    const StructureReadOptions& options)
{
    Structure structure;
    ReadProblem problem;
    // Progress is measured in bytes of the text being parsed, after unpacking or conversion, not
    // in bytes of the file on disk.
    if (options.progress != nullptr) {
        options.progress->done.store(0, std::memory_order_relaxed);
        options.progress->total.store(text.size(), std::memory_order_relaxed);
    }
    const bool good = ReadByFormat(format, text, structure, problem, options);
    // A cancelled read shows nothing and leaves the model as it was.
    if (Cancelled(options))
        return 1;
    if (options.progress != nullptr)
        options.progress->done.store(text.size(), std::memory_order_relaxed);
    // A failed read stops before BuildBallModel is called. That call takes the cancel flag too, so
    // its failure may be a cancel, and the flag is asked again before a problem is shown.
    if (!good || !BuildBallModel(structure, model, problem, options.cancel))
        return Cancelled(options) ? 1 : ShowProblem(host, name, problem, converted);
    structure.convertedByOpenBabel = converted;
    // Copied out because the structure may be moved away on the next lines.
    const std::int32_t leftOut = structure.leftOutAtoms;
    if (read != nullptr)
        *read = std::move(structure);
    if (leftOut > 0)
        host.ShowMessage(FormatMessageText(leftOut == 1 ? LeftOutAtomMessage : LeftOutAtomsMessage,
                             { BaseName(name), static_cast<std::int64_t>(leftOut) })
                             .text,
            ModelMessageCaption, StructureNoteStyle);
    // A model without lines or without places is still a successful read, but the model commands
    // are grayed for it.
    if (model.lineCount > 0 && model.placeCount > 0) {
        host.EnableModelCommands(ModelCommandsEnabled);
        host.ShowTip(RotateTipBit);
    } else {
        host.EnableModelCommands(ModelCommandsGrayed);
    }
    return 0;
}

std::int16_t ReadOwnModel(std::string_view text, MoleculeModel& model, ModelReaderHost& host, Structure* read)
{
    const std::int16_t status = ReadModelText(text, model, host);
    // The caller gets an empty structure that carries just the format, so atoms left there by an
    // earlier read are dropped.
    if (status == 0 && read != nullptr) {
        Structure own;
        own.format = StructureFormat::OwnModel;
        *read = std::move(own);
    }
    return status;
}

std::int16_t ReadBytes(std::string_view bytes, std::string_view name, const char* path, MoleculeModel& model,
    ModelReaderHost& host, const StructureReadOptions& options, Structure* read)
{
    const std::atomic<bool>* cancel = options.cancel;
    GrowableArray<char> inflated[2];
    std::string_view text = bytes;
    // A gzip file may hold another (a compressed file compressed again); a few layers are taken.
    for (int layer = 0; IsGzip(text); ++layer) {
        ReadProblem problem;
        if (layer == MaxGzipLayers) {
            (void)Fail(problem, 0, "compressed data: gzip within gzip more than %d times", MaxGzipLayers);
            return ShowProblem(host, name, problem, false);
        }
        // text may be a view into the buffer filled last, so the layers take turns: layer 0 fills
        // buffer 0, layer 1 reads that and fills buffer 1, layer 2 fills buffer 0 again. Unpacking
        // into the buffer being read would overwrite its own input.
        GrowableArray<char>& into = inflated[layer % 2];
        const bool whole = Gunzip(text, MaxStructureFileBytes, into, problem, cancel);
        // Asked before the result is looked at, so that an unpacking stopped by a cancel is not
        // shown as a broken file.
        if (Cancelled(options))
            return 1;
        if (!whole)
            return ShowProblem(host, name, problem, false);
        text = std::string_view(into.Data(), into.Size());
    }
    // Detection sees the unpacked text, but the name as it was given.
    const StructureFormat format = DetectFormat(text, name);
    if (format == StructureFormat::OwnModel) {
        // A file with CR line ends and not one LF (an old Mac's) is read by its lines; elsewhere a
        // lone CR stays what the model file reader makes of it.
        GrowableArray<char> lines;
        if (text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos) {
            if (!lines.Resize(text.size())) {
                ReadProblem problem;
                (void)Fail(problem, 0, "not enough memory to read the file");
                return ShowProblem(host, name, problem, false);
            }
            // One byte replaces one byte, so the length stays the same: "a\rb" becomes "a\nb". The
            // caller's bytes are left unchanged, and lines lives until the model has been read
            // from it.
            for (std::size_t i = 0; i < text.size(); ++i)
                lines[i] = text[i] == '\r' ? '\n' : text[i];
            text = std::string_view(lines.Data(), lines.Size());
        }
        return ReadOwnModel(text, model, host, read);
    }
    // The readers' columns and line numbers begin after a byte-order mark.
    const std::string_view body = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
    if (format != StructureFormat::Other)
        return ImportStructure(format, body, name, model, host, false, read, options);
    // Catches an empty or blank text here, before the converter is started for it.
    if (body.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
        ReadProblem problem;
        (void)Fail(problem, 0, "the file holds no atom");
        return ShowProblem(host, name, problem, false);
    }

    // The converter works from a file path, so text that came from memory cannot be converted.
    if (path == nullptr) {
        ReadProblem problem;
        (void)Fail(problem, 0, "this format is not one OrbiTrax reads");
        return ShowProblem(host, name, problem, false);
    }
    GrowableArray<char> converted;
    ConversionError error;
    ConversionLimits limits = StructureConversionLimits();
    limits.cancel = cancel;
    switch (ConvertWithOpenBabel(path, limits, converted, error)) {
    case ConversionOutcome::Cancelled:
        return 1;
    case ConversionOutcome::NotInstalled:
        Show(host, FormatMessageText(NeedsOpenBabelMessage, { BaseName(name) }));
        return 1;
    case ConversionOutcome::Failed:
        Show(host, FormatMessageText(OpenBabelFailedMessage, { BaseName(name), error.text }));
        return 1;
    case ConversionOutcome::Converted:
        break;
    }
    // The flag true marks the structure as converted and makes ShowProblem word line numbers as
    // those of the converter's output.
    return ImportStructure(StructureFormat::Mdl, std::string_view(converted.Data(), converted.Size()), name,
        model, host, true, read, options);
}

} // namespace

std::int16_t ReadStructureFile(
    const char* path, MoleculeModel& model, ModelReaderHost& host, const std::atomic<bool>* cancel)
{
    return ReadStructureFile(path, model, host, cancel, nullptr);
}

std::int16_t ReadStructureFile(const char* path, MoleculeModel& model, ModelReaderHost& host,
    const std::atomic<bool>* cancel, Structure* structure)
{
    StructureReadOptions options;
    options.cancel = cancel;
    return ReadStructureFile(path, model, host, options, structure);
}

std::int16_t ReadStructureFile(const char* path, MoleculeModel& model, ModelReaderHost& host,
    const StructureReadOptions& options, Structure* structure)
{
    host.ResetRenderStatistics();
    // A null path becomes an empty string, so that the messages and the calls below have text to
    // work with.
    const char* shownPath = path != nullptr ? path : "";
    const FileHandle file = OpenRegularFile(shownPath);
    if (!file) {
        Show(host, FormatMessageText(CouldNotOpenMessage, { shownPath }));
        return 1;
    }
    GrowableArray<char> bytes;
    for (;;) {
        const std::size_t before = bytes.Size();
        // Checked before each chunk against what has been read so far; the shift by 20 gives the
        // limit in MiB for the message.
        if (before >= MaxStructureFileBytes) {
            Show(host,
                FormatMessageText(FileTooLargeMessage,
                    { BaseName(shownPath), static_cast<std::int64_t>(MaxStructureFileBytes >> 20) }));
            return 1;
        }
        // Each chunk is as large as all that came before, and at least 64 KiB: the total goes 64,
        // 128, 256 KiB, so a large file needs few reallocations.
        const std::size_t chunk = std::max<std::size_t>(before, 1 << 16);
        if (!bytes.Resize(before + chunk)) {
            ReadProblem problem;
            (void)Fail(problem, 0, "not enough memory to read the file");
            return ShowProblem(host, shownPath, problem, false);
        }
        // Read in pieces a cancel is seen between: a few milliseconds each from the disk cache.
        std::size_t got = 0;
        while (got < chunk && !Cancelled(options)) {
            // A piece is at most 16 MiB, so a chunk of 64 MiB is read in four, with the cancel
            // flag checked before each.
            const std::size_t piece = std::min<std::size_t>(chunk - got, std::size_t { 16 } << 20);
            const std::size_t n = std::fread(bytes.Data() + before + got, 1, piece, file.get());
            got += n;
            if (n < piece)
                break;
        }
        if (Cancelled(options))
            return 1;
        // Resize counted the whole chunk as items; without the cut, the zero-filled rest would be
        // parsed as text.
        bytes.Truncate(before + got);
        // A full chunk does not show that the file has ended: one of exactly 64 KiB takes a second
        // round, which reads nothing and stops here.
        if (got < chunk)
            break;
    }
    // fread comes up short on an error just as at the end of the file, so without this test a
    // partly read file would be parsed as a whole one.
    if (std::ferror(file.get()) != 0) {
        Show(host, FormatMessageText(CouldNotOpenMessage, { shownPath }));
        return 1;
    }
    return ReadBytes(
        std::string_view(bytes.Data(), bytes.Size()), shownPath, shownPath, model, host, options, structure);
}

std::int16_t ReadStructureText(
    std::string_view bytes, std::string_view name, MoleculeModel& model, ModelReaderHost& host)
{
    return ReadStructureText(bytes, name, model, host, nullptr);
}

std::int16_t ReadStructureText(std::string_view bytes, std::string_view name, MoleculeModel& model,
    ModelReaderHost& host, Structure* structure)
{
    return ReadStructureText(bytes, name, model, host, StructureReadOptions(), structure);
}

std::int16_t ReadStructureText(std::string_view bytes, std::string_view name, MoleculeModel& model,
    ModelReaderHost& host, const StructureReadOptions& options, Structure* structure)
{
    host.ResetRenderStatistics();
    // The null path tells ReadBytes that there is no file to convert, so an unknown format ends in
    // a message.
    return ReadBytes(bytes, name, nullptr, model, host, options, structure);
}
