// States of the settings file that a desktop can leave behind, shared by the tests of the reader
// and of the whole viewer. Each case prepares its state below $XDG_CONFIG_HOME; the fixture file
// binary_noise.INI is read from the working directory (the tests' source folder).
#pragma once

#include "settings/ViewerSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

// Where the settings live for one test: configHome is $XDG_CONFIG_HOME, made or not by the case.
struct Place {
    std::filesystem::path configHome;
    std::filesystem::path directory() const { return configHome / "orbitrax"; }
    std::filesystem::path file() const { return directory() / SettingsFileName; }
};

enum class AfterSave {
    Written, // the chosen values read back
    Untouched, // the path is as the case left it, with nothing beside it
};

struct SurvivalCase {
    const char* name;
    void (*prepare)(const Place&);
    AfterSave afterSave;
    bool needsPermissions; // the case relies on permission bits, which root ignores
};

inline const SurvivalCase SurvivalCases[] = {
    { "missing_directory", [](const Place&) {}, AfterSave::Written, false },
    // Nothing can be made below a file: the directory can never exist.
    { "config_home_is_a_file", [](const Place& p) { std::ofstream(p.configHome) << "not a directory\n"; },
        AfterSave::Untouched, false },
    { "read_only_directory",
        [](const Place& p) {
            std::filesystem::create_directories(p.directory());
            ::chmod(p.directory().c_str(), 0500);
        },
        AfterSave::Untouched, true },
    { "file_is_a_directory",
        [](const Place& p) {
            std::filesystem::create_directories(p.file());
            std::ofstream(p.file() / "kept") << "kept";
        },
        AfterSave::Untouched, false },
    // A FIFO blocks an ordinary open until someone writes to it: the viewer would never start.
    { "file_is_a_fifo",
        [](const Place& p) {
            std::filesystem::create_directories(p.directory());
            ASSERT_EQ(::mkfifo(p.file().c_str(), 0600), 0);
        },
        AfterSave::Untouched, false },
    // Reads never end on the zero device.
    { "file_is_an_endless_device",
        [](const Place& p) {
            std::filesystem::create_directories(p.directory());
            std::filesystem::create_symlink("/dev/zero", p.file());
        },
        AfterSave::Untouched, false },
    // Noise with every byte value, NULs and near-miss names of sections and keys.
    { "file_of_binary_bytes",
        [](const Place& p) {
            std::filesystem::create_directories(p.directory());
            std::filesystem::copy_file("binary_noise.INI", p.file());
        },
        AfterSave::Written, false },
};
