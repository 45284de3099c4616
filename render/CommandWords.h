// The words the command line and the script language share for the same values: view sides,
// zoom steps and label kinds, so that both always accept the same names.
#pragma once

#include "document/Document.h"
#include "geometry/Camera.h"
#include "render/Scene.h"

#include <cstddef>
#include <string_view>

template <class Value> struct Named {
    const char* name;
    Value value;
};

inline constexpr Named<ViewSide> SideNames[] = {
    { "right", ViewSide::Right },
    { "left", ViewSide::Left },
    { "top", ViewSide::Top },
    { "bottom", ViewSide::Bottom },
    { "front", ViewSide::Front },
    { "back", ViewSide::Back },
};

inline constexpr Named<ZoomStep> StepNames[] = {
    { "in", ZoomStep::In },
    { "out", ZoomStep::Out },
    { "normal", ZoomStep::Normal },
};

inline constexpr Named<LabelKind> LabelKinds[] = {
    { "none", LabelKind::None },
    { "element", LabelKind::Element },
    { "name", LabelKind::AtomName },
    { "residue", LabelKind::Residue },
    { "serial", LabelKind::Serial },
};

enum class WordCase { Exact, Any };

// The value of the row named word, as value; false when no row has that name. Scripts take their
// words in any case, the command line as written.
template <class Value, std::size_t N>
bool FindNamed(
    const Named<Value> (&table)[N], std::string_view word, Value& value, WordCase match = WordCase::Exact)
{
    const auto same = [match](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const char x = a[i];
            const char y = b[i];
            const auto lower
                = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            if (match == WordCase::Exact ? x != y : lower(x) != lower(y))
                return false;
        }
        return true;
    };
    for (const Named<Value>& row : table) {
        if (same(word, row.name)) {
            value = row.value;
            return true;
        }
    }
    return false;
}
