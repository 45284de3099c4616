// CML read as a stream: both generations of the format, libxml2 kept quiet, its first error
// reported, and documents built to exhaust memory or time refused or read in bounded memory.
#include "ImportTestSupport.h"

#include "import/Readers.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

// The tests feed documents built as strings to ReadCml, directly or through ImportedModel, and
// check the model, the error text and the error line. The first builders write ethanol in the two
// layouts of the older format, one element per value and whole columns of values, so that both can
// be compared with the newer format. CountedMemory puts itself in the place of libxml2's allocator
// for as long as an object of it lives, which lets tests measure the peak or make allocations
// fail. The last test points file descriptor 2 at a temporary file and has to point it back before
// it ends.
std::string Cml1Elements()
{
    std::string text = "<?xml version=\"1.0\"?>\n<molecule id=\"m\">\n <atomArray>\n";
    // Ids count from 1, and the bond loop prints b[0] and b[1] without a shift, so EthanolBonds
    // has to count its atoms from 1 too.
    int index = 1;
    char line[512];
    for (const SampleAtom& a : Ethanol) {
        std::snprintf(line, sizeof line,
            "  <atom id=\"a%d\">\n   <string builtin=\"elementType\">%s</string>\n"
            "   <float builtin=\"x3\">%.4f</float>\n   <float builtin=\"y3\">%.4f</float>\n"
            "   <float builtin=\"z3\">%.4f</float>\n  </atom>\n",
            index++, a.symbol, a.x, a.y, a.z);
        text += line;
    }
    text += " </atomArray>\n <bondArray>\n";
    for (const auto& b : EthanolBonds) {
        std::snprintf(line, sizeof line,
            "  <bond id=\"b\"><string builtin=\"atomRef\">a%d</string><string "
            "builtin=\"atomRef\">a%d</string>"
            "<string builtin=\"order\">1</string></bond>\n",
            b[0], b[1]);
        text += line;
    }
    return text + " </bondArray>\n</molecule>\n";
}

// Writes each property as one list, so an atom is whatever stands at the same position in every
// list: the second id belongs to the second symbol, x, y and z. Bonds work the same way over two
// lists that are both named atomRef, so a bond from 1 to 2 puts a1 in the first and a2 in the
// second. No bond order is written here, unlike in Cml1Elements.
std::string Cml1Arrays()
{
    std::string ids, symbols, x, y, z, first, second;
    char number[64];
    int index = 1;
    for (const SampleAtom& a : Ethanol) {
        // Chosen before index++ on the next line: the first atom sees 1 and gets no blank, the
        // later ones get one, so no list starts with a separator.
        const char* gap = index > 1 ? " " : "";
        ids.append(gap).append("a").append(std::to_string(index++));
        symbols.append(gap).append(a.symbol);
        std::snprintf(number, sizeof number, "%s%.4f", gap, a.x);
        x += number;
        std::snprintf(number, sizeof number, "%s%.4f", gap, a.y);
        y += number;
        std::snprintf(number, sizeof number, "%s%.4f", gap, a.z);
        z += number;
    }
    for (const auto& b : EthanolBonds) {
        first.append(first.empty() ? "a" : " a").append(std::to_string(b[0]));
        second.append(second.empty() ? "a" : " a").append(std::to_string(b[1]));
    }
    return "<molecule>\n <atomArray>\n  <stringArray builtin=\"atomId\">" + ids
        + "</stringArray>\n  <stringArray builtin=\"elementType\">" + symbols
        + "</stringArray>\n  <floatArray builtin=\"x3\">" + x + "</floatArray>\n  <floatArray builtin=\"y3\">"
        + y + "</floatArray>\n  <floatArray builtin=\"z3\">" + z
        + "</floatArray>\n </atomArray>\n <bondArray>\n" + "  <stringArray builtin=\"atomRef\">" + first
        + "</stringArray>\n  <stringArray builtin=\"atomRef\">" + second
        + "</stringArray>\n </bondArray>\n</molecule>\n";
}

TEST(Cml, VersionOneGivesTheSameModelAsVersionTwo)
{
    ImportedModel two;
    ASSERT_EQ(two.Read(EthanolCmlElements(), "x.cml"), 0) << two.host.message;
    for (const std::string& text : { Cml1Elements(), Cml1Arrays() }) {
        ImportedModel one;
        ASSERT_EQ(one.Read(text, "x.cml"), 0) << one.host.message << "\n" << text;
        // The first 60 characters label a failure and tell the two texts apart, since one starts
        // with an XML declaration and the other with the molecule.
        ExpectSameModel(one.model, two.model, text.substr(0, 60));
    }
}

// From the first `from` to the end of the first `to` after it.
std::string Between(const std::string& text, std::string_view from, std::string_view to)
{
    // Both marks have to be in the text. Without the first, start is npos and substr throws
    // std::out_of_range.
    const std::size_t start = text.find(from);
    return text.substr(start, text.find(to, start) + to.size() - start);
}

