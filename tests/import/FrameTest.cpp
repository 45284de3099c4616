// Frames of multi-frame files: the index in every format, frames that differ or are cut off, the
// index scanned while frames are read, cancelling, gzip read at random, and the memory bound.
#include "import/FrameIndex.h"
#include "import/Trajectory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes small multi-frame files of each format into a temporary directory and reads them back
// through Trajectory, or through FrameSource and FrameIndex alone. The builders take their
// positions from Coordinate and ExpectFrame computes them again, so a frame read from the wrong
// place shows at once. The usual order is Open, Start, then Wait, which OpenIndexed bundles; the
// count of frames is final only after Wait. Some tests leave out the wait or the start on purpose,
// to read while the scan runs. Expected line numbers follow from how many lines each builder
// writes per frame, so a change to a builder moves them.
class TempDir {
public:
    // The process id keeps test programs running side by side out of each other's files. Tests
    // within one process use the same directory one after the other, and each removes it at its
    // end.
    TempDir()
        : path_(fs::temp_directory_path() / ("orbitrax-frames-" + std::to_string(getpid())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    // A copy would delete the directory while the first object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The stream is a temporary, closed at the end of its statement, so the file is complete
    // before its path is returned. Binary mode keeps CR LF and gzip bytes as given. An empty name
    // yields the path of the directory itself, which one test relies on.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const fs::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    fs::path path_;
};

// gzip members, one per text, concatenated (gzip files may be).
std::string Gzip(const std::vector<std::string>& members)
{
    std::string out;
    for (const std::string& text : members) {
        // Zeroed, which tells zlib to use its default allocator.
        z_stream stream {};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // deflateBound gives the most the input can take, so the single call with Z_FINISH has to
        // reach the end of the stream. The string is cut to the real length afterwards.
        std::string member(deflateBound(&stream, text.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(member.data());
        stream.avail_out = static_cast<uInt>(member.size());
        EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        member.resize(stream.total_out);
        deflateEnd(&stream);
        out += member;
    }
    return out;
}

// Atom i of frame k: a position no two frames or atoms share, exact in three decimals.
double Coordinate(std::size_t k, std::size_t i, int axis)
{
    // The frame gives the whole units, the atom the hundredths and the axis the thousandths: y of
    // atom 3 in frame 2 is (2000 + 30 + 1) / 1000 = 2.031. The same atom moves by exactly 1 from
    // one frame to the next.
    return static_cast<double>(static_cast<long>(k * 1000 + i * 10 + static_cast<std::size_t>(axis)))
        / 1000.0;
}

std::string XyzFrames(std::size_t frames, std::size_t atoms)
{
    std::string text;
    char line[128];
    for (std::size_t k = 0; k < frames; ++k) {
        text += std::to_string(atoms) + "\nframe " + std::to_string(k + 1) + "\n";
        for (std::size_t i = 0; i < atoms; ++i) {
            std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f\n", i % 3 == 0 ? "C" : "H",
                Coordinate(k, i, 0), Coordinate(k, i, 1), Coordinate(k, i, 2));
            text += line;
        }
    }
    return text;
}

std::string PdbModels(std::size_t models)
{
    std::string text = "HEADER    TEST\n";
    char line[96];
    for (std::size_t k = 0; k < models; ++k) {
        std::snprintf(line, sizeof line, "MODEL     %4zu\n", k + 1);
        text += line;
        for (std::size_t i = 0; i < 3; ++i) {
            // PDB is read by column, so the widths and blanks matter: x starts in column 31, and
            // each coordinate is eight wide.
            std::snprintf(line, sizeof line,
                "ATOM  %5zu  %-3s MOL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", i + 1,
                i == 0 ? "N" : "C", Coordinate(k, i, 0), Coordinate(k, i, 1), Coordinate(k, i, 2),
                i == 0 ? "N" : "C");
            text += line;
        }
        text += "ENDMDL\n";
    }
    return text + "END\n";
}

// Docking poses: MODEL records of ATOM records with a charge and an AutoDock type.
std::string PdbqtPoses(std::size_t poses)
{
    std::string text;
    char line[96];
    for (std::size_t k = 0; k < poses; ++k) {
        std::snprintf(line, sizeof line, "MODEL %zu\n", k + 1);
        text += line;
        for (std::size_t i = 0; i < 2; ++i) {
            std::snprintf(line, sizeof line,
                "ATOM  %5zu  %-3s LIG A   1    %8.3f%8.3f%8.3f  1.00  0.00    +0.123 %-2s\n", i + 1,
                i == 0 ? "C1" : "O1", Coordinate(k, i, 0), Coordinate(k, i, 1), Coordinate(k, i, 2),
                i == 0 ? "A" : "OA");
            text += line;
        }
        text += "ENDMDL\n";
    }
    return text;
}

// A V2000 record of the given elements, each atom at Coordinate(k, i).
std::string SdRecord(std::size_t k, const std::vector<std::string>& elements)
{
    std::string text = "record " + std::to_string(k + 1) + "\n  test\n\n";
    char line[96];
    std::snprintf(line, sizeof line, "%3zu  0  0  0  0  0  0  0  0  0999 V2000\n", elements.size());
    text += line;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
            Coordinate(k, i, 0), Coordinate(k, i, 1), Coordinate(k, i, 2), elements[i].c_str());
        text += line;
    }
    return text + "M  END\n$$$$\n";
}

std::string CmlMolecules(std::size_t molecules)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!-- <cml:molecule> in a comment is no frame -->\n"
                       "<cml:cml xmlns:cml=\"http://www.xml-cml.org/schema\"\n    title=\"a > b\">\n";
    char line[160];
    for (std::size_t k = 0; k < molecules; ++k) {
        text += "  <cml:molecule id=\"m" + std::to_string(k + 1) + "\">\n    <cml:atomArray>\n";
        for (std::size_t i = 0; i < 2; ++i) {
            std::snprintf(line, sizeof line,
                "      <cml:atom id=\"a%zu\" elementType=\"%s\" x3=\"%.3f\" y3=\"%.3f\" z3=\"%.3f\"/>\n",
                i + 1, i == 0 ? "O" : "H", Coordinate(k, i, 0), Coordinate(k, i, 1), Coordinate(k, i, 2));
            text += line;
        }
        text += "    </cml:atomArray>\n  </cml:molecule>\n";
    }
    return text + "</cml:cml>\n";
}

