/*
 * Writes one ethanol molecule, from the shared atom and bond tables, as text in each format the
 * import tests read, so that the results can be compared with one another. Each writer walks the
 * two tables in order and turns a row into a record through Format; bond numbers stay 1-based as
 * the table has them. EthanolOwnModel works out the expected centres, radii, colours and line
 * order itself, so it is the yardstick for the readers. Gzip packs such a text in memory, and
 * ExpectSameModel compares two finished models.
 */
#include "ImportTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// The count checks are fatal and leave this function, so the loops index only entries that both
// models have. The caller runs on after such a failure. Comparing bytes is stricter than comparing
// floats: 0.0 and -0.0 count as different here.
void ExpectSameModel(const MoleculeModel& a, const MoleculeModel& b, const std::string& what)
{
    ASSERT_EQ(a.placeCount, b.placeCount) << what;
    ASSERT_EQ(a.lineCount, b.lineCount) << what;
    for (std::int32_t i = 0; i < a.placeCount; ++i) {
        EXPECT_EQ(std::memcmp(&a.positions[i], &b.positions[i], sizeof(Vector3)), 0) << what << " atom " << i;
        EXPECT_EQ(std::memcmp(&a.radii[i], &b.radii[i], sizeof(float)), 0) << what << " atom " << i;
        EXPECT_EQ(a.colours[i], b.colours[i]) << what << " atom " << i;
    }
    for (std::int32_t j = 0; j < a.lineCount; ++j) {
        EXPECT_EQ(a.lines[j].first, b.lines[j].first) << what << " line " << j;
        EXPECT_EQ(a.lines[j].second, b.lines[j].second) << what << " line " << j;
    }
}

namespace {

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // A result beyond 511 characters would be cut, still with its terminator. Callers therefore
    // format one record or list entry at a time and join them as std::string.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

constexpr int EthanolAtoms = static_cast<int>(std::size(Ethanol));
constexpr int EthanolBondCount = static_cast<int>(std::size(EthanolBonds));

} // namespace

std::string EthanolXyz()
{
    std::string text = Format("%d\nethanol\n", EthanolAtoms);
    for (const SampleAtom& a : Ethanol)
        text += Format("%-2s %10.4f %10.4f %10.4f\n", a.symbol, a.x, a.y, a.z);
    return text;
}

