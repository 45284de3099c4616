// A fresh directory of a test's own in the system's temporary directory, removed with everything
// in it when the owner goes. The name is made unique by mkdtemp, so two runs of the same test (two
// builds testing at once) never share or remove each other's files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TempDirectory {
public:
    // prefix names the test, as in "orbitrax-model"; empty path() when no directory could be made.
    explicit TempDirectory(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            directory = pattern;
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        if (!directory.empty())
            std::filesystem::remove_all(directory, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }

private:
    std::filesystem::path directory;
};