// Models of three atoms in an _atom_site loop, with what CIF allows around them: a text field
// whose lines look like a loop, the model number not the last item, quoted names (one with a
// blank, one with a quote), a comment among the rows, a row over four lines with a text field in
// it, a loop after it and a second data block. Rows begin on line 17, each model takes eight
// lines. The last model may have fewer atoms, or a coordinate that is no number in its second row.
std::string MmcifModels(std::size_t models, std::size_t lastAtoms = 3, bool brokenLast = false)
{
    std::string text = "data_test\n#\n_struct.title\n;A text field with a line that looks like a loop\n"
                       "loop_\n_atom_site.id\n;\nloop_\n";
    for (const char* item : { "group_PDB", "id", "type_symbol", "label_atom_id", "pdbx_PDB_model_num",
             "Cartn_x", "Cartn_y", "Cartn_z" })
        text += std::string("_atom_site.") + item + "\n";
    char line[160];
    for (std::size_t k = 0; k < models; ++k) {
        const bool last = k + 1 == models;
        // Gives a coordinate as text, except that with brokenLast the x of the second atom in the
        // last model becomes the letter x. The strings it returns live until the end of each
        // snprintf call, so passing their c_str() there is fine.
        auto at = [&](std::size_t i, int axis) {
            return last && brokenLast && i == 1 && axis == 0 ? std::string("x")
                                                             : std::to_string(Coordinate(k, i, axis));
        };
        std::snprintf(line, sizeof line, "ATOM 1 N 'N A' %zu %s %s %s\n", k + 1, at(0, 0).c_str(),
            at(0, 1).c_str(), at(0, 2).c_str());
        text += line;
        std::snprintf(line, sizeof line, "ATOM 2 C \"C5'\" %zu %s %s %s\n# a comment among the rows\n", k + 1,
            at(1, 0).c_str(), at(1, 1).c_str(), at(1, 2).c_str());
        text += line;
        std::snprintf(line, sizeof line, "ATOM 3\n;C\n;\nC3 %zu\n  %s %s %s\n", k + 1, at(2, 0).c_str(),
            at(2, 1).c_str(), at(2, 2).c_str());
        // Any lastAtoms other than 3 drops just the third row, so 2 is the only other count this
        // can write.
        if (!last || lastAtoms == 3)
            text += line;
        else
            text += "# one atom short\n\n";
    }
    // The closing loop in the second data block has an _atom_site.id of its own; it must not add a
    // frame to those of the first.
    return text + "#\nloop_\n_atom_site_anisotrop.id\n1\n2\ndata_second\nloop_\n_atom_site.id\n1\n";
}

