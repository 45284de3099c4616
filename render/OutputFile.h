// An output file of orbitrax-render or of Save Picture, replaced whole or not at all.
//
// Open makes a temporary file beside the output (same folder, so that the final rename cannot
// cross file systems); Commit flushes it, syncs it to the disk, renames it over the output and
// syncs the folder. Until Commit succeeds the output is as it was; an OutputFile that is not
// committed removes its temporary. An output that exists and is not a regular file (a folder, a
// device, a pipe) is refused; a symbolic link is followed and its target replaced, the link
// kept. A replaced file keeps its permission bits; a new one gets 0666 less the umask.
// "-" is standard output: written as it goes, so a failure there cannot be taken back.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False with the reason (strerror's text or why the output is refused).
    [[nodiscard]] bool Open(const std::string& path, std::string& reason);
    std::FILE* Stream() const { return file; }
    // The temporary being written; empty for standard output and once committed.
    const std::string& TemporaryPath() const { return temporaryPath; }
    [[nodiscard]] bool Commit(std::string& reason);

private:
    void Discard();

    std::FILE* file = nullptr;
    bool toStandardOutput = false;
    std::string finalPath; // the link's target, when the output is a symbolic link
    std::string temporaryPath;
};
