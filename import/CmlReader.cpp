// CML through libxml2's streaming reader: the document is read node by node and only what the
// structure needs is kept, so a document of millions of other elements costs no more memory
// than a small one, and reading stops once the molecule's atoms and bonds are over.
//
// Network access is off, external DTDs and entities are not loaded (libxml2's defaults, and
// NONET on top), and libxml2 bounds nesting depth and entity expansion by itself. What it would
// print goes to a handler here instead of standard error; the first error is the one reported.
//
// Both CML 2 (attributes: elementType, x3, atomRefs2, ...) and CML 1 (child elements: <string
// builtin="elementType">, <float builtin="x3">, <stringArray builtin="atomRef">, ...) are read.
// A bondArray counts when it follows the atomArray within the same parent element.
#include "import/Elements.h"
#include "import/Readers.h"
#include "import/TextLines.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// libxml2 checks each attribute against all earlier ones of its element, so an element with a
// huge number of them costs quadratic time before any limit here could apply; CML needs a few.
constexpr std::size_t MaxAttributesPerElement = 1000;

// Lets a unique_ptr own the reader, so each return path of ReadCml frees it.
struct ReaderFree {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// The first error libxml2 raises while reading, in place of its printing.
struct ErrorCatcher {
    bool caught = false;
    bool outOfMemory = false;
    std::int64_t line = 0;
    char text[120] = {};
};

// Errors can come more than once for one document, so the catcher keeps the first text and line
// but goes on watching for memory failures: outOfMemory may be set by a later error than the one
// whose text is kept.
void CatchError(void* context, const xmlError* error)
{
    auto* catcher = static_cast<ErrorCatcher*>(context);
    if (error == nullptr || error->level == XML_ERR_WARNING)
        return;
    // libxml2's messages end with a line break; without memory it may have none at all.
    std::string_view message = error->message != nullptr ? std::string_view(error->message) : "";
    // The prefix compared is exactly 24 characters long, the length given to substr; changing the
    // wording means changing the number too.
    if (error->code == XML_ERR_NO_MEMORY || message.empty()
        || message.substr(0, 24) == "Memory allocation failed")
        catcher->outOfMemory = true;
    if (catcher->caught)
        return;
    catcher->caught = true;
    catcher->line = error->line;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.remove_suffix(1);
    // One byte is held back for the terminator, so at most 119 characters of a message survive and
    // a longer one is cut. XmlFailure prints the text with %s and relies on that terminator.
    const std::size_t n = std::min(message.size(), sizeof catcher->text - 1);
    std::memcpy(catcher->text, message.data(), n);
    catcher->text[n] = '\0';
}

// Adapts CatchError to the callback signature libxml2 calls. It serves both as the thread's
// handler and as the reader's own, with the ErrorCatcher as context in either case.
void StructuredCatch(void* context, xmlErrorPtr error) { CatchError(context, error); }
void IgnoreGeneric(void*, const char*, ...) { }

// Routes this thread's libxml2 errors to a catcher while it lives (libxml2 keeps these per thread).
class QuietErrors {
public:
    // The current handlers are saved in the initialisers, before the body replaces them; the
    // catcher is held by address and so must outlive this object.
    explicit QuietErrors(ErrorCatcher& catcher)
        : generic_(xmlGenericError)
        , genericContext_(xmlGenericErrorContext)
        , structured_(xmlStructuredError)
        , structuredContext_(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, &IgnoreGeneric);
        xmlSetStructuredErrorFunc(&catcher, &StructuredCatch);
    }
    // Puts back the handlers found at construction, so a caller's own libxml2 error handling works
    // as before once the reading ends, on failure paths as well.
    ~QuietErrors()
    {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    // A copy would restore the saved handlers a second time, possibly over ones set in between.
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

// The line of the first element with more attributes than MaxAttributesPerElement, 0 for none.
// Markup is scanned as XML lays it out: comments, CDATA, processing instructions and quoted
// values are passed over whole.
std::int64_t CrowdedElementLine(std::string_view text)
{
    std::int64_t line = 1;
    std::size_t i = 0;
    // Moves i past the next occurrence of end and counts the line breaks on the way. Without one,
    // it moves to the end of the text, which ends the scan.
    auto skipTo = [&](std::string_view end) {
        const std::size_t found = text.find(end, i);
        const std::size_t stop = found == std::string_view::npos ? text.size() : found + end.size();
        line += std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
            text.begin() + static_cast<std::ptrdiff_t>(stop), '\n');
        i = stop;
    };
    while (i < text.size()) {
        const std::size_t open = text.find('<', i);
        if (open == std::string_view::npos)
            break;
        // The line count has to follow every jump of i, so the text between two tags is counted
        // here before i moves to the next one.
        line += std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
            text.begin() + static_cast<std::ptrdiff_t>(open), '\n');
        i = open;
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            skipTo("-->");
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            skipTo("]]>");
            continue;
        }
        if (rest.substr(0, 2) == "<?") {
            skipTo("?>");
            continue;
        }
        // The line is noted at the opening bracket, because a tag may run over many lines and the
        // report should point at its start.
        const std::int64_t tagLine = line;
        // Attributes are counted by the equals signs outside quotes, so a="x=y" b="z" counts as 2.
        // The 1001st sign in one tag makes the function return.
        std::size_t equals = 0;
        ++i;
        // An opening bracket also ends the tag: it is left unread for the outer loop, which starts
        // a new tag and a new count there.
        while (i < text.size() && text[i] != '>' && text[i] != '<') {
            const char c = text[i];
            if (c == '\n')
                ++line;
            if (c == '"' || c == '\'') {
                // Jumps from the opening quote to just past the matching one, so brackets and
                // equals signs inside a value have no effect. An unclosed quote puts i beyond the
                // end of the text, which both loops take as their end.
                const std::size_t close = text.find(c, i + 1);
                const std::size_t stop = close == std::string_view::npos ? text.size() : close;
                line += std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                    text.begin() + static_cast<std::ptrdiff_t>(stop), '\n');
                i = stop + 1;
                continue;
            }
            if (c == '=' && ++equals > MaxAttributesPerElement)
                return tagLine;
            ++i;
        }
    }
    return 0;
}