TEST(Cml, TheFirstMoleculeWinsOverAnAtomArrayBeforeIt)
{
    // A stray atomArray with its bonds before the first molecule: the molecule's atoms and bonds
    // are read, not the stray's.
    const std::string text
        = "<cml><list><atomArray><atom id=\"s1\" elementType=\"Fe\" x3=\"0\" y3=\"0\" z3=\"0\"/>"
          "</atomArray><bondArray/></list>\n"
        + Between(EthanolCmlElements(), "<molecule", "</molecule>") + "</cml>\n";
    Structure structure;
    ReadProblem problem;
    ASSERT_TRUE(ReadCml(text, structure, problem)) << problem.text;
    // The stray array holds a single iron atom, so each wrong choice shows: reading it alone gives
    // 1 atom, reading both gives 10, and iron in front would make the first element 26 instead of
    // 6.
    EXPECT_EQ(structure.atoms.Size(), 9u);
    EXPECT_EQ(structure.bonds.Size(), 8u);
    EXPECT_EQ(structure.atoms[0].element, 6);
}

// libxml2's allocations, counted (and failed past a budget), through its own allocator hooks.
struct CountedMemory {
    // Static because libxml2's hooks are plain functions without a context pointer. All objects
    // therefore share these counts, and only one should live at a time. The default budget of
    // SIZE_MAX refuses nothing, as no sum can exceed it.
    static inline std::size_t inUse = 0, peak = 0, budget = SIZE_MAX;
    // Counts the block's usable size, which can be more than was asked for. Remove can read the
    // same figure from the pointer alone, so no size has to be stored beside the block.
    static void Add(void* p)
    {
        if (p == nullptr)
            return;
        inUse += malloc_usable_size(p);
        peak = std::max(peak, inUse);
    }
    static void Remove(void* p)
    {
        const std::size_t size = p != nullptr ? malloc_usable_size(p) : 0;
        // Stops at zero because libxml2 may free a block it took before the hooks were set. Such a
        // block was never added, and the unsigned subtraction would wrap to a huge count.
        inUse = size > inUse ? 0 : inUse - size;
    }
    static void* Malloc(std::size_t size)
    {
        if (inUse + size > budget)
            return nullptr;
        void* p = std::malloc(size);
        Add(p);
        return p;
    }
    static void* Realloc(void* old, std::size_t size)
    {
        // The new size is added on top of the old block, which is still counted: under a budget of
        // 4096, growing 1500 bytes to 3000 is refused. The old block stays valid and counted then,
        // as realloc promises on failure.
        if (inUse + size > budget)
            return nullptr;
        // Has to come before realloc, which may free the old block, after which its size can no
        // longer be asked for. If realloc fails, the old block still exists and is added back.
        Remove(old);
        void* p = std::realloc(old, size);
        Add(p != nullptr ? p : old);
        return p;
    }
    static void Free(void* p)
    {
        Remove(p);
        std::free(p);
    }
    // Goes through Malloc, so copied strings count towards the peak and fall under the budget as
    // well.
    static char* Strdup(const char* text)
    {
        const std::size_t size = std::strlen(text) + 1;
        auto* copy = static_cast<char*>(Malloc(size));
        if (copy != nullptr)
            std::memcpy(copy, text, size);
        return copy;
    }

    // The current hooks are fetched before they are replaced, so the destructor can restore them.
    // The counts start from zero for each object, but the budget is left as it is; a test sets it
    // itself.
    CountedMemory()
    {
        xmlMemGet(&savedFree, &savedMalloc, &savedRealloc, &savedStrdup);
        inUse = peak = 0;
        xmlMemSetup(&Free, &Malloc, &Realloc, &Strdup);
    }
    // Also lifts the budget, so a limit set by one test or one loop pass does not carry over into
    // the next.
    ~CountedMemory()
    {
        xmlMemSetup(savedFree, savedMalloc, savedRealloc, savedStrdup);
        budget = SIZE_MAX;
    }
    xmlFreeFunc savedFree = nullptr;
    xmlMallocFunc savedMalloc = nullptr;
    xmlReallocFunc savedRealloc = nullptr;
    xmlStrdupFunc savedStrdup = nullptr;
};

