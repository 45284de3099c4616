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
//
// Frames: a structure file of a format that has frames (XYZ, PDB, PDBQT, SD, CML, mmCIF) is also opened
// as a Trajectory, indexed on a thread of its own while the first frame is shown; a file of one
// frame costs a scan of its text on that thread and nothing more. All frames share the fit and the
// bonds of frame 1, so that a movie neither jitters nor rebonds: SetFrame moves the model's atoms
// to another frame's coordinates through that fit (frame 0 gives frame 1's positions bit for bit).
// A file whose records are different molecules (an SD file of a screening run) is browsed with
// Molecule instead, which reads a record whole and fits it anew. A long file (32 MB or more) of
// XYZ, SD, CML or PDB frames is read only up to the end of frame 1 when that says all a whole read
// would (for PDB: no CONECT record after the models), so it shows before the rest is read, and a
// file past the readers' 1 GiB opens when its frame 1 is within it.
#pragma once

#include "document/ColourScheme.h"
#include "import/Structure.h"
#include "import/StructureFileReader.h"
#include "import/Trajectory.h"
#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"
#include "selection/AtomTable.h"
#include "selection/JsonLines.h"
#include "selection/SelectionExpression.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a label next to an atom says.
enum class LabelKind { None, Element, AtomName, Residue, Serial };

// 2 to 4 places (0-based) measured together: a distance, an angle at the second, or a torsion
// about the second and third.
struct Measurement {
    std::array<std::int64_t, 4> places {};
    int count = 0;
    std::span<const std::int64_t> Places() const
    {
        return { places.data(), static_cast<std::size_t>(count) };
    }
};

// A part of the structure coloured by a scheme of its own in true colour, over the view's scheme.
struct ColourOverride {
    ColourScheme scheme = ColourScheme::Default;
    std::vector<std::uint8_t> places; // one byte per place, 1 where the part holds it
};

