/*
 * Turns a pick or a measurement into one line of JSON text. Each function fills an ordered object
 * key by key, so the order of the assignments is the order of the output. A filled object goes to
 * one shared helper that writes it out, and no state is kept between calls.
 */
#include "selection/JsonLines.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The program is built without exceptions, where the library aborts on a string that is not
// UTF-8; replacing the bad bytes keeps a line of an odd file from ending the program.
std::string Line(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

std::string PickJson(const PickRecord& pick)
{
    Json json;
    json["x"] = pick.x;
    json["y"] = pick.y;
    if (!pick.atom) {
        json["atom"] = nullptr;
        if (pick.bond) {
            json["bond"] = { pick.bond->first, pick.bond->second };
            if (pick.length)
                json["length"] = *pick.length;
            else
                json["length"] = nullptr;
        }
        return Line(json);
    }
    json["atom"] = *pick.atom;
    // An unset field leaves its key out instead of writing null, while a field that is set but
    // empty still writes "".
    const auto text = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            json[key] = *value;
    };
    text("element", pick.element);
    text("name", pick.name);
    text("altLoc", pick.altLoc);
    text("residue", pick.residue);
    if (pick.resSeq)
        json["resSeq"] = *pick.resSeq;
    text("iCode", pick.iCode);
    text("chain", pick.chain);
    if (pick.serial)
        json["serial"] = *pick.serial;
    if (pick.position)
        json["position"] = { pick.position->x, pick.position->y, pick.position->z };
    return Line(json);
}

std::string MeasurementJson(std::span<const std::size_t> atoms, std::optional<double> value)
{
    static constexpr const char* Keys[] = { "distance", "angle", "torsion" };
    if (atoms.size() < 2 || atoms.size() > 4)
        return "{}";
    Json json;
    json["atoms"] = Json::array();
    for (const std::size_t atom : atoms)
        json["atoms"].push_back(atom);
    // The count picks the key: 3 atoms give Keys[1], "angle". The reference points into json, so
    // no further key may be added before it is assigned, as growth could move the entries.
    Json& measured = json[Keys[atoms.size() - 2]];
    if (value)
        measured = *value;
    else
        measured = nullptr;
    return Line(json);
}