std::string_view View(const xmlChar* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// An attribute of the current element, empty when absent; valid until the reader moves on.
std::string_view Attribute(const xmlNode* node, std::string_view name)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return {};
    // The comparison uses the local name, without any namespace prefix. The search ends at the
    // first attribute of that name, whether or not its value can be used.
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (View(attribute->name) != name)
            continue;
        const xmlNode* value = attribute->children;
        // The view points straight into the node, which works only when the value is one single
        // text node. An empty value has no child node and so reads the same as an absent
        // attribute.
        if (value != nullptr && value->type == XML_TEXT_NODE && value->next == nullptr)
            return View(value->content);
        return {};
    }
    return {};
}

// Text kept for later: offsets into one buffer, which may move as it grows.
struct Span {
    // Offsets stay right when the buffer moves, where pointers would not. They are 32 bits wide,
    // which is why Keep refuses to let the buffer grow past UINT32_MAX.
    std::uint32_t start = 0, size = 0;
};

// The CML 1 children of an atom or bond, and the array-form values of an atomArray or bondArray.
enum Field { ElementField, X3, Y3, Z3, X2, Y2, IdField, ChargeField, FieldCount };

std::int8_t ClampCharge(std::int64_t charge)
{
    // The result must fit a signed byte, and the range is symmetric: 300 becomes 127 and -300
    // becomes -127.
    return static_cast<std::int8_t>(std::clamp<std::int64_t>(charge, -127, 127));
}

// CML bond orders: 1 2 3 (or S D T), A for aromatic.
std::uint8_t BondOrder(std::string_view order)
{
    // Element text from CML 1 arrives with its surrounding blanks, so they are trimmed before the
    // exact comparisons below. Anything unknown, empty text included, gives 0 and is not an error:
    // "1.5" gives 4, "5" gives 0.
    order = Trim(order);
    if (order == "1" || order == "S" || order == "s")
        return 1;
    if (order == "2" || order == "D" || order == "d")
        return 2;
    if (order == "3" || order == "T" || order == "t")
        return 3;
    if (order == "A" || order == "a" || order == "1.5")
        return 4;
    return 0;
}

// A bond as it was read, with its ends still as ids. ResolveBonds turns them into atom indices
// after the reading has stopped; the line is kept so that an error found that late can still point
// at its source.
struct PendingBond {
    Span a, b;
    std::uint8_t order;
    std::int64_t line;
};

// Links an id in the kept text to an atom's index. Atoms left out are entered too, so that
// ResolveBonds can tell a bond to one of them, which it drops, from a bond to an unknown id, which
// is an error.
struct AtomRef {
    Span id;
    std::int32_t index; // -1 for an atom left out
};

// A state machine driven by element depth. Run pulls nodes and Step hands each to the part in
// force: the search for an atomArray, InAtomArray, or AfterAtomArray. Atoms go into the structure
// as they are completed, while bonds wait in bonds_ until ResolveBonds. The depth of the first
// atomArray is the yardstick for everything that follows it.
class CmlStream {
public:
    CmlStream(xmlTextReader* reader, Structure& structure, ReadProblem& problem)
        : reader_(reader)
        , structure_(structure)
        , problem_(problem)
    {
    }

    // Reads to the end of what the structure needs; false with the problem said.
    bool Run(const ErrorCatcher& catcher)
    {
        // The loop ends in three ways: a parse error, the end of the document, or Step setting
        // done. After done the rest is not parsed, so a malformed tail behind the molecule goes
        // unreported.
        for (;;) {
            const int status = xmlTextReaderRead(reader_);
            if (status < 0)
                return XmlFailure(catcher);
            if (status == 0)
                break;
            bool done = false;
            if (!Step(done))
                return false;
            if (done)
                break;
        }
        // Reached both when the document ended without an atomArray and when the first molecule
        // closed without one.
        if (!haveAtoms_)
            return Fail(problem_, 0, "no atomArray");
        return ResolveBonds();
    }

private:
    bool XmlFailure(const ErrorCatcher& catcher)
    {
        // Memory is checked first, since the flag may come from a later error than the text in the
        // catcher, and that text would then name the wrong cause.
        if (catcher.outOfMemory)
            return Fail(problem_, catcher.line, "not enough memory to read the document");
        if (!catcher.caught)
            return Fail(problem_, 0, "not a well-formed XML document");
        return Fail(problem_, catcher.line, "XML: %s", catcher.text);
    }