std::string Crlf(const std::string& text)
{
    // Expects bare newlines in the text. The number of lines stays the same, so expected line
    // numbers hold for both forms.
    std::string out;
    for (const char c : text)
        out += c == '\n' ? "\r\n" : std::string(1, c);
    return out;
}

// Frame 1 of one text and frame 2 of another with blank lines around them.
std::string BlankLinesBetween(const std::string& one, const std::string& two)
{
    std::string text(1, '\n');
    text.append(one).append("\n\n").append(two, one.size()).append(1, '\n');
    return text;
}

// The document declared ISO-8859-1, with a title in it that is no UTF-8.
std::string Latin1(std::string cml)
{
    // 21 characters are the old declaration without its newline, so no line number changes.
    cml.replace(0, 21, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The text needs a second molecule: if the id is not found, insert throws. The byte 0xE9 that
    // goes in is a letter in ISO-8859-1, but followed by a quote it is invalid UTF-8.
    const std::size_t id = cml.find("id=\"m2\"");
    cml.insert(id, "title=\"caf\xe9\" ");
    return cml;
}

void ExpectFrame(const std::vector<double>& xyz, std::size_t k, const std::string& what)
{
    // The number of atoms comes from the size of the vector, so the caller must size it to the
    // frame. A failed ASSERT leaves only this helper, and the calling test goes on.
    for (std::size_t i = 0; i < xyz.size() / 3; ++i) {
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_NEAR(xyz[3 * i + static_cast<std::size_t>(axis)], Coordinate(k, i, axis), 1e-9)
                << what << ", frame " << k + 1 << ", atom " << i + 1;
    }
}

// Opens, indexes on its thread and waits for the end of the index.
bool OpenIndexed(Trajectory& trajectory, const std::string& path, ReadProblem& problem)
{
    // False means only that opening failed. A problem met later, during the scan, has to be asked
    // for through Index().Problem.
    if (!trajectory.Open(path.c_str(), problem))
        return false;
    EXPECT_TRUE(trajectory.Start());
    trajectory.Index().Wait();
    return true;
}

TEST(Frames, EveryFormatGivesEachFrame)
{
    TempDir dir;
    const std::string xyz = XyzFrames(3, 4);
    // Positions come before the species and three force columns follow, so the reader has to take
    // the column order from Properties instead of expecting the label first.
    std::string extended;
    for (std::size_t k = 0; k < 2; ++k) {
        extended += "2\nLattice=\"10 0 0 0 10 0 0 0 10\" Properties=pos:R:3:species:S:1:forces:R:3 pbc=\"T T "
                    "T\"\n";
        for (std::size_t i = 0; i < 2; ++i)
            extended += std::to_string(Coordinate(k, i, 0)) + " " + std::to_string(Coordinate(k, i, 1)) + " "
                + std::to_string(Coordinate(k, i, 2)) + (i == 0 ? " O" : " H") + " 0.1 0.2 0.3\n";
    }
    const std::string sd = SdRecord(0, { "C", "O" }) + SdRecord(1, { "C", "O" }) + SdRecord(2, { "C", "O" });
    struct Row {
        const char* name;
        std::string bytes;
        FrameFormat format;
        std::size_t frames, atoms;
        std::int64_t lastLine; // the last frame's first line
    } rows[] = {
        { "three.xyz", xyz, FrameFormat::Xyz, 3, 4, 13 },
        { "blank-lines.xyz", BlankLinesBetween(XyzFrames(1, 4), XyzFrames(2, 4)), FrameFormat::Xyz, 2, 4,
            10 },
        { "extended.xyz", extended, FrameFormat::Xyz, 2, 2, 5 },
        { "crlf.xyz", "2\r\n\r\nC 0 0 0\r\nC 0.001 0.002 0.003\r\n2\r\n\r\nC 1 1 1\r\nC 2 2 2",
            FrameFormat::Xyz, 2, 2, 5 },
        { "models.pdb", PdbModels(2), FrameFormat::Pdb, 2, 3, 7 },
        { "conformers.sdf", sd, FrameFormat::Sdf, 3, 2, 17 },
        { "molecules.cml", CmlMolecules(2), FrameFormat::Cml, 2, 2, 11 },
        { "latin1.cml", Latin1(CmlMolecules(2)), FrameFormat::Cml, 2, 2, 11 },
        { "three.xyz.gz", Gzip({ xyz }), FrameFormat::Xyz, 3, 4, 13 },
        { "members.xyz.gz", Gzip({ xyz.substr(0, 20), xyz.substr(20) }), FrameFormat::Xyz, 3, 4, 13 },
        { "models.pdb.gz", Gzip({ PdbModels(2) }), FrameFormat::Pdb, 2, 3, 7 },
        { "poses.pdbqt", PdbqtPoses(3), FrameFormat::Pdbqt, 3, 2, 9 },
        { "models.cif", MmcifModels(2), FrameFormat::Mmcif, 2, 3, 25 },
        { "dos.cif", Crlf(MmcifModels(2)), FrameFormat::Mmcif, 2, 3, 25 },
        // Lines cut between the pieces the scan is handed.
        { "models.cif.gz", Gzip({ MmcifModels(900) }), FrameFormat::Mmcif, 900, 3, 17 + 8 * 899 },
    };
    // Every row goes through the same steps: index the file, check format, count and last line,
    // then read all frames.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trajectory trajectory;
        ReadProblem problem;
        ASSERT_TRUE(OpenIndexed(trajectory, dir.Write(row.name, row.bytes), problem)) << problem.text;
        EXPECT_EQ(trajectory.Format(), row.format);
        ReadProblem stopped;
        // False here says that the scan reached the end of the file without a problem.
        EXPECT_FALSE(trajectory.Index().Problem(stopped)) << stopped.text;
        ASSERT_EQ(trajectory.Index().FramesFound(), row.frames);
        FrameRecord last;
        ASSERT_TRUE(trajectory.Index().Frame(row.frames - 1, last));
        EXPECT_EQ(last.line, row.lastLine);
        EXPECT_EQ(trajectory.Kind(), FrameSetKind::Trajectory);
        // ReadFrame gets a bare pointer and no size, so the buffer has to hold three doubles for
        // each atom beforehand.
        std::vector<double> frame(3 * row.atoms);
        // Runs from the last frame to the first, so no frame can rely on the one before it having
        // been read. The decrement inside the condition lets an unsigned counter stop after 0.
        for (std::size_t k = row.frames; k-- > 0;) {
            ASSERT_TRUE(trajectory.ReadFrame(k, frame.data(), problem))
                << problem.line << ": " << problem.text;
            ASSERT_EQ(trajectory.AtomCount(), row.atoms);
            // crlf.xyz holds literal positions and not those of Coordinate, so only its reading
            // and atom count are checked; blank-lines.xyz is left out of the comparison as well.
            if (std::string(row.name).find("lines") == std::string::npos
                && std::string(row.name).find("crlf") == std::string::npos)
                ExpectFrame(frame, k, row.name);
        }
        // Frames are asked for from 0 but named from 1 in messages: with three frames, asking for
        // 3 gives "frame 4: the file has 3 frames".
        EXPECT_FALSE(trajectory.ReadFrame(row.frames, frame.data(), problem));
        EXPECT_EQ(problem.text,
            "frame " + std::to_string(row.frames + 1) + ": the file has " + std::to_string(row.frames)
                + " frames");
    }
}

