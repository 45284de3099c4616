// The element colours against their source: the committed table equals what the Blue Obelisk
// data installed on this machine says (when it is installed), component by component.
#include "import/Elements.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

// Reads the element list of the installed data as an XML tree and turns it into a map from atomic
// number to packed colour, which the first test compares with ElementRgb for every number from 0
// to ElementCount. Attribute and Content copy libxml2's strings and free the originals, so no
// caller has to. Without the path macro that test is only a skip; the second one needs no data
// file.
std::string Attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// xmlNodeGetContent hands over a buffer that the caller must free, so the text is copied first.
// Null becomes an empty string.
std::string Content(xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Atomic number -> 0xRRGGBB, each component floor(v * 255 + 0.5) as the generating script has it.
std::map<int, std::uint32_t> SourceColours(const char* path)
{
    // Stays empty if the file cannot be parsed, which the size check in the test then reports.
    std::map<int, std::uint32_t> colours;
    xmlDoc* document = xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (document == nullptr)
        return colours;
    for (xmlNode* atom = xmlDocGetRootElement(document)->children; atom != nullptr; atom = atom->next) {
        if (atom->type != XML_ELEMENT_NODE
            || std::string(reinterpret_cast<const char*>(atom->name)) != "atom")
            continue;
        // -1 and an empty colour mark what has not been found; an atom lacking either is left out
        // of the map.
        int number = -1;
        std::string colour;
        for (xmlNode* item = atom->children; item != nullptr; item = item->next) {
            if (item->type != XML_ELEMENT_NODE)
                continue;
            const std::string ref = Attribute(item, "dictRef");
            if (ref == "bo:atomicNumber")
                number = std::atoi(Content(item).c_str());
            else if (ref == "bo:elementColor")
                colour = Content(item);
        }
        if (number < 0 || colour.empty())
            continue;
        // Each word shifts the earlier ones up a byte: "1.0 0.5 0.0" gives 255, 128 and 0, so
        // 0xFF8000. Any count of words but three is dropped.
        std::istringstream words(colour);
        std::uint32_t rgb = 0;
        int components = 0;
        for (std::string word; words >> word; ++components)
            rgb = rgb << 8
                | static_cast<std::uint32_t>(std::floor(std::strtod(word.c_str(), nullptr) * 255 + 0.5));
        if (components == 3)
            colours[number] = rgb;
    }
    xmlFreeDoc(document);
    return colours;
}

TEST(ElementColours, TheTableIsTheBlueObeliskData)
{
#ifndef ORBITRAX_BODR_ELEMENTS
    GTEST_SKIP() << "the Blue Obelisk data (bodr) is not installed";
#else
    const std::map<int, std::uint32_t> source = SourceColours(ORBITRAX_BODR_ELEMENTS);
    // Without this, an unreadable file would look like data in which no element has a colour.
    ASSERT_GE(source.size(), 100u) << ORBITRAX_BODR_ELEMENTS;
    for (int z = 0; z <= ElementCount; ++z) {
        const auto found = source.find(z);
        if (found == source.end())
            EXPECT_EQ(ElementRgb(z), ElementRgb(0)) << "element " << z << " has no colour in the data";
        else
            EXPECT_EQ(ElementRgb(z), found->second) << "element " << z;
    }
#endif
}

TEST(ElementColours, ElementsTheEightColoursMergeAreApart)
{
    // Carbon and hydrogen, and iron, calcium and zinc, share one ball colour each.
    EXPECT_NE(ElementRgb(6), ElementRgb(1));
    EXPECT_NE(ElementRgb(26), ElementRgb(20));
    EXPECT_NE(ElementRgb(26), ElementRgb(30));
    EXPECT_NE(ElementRgb(20), ElementRgb(30));
    // Outside the table: the dummy atom's colour, never a read past it.
    for (const int z : { -1, 0, ElementCount + 1, 100000 })
        EXPECT_EQ(ElementRgb(z), ElementRgb(0)) << z;
    // The top byte has to stay clear, as a colour is three bytes.
    for (int z = 0; z <= ElementCount; ++z)
        EXPECT_LE(ElementRgb(z), 0xFFFFFFu) << z;
}

} // namespace
