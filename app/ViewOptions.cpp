// The window's own switches in the settings file. See ViewOptions.h.
#include "app/ViewOptions.h"

#include "platform/win/Profile.h"

#include <string>

namespace {

// Turns the settings section into a ViewOptions and back. Loading reads switches as numbers, where
// 1 alone means on (2 reads as off), and the style and colour as lower-case words; a missing key
// ends as the default. Saving gathers the keys in one batch that a single Commit writes.
bool ReadSwitch(const char* key, const char* file)
{
    return GetPrivateProfileLong(ViewOptionsSection, key, 0, file) == 1;
}

// In lower case: a word edited by hand in capitals, as the keys are written, still reads.
std::string ReadWord(const char* key, const char* file)
{
    char value[32] = {};
    (void)GetPrivateProfileString(ViewOptionsSection, key, "", value, sizeof value, file);
    std::string word = value;
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return word;
}

} // namespace

ViewOptions LoadViewOptions(const char* file)
{
    ViewOptions options;
    options.hideHydrogens = ReadSwitch("HIDEHYDROGENS", file);
    options.hideWaters = ReadSwitch("HIDEWATERS", file);
    const std::string style = ReadWord("STYLE", file);
    // The index in DrawStyleWords is the DrawStyle value, so the two must keep the same order; a
    // word that matches none leaves Spacefill.
    for (int k = 0; k < 4; ++k)
        if (style == DrawStyleWords[k])
            options.style = static_cast<DrawStyle>(k);
    options.trueColour = ReadSwitch("TRUECOLOUR", file);
    // Set again on failure, so the result does not depend on what a failed lookup leaves in
    // colourScheme.
    if (!FindColourScheme(ReadWord("COLOUR", file), options.colourScheme))
        options.colourScheme = ColourScheme::Default;
    return options;
}

bool SaveViewOptions(const ViewOptions& options, const char* file)
{
    ProfileBatch batch;
    (void)batch.Add(ViewOptionsSection, "HIDEHYDROGENS", options.hideHydrogens ? "1" : "0");
    (void)batch.Add(ViewOptionsSection, "HIDEWATERS", options.hideWaters ? "1" : "0");
    (void)batch.Add(ViewOptionsSection, "STYLE", DrawStyleWord(options.style));
    (void)batch.Add(ViewOptionsSection, "TRUECOLOUR", options.trueColour ? "1" : "0");
    (void)batch.Add(ViewOptionsSection, "COLOUR", ColourSchemeName(options.colourScheme));
    // Commit alone decides the result; what Add returns is dropped.
    return batch.Commit(file) != FALSE;
}