TEST(Frames, AFrameThatDiffersOrIsCutIsAnErrorOfItsOwn)
{
    TempDir dir;
    const std::string good = XyzFrames(2, 3);
    // In element.xyz two good frames follow the bad one and five are found: a frame that differs
    // is an error when it is read, but does not end the index.
    struct Row {
        const char* name;
        std::string bytes;
        std::size_t frames; // found by the index
        std::size_t bad; // 0-based
        std::int64_t line;
        const char* text;
        FrameSetKind kind; // once the frame has been read
        // False for count.cif, where the index finds the frame but the differing atom count comes
        // to light only when the frame is read; until then the set still counts as a trajectory.
        bool checkedByIndex = true; // the kind is known from the index already
    } rows[] = {
        { "element.xyz", good + "3\n\nC 0 0 0\nO 0 0 0\nH 0 0 0\n" + good, 5, 2, 14,
            "frame 3: atom 2 is O where frame 1 has H", FrameSetKind::Molecules },
        { "count.xyz", good + "2\n\nC 0 0 0\nH 0 0 0\n", 3, 2, 11, "frame 3 has 2 atoms where frame 1 has 3",
            FrameSetKind::Molecules },
        { "cut.xyz", good + "3\ncut\nC 1 2 3\nH 1 2", 3, 2, 14,
            "frame 3: an atom needs a label and three coordinates", FrameSetKind::Trajectory },
        // Its frame is opened by the last line, after the scan's buffer is gone.
        { "count-at-end.xyz", good + "3", 3, 2, 12, "frame 3: the comment line is missing",
            FrameSetKind::Trajectory },
        { "short.xyz", good + "3\ncut\nC 1 2 3\n", 3, 2, 14, "frame 3: the file ends after 1 of 3 atoms",
            FrameSetKind::Trajectory },
        { "molecules.sdf", SdRecord(0, { "C", "O" }) + SdRecord(1, { "C", "O" }) + SdRecord(2, { "N", "O" }),
            3, 2, 17, "frame 3: atom 1 is N where frame 1 has C", FrameSetKind::Molecules },
        { "model.pdb", PdbModels(2).substr(0, PdbModels(2).size() - 11) + "MODEL        3\nENDMDL\n", 3, 2,
            11, "frame 3: no atoms", FrameSetKind::Trajectory },
        { "count.cif", MmcifModels(3, 2), 3, 2, 33, "frame 3 has 2 atoms where frame 1 has 3",
            FrameSetKind::Molecules, false },
        { "coordinate.cif", MmcifModels(3, 3, true), 3, 2, 34,
            "frame 3: _atom_site.Cartn_x \"x\" is not a coordinate", FrameSetKind::Trajectory },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trajectory trajectory;
        ReadProblem problem;
        ASSERT_TRUE(OpenIndexed(trajectory, dir.Write(row.name, row.bytes), problem)) << problem.text;
        EXPECT_EQ(trajectory.Index().FramesFound(), row.frames);
        EXPECT_EQ(trajectory.Kind(), row.checkedByIndex ? row.kind : FrameSetKind::Trajectory);
        // Nine doubles, enough for the largest first frame in the table, three atoms.
        std::vector<double> frame(3 * 3);
        for (std::size_t k = 0; k < row.bad; ++k)
            EXPECT_TRUE(trajectory.ReadFrame(k, frame.data(), problem)) << k << ": " << problem.text;
        EXPECT_FALSE(trajectory.ReadFrame(row.bad, frame.data(), problem));
        EXPECT_EQ(problem.line, row.line);
        EXPECT_STREQ(problem.text, row.text);
        // The frames before it are still there, from the cache or the file.
        EXPECT_TRUE(trajectory.ReadFrame(0, frame.data(), problem)) << problem.text;
        // Asked again after the bad frame was read, as that reading can change the kind. A cut or
        // unreadable frame leaves it a trajectory; a different element or atom count makes it a
        // set of molecules.
        EXPECT_EQ(trajectory.Kind(), row.kind);
        // A record of a set of molecules reads whole.
        Structure structure;
        // ReadFrame refuses this record for not matching the first, while ReadRecord reads it by
        // itself: its first atom is nitrogen, element 7.
        if (row.kind == FrameSetKind::Molecules && std::string(row.name).find("sdf") != std::string::npos) {
            EXPECT_TRUE(trajectory.ReadRecord(row.bad, structure, problem)) << problem.text;
            EXPECT_EQ(structure.atoms[0].element, 7);
        }
    }
}