std::string Repeat(std::string_view piece, int times)
{
    std::string text;
    // Reserved in one go, so a million pieces do not make the string grow step by step. A negative
    // count would turn into a huge size in the cast.
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The filler is 1,000,000 elements of 10 characters, about 10 MB. substr(22) cuts off the XML
// declaration and its newline, 21 + 1 characters, because a declaration may stand only at the very
// start of a document.
TEST(Cml, AMillionOtherElementsAreReadInBoundedMemory)
{
    // As a tree, this costs libxml2 some hundred MB; read as a stream, what one molecule needs.
    const std::string text
        = "<cml>" + Repeat("<x a=\"1\"/>", 1'000'000) + EthanolCmlElements().substr(22) + "</cml>";
    Structure structure;
    ReadProblem problem;
    {
        // The inner block ends the counting before the results are checked. A failing ASSERT_TRUE
        // returns from the test, and the destructor still restores the hooks.
        const CountedMemory counted;
        ASSERT_TRUE(ReadCml(text, structure, problem)) << problem.text;
        // 4 << 20 is 4,194,304 bytes, less than half of the text itself, so even one full copy of
        // the input inside libxml2 would break the limit.
        EXPECT_LT(CountedMemory::peak, std::size_t { 4 } << 20) << "bytes at the peak";
    }
    EXPECT_EQ(structure.atoms.Size(), 9u);
    EXPECT_EQ(structure.bonds.Size(), 8u);
}

TEST(Cml, BombsFailFastWithABoundedMessage)
{
    // Each entity names the one before it ten times, so a0 is 2 characters, a1 is 20 and a20 would
    // be 2 times 10 to the power of 20. The text itself stays tiny.
    std::string laughs = "<!DOCTYPE m [<!ENTITY a0 \"ha\">";
    for (int i = 1; i <= 20; ++i)
        laughs.append("<!ENTITY a")
            .append(std::to_string(i))
            .append(" \"")
            .append(Repeat("&a" + std::to_string(i - 1) + ";", 10))
            .append("\">");
    laughs += "]>\n<molecule><atomArray><atom id=\"&a20;\" elementType=\"C\" x3=\"0\" y3=\"0\" z3=\"0\"/>"
              "</atomArray></molecule>";
    std::string attributes = "<molecule><atomArray>\n<atom";
    // Every name is different, a0 to a199999, so the document is not refused for a repeated
    // attribute before the limit on their number is reached.
    for (int i = 0; i < 200'000; ++i)
        attributes.append(" a").append(std::to_string(i)).append("=\"\"");
    attributes += "/></atomArray></molecule>";
    // Messages are compared whole, so the two that carry libxml2's own wording depend on the
    // installed library keeping it.
    const struct {
        const char* what;
        std::string text;
        const char* message;
        std::int64_t line;
    } rows[] = {
        { "deep nesting", Repeat("<a>", 100'000),
            "XML: Excessive depth in document: 256 use XML_PARSE_HUGE option", 1 },
        { "entity expansion", laughs, "XML: Detected an entity reference loop", 2 },
        { "many attributes", attributes, "an element with more than 1000 attributes", 2 },
    };
    for (const auto& row : rows) {
        Structure structure;
        ReadProblem problem;
        EXPECT_FALSE(ReadCml(row.text, structure, problem)) << row.what;
        EXPECT_STREQ(problem.text, row.message) << row.what;
        EXPECT_EQ(problem.line, row.line) << row.what;
    }
}

TEST(Cml, RunningOutOfMemoryIsSaidAsSuch)
{
    const std::string text = EthanolCmlElements();
    // A budget of 0 refuses the first request already, while 4096 and 20000 let the reader get
    // further before memory runs out. All three have to end in the same message.
    for (const std::size_t budget : { std::size_t { 0 }, std::size_t { 4096 }, std::size_t { 20000 } }) {
        Structure structure;
        ReadProblem problem;
        const CountedMemory counted;
        // Limits only what passes through libxml2's hooks; strings and the test framework allocate
        // as usual while it is in force.
        CountedMemory::budget = budget;
        EXPECT_FALSE(ReadCml(text, structure, problem)) << budget;
        EXPECT_STREQ(problem.text, "not enough memory to read the document") << budget;
    }
}

TEST(Cml, LibXmlPrintsNothingOnStandardError)
{
    // Each text is wrong in another way: bytes invalid in the declared encoding, an unknown
    // encoding, bytes that are no UTF-8, a prefix bound to an empty namespace, and an end tag that
    // does not match.
    const std::string texts[] = {
        "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><molecule>\xff\xfe\xff</molecule>",
        "<?xml version=\"1.0\" encoding=\"bogus\"?><molecule/>",
        "<molecule>\xff\xfe</molecule>",
        "<molecule xmlns:a=\"x\"><a:b xmlns:a=\"\"/></molecule>",
        "<molecule>\n<atomArray>\n</molecule>",
    };
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    // Anything still buffered belongs to the real standard error and must leave before the
    // descriptor is switched, or it would be counted as libxml2's output.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    for (const std::string& text : texts) {
        Structure structure;
        ReadProblem problem;
        // EXPECT and not ASSERT, because an early return from here would leave descriptor 2
        // pointing at the temporary file for the rest of the run.
        EXPECT_FALSE(ReadCml(text, structure, problem));
        EXPECT_NE(problem.text[0], '\0');
    }
    // Pushes buffered output into the capture file while descriptor 2 still leads there; after the
    // switch back it would be missed.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Descriptors made by dup2 share one file offset, so the position of capture moves with
    // whatever was written through descriptor 2, and 0 means nothing was.
    EXPECT_EQ(std::ftell(capture), 0L) << "libxml2 wrote on standard error";
    std::fclose(capture);
}

} // namespace
