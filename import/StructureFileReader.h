// The one entry for every file the viewer and orbitrax-render open: our own model files and the
// structure files chemists use, told apart by their content (FormatDetect.h).
//
// - Our own model files read exactly as ReadModelFile reads them: every rule and message of
//   model/ModelFileReader.h, into the fixed 256-place table.
// - A structure file (XYZ, MDL molfile or SD, PDB, CML, any of them gzip-compressed, or another
//   format converted by Open Babel) is read whole into a Structure and turned into a ball model
//   by the one rule of BallModel.h, in storage sized to it. A file without atoms is an error.
//   A broken file shows one message naming the file, the line and what is wrong
//   (ImportMessages.h), and the model stays exactly as it was; so it does past the capacity and
//   when memory runs out.
// Both begin by resetting the render statistics; an unreadable file shows "Could not open %s"
// with the model unchanged. After a good structure file the model commands are enabled and the
// rotate tip shown when the model has atoms and lines, else the commands are grayed, as after a
// model file. Returns 0 when the file was read, 1 when not.
#pragma once

#include "import/Structure.h"
#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"

#include <atomic>
#include <cstdint>
#include <string_view>

// The largest file read, 1 GiB: ten times a protein with its waters.
constexpr std::size_t MaxStructureFileBytes = std::size_t { 1 } << 30;

// How far a read has gone: done of total bytes of the file's text (inflated, for gzip). total is
// 0 until the text is in memory; done then grows as the mmCIF reader goes through it, and jumps
// to total when another reader has read it.
struct ReadProgress {
    std::atomic<std::uint64_t> done { 0 };
    std::atomic<std::uint64_t> total { 0 };
};

struct StructureReadOptions {
    // May be set from another thread: reading the file, inflating it, an mmCIF read, joining
    // atoms by distance and a conversion by Open Babel then stop within about 0.1 s and the read
    // returns 1 without a message, the model unchanged (the other readers finish their text
    // first).
    const std::atomic<bool>* cancel = nullptr;
    ReadProgress* progress = nullptr;
    // mmCIF: _struct_conn metal coordination (metalc) drawn as bonds.
    bool metalBonds = false;
};

// cancel, when not null, is StructureReadOptions::cancel.
std::int16_t ReadStructureFile(
    const char* path, MoleculeModel& model, ModelReaderHost& host, const std::atomic<bool>* cancel = nullptr);

// The same, also handing on what the file said: when the read succeeds and structure is not
// null, *structure becomes the structure the model was built from (its atoms are the model's
// places in order, its bonds the model's lines: the file's and those made by distance, sorted).
// After our own model file it is empty, with format OwnModel: the model holds all it said. After
// a failed read *structure is left as it was.
std::int16_t ReadStructureFile(const char* path, MoleculeModel& model, ModelReaderHost& host,
    const std::atomic<bool>* cancel, Structure* structure);
std::int16_t ReadStructureFile(const char* path, MoleculeModel& model, ModelReaderHost& host,
    const StructureReadOptions& options, Structure* structure);

// The same from the file's bytes in memory; name stands for the file in messages and breaks
// ties between formats. Other formats need a file for Open Babel and are refused here.
std::int16_t ReadStructureText(
    std::string_view bytes, std::string_view name, MoleculeModel& model, ModelReaderHost& host);
std::int16_t ReadStructureText(std::string_view bytes, std::string_view name, MoleculeModel& model,
    ModelReaderHost& host, Structure* structure);
std::int16_t ReadStructureText(std::string_view bytes, std::string_view name, MoleculeModel& model,
    ModelReaderHost& host, const StructureReadOptions& options, Structure* structure);
