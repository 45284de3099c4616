// The words of CIF text, a line at a time, as the syntax makes them: blanks between words, '#'
// a comment to the line's end, a quote (' or ") closing its word only before a blank or the
// line's end, and a ';' at a line's start opening a text field that the next such line closes.
// Enough to tell values from tags and keywords without parsing: the frame index finds models
// with it, and the mmCIF reader passes over the rows of later models.
#pragma once

#include <cstddef>
#include <string_view>

enum class CifWordKind { Value, Tag, Loop, Data, Save, Global, Stop };

namespace cif_words {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool StartsNoCase(std::string_view word, std::string_view lowerPrefix)
{
    if (word.size() < lowerPrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != lowerPrefix[i])
            return false;
    }
    return true;
}

} // namespace cif_words

// What a word is; a quoted word or a text field is always a value.
inline CifWordKind ClassifyCifWord(std::string_view word, bool quoted)
{
    using cif_words::StartsNoCase;
    if (quoted || word.empty())
        return CifWordKind::Value;
    // A cheap look first: most words are values, and only these letters begin a keyword.
    const char lead = static_cast<char>(word.front() | 0x20);
    if (word.front() == '_')
        return CifWordKind::Tag;
    if (lead != 'l' && lead != 'd' && lead != 's' && lead != 'g')
        return CifWordKind::Value;
    if (word.size() == 5 && StartsNoCase(word, "loop_"))
        return CifWordKind::Loop;
    if (StartsNoCase(word, "data_"))
        return CifWordKind::Data;
    if (StartsNoCase(word, "save_"))
        return CifWordKind::Save;
    if (word.size() == 7 && StartsNoCase(word, "global_"))
        return CifWordKind::Global;
    if (word.size() == 5 && StartsNoCase(word, "stop_"))
        return CifWordKind::Stop;
    return CifWordKind::Value;
}

// Calls onWord(word, quoted, offset of the word in the line) for each word of one line (with or
// without its line end); textField carries the state from line to line. A text field is one
// word, ";", at the line that opens it. Stops when onWord returns false, and returns false then.
template <class OnWord> bool ForEachCifWord(std::string_view line, bool& textField, OnWord&& onWord)
{
    using cif_words::IsBlank;
    std::size_t i = 0;
    if (textField) {
        if (line.empty() || line.front() != ';')
            return true;
        // The field ends here; what follows on the line is more words.
        textField = false;
        i = 1;
    } else if (!line.empty() && line.front() == ';') {
        textField = true;
        return onWord(line.substr(0, 1), true, std::size_t { 0 });
    }
    while (i < line.size()) {
        const char c = line[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == '#')
            return true;
        const std::size_t begin = i;
        bool quoted = false;
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < line.size() && !(line[j] == c && (j + 1 == line.size() || IsBlank(line[j + 1]))))
                ++j;
            i = j < line.size() ? j + 1 : j;
            quoted = true;
        } else {
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
        }
        if (!onWord(line.substr(begin, i - begin), quoted, begin))
            return false;
    }
    return true;
}
