// Document: the molecule as the file gave it and as the picture shows it.
//
// It ties together the structure read from the file, the ball model drawn from it (owned by the
// caller: the main window keeps its model block for the model's life) and how the two correspond:
// - each model place stands for one atom of the file: for a structure file the atom of the same
//   index in the file's order (places and atoms correspond one to one); for our own model file
//   the atom whose place number is the place's (index + 1), so an atom is named by its number;
// - the fit (model/ModelFit.h) converts the file's coordinates to the model's and back; a
//   structure file's own coordinates are kept as read, in double.
// Opening a file goes through here, so that the three never disagree: a file that cannot be read
// leaves all of them as they were.
#pragma once

#include "import/Structure.h"
#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"

#include <atomic>
#include <cstdint>
#include <string_view>

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The model the document shows, kept by the caller and outliving the document; null for none.
    void SetModel(MoleculeModel* shown) { model = shown; }
    MoleculeModel* Model() const { return model; }

    // Reads a file of any format the viewer opens (import/StructureFileReader.h) into the model;
    // the reader's status (0 read, 1 not). Needs a model.
    std::int16_t Open(const char* path, ModelReaderHost& host, const std::atomic<bool>* cancel = nullptr);
    // The same from the file's bytes in memory; name stands for the file in messages.
    std::int16_t OpenText(std::string_view bytes, std::string_view name, ModelReaderHost& host);
    // Makes this document what other is, for a file read into other elsewhere (another thread):
    // other's model moves into this one's (MoleculeModel::TakeFrom) and its structure here. Both
    // need their models.
    void TakeFrom(Document& other);

    // The records of the structure file read last (its atoms are the model's places in order);
    // empty, with the format OwnModel, after our own model file, whose model holds all it said.
    const Structure& FileStructure() const { return structure; }

    // True when the model came from a structure file, false for our own model file (or none).
    bool FromStructureFile() const { return model != nullptr && model->HoldsStructure(); }

    // The atom a place stands for: its 0-based index in a structure file's order, or the place
    // number in a model file. -1 for an empty place or one outside the model.
    std::int64_t AtomOfPlace(std::int64_t place) const;
    // The place (0-based) that shows an atom named as AtomOfPlace names it; -1 for none.
    std::int64_t PlaceOfAtom(std::int64_t atom) const;

    // How the model's coordinates were made from the file's (identity without a model).
    ModelFit Fit() const { return model != nullptr ? model->fit : ModelFit(); }
    // A place's centre in the file's coordinates: a structure file's as read; for a model file
    // (whose model holds only floats) from the model position through the fit.
    FilePoint FilePosition(std::int64_t place) const;

private:
    MoleculeModel* model = nullptr;
    Structure structure;
};
