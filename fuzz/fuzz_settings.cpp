// Feeds arbitrary bytes to the settings reader as the whole "ORBITRAX.INI", from a private
// configuration directory, and checks what the reader promises:
// - every loaded value lies in its key's range (the light direction is any 16-bit value);
// - each warning is one of the reader's texts, at most once each, in the order the keys are read,
//   and no tip is ever asked;
// - writing the values back and reading the file again gives the same values without a warning,
//   whatever else the file holds.
// A broken promise aborts, so that libFuzzer keeps the input.
#include "settings/ViewerSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In reading order: a warning may only follow those before it.
const char* const WarningOrder[] = { AmbientWarning, ReflectWarning, SpecularWarning, HighlightWarning,
    RgbWarning, SolidWarning, FyiWarning, LineOnWarning };
constexpr int WarningCount = sizeof WarningOrder / sizeof WarningOrder[0];

void Expect(bool promise)
{
    if (!promise)
        std::abort();
}

struct CheckingMessages final : SettingsMessages {
    void Warn(const char* text) override
    {
        int index = 0;
        while (index < WarningCount && std::strcmp(text, WarningOrder[index]) != 0)
            ++index;
        Expect(index < WarningCount && index > lastWarning);
        lastWarning = index;
        ++warnings;
    }
    bool AskTip(const char*) override { std::abort(); }

    int lastWarning = -1;
    int warnings = 0;
};

void ExpectInRange(const ViewerSettings& settings, std::int16_t lineOn)
{
    Expect(settings.ambient >= 0 && settings.ambient <= 255);
    Expect(settings.reflect >= 0 && settings.reflect <= 255);
    Expect(settings.specular >= 0 && settings.specular <= 255);
    Expect(settings.highlight >= 0 && settings.highlight <= 16);
    Expect(settings.background <= 0xFFFFFFu);
    Expect(settings.solid >= 0 && settings.solid <= 16);
    Expect(settings.fyi <= 32768);
    Expect(lineOn == 0 || lineOn == 1);
}

bool SameValues(const ViewerSettings& a, std::int16_t aLineOn, const ViewerSettings& b, std::int16_t bLineOn)
{
    return a.ambient == b.ambient && a.reflect == b.reflect && a.specular == b.specular
        && a.highlight == b.highlight && a.lightX == b.lightX && a.lightY == b.lightY && a.lightZ == b.lightZ
        && a.background == b.background && a.solid == b.solid && a.fyi == b.fyi && aLineOn == bLineOn;
}

// Memory-backed when the system has it: the reader opens the file once for each key.
std::string configHome;
std::string settingsDirectory;
std::string settingsPath;

void RemoveSettingsDirectory()
{
    std::remove(settingsPath.c_str());
    ::rmdir(settingsDirectory.c_str());
    ::rmdir(configHome.c_str());
}

// The settings file in a configuration directory of this process alone, made once and removed
// when the run ends.
const std::string& SettingsPath()
{
    if (settingsPath.empty()) {
        // Memory-backed when there is one: the fuzzer writes the file on every run.
        std::error_code error;
        configHome = ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                     : std::filesystem::temp_directory_path(error).string();
        Expect(!error);
        configHome += "/orbitrax-fuzz-settings-XXXXXX";
        Expect(::mkdtemp(configHome.data()) != nullptr);
        Expect(::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1) == 0);
        settingsDirectory = configHome + "/orbitrax";
        Expect(::mkdir(settingsDirectory.c_str(), 0700) == 0);
        settingsPath = settingsDirectory + "/" + SettingsFileName;
        std::atexit(RemoveSettingsDirectory);
    }
    return settingsPath;
}

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Expect(file != nullptr);
    Expect(size == 0 || std::fwrite(data, 1, size, file) == size);
    Expect(std::fclose(file) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteWholeFile(SettingsPath(), data, size);

    ViewerSettings loaded;
    std::int16_t lineOn = -1;
    CheckingMessages firstRead;
    LoadSettings(loaded, lineOn, SettingsFileName, firstRead);
    ExpectInRange(loaded, lineOn);

    SaveSettings(loaded, lineOn, SettingsFileName);
    ViewerSettings again;
    again.ambient = -1;
    std::int16_t lineOnAgain = -1;
    CheckingMessages secondRead;
    LoadSettings(again, lineOnAgain, SettingsFileName, secondRead);
    Expect(secondRead.warnings == 0);
    Expect(SameValues(loaded, lineOn, again, lineOnAgain));
    return 0;
}
