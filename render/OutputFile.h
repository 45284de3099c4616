// An output file of orbitrax-render or of Save Picture, replaced whole or not at all.
//
// Open makes the file to write in the output's folder (so that the final rename cannot cross file
// systems): an unnamed one (O_TMPFILE) where the file system has them, so that a killed program
// leaves nothing behind, else a short hidden name ".orbitrax-XXXXXX" (any output name up to the
// system's limit has room for it). Commit flushes it, syncs it to the disk, links it in over the
// output and syncs the folder. Until Commit succeeds the output is as it was; an OutputFile that
// is not committed removes what it made.
//
// Refused, with the reason: an output that exists and is not a regular file (a folder, a device, a
// pipe), one this user may not write to (as cp refuses it; root may), a symbolic link to nothing,
// and a symbolic link in a sticky folder that everyone may write to (/tmp) when neither the
// caller nor the folder's owner owns the link: in such a folder another user may have planted it
// to have a file of the caller's replaced (the rule of the kernel's fs.protected_symlinks, applied
// whether or not it is switched on). Other links are followed, each folder on the way opened by
// the kernel's own path walk; the target is replaced and the link kept.
//
// A replaced file keeps its permission bits, its group where the caller may give it, and when the
// caller is root its owner too; a new file is made with 0666, less what the umask takes.
// Open ignores SIGXFSZ when it has its default action, so that a file size limit makes the write
// fail (and be reported) instead of killing the program.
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
    // A path of the named temporary being written, for removing it where no destructor runs;
    // empty for an unnamed one, for standard output and once committed.
    const std::string& TemporaryPath() const { return temporaryPath; }
    [[nodiscard]] bool Commit(std::string& reason);

private:
    void Discard();
    [[nodiscard]] bool MakeTemporary(std::string& reason);
    [[nodiscard]] bool LinkIn(std::string& reason);

    std::FILE* file = nullptr;
    bool toStandardOutput = false;
    int folder = -1; // where the output lands (an O_PATH descriptor), links followed
    std::string finalName; // the output's name in that folder
    bool replacing = false; // a file of that name was there at Open
    bool unnamed = false; // the file being written has no name yet
    std::string temporaryName; // a named temporary's name in the folder
    std::string temporaryPath;
};

// True when both names lead to the same file (links followed), as for an output that is the input.
bool IsSameFile(const std::string& first, const std::string& second);

// For tests: false makes Open use a named temporary, as on file systems without unnamed files.
void UseUnnamedOutputFiles(bool use);