    // The line of the node the reader stands on, for error messages; 0 when there is no such node.
    std::int64_t Line() const
    {
        const xmlNode* node = xmlTextReaderCurrentNode(reader_);
        return node != nullptr ? static_cast<std::int64_t>(xmlGetLineNo(node)) : 0;
    }

    // Copies text to the end of the kept text; text may lie in it already (it may move as it grows).
    bool Keep(std::string_view text, Span& span)
    {
        const std::size_t start = kept_.Size();
        // When the source lies in the buffer itself, its offset is noted before Resize, because
        // afterwards the old pointer may be dangling. The copy then starts from the same offset in
        // the new place.
        const bool inside
            = !text.empty() && text.data() >= kept_.Data() && text.data() < kept_.Data() + start;
        const std::size_t from = inside ? static_cast<std::size_t>(text.data() - kept_.Data()) : 0;
        // The limit is tested before Resize so that both numbers of the span fit 32 bits.
        // Exceeding it is reported like a failed allocation.
        if (start + text.size() > UINT32_MAX || !kept_.Resize(start + text.size()))
            return Fail(problem_, Line(), "not enough memory to read the document");
        if (!text.empty())
            std::memmove(kept_.Data() + start, inside ? kept_.Data() + from : text.data(), text.size());
        span = { static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(text.size()) };
        return true;
    }
    // The view is good only until the next Keep or Reserve, which may move the buffer. Store the
    // Span and ask again rather than holding the view across such a call.
    std::string_view Kept(Span span) const { return { kept_.Data() + span.start, span.size }; }

    // Forgets what a stray atomArray before the first molecule gave.
    void Restart()
    {
        // The caller's structure is held by reference, so it is emptied by assigning a fresh one,
        // and the format set in ReadCml has to be set again. Resetting haveAtoms_ and
        // atomArrayDepth_ lets the molecule's own atomArray be taken as the first. moleculeDepth_
        // is left to Step, which sets it right after this call.
        Structure fresh;
        structure_ = std::move(fresh);
        structure_.format = StructureFormat::Cml;
        refs_.Clear();
        bonds_.Clear();
        kept_.Clear();
        haveAtoms_ = false;
        atomArrayDepth_ = -1;
        inAtom_ = false;
        haveBondArray_ = inBondArray_ = inBond_ = false;
        bondRefs_ = arrayRefs_ = 0;
        bondArrayRefs_[0] = bondArrayRefs_[1] = bondArrayOrders_ = {};
        collecting_ = false;
        strayOver_ = false;
        ClearFields();
    }

    // Handles one node; false means a problem has been reported, and done means nothing more is
    // needed. The order matters: openings come first, then the part in force, then the closings,
    // because an empty element is opened and closed within one call.
    bool Step(bool& done)
    {
        const int type = xmlTextReaderNodeType(reader_);
        const int depth = xmlTextReaderDepth(reader_);
        const std::string_view name = View(xmlTextReaderConstLocalName(reader_));
        const bool start = type == XML_READER_TYPE_ELEMENT;
        // The reader gives no end node for an empty element such as <atom id="a1"/>, so it counts
        // as start and end at once. Without this, such an atom would never be added.
        const bool end
            = type == XML_READER_TYPE_END_ELEMENT || (start && xmlTextReaderIsEmptyElement(reader_) == 1);
        const xmlNode* node = start ? xmlTextReaderCurrentNode(reader_) : nullptr;

        // One element's text can come as several nodes, for example around a CDATA section, so
        // pieces are appended until the element ends. Text outside a collected element is skipped.
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA
            || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (collecting_ && !AppendText(View(xmlTextReaderConstValue(reader_))))
                return false;
            return true;
        }

        // Only the first molecule to open is noted; one nested in it does not change
        // moleculeDepth_. If atoms have already been read, they came from outside any molecule and
        // are dropped in favour of this one.
        if (start && name == "molecule" && moleculeDepth_ < 0) {
            if (haveAtoms_)
                Restart();
            moleculeDepth_ = depth;
            if (!SetTitle(Attribute(node, "title")))
                return false;
        }
        // Only a direct child of the molecule counts, not the name of something deeper, and only
        // while no title is set, so a title attribute wins over it.
        if (start && name == "name" && moleculeDepth_ >= 0 && depth == moleculeDepth_ + 1
            && structure_.title.Empty() && !haveAtoms_)
            BeginText(TitleText, "");