TEST(Frames, ACountLineThatIsNoNumberEndsTheIndexThere)
{
    TempDir dir;
    Trajectory trajectory;
    ReadProblem problem;
    ASSERT_TRUE(OpenIndexed(
        trajectory, dir.Write("junk.xyz", XyzFrames(2, 3) + "junk\n" + XyzFrames(2, 3)), problem));
    // The two good frames after the junk are not counted, because without a number of atoms the
    // scan cannot tell where the next frame starts.
    EXPECT_EQ(trajectory.Index().FramesFound(), 2u);
    ASSERT_TRUE(trajectory.Index().Problem(problem));
    EXPECT_EQ(problem.line, 11);
    EXPECT_STREQ(problem.text, "frame 3: the first line must hold the number of atoms");
    std::vector<double> frame(9);
    EXPECT_TRUE(trajectory.ReadFrame(1, frame.data(), problem));
    // The reader gets the problem that stopped the index, not the message that the file has only
    // two frames.
    EXPECT_FALSE(trajectory.ReadFrame(2, frame.data(), problem));
    EXPECT_STREQ(problem.text, "frame 3: the first line must hold the number of atoms");
}

// Frames are read while the index runs: the first at once, a later one waits for its record.
TEST(Frames, FramesAreReadWhileTheIndexRuns)
{
    TempDir dir;
    // 15 MB of text: gzip checkpoints at 0, 4, 8 and 12 MB, read forwards and backwards.
    constexpr std::size_t Frames = 3000;
    constexpr std::size_t Atoms = 200;
    const std::string text = XyzFrames(Frames, Atoms);
    for (const char* name : { "long.xyz", "long.xyz.gz" }) {
        SCOPED_TRACE(name);
        // The same frames are checked for the plain and the compressed file; only the compressed
        // one needs checkpoints to jump back.
        const bool gzip = std::string(name).ends_with(".gz");
        Trajectory trajectory;
        ReadProblem problem;
        ASSERT_TRUE(trajectory.Open(dir.Write(name, gzip ? Gzip({ text }) : text).c_str(), problem));
        // No Wait follows, so the reads below compete with the running scan.
        ASSERT_TRUE(trajectory.Start());
        std::vector<double> frame(3 * Atoms);
        ASSERT_TRUE(trajectory.ReadFrame(0, frame.data(), problem)) << problem.text;
        ExpectFrame(frame, 0, name);
        // The record of the last frame exists only once the scan has come that far, so this call
        // has to block until then and must not report the frame as missing.
        ASSERT_TRUE(trajectory.ReadFrame(Frames - 1, frame.data(), problem)) << problem.text;
        ExpectFrame(frame, Frames - 1, name);
        // Goes back to the middle after the end was read, which in the compressed file means
        // starting again from an earlier checkpoint.
        ASSERT_TRUE(trajectory.ReadFrame(Frames / 2, frame.data(), problem)) << problem.text;
        ExpectFrame(frame, Frames / 2, name);
        trajectory.Index().Wait();
        EXPECT_TRUE(trajectory.Index().Done());
        EXPECT_EQ(trajectory.Index().FramesFound(), Frames);
        EXPECT_EQ(trajectory.Index().Progress(), 1.0);
        if (gzip) {
            EXPECT_GT(trajectory.Source().CheckpointCount(), 2u);
        }
    }
}