// What a frame or molecule change did: ok, or the message ("name, line N: frame K: ...") with
// the document as it was.
struct FrameStatus {
    bool ok = true;
    std::string message;
};

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The model the document shows, kept by the caller and outliving the document; null for none.
    void SetModel(MoleculeModel* shown) { model = shown; }
    MoleculeModel* Model() const { return model; }

    // How the next Open and OpenText read: mmCIF metal coordination (_struct_conn metalc) drawn
    // as bonds or not (not by default), and where the read's progress goes (none by default; the
    // progress outlives the reads).
    void SetMetalBonds(bool on) { metalBonds = on; }
    bool MetalBonds() const { return metalBonds; }
    void SetReadProgress(ReadProgress* progress) { readProgress = progress; }

    // Reads a file of any format the viewer opens (import/StructureFileReader.h) into the model;
    // the reader's status (0 read, 1 not). Needs a model.
    std::int16_t Open(const char* path, ModelReaderHost& host, const std::atomic<bool>* cancel = nullptr);
    // The same from the file's bytes in memory; name stands for the file in messages.
    std::int16_t OpenText(std::string_view bytes, std::string_view name, ModelReaderHost& host);
    // Makes this document what other is, for a file read into other elsewhere (another thread):
    // other's model moves into this one's (MoleculeModel::TakeFrom), its structure and frames
    // here. Both need their models.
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
    // A place's centre in the file's coordinates: a structure file's as read (in a frame after
    // the first, the frame's); for a model file (whose model holds only floats) from the model
    // position through the fit.
    FilePoint FilePosition(std::int64_t place) const;
    // FilePosition as a selection and a measurement take it.
    AtomPosition FileCoordinates(std::int64_t place) const;

    // An atom's number as people and the command line give it: the 1-based index in a structure
    // file's order, the place number in a model file; both are place + 1. 0 for no atom.
    std::int64_t NumberOfPlace(std::int64_t place) const;
    // The place of an atom number, -1 for none (an empty place, out of range).
    std::int64_t PlaceOfNumber(std::int64_t number) const;

    // What the file says of the atom at a place (x and y left 0), only what it has: for a model
    // file the place and its position.
    PickRecord Describe(std::int64_t place) const;

    // ---- Selection and hiding, one byte per place (1 yes), sized to the model ----
    //
    // They start empty after every successful Open, as do the atoms' own labels and the
    // coloured parts; a failed one keeps them with the model.

    // Counts the files and molecules read (each empties the state above): a view's centre, a
    // point of the file it was chosen in, is dropped when the count moves on.
    std::uint64_t Generation() const { return generation; }

    bool IsSelected(std::int64_t place) const { return Flag(selected, place); }
    std::size_t SelectedCount() const { return selectedCount; }
    // Places without an atom and hidden ones are never selected.
    void SetSelected(std::int64_t place, bool on);
    void ClearSelection();
    // Which places the expression names (one byte per place); false with the error, out untouched.
    [[nodiscard]] bool Evaluate(
        std::string_view expression, std::vector<std::uint8_t>& out, SelectionError& error) const;
    // The selection becomes what the expression names (the hidden atoms left out).
    [[nodiscard]] bool Select(std::string_view expression, SelectionError& error);

    // Hidden places are neither drawn nor picked; hiding moves nothing and refits nothing.
    bool IsHidden(std::int64_t place) const { return Flag(hidden, place); }
    std::size_t HiddenCount() const { return hiddenCount; }
    // Hides the selected atoms, which leave the selection.
    void HideSelected();
    // Hides what the expression names as well.
    [[nodiscard]] bool Hide(std::string_view expression, SelectionError& error);
    // Shows again what the expression names of the atoms hidden by HideSelected and Hide.
    [[nodiscard]] bool Show(std::string_view expression, SelectionError& error);
    // Shows every atom hidden by HideSelected and Hide; the two switches below stay as they are.
    void ShowAll();
    // Hydrogens ("hydrogen") and waters ("water") hidden while the switch is on.
    void SetHideHydrogens(bool on);
    bool HidesHydrogens() const { return hideHydrogens; }
    void SetHideWaters(bool on);
    bool HidesWaters() const { return hideWaters; }

    // ---- Labels ----
    //
    // The document's kind labels the selected atoms, or all of them when none is selected and
    // there are at most `most` places (the overlay's limit). Atoms may also have labels of their
    // own (LabelPart), shown whatever the selection and however many atoms there are.
    LabelKind Labels() const { return labels; }
    // The document's kind; the atoms' own labels are dropped.
    void SetLabels(LabelKind kind);
    // The atoms of the expression get kind as their own label (None: no label at all for them).
    [[nodiscard]] bool LabelPart(LabelKind kind, std::string_view expression, SelectionError& error);
    // A place's own label into kind; false when the place follows the document's kind.
    bool OwnLabel(std::int64_t place, LabelKind& kind) const;
    std::size_t OwnLabelCount() const { return ownLabelCount; }
    // The label drawn at a place (None for none) and whether any place may have one.
    LabelKind ShownLabel(std::int64_t place, std::int64_t most) const;
    bool AnyLabelShown(std::int64_t most) const;
    // A place's label of that kind; empty where the file has no such record. Residue: "ALA 12",
    // with the insertion code after the number; Serial: the file's serial number (the place
    // number in a model file).
    std::string LabelText(std::int64_t place, LabelKind kind) const;

    // ---- Colours of parts, in true colour (256-colour pictures keep the model's colours) ----

    // The atoms of the expression take the scheme's colours (SchemeColours) over the view's
    // scheme and over the parts coloured before; an earlier part coloured over whole is dropped.
    [[nodiscard]] bool ColourPart(ColourScheme scheme, std::string_view expression, SelectionError& error);
    // In the order they were coloured.
    const std::vector<ColourOverride>& ColourOverrides() const { return colourOverrides; }
    void ClearColourOverrides() { colourOverrides.clear(); }

    // ---- Measurements ----
    const std::vector<Measurement>& Measurements() const { return measurements; }
    // A measurement of 2 to 4 places, each with an atom (the same place twice is allowed: it
    // measures nothing). False, nothing added, otherwise.
    bool AddMeasurement(std::span<const std::int64_t> places);
    // As the window's Ctrl+click: a first place waits for its second, which makes a distance; a
    // third makes it an angle, a fourth a torsion, and a fifth starts a new measurement.
    void ExtendMeasurement(std::int64_t place);
    // The measurement being built: a first place not yet measured, or -1.
    std::int64_t PendingMeasurementPlace() const { return pending; }
    void ClearMeasurements();
    // Distance in angstrom, angle or torsion in degrees, from the file's coordinates; empty where
    // it does not exist (a zero-length arm, collinear atoms).
    std::optional<double> MeasuredValue(const Measurement& measurement) const;
    // "1.234 \u00C5" or "109.5\u00B0"; empty where there is no value.
    std::string MeasurementText(const Measurement& measurement) const;

    // ---- Frames ----

    // The frames (or molecules) found so far: 1 for a file without frames, and while the index
    // has not yet found the end of the first.
    std::size_t FrameCount() const;
    // The index has reached the end of the file (or stopped at a problem); true without frames.
    bool FramesComplete() const;
    // Waits until FramesComplete.
    void WaitForFrames();
    // For an SD file, a trajectory until a record is met whose atoms differ from frame 1's
    // (Trajectory::Kind); any other file is a trajectory, where such a frame is an error.
    FrameSetKind Kind() const;
    // The frame shown, 0-based; 0 after opening and after Molecule.
    std::size_t Frame() const { return frame; }
    // The molecule shown (a record read whole by Molecule), 0-based; 0 after opening.
    std::size_t MoleculeShown() const { return molecule; }
    // The trajectory, for reading or measuring frames beside the model; null without frames.
    Trajectory* Frames() { return trajectory.get(); }

    // Moves the model's atoms to frame k (0-based) through the fit of frame 1; lines, radii and
    // colours stay. Fails, the model as it was, for a frame that does not exist or whose atoms
    // differ from frame 1's, with the message naming the frame and the line; the frames before
    // it stay usable. Only on the first molecule (Molecule(0)).
    [[nodiscard]] FrameStatus SetFrame(std::size_t k);
    // Reads record k (0-based) whole and makes it the model, with a fit and bonds of its own: for
    // files whose records are different molecules. Fails with the model as it was.
    [[nodiscard]] FrameStatus Molecule(std::size_t k);
    // Record k as the file's kind has it: frame k of a trajectory (SetFrame), molecule k of a set
    // of molecules (Molecule). Kind is final once FramesComplete.
    [[nodiscard]] FrameStatus GoTo(std::size_t k);
    // The record shown, as GoTo names it.
    std::size_t Shown() const { return Kind() == FrameSetKind::Molecules ? molecule : frame; }