        // The first atomArray: inside the first molecule, or anywhere while none has been seen.
        if (start && name == "atomArray" && !haveAtoms_ && atomArrayDepth_ < 0
            && (moleculeDepth_ < 0 || depth > moleculeDepth_)) {
            // Setting the depth makes the following nodes go to InAtomArray. The atomArray's own
            // start node does not go there; its attributes are read here as possible columns.
            atomArrayDepth_ = depth;
            atomLine_ = Line();
            ClearFields();
            if (!ReadAtomArrayAttributes(node))
                return false;
        } else if (atomArrayDepth_ >= 0 && !haveAtoms_) {
            if (!InAtomArray(name, depth, start, end, node))
                return false;
        } else if (haveAtoms_ && !strayOver_) {
            if (!AfterAtomArray(name, depth, start, end, node, done))
                return false;
        }

        // Tested after the branches above, so an atomArray written as one empty element with its
        // columns in attributes is opened and finished in the same call.
        if (end && depth == atomArrayDepth_ && name == "atomArray" && !haveAtoms_) {
            if (!FinishAtomArray())
                return false;
            haveAtoms_ = true;
            // An atomArray at the top has no siblings to hold the bonds.
            done = depth == 0;
        }
        // Must follow the calls that may start collecting: an empty child begins and ends its text
        // in this same call, and would otherwise stay open.
        if (end && collecting_ && depth == textDepth_)
            return EndText();
        // Only the first molecule is read.
        if (end && moleculeDepth_ >= 0 && depth == moleculeDepth_ && name == "molecule")
            done = true;
        return true;
    }

    // --- text of CML 1 children, and a molecule's <name> ---

    enum TextKind { TitleText, AtomFieldText, AtomArrayText, BondRefText, BondOrderText, BondArrayText };

    // Starts collecting the text of the current element; whatever the buffer held before is
    // discarded. The depth is noted so that Step can recognise the matching end, and text of
    // elements nested deeper is appended as well.
    void BeginText(TextKind kind, std::string_view builtin)
    {
        collecting_ = true;
        textKind_ = kind;
        textDepth_ = xmlTextReaderDepth(reader_);
        text_.Clear();
        builtin_ = Trim(builtin);
        if (xmlTextReaderIsEmptyElement(reader_) == 1)
            textDepth_ = xmlTextReaderDepth(reader_); // ends at once, with no text
    }

    bool AppendText(std::string_view text)
    {
        const std::size_t before = text_.Size();
        if (!text_.Resize(before + text.size()))
            return Fail(problem_, Line(), "not enough memory to read the document");
        if (!text.empty())
            std::memcpy(text_.Data() + before, text.data(), text.size());
        return true;
    }

    // Maps a CML 1 builtin name to its Field, or -1 for one that is not used. The names must stand
    // in the order of the enum, and three spellings lead to the id.
    static int FieldOf(std::string_view builtin)
    {
        static constexpr std::string_view Names[FieldCount]
            = { "elementType", "x3", "y3", "z3", "x2", "y2", "atomId", "formalCharge" };
        for (int f = 0; f < FieldCount; ++f) {
            if (builtin == Names[f])
                return f;
        }
        return builtin == "atomID" || builtin == "id" ? IdField : -1;
    }

    // Runs at the end tag of the collected element and stores its text where the kind says. The
    // text is copied with Keep because text_ is reused for the next element.
    bool EndText()
    {
        collecting_ = false;
        const std::string_view text(text_.Data(), text_.Size());
        switch (textKind_) {
        case TitleText:
            return SetTitle(text);
        case AtomFieldText:
        case AtomArrayText: {
            const int field = FieldOf(builtin_);
            if (field >= 0 && !Keep(text, fields_[field]))
                return false;
            // For an unknown builtin this ORs false into slot 0, which changes nothing.
            hasField_[field >= 0 ? field : 0] |= field >= 0;
            return true;
        }
        case BondRefText:
            // Only two ends have a slot, but the count goes on, so a bond with three atomRef
            // children ends with 3 and is refused when it closes.
            if (bondRefs_ < 2 && !Keep(Trim(text), bondRef_[bondRefs_]))
                return false;
            ++bondRefs_;
            return true;
        case BondOrderText:
            bondOrder_ = BondOrder(text);
            return true;
        case BondArrayText:
            // The first atomRef column holds the first ends and the second one the second ends, by
            // order of appearance. Further ones are ignored.
            if (builtin_ == "atomRef") {
                if (arrayRefs_ < 2 && !Keep(text, bondArrayRefs_[arrayRefs_]))
                    return false;
                ++arrayRefs_;
            } else if (builtin_ == "order" && !Keep(text, bondArrayOrders_)) {
                return false;
            }
            return true;
        }
        return true;
    }

    bool SetTitle(std::string_view text)
    {
        // The first title that is not blank stays; a later call leaves it alone and still
        // succeeds.
        text = Trim(text);
        if (text.empty() || !structure_.title.Empty())
            return true;
        if (!structure_.title.Resize(text.size()))
            return Fail(problem_, Line(), "not enough memory to read the document");
        std::memcpy(structure_.title.Data(), text.data(), text.size());
        // Line breaks and tabs become blanks one for one, so the title stays on one line and its
        // length does not change.
        for (char& c : structure_.title)
            c = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
        return true;
    }

    // --- atoms ---

    void ClearFields()
    {
        // Clears only the spans and flags; the text they pointed to stays in kept_.
        for (int f = 0; f < FieldCount; ++f) {
            fields_[f] = {};
            hasField_[f] = false;
        }
    }

    // The field's text: a CML 2 attribute of the element, else a CML 1 child's text.
    std::string_view FieldText(int field, std::string_view attribute) const
    {
        return !attribute.empty() ? attribute : hasField_[field] ? Kept(fields_[field]) : std::string_view();
    }

    bool ReadAtomArrayAttributes(const xmlNode* node)
    {
        // Indexed by Field, so the order must match the enum. Here the ids are under atomID, while
        // a single atom has them under id.
        static constexpr const char* Names[FieldCount]
            = { "elementType", "x3", "y3", "z3", "x2", "y2", "atomID", "formalCharge" };
        for (int f = 0; f < FieldCount; ++f) {
            const std::string_view value = Attribute(node, Names[f]);
            if (!value.empty()) {
                if (!Keep(value, fields_[f]))
                    return false;
                hasField_[f] = true;
            }
        }
        return true;
    }

    bool InAtomArray(std::string_view name, int depth, bool start, bool end, const xmlNode* node)
    {
        // The atom is only opened here and added at its end, since CML 1 children may still supply
        // values. Its attributes are copied to the kept text until then.
        if (start && depth == atomArrayDepth_ + 1 && name == "atom") {
            inAtom_ = true;
            atomLine_ = Line();
            // Spans of the previous atom must go, or a value missing here would be taken over from
            // it.
            for (int f = 0; f < FieldCount; ++f)
                atomFields_[f] = {};
            static constexpr const char* Names[FieldCount]
                = { "elementType", "x3", "y3", "z3", "x2", "y2", "id", "formalCharge" };
            for (int f = 0; f < FieldCount; ++f) {
                const std::string_view value = Attribute(node, Names[f]);
                if (!value.empty() && !Keep(value, atomFields_[f]))
                    return false;
            }
            // The atom's own CML 1 children go to fields_ for the time of the atom.
            ClearFields();
        } else if (start && inAtom_ && depth == atomArrayDepth_ + 2) {
            BeginText(AtomFieldText, Attribute(node, "builtin"));
        } else if (start && depth == atomArrayDepth_ + 1 && !inAtom_) {
            // CML 1 arrays: <stringArray builtin="elementType">, <floatArray builtin="x3">.
            BeginText(AtomArrayText, Attribute(node, "builtin"));
        }
        if (end && inAtom_ && depth == atomArrayDepth_ + 1 && name == "atom") {
            inAtom_ = false;
            std::string_view values[FieldCount];
            for (int f = 0; f < FieldCount; ++f)
                values[f] = FieldText(f, Kept(atomFields_[f]));
            // Without this, the last atom's elementType child would look to FinishAtomArray like a
            // column, and that atom would be read a second time.
            ClearFields();
            return AddAtomFrom(values, atomLine_);
        }
        return true;
    }

    bool FinishAtomArray()
    {
        // An elementType column marks the array form. Otherwise the atoms have been added one by
        // one at their end tags, and only the ids remain to be sorted; an atomArray with no atoms
        // passes.
        if (hasField_[ElementField])
            return ReadArrayForm(atomLine_);
        return SortIds();
    }

    bool ReadArrayForm(std::int64_t line)
    {
        // The ids kept below come out of the columns: with room for all of them, the kept text
        // the columns lie in never moves.
        const std::size_t idBytes = hasField_[IdField] ? fields_[IdField].size : 0;
        // The size of the id column is an upper bound for this, since each id kept is a word of
        // that column.
        if (kept_.Size() + idBytes > UINT32_MAX || !kept_.Reserve(kept_.Size() + idBytes))
            return Fail(problem_, line, "not enough memory to read the document");
        // The views are taken only now, because the reservation itself may move the buffer.
        std::string_view columns[FieldCount];
        for (int f = 0; f < FieldCount; ++f)
            columns[f] = hasField_[f] ? Kept(fields_[f]) : std::string_view();
        // The x3 column alone decides between 3D and 2D. In the 2D case the z3 column is not read,
        // so AddAtomFrom sees no 3D value and takes x2 and y2.
        const bool three = !columns[X3].empty();
        std::size_t positions[FieldCount] = {};
        for (;;) {
            // The elementType column sets the number of atoms: each word is one atom, and one word
            // is taken from each other column in step with it. Surplus words elsewhere are
            // ignored.
            const std::string_view symbol = NextWord(columns[ElementField], positions[ElementField]);
            if (symbol.empty())
                break;
            std::string_view values[FieldCount];
            values[ElementField] = symbol;
            values[IdField] = NextWord(columns[IdField], positions[IdField]);
            values[ChargeField] = NextWord(columns[ChargeField], positions[ChargeField]);
            const int axes[3] = { three ? X3 : X2, three ? Y3 : Y2, Z3 };
            for (int k = 0; k < (three ? 3 : 2); ++k) {
                const std::string_view value = NextWord(columns[axes[k]], positions[axes[k]]);
                double unused = 0;
                if (!ParseCoordinateText(value, unused)) {
                    static constexpr const char* Names[] = { "x3", "y3", "z3", "x2", "y2" };
                    // Atoms left out are counted in, so the number matches the place in the
                    // columns: with 2 atoms stored and 1 left out, the next is atom 4.
                    return Fail(problem_, line, "atom %zu: %s holds no coordinate of at most 1e6",
                        structure_.atoms.Size() + static_cast<std::size_t>(structure_.leftOutAtoms) + 1,
                        Names[three ? k : 3 + k]);
                }
                values[axes[k]] = value;
            }
            if (!AddAtomFrom(values, line))
                return false;
        }
        return SortIds();
    }

    bool AddAtomFrom(const std::string_view (&values)[FieldCount], std::int64_t line)
    {
        double xyz[3] = {};
        // A single 3D value commits the atom to 3D, and then all three must parse; there is no
        // falling back to x2 and y2. A 2D atom gets z = 0. Atoms that will be left out are checked
        // as well.
        if (!values[X3].empty() || !values[Y3].empty() || !values[Z3].empty()) {
            if (!ParseCoordinateText(values[X3], xyz[0]) || !ParseCoordinateText(values[Y3], xyz[1])
                || !ParseCoordinateText(values[Z3], xyz[2]))
                return Fail(problem_, line, "x3, y3 and z3 must be numbers of at most 1e6");
        } else if (!ParseCoordinateText(values[X2], xyz[0]) || !ParseCoordinateText(values[Y2], xyz[1])) {
            return Fail(problem_, line, "an atom needs x3, y3, z3 (or x2, y2)");
        }
        const std::string_view symbol = Trim(values[ElementField]);
        const std::string_view id = Trim(values[IdField]);
        const bool none = IsNoElement(symbol);
        const int element = none ? 0 : FindElement(symbol, true);
        if (element == 0 && !none)
            return Fail(problem_, line, "elementType \"%s\" names no element", Shown(symbol).text);
        // The result of the parse below is ignored, so a missing or unreadable charge does not
        // reject the atom.
        std::int64_t charge = 0;
        (void)ParseInteger(values[ChargeField], charge);
        // Keeping the id may move the kept text that the values lie in: they are used up before.
        std::string_view keptId;
        if (!id.empty()) {
            // The current number of atoms is the index this atom will get, as it is added further
            // down. Nothing may add an atom in between.
            AtomRef ref { {}, none ? -1 : static_cast<std::int32_t>(structure_.atoms.Size()) };
            if (!Keep(id, ref.id) || !refs_.Push(ref))
                return Fail(problem_, line, "not enough memory");
            keptId = Kept(ref.id);
        }
        // A left-out atom is counted and its id is known, but it takes no index, so the stored
        // atoms stay numbered without gaps.
        if (none) {
            ++structure_.leftOutAtoms;
            return true;
        }
        std::uint32_t label = 0;
        if (!AddAtom(structure_, xyz[0], xyz[1], xyz[2], element, line, problem_))
            return false;
        // The label and the charge are pushed once per stored atom, so both arrays run parallel to
        // atoms. An atom without an id still gets a label, that of the empty name.
        if (!structure_.names.Intern(keptId, label) || !structure_.label.Push(label)
            || !structure_.formalCharge.Push(ClampCharge(charge)))
            return Fail(problem_, line, "not enough memory");
        return true;
    }

    bool SortIds()
    {
        // Sorted for the binary search in ResolveBonds. The sort is stable, so of several atoms
        // with the same id the first in the document stays in front, and that is the one bonds
        // find.
        std::stable_sort(refs_.begin(), refs_.end(),
            [this](const AtomRef& a, const AtomRef& b) { return Kept(a.id) < Kept(b.id); });
        return true;
    }

    // --- bonds ---

    bool AfterAtomArray(
        std::string_view name, int depth, bool start, bool end, const xmlNode* node, bool& done)
    {
        // The atomArray's parent closes: nothing further belongs to this molecule.
        if (end && depth == atomArrayDepth_ - 1) {
            // Outside any molecule, a molecule further on still wins: the rest is read for one.
            if (moleculeDepth_ < 0)
                strayOver_ = true;
            else
                done = true;
            return true;
        }
        // Only a sibling of the atomArray counts, and only the first one. hasBondTable is set on
        // opening, so an empty bondArray counts as a table too.
        if (start && depth == atomArrayDepth_ && name == "bondArray" && !haveBondArray_) {
            haveBondArray_ = inBondArray_ = true;
            structure_.hasBondTable = true;
            bondArrayLine_ = Line();
            const std::string_view firsts = Attribute(node, "atomRef1");
            if (!firsts.empty()) {
                // Both columns are taken as given here, even if atomRef2 is missing; its span is
                // then empty, and ArrayBonds reports the unequal numbers.
                if (!Keep(firsts, bondArrayRefs_[0]) || !Keep(Attribute(node, "atomRef2"), bondArrayRefs_[1])
                    || !Keep(Attribute(node, "order"), bondArrayOrders_))
                    return false;
                arrayRefs_ = 2;
            }
        } else if (inBondArray_ && start && depth == atomArrayDepth_ + 1 && name == "bond") {
            inBond_ = true;
            bondLine_ = Line();
            bondRefs_ = 0;
            // The order attribute is a starting value; an order child read later replaces it.
            bondOrder_ = BondOrder(Attribute(node, "order"));
            const std::string_view refs = Attribute(node, "atomRefs2");
            if (!refs.empty()) {
                std::size_t p = 0;
                const std::string_view a = NextWord(refs, p);
                const std::string_view b = NextWord(refs, p);
                // Exactly two ids are accepted: "a1 a2" passes, "a1" fails for want of a second
                // and "a1 a2 a3" on the third word.
                if (b.empty() || !NextWord(refs, p).empty())
                    return Fail(problem_, bondLine_, "a bond needs atomRefs2 with two atom ids");
                if (!Keep(a, bondRef_[0]) || !Keep(b, bondRef_[1]))
                    return false;
                bondRefs_ = 2;
            }
        } else if (inBond_ && start && depth == atomArrayDepth_ + 2) {
            const std::string_view builtin = Trim(Attribute(node, "builtin"));
            if (builtin == "atomRef" || builtin == "atomRefs2")
                BeginText(BondRefText, builtin);
            else if (builtin == "order")
                BeginText(BondOrderText, builtin);
        } else if (inBondArray_ && start && depth == atomArrayDepth_ + 1) {
            BeginText(BondArrayText, Attribute(node, "builtin"));
        }
        if (end && inBond_ && depth == atomArrayDepth_ + 1 && name == "bond") {
            inBond_ = false;
            // CML 1 may give both ends in one atomRefs2 child.
            if (bondRefs_ == 1) {
                const std::string_view both = Kept(bondRef_[0]);
                std::size_t p = 0;
                const std::string_view a = NextWord(both, p);
                const std::string_view b = NextWord(both, p);
                if (!b.empty() && NextWord(both, p).empty()) {
                    // Both ids already lie in the kept text, so the spans are only narrowed: "a1
                    // a2" kept as start 100, size 5 becomes 100, 2 and 103, 2.
                    const std::uint32_t base = bondRef_[0].start;
                    bondRef_[0] = { base + static_cast<std::uint32_t>(a.data() - both.data()),
                        static_cast<std::uint32_t>(a.size()) };
                    bondRef_[1] = { base + static_cast<std::uint32_t>(b.data() - both.data()),
                        static_cast<std::uint32_t>(b.size()) };
                    bondRefs_ = 2;
                }
            }
            if (bondRefs_ != 2)
                return Fail(problem_, bondLine_, "a bond needs atomRefs2 with two atom ids");
            if (!bonds_.Push({ bondRef_[0], bondRef_[1], bondOrder_, bondLine_ }))
                return Fail(problem_, bondLine_, "not enough memory");
        }
        // haveBondArray_ stays set, so a second bondArray in the same parent is not read.
        if (end && inBondArray_ && depth == atomArrayDepth_ && name == "bondArray") {
            inBondArray_ = false;
            return ArrayBonds();
        }
        return true;
    }

    bool ArrayBonds()
    {
        // No columns were given, so the bonds, if there are any, came as single elements and are
        // already in bonds_.
        if (arrayRefs_ == 0)
            return true;
        const std::string_view firsts = Kept(bondArrayRefs_[0]);
        // With only one atomRef column the second is taken as empty, which leads to the error
        // about unequal numbers below.
        const std::string_view seconds = arrayRefs_ > 1 ? Kept(bondArrayRefs_[1]) : std::string_view();
        const std::string_view orders = Kept(bondArrayOrders_);
        std::size_t p = 0, q = 0, r = 0;
        for (;;) {
            const std::string_view a = NextWord(firsts, p);
            const std::string_view b = NextWord(seconds, q);
            // The orders column may be shorter or missing: the word is then empty and BondOrder
            // gives 0. Extra orders are ignored.
            const std::string_view order = NextWord(orders, r);
            if (a.empty() && b.empty())
                return true;
            if (a.empty() || b.empty())
                return Fail(
                    problem_, bondArrayLine_, "atomRef1 and atomRef2 hold different numbers of atoms");
            // Turns a word of a column into a span of the kept text. For "a1 a2" kept at 40, the
            // second word gets start 43 and size 2. The views stay valid through the loop because
            // nothing is kept in it.
            const auto at = [&](std::string_view word, std::string_view in, Span span) {
                return Span { span.start + static_cast<std::uint32_t>(word.data() - in.data()),
                    static_cast<std::uint32_t>(word.size()) };
            };
            if (!bonds_.Push({ at(a, firsts, bondArrayRefs_[0]), at(b, seconds, bondArrayRefs_[1]),
                    BondOrder(order), bondArrayLine_ }))
                return Fail(problem_, bondArrayLine_, "not enough memory");
        }
    }

    // Runs once, after the reading, and needs refs_ sorted by SortIds.
    bool ResolveBonds()
    {
        for (const PendingBond& bond : bonds_) {
            std::int32_t ends[2] = {};
            const std::string_view refs[2] = { Kept(bond.a), Kept(bond.b) };
            for (int k = 0; k < 2; ++k) {
                // Finds the first entry not less than the id, which is the id itself or, if
                // unknown, its next neighbour or the end; hence the comparison that follows.
                const AtomRef* found = std::lower_bound(refs_.begin(), refs_.end(), refs[k],
                    [this](const AtomRef& r, std::string_view id) { return Kept(r.id) < id; });
                if (found == refs_.end() || Kept(found->id) != refs[k])
                    return Fail(problem_, bond.line, "bond to atom \"%s\", which the atomArray does not hold",
                        Shown(refs[k]).text);
                ends[k] = found->index;
            }
            // Compared by id and before left-out atoms are skipped, so a bond from a left-out atom
            // to itself is an error as well.
            if (refs[0] == refs[1])
                return Fail(problem_, bond.line, "a bond joins atom \"%s\" to itself", Shown(refs[0]).text);
            if (ends[0] < 0 || ends[1] < 0)
                continue; // to an atom left out
            if (!AddBond(structure_, ends[0], ends[1], bond.line, problem_))
                return false;
            // AddBond takes no order, so it is written to the bond just appended at the end.
            structure_.bonds[structure_.bonds.Size() - 1].order = bond.order;
        }
        return true;
    }

    xmlTextReader* reader_;
    Structure& structure_;
    ReadProblem& problem_;

    // Holds the attribute values, ids and columns that spans point to. It only grows while a
    // molecule is read; Restart empties it together with the spans into it.
    GrowableArray<char> kept_;
    GrowableArray<AtomRef> refs_;
    GrowableArray<PendingBond> bonds_;

    // Depth of the first molecule, -1 until one opens. It is not reset when that molecule closes,
    // since reading stops there.
    int moleculeDepth_ = -1;
    // Set by the first atomArray and kept after it closes, since bondArray, bond and the parent's
    // end are all recognised relative to it.
    int atomArrayDepth_ = -1;
    bool haveAtoms_ = false;
    // An atomArray outside any molecule has been read with its bonds; a later molecule replaces it.
    bool strayOver_ = false;
    bool inAtom_ = false;
    std::int64_t atomLine_ = 0;
    // The attributes of the open atom. The array below holds text from child elements, or the
    // columns of the atomArray, and FieldText prefers the attribute where both are given.
    Span atomFields_[FieldCount];
    Span fields_[FieldCount];
    bool hasField_[FieldCount] = {};

    bool haveBondArray_ = false;
    bool inBondArray_ = false;
    bool inBond_ = false;
    std::int64_t bondArrayLine_ = 0;
    std::int64_t bondLine_ = 0;
    Span bondRef_[2];
    // How many ends the open bond has been given, which may exceed the two slots; only exactly 2
    // is accepted at its end.
    int bondRefs_ = 0;
    std::uint8_t bondOrder_ = 0;
    Span bondArrayRefs_[2];
    Span bondArrayOrders_;
    int arrayRefs_ = 0;

    bool collecting_ = false;
    TextKind textKind_ = TitleText;
    int textDepth_ = 0;
    std::string_view builtin_;
    GrowableArray<char> text_;
};

} // namespace

