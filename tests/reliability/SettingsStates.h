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

enum class Reading {
    Silent, // a missing file or one that reads: no message about the file itself
    WarnsOnce, // there but unreadable: UnreadableFileWarning once, and nothing else
};

struct SurvivalCase {
    const char* name;
    void (*prepare)(const Place&);
    Reading reading;
    AfterSave afterSave;
};

// The settings of a person, for the cases that leave a real file in the way.
inline constexpr char PersonalSettings[] = "[SURFACE]\nAMBIENT=10\n";

inline void MakeDirectory(const Place& p) { std::filesystem::create_directories(p.directory()); }

// Each case runs as an ordinary user (see Unprivileged.h), so that permission bits bind.
inline const SurvivalCase SurvivalCases[] = {
    { "missing_directory", [](const Place&) {}, Reading::Silent, AfterSave::Written },
    // Nothing can be made below a file: the settings can never be read or written.
    { "config_home_is_a_file", [](const Place& p) { std::ofstream(p.configHome) << "not a directory\n"; },
        Reading::WarnsOnce, AfterSave::Untouched },
    // No file yet, and none can be made: a missing file, whose save fails quietly.
    { "read_only_directory",
        [](const Place& p) {
            MakeDirectory(p);
            ::chmod(p.directory().c_str(), 0500);
        },
        Reading::Silent, AfterSave::Untouched },
    // The person's file, made unreadable by mistake: it must survive the run.
    { "file_mode_000",
        [](const Place& p) {
            MakeDirectory(p);
            std::ofstream(p.file()) << PersonalSettings;
            ::chmod(p.file().c_str(), 0);
        },
        Reading::WarnsOnce, AfterSave::Untouched },
    { "directory_not_searchable",
        [](const Place& p) {
            MakeDirectory(p);
            std::ofstream(p.file()) << PersonalSettings;
            ::chmod(p.directory().c_str(), 0600);
        },
        Reading::WarnsOnce, AfterSave::Untouched },
    { "file_is_a_directory",
        [](const Place& p) {
            std::filesystem::create_directories(p.file());
            std::ofstream(p.file() / "kept") << "kept";
        },
        Reading::WarnsOnce, AfterSave::Untouched },
    // A FIFO blocks an ordinary open until someone writes to it: the viewer would never start.
    { "file_is_a_fifo",
        [](const Place& p) {
            MakeDirectory(p);
            ASSERT_EQ(::mkfifo(p.file().c_str(), 0600), 0);
        },
        Reading::WarnsOnce, AfterSave::Untouched },
    // Reads never end on the zero device.
    { "file_is_an_endless_device",
        [](const Place& p) {
            MakeDirectory(p);
            std::filesystem::create_symlink("/dev/zero", p.file());
        },
        Reading::WarnsOnce, AfterSave::Untouched },
    // A link to a file not there yet: missing, and the save makes the file the link names.
    { "dangling_link",
        [](const Place& p) {
            MakeDirectory(p);
            std::filesystem::create_symlink("elsewhere.INI", p.file());
        },
        Reading::Silent, AfterSave::Written },
    // Noise with every byte value, NULs and near-miss names of sections and keys.
    { "file_of_binary_bytes",
        [](const Place& p) {
            MakeDirectory(p);
            std::filesystem::copy_file("binary_noise.INI", p.file());
        },
        Reading::Silent, AfterSave::Written },
};