// Cancelled from its own check at the tenth frame: the scan ends within the piece it was in.
TEST(Frames, CancellingEndsTheScanAndKeepsTheFramesFound)
{
    TempDir dir;
    const std::string path = dir.Write("cancel.xyz", XyzFrames(20000, 10));
    FrameSource source;
    ReadProblem problem;
    ASSERT_TRUE(source.Open(path.c_str(), problem));
    FrameIndex index(source, FrameFormat::Xyz);
    // Set before Start, since the scan calls it from its own thread. The lambda captures nothing,
    // so it can be passed as a plain function with the index as its context pointer. Frames count
    // from 0, so 9 is the tenth.
    index.SetCheck(
        [](void* self, std::size_t frame, const FrameRecord&, std::string_view) {
            if (frame == 9)
                static_cast<FrameIndex*>(self)->Cancel();
        },
        &index);
    ASSERT_TRUE(index.Start());
    index.Wait();
    EXPECT_TRUE(index.Done());
    EXPECT_TRUE(index.Cancelled());
    // At least ten and not exactly ten, because the scan may still record frames from the piece it
    // was working on when it was cancelled.
    EXPECT_GE(index.FramesFound(), 10u);
    EXPECT_LT(index.FramesFound(), 20000u);
    EXPECT_LT(index.BytesScanned(), index.TotalBytes());
    FrameRecord record;
    EXPECT_FALSE(index.WaitForFrame(19999, record)) << "a cancelled index must not keep a reader waiting";
}