bool ReadCml(std::string_view text, Structure& structure, ReadProblem& problem)
{
    // The length is passed to libxml2 as an int, so a larger one would not survive the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return Fail(problem, 0, "the document is too large");
    // This scan has to come before libxml2 sees the text, since the cost it prevents arises while
    // parsing. A line of 0 means no such element was found.
    if (const std::int64_t line = CrowdedElementLine(text))
        return Fail(problem, line, "an element with more than %zu attributes", MaxAttributesPerElement);
    structure.format = StructureFormat::Cml;
    // libxml2 sets itself up on first use, which two threads must not do at once; a function-local
    // static makes it happen once, whichever thread reads first.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
    // The order of these declarations matters: on return the reader is freed first, then the old
    // handlers come back, and only then does the catcher they pointed to go away.
    ErrorCatcher catcher;
    const QuietErrors quiet(catcher);
    // The big-lines option lets Line() report lines beyond 65535, the most that a node's own line
    // field holds.
    const std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES));
    if (!reader) {
        // Without a reader there are two cases: libxml2 named an error, which is passed on, or it
        // did not, which is reported as lack of memory.
        if (catcher.caught && !catcher.outOfMemory)
            return Fail(problem, catcher.line, "XML: %s", catcher.text);
        return Fail(problem, 0, "not enough memory to read the document");
    }
    // Gives the reader itself the same catcher; until here, errors raised while it was being
    // created could only reach the thread's handler.
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &StructuredCatch, &catcher);
    CmlStream stream(reader.get(), structure, problem);
    return stream.Run(catcher);
}
