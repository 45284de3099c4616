// Picks and measurements as JSON lines: the keys in order and only those given, numbers that
// read back, null for what does not exist, and text that is not UTF-8.
#include "selection/JsonLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(JsonLines, Picks)
{
    PickRecord protein;
    protein.x = 120;
    protein.y = 80;
    protein.atom = 17;
    protein.element = "C";
    protein.name = "CA";
    protein.altLoc = "";
    protein.residue = "ALA";
    protein.resSeq = 12;
    protein.iCode = "";
    protein.chain = "A";
    protein.serial = 17;
    protein.position = AtomPosition { 12.345, 4.5, -8.901 };
    EXPECT_EQ(PickJson(protein),
        R"({"x":120,"y":80,"atom":17,"element":"C","name":"CA","altLoc":"","residue":"ALA","resSeq":12,"iCode":"",)"
        R"("chain":"A","serial":17,"position":[12.345,4.5,-8.901]})");

    PickRecord background;
    background.x = 3;
    background.y = 4;
    background.element = "C"; // nothing of an atom is written without one
    EXPECT_EQ(PickJson(background), R"({"x":3,"y":4,"atom":null})");

    PickRecord model; // a model file: the place and the position only
    model.atom = 2;
    model.position = AtomPosition { 1.0 / 3.0, -0.0, std::nan("") };
    EXPECT_EQ(PickJson(model), R"({"x":0,"y":0,"atom":2,"position":[0.3333333333333333,-0.0,null]})");

    PickRecord odd; // names from a file that is not UTF-8, and characters that need escapes
    odd.atom = 1;
    odd.name = "C\xFF"
               "1";
    odd.residue = "A\"\\\n";
    EXPECT_EQ(PickJson(odd),
        "{\"x\":0,\"y\":0,\"atom\":1,\"name\":\"C\xEF\xBF\xBD"
        "1\",\"residue\":\"A\\\"\\\\\\n\"}");
}

TEST(JsonLines, Measurements)
{
    const std::vector<std::size_t> two { 1, 2 };
    const std::vector<std::size_t> three { 3, 1, 2 };
    const std::vector<std::size_t> four { 1, 2, 3, 4 };
    EXPECT_EQ(MeasurementJson(two, 1.234567), R"({"atoms":[1,2],"distance":1.234567})");
    EXPECT_EQ(MeasurementJson(three, 109.5), R"({"atoms":[3,1,2],"angle":109.5})");
    EXPECT_EQ(MeasurementJson(four, -60.00000001), R"({"atoms":[1,2,3,4],"torsion":-60.00000001})");
    EXPECT_EQ(MeasurementJson(four, std::nullopt), R"({"atoms":[1,2,3,4],"torsion":null})");
    EXPECT_EQ(MeasurementJson(two, 180.0), R"({"atoms":[1,2],"distance":180.0})");
    EXPECT_EQ(MeasurementJson(std::vector<std::size_t> { 1 }, 1.0), "{}");
    // Every digit that matters is kept.
    const double value = 1.0 + 1e-15;
    const std::string line = MeasurementJson(two, value);
    EXPECT_EQ(std::strtod(line.c_str() + line.rfind(':') + 1, nullptr), value) << line;
}

} // namespace
