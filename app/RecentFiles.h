// RecentFiles: the files opened last, newest first, for the File menu.
//
// They are kept in the state file beside the settings file ("state.ini", section "Recent",
// keys File1 to File8), not in the settings file, whose keys and warnings stay as they are. The
// list is written whole at every change through ProfileBatch, so a crash or a full disk leaves
// the old list or the new one, never half of each. Names that cannot stand on one line are not
// kept; a name already listed moves to the top.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

inline constexpr char RecentStateFile[] = "state.ini";
inline constexpr char RecentSection[] = "Recent";
inline constexpr std::size_t RecentFileCount = 8;

class RecentFiles {
public:
    // Reads the list; a missing or unreadable file gives none.
    void Load(const char* file = RecentStateFile);
    // Puts path at the top and writes the list; false when the file could not be written (the
    // list in memory has the new name all the same).
    bool Add(const std::string& path, const char* file = RecentStateFile);
    const std::vector<std::string>& Paths() const { return paths; }

    // The menu text of the entry at index: "&1 name" with the file's name without its folder, an
    // '&' in it doubled so that it shows as itself.
    static std::string MenuText(std::size_t index, const std::string& path);

private:
    bool Save(const char* file) const;
    std::vector<std::string> paths;
};