// A long file stepped through forwards and back with a cache of three frames: the cache never
// holds more than three frames, the index 24 bytes a frame.
TEST(Frames, MemoryStaysNearOneFramePlusTheIndex)
{
    TempDir dir;
    constexpr std::size_t Frames = 2000;
    constexpr std::size_t Atoms = 300;
    const std::string path = dir.Write("memory.xyz", XyzFrames(Frames, Atoms));
    Trajectory trajectory(3);
    ReadProblem problem;
    ASSERT_TRUE(OpenIndexed(trajectory, path, problem));
    std::vector<double> frame(3 * Atoms);
    std::size_t most = 0;
    for (std::size_t pass = 0; pass < 2; ++pass) {
        // Steps of 7 visit frames 0 to 1995 forwards, then 1999 down to 4, so reads rarely find
        // their frame in a cache of three.
        for (std::size_t n = 0; n < Frames; n += 7) {
            const std::size_t k = pass == 0 ? n : Frames - 1 - n;
            ASSERT_TRUE(trajectory.ReadFrame(k, frame.data(), problem)) << problem.text;
            most = std::max(most, trajectory.CacheBytes());
        }
    }
    // Works out the last frame visited: 1999 / 7 * 7 is 1995 in whole numbers, and 1999 - 1995
    // leaves frame 4.
    ExpectFrame(frame, Frames - 1 - (Frames - 1) / 7 * 7, "last read");
    // Equality, not just an upper bound: the cache must have filled up to three frames of 300
    // atoms with three doubles each, 21,600 bytes at eight bytes a double.
    EXPECT_EQ(most, 3 * Atoms * 3 * sizeof(double));
    EXPECT_EQ(trajectory.Index().IndexBytes(), Frames * sizeof(FrameRecord));
}