private:
    FrameStatus FrameProblem(const ReadProblem& problem) const;
    void OpenFrames(const char* path, std::unique_ptr<Trajectory> opened);

    static bool Flag(const std::vector<std::uint8_t>& flags, std::int64_t place)
    {
        return place >= 0 && static_cast<std::size_t>(place) < flags.size()
            && flags[static_cast<std::size_t>(place)] != 0;
    }
    // Empties selection, hiding and measurements for the model just read.
    void ResetState();
    void UpdateHidden();
    void EnsureSized();
    // The columns a selection expression reads, in place order; the strings point into the
    // structure's names.
    struct SelectionColumns {
        std::vector<std::uint8_t> element;
        std::vector<std::string_view> atomName;
        std::vector<std::string_view> residueName;
        std::vector<std::string_view> chain;
        std::vector<std::int64_t> serial;
        std::vector<AtomPosition> position;
        AtomTable table;
    };
    void FillColumns(SelectionColumns& columns) const;
    void CountSelected();
    std::size_t PlaceCount() const
    {
        return model != nullptr ? static_cast<std::size_t>(model->placeCount) : 0;
    }

    MoleculeModel* model = nullptr;
    bool metalBonds = false;
    ReadProgress* readProgress = nullptr;
    Structure structure;
    std::unique_ptr<Trajectory> trajectory; // null: no frames
    std::string frameName; // the file's name in frame messages
    std::size_t frame = 0;
    std::size_t molecule = 0;
    GrowableArray<double> frameXyz; // the coordinates of the frame shown when it is not the first
    mutable std::unique_ptr<SelectionColumns> structureColumns; // made on the first expression
    std::vector<std::uint8_t> selected;
    std::size_t selectedCount = 0;
    std::vector<std::uint8_t> hiddenByHand; // HideSelected and Hide
    std::vector<std::uint8_t> hidden; // all hidden: by hand, hydrogens and waters
    std::size_t hiddenCount = 0;
    bool hideHydrogens = false;
    bool hideWaters = false;
    LabelKind labels = LabelKind::None;
    std::vector<std::uint8_t> ownLabels; // per place: 0 follows labels, else the LabelKind + 1
    std::size_t ownLabelCount = 0;
    std::vector<ColourOverride> colourOverrides;
    std::uint64_t generation = 0;
    std::vector<Measurement> measurements;
    std::int64_t pending = -1;
    std::int64_t building = -1; // the measurement that clicks extend, or -1
};