std::string EthanolV2000()
{
    std::string text = "ethanol\n  handmade\n\n";
    text += Format("%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", EthanolAtoms, EthanolBondCount);
    for (const SampleAtom& a : Ethanol)
        text += Format(
            "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y, a.z, a.symbol);
    for (const auto& b : EthanolBonds)
        text += Format("%3d%3d  1  0\n", b[0], b[1]);
    return text + "M  END\n";
}

std::string EthanolV3000()
{
    std::string text = "ethanol\n  handmade\n\n  0  0  0     0  0            999 V3000\n";
    text += "M  V30 BEGIN CTAB\n";
    text += Format("M  V30 COUNTS %d %d 0 0 0\n", EthanolAtoms, EthanolBondCount);
    text += "M  V30 BEGIN ATOM\n";
    int index = 1;
    for (const SampleAtom& a : Ethanol)
        text += Format("M  V30 %d %s %.4f %.4f %.4f 0\n", index++, a.symbol, a.x, a.y, a.z);
    text += "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
    // Bonds are numbered from 1 again, apart from the atoms.
    index = 1;
    for (const auto& b : EthanolBonds)
        text += Format("M  V30 %d 1 %d %d\n", index++, b[0], b[1]);
    return text + "M  V30 END BOND\nM  V30 END CTAB\nM  END\n";
}

// The first record ends at the first $$$$. A reader that ran on into the water record would give
// ten atoms and fail the comparison with the nine of ethanol.
std::string EthanolSd()
{
    // A second record of another molecule must not count.
    return EthanolV2000()
        + "> <NAME>\nethanol\n\n$$$$\nwater\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
          "    0.0000    0.0000    0.0000 O   0  0\nM  END\n$$$$\n";
}

// Without CONECT records the text names no bonds, so the reader has to find the same eight by
// distance.
std::string EthanolPdb(bool withConect)
{
    std::string text = "HEADER    ETHANOL\n";
    // Four characters each, for columns 13 to 16, in the order of the Ethanol table. The element
    // letter stands in column 14, as it does for elements of one letter.
    const char* names[] = { " C1 ", " C2 ", " O  ", " H1 ", " H2 ", " H3 ", " H4 ", " H5 ", " HO " };
    for (int i = 0; i < EthanolAtoms; ++i) {
        const SampleAtom& a = Ethanol[i];
        text += Format("HETATM%5d %4s EOH A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", i + 1,
            names[i], a.x, a.y, a.z, a.symbol);
    }
    if (withConect) {
        // A bond is written from its first atom only, not repeated from the second, so one
        // direction must be enough for the reader.
        for (const auto& b : EthanolBonds)
            text += Format("CONECT%5d%5d\n", b[0], b[1]);
    }
    return text + "END\n";
}

std::string EthanolCmlElements()
{
    std::string text
        = "<?xml version=\"1.0\"?>\n<cml xmlns=\"http://www.xml-cml.org/schema\">\n <molecule id=\"m1\">\n"
          "  <atomArray>\n";
    int index = 1;
    for (const SampleAtom& a : Ethanol)
        text += Format("   <atom id=\"a%d\" elementType=\"%s\" x3=\"%.4f\" y3=\"%.4f\" z3=\"%.4f\"/>\n",
            index++, a.symbol, a.x, a.y, a.z);
    text += "  </atomArray>\n  <bondArray>\n";
    for (const auto& b : EthanolBonds)
        text += Format("   <bond atomRefs2=\"a%d a%d\" order=\"1\"/>\n", b[0], b[1]);
    return text + "  </bondArray>\n </molecule>\n</cml>\n";
}

std::string EthanolCmlArrays()
{
    // The compact form of CML: parallel lists in attributes, where entries at the same position
    // belong to the same atom or bond. The blank goes before every entry but the first, so no list
    // begins or ends with one.
    std::string ids, symbols, x, y, z, first, second;
    int index = 1;
    for (const SampleAtom& a : Ethanol) {
        ids += Format("%sa%d", index > 1 ? " " : "", index);
        symbols += Format("%s%s", index > 1 ? " " : "", a.symbol);
        x += Format("%s%.4f", index > 1 ? " " : "", a.x);
        y += Format("%s%.4f", index > 1 ? " " : "", a.y);
        z += Format("%s%.4f", index > 1 ? " " : "", a.z);
        ++index;
    }
    for (const auto& b : EthanolBonds) {
        first += Format("%sa%d", first.empty() ? "" : " ", b[0]);
        second += Format("%sa%d", second.empty() ? "" : " ", b[1]);
    }
    return "<molecule>\n <atomArray atomID=\"" + ids + "\" elementType=\"" + symbols + "\"\n  x3=\"" + x
        + "\" y3=\"" + y + "\" z3=\"" + z + "\"/>\n <bondArray atomRef1=\"" + first + "\" atomRef2=\""
        + second + "\"/>\n</molecule>\n";
}

std::string EthanolOwnModel()
{
    // The rule, spelled out on its own: radii C 1.70, O 1.52, H 1.20; colours C and H WHITE,
    // O RED; centres less their mean, written so that the reader gets back the very float; the
    // lines in the order (first, second).
    double mean[3] = {};
    // The x values add up to -1.724, so their mean is about -0.1916 and the first carbon moves
    // from -1.213 to about -1.0214. The subtraction is done in double and rounded to float once.
    for (const SampleAtom& a : Ethanol) {
        mean[0] += a.x;
        mean[1] += a.y;
        mean[2] += a.z;
    }
    for (double& m : mean)
        m /= EthanolAtoms;
    std::string text = "; ethanol by the ball-model rule\n";
    int place = 1;
    for (const SampleAtom& a : Ethanol) {
        // The first letter is enough because the table holds C, O and H alone; an element such as
        // Cl would pass for carbon.
        const bool carbon = a.symbol[0] == 'C';
        const bool oxygen = a.symbol[0] == 'O';
        text += Format("ATOM %d %.17g %.17g %.17g %s %s\n", place++,
            static_cast<double>(static_cast<float>(a.x - mean[0])),
            static_cast<double>(static_cast<float>(a.y - mean[1])),
            static_cast<double>(static_cast<float>(a.z - mean[2])),
            carbon       ? "1.70"
                : oxygen ? "1.52"
                         : "1.20",
            oxygen ? "RED" : "WHITE");
    }
    std::vector<std::pair<int, int>> lines;
    // Sorting moves bond 2-3 from second place to fifth: 1-2, 1-4, 1-5, 1-6, 2-3, 2-7, 2-8, 3-9.
    // Models are compared line by line, so the order matters as much as the pairs.
    for (const auto& b : EthanolBonds)
        lines.emplace_back(std::min(b[0], b[1]), std::max(b[0], b[1]));
    std::sort(lines.begin(), lines.end());
    for (const auto& [first, second] : lines)
        text += Format("LINE %d %d\n", first, second);
    return text;
}

std::string Gzip(std::string_view text)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the packed text can have, so a single deflate call with
    // Z_FINISH can take the whole input and must report the end of the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    // zlib declares its input pointer without const, though deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case; total_out is what was really written, and it is
    // read before deflateEnd releases the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