TEST(Frames, ADistanceOverAllFramesMatchesTheFramesRead)
{
    TempDir dir;
    for (const auto& [name, bytes, atoms] :
        { std::tuple { "distance.xyz", XyzFrames(50, 40), std::size_t { 40 } },
            std::tuple { "distance.pdb", PdbModels(50), std::size_t { 3 } } }) {
        SCOPED_TRACE(name);
        // The cache holds a single frame, so the measurement cannot lean on frames kept from
        // earlier.
        Trajectory trajectory(1);
        ReadProblem problem;
        ASSERT_TRUE(OpenIndexed(trajectory, dir.Write(name, bytes), problem));
        const std::size_t i = 0;
        const std::size_t j = atoms - 1;
        std::vector<double> distances(50);
        // From frame 3 to 49 inclusive in steps of 5: 3, 8 and so on up to 48, ten distances
        // written one after another from the start of the array.
        ASSERT_TRUE(trajectory.MeasureDistance(i, j, 3, 49, 5, distances.data(), problem)) << problem.text;
        std::vector<double> frame(3 * atoms);
        std::size_t n = 0;
        // n counts the results while k steps through the frames, so distances[1] belongs to frame
        // 8.
        for (std::size_t k = 3; k <= 49; k += 5, ++n) {
            ASSERT_TRUE(trajectory.ReadFrame(k, frame.data(), problem));
            const double d = std::hypot(frame[3 * i] - frame[3 * j], frame[3 * i + 1] - frame[3 * j + 1],
                frame[3 * i + 2] - frame[3 * j + 2]);
            EXPECT_DOUBLE_EQ(distances[n], d) << "frame " << k + 1;
        }
        // Atoms count from 0, so an index equal to the number of atoms is already one too far and
        // has to be refused.
        EXPECT_FALSE(trajectory.MeasureDistance(i, atoms, 0, 0, 1, distances.data(), problem));
    }
    // Without Start, the first read starts the index instead of waiting for it.
    Trajectory trajectory;
    ReadProblem problem;
    ASSERT_TRUE(trajectory.Open(dir.Write("unstarted.xyz", XyzFrames(3, 2)).c_str(), problem));
    std::vector<double> distances(3);
    EXPECT_TRUE(trajectory.MeasureDistance(0, 1, 0, 2, 1, distances.data(), problem)) << problem.text;
}

TEST(Frames, FilesWithoutFramesAreRefused)
{
    TempDir dir;
    struct Row {
        const char* name;
        std::string bytes;
        // Null marks a file that opens without complaint and whose problem comes from the index.
        const char* text;
    } rows[] = {
        { "model.mol", "ATOM 1 0 0 0 1.0 RED\n",
            "frames are read from XYZ, PDB, PDBQT, SD, CML and mmCIF files only" },
        { "broken.xyz.gz", Gzip({ XyzFrames(400, 3) }).substr(0, 2000), nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trajectory trajectory;
        ReadProblem problem;
        const std::string path = dir.Write(row.name, row.bytes);
        if (row.text != nullptr) {
            EXPECT_FALSE(trajectory.Open(path.c_str(), problem));
            EXPECT_STREQ(problem.text, row.text);
            continue;
        }
        // A cut-off gzip stream: what inflated before the cut is indexed, then the problem.
        ASSERT_TRUE(OpenIndexed(trajectory, path, problem)) << problem.text;
        ASSERT_TRUE(trajectory.Index().Problem(problem));
        EXPECT_STREQ(problem.text, "compressed data: the stream is cut off");
        const std::size_t found = trajectory.Index().FramesFound();
        // Makes sure that found - 2 below does not wrap around.
        ASSERT_GT(found, 1u);
        std::vector<double> frame(9);
        EXPECT_TRUE(trajectory.ReadFrame(found - 2, frame.data(), problem)) << problem.text;
        // The last frame found was begun before the cut but not finished, so it cannot be read,
        // while the one before it is whole.
        EXPECT_FALSE(trajectory.ReadFrame(found - 1, frame.data(), problem));
    }
    Trajectory trajectory;
    ReadProblem problem;
    // With an empty name Write returns the directory, which exists but is no regular file.
    EXPECT_FALSE(trajectory.Open(dir.Write("", "").c_str(), problem)) << "a directory is no file";
    EXPECT_STREQ(problem.text, "not a regular file");
    // A first frame without atoms is no structure to play.
    Trajectory empty;
    ASSERT_TRUE(OpenIndexed(empty, dir.Write("empty.xyz", "0\n\n" + XyzFrames(1, 3)), problem));
    std::vector<double> frame(9);
    // The second frame is sound, yet the message names frame 1: an empty first frame leaves
    // nothing to match the others against.
    EXPECT_FALSE(empty.ReadFrame(1, frame.data(), problem));
    EXPECT_STREQ(problem.text, "frame 1: no atoms");
}

} // namespace
