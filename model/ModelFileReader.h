// The model file reader: fills a MoleculeModel from the ATOM and LINE records of a .MOL file.
//
// File format, one record per line (see ModelTokens.h for how lines and tokens are read):
//   ATOM PLACE X Y Z RADIUS COLOUR   an atom at place 1..256, centre, radius, one of ColourNames
//   LINE ATOMPLACE ATOMPLACE         a line joining two atoms defined on earlier lines
//   ; ...                            a comment: the first token begins with ';'
// Keywords and colour names are case-insensitive. Lines without tokens and lines whose first token
// is another word are skipped; a line number counts every line (and every piece of an over-long one).
//
// A read first resets the render statistics, then empties the model and reads the records. The
// first bad record shows its message (ModelMessages.h; title "OrbiTrax", exclamation icon), leaves
// the model empty (placeCount and lineCount 0) and returns 1; the menu and tips are not touched.
// At the end of a good file the model is scaled to fit a sphere of radius 1.8 about the file's
// origin (for every atom |position| + radius <= 1.8, with equality for the one reaching furthest),
// a file without LINE records gets a chain of lines joining the atoms in place order, the model
// commands are enabled (with lines and atoms present; the rotate tip follows) or grayed, and the
// read returns 0, also for a file without atoms.
//
// The scaling and the fit it records: ModelFit.h.
#pragma once

#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading only if it names a regular file. On Linux fopen succeeds on a directory
// (whose first read then fails, which would look like an empty model), and a device such as the
// zero device would never end; both are refused. O_NONBLOCK keeps the open of a FIFO from waiting.
FileHandle OpenRegularFile(const char* path);

// Reads the file at path, as passed (the open dialog's result or the whole command line). Only a
// regular file is read: anything that cannot be opened as one (missing, a directory, a device)
// shows "Could not open %s" and returns 1 with the model exactly as it was.
std::int16_t ReadModelFile(const char* path, MoleculeModel& model, ModelReaderHost& host);

// The same read from the file's text in memory (the text is the file's bytes, without any decoding).
std::int16_t ReadModelText(std::string_view text, MoleculeModel& model, ModelReaderHost& host);
