/*
 * Writes an output through a temporary file in the same folder and puts it in place with a rename,
 * or passes it straight to standard output. Open settles the real target and its permission bits
 * before it creates the temporary; the caller then writes to the stream, and Commit must follow to
 * keep the result. Discard is the one clean-up path: the destructor, a new Open and the failures
 * after the temporary exists all go through it. An empty temporary path tells it that there is
 * nothing to remove.
 */
#include "render/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A file directly under the root, such as "/a.png", has its slash at 0, where substr would
    // give an empty folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode()
{
    // The mask can only be read by setting it, so the second call puts it back. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A folder's entry of a rename is durable only once the folder itself is synced.
bool SyncFolder(const std::string& folder, std::string& reason)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = Reason(errno);
        return false;
    }
    const bool synced = fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync folders
    if (!synced)
        reason = Reason(errno);
    close(fd);
    return synced;
}

} // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard()
{
    // Standard output belongs to the process, so it is let go but not closed.
    if (file != nullptr && !toStandardOutput)
        std::fclose(file);
    file = nullptr;
    if (!temporaryPath.empty())
        unlink(temporaryPath.c_str());
    temporaryPath.clear();
}

bool OutputFile::Open(const std::string& path, std::string& reason)
{
    Discard();
    if (path == "-") {
        if (isatty(STDOUT_FILENO)) {
            reason = "standard output is a terminal; redirect it to a file or a pipe";
            return false;
        }
        toStandardOutput = true;
        file = stdout;
        return true;
    }
    toStandardOutput = false;
    finalPath = path;
    mode_t mode = NewFileMode();
    struct stat info { };
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            if (realpath(path.c_str(), target) == nullptr) {
                reason = "the symbolic link's target: " + Reason(errno);
                return false;
            }
            // Renaming over the link would replace the link itself, so the target becomes the
            // final path. The earlier lstat described the link, hence the second stat.
            finalPath = target;
            if (stat(finalPath.c_str(), &info) != 0) {
                reason = Reason(errno);
                return false;
            }
        }
        if (!S_ISREG(info.st_mode)) {
            reason = "it exists and is not a regular file";
            return false;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        reason = Reason(errno);
        return false;
    }

    std::string pattern = FolderOf(finalPath) + "/." + NameOf(finalPath) + ".XXXXXX";
    // mkstemp writes the chosen name into pattern and creates the file for its owner alone, which
    // is why the mode is set afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        reason = Reason(errno);
        return false;
    }
    temporaryPath = pattern;
    if (fchmod(fd, mode) != 0) {
        reason = Reason(errno);
        close(fd);
        Discard();
        return false;
    }
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        reason = Reason(errno);
        // Until fdopen succeeds no stream owns the descriptor, and Discard would not close it.
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string& reason)
{
    if (file == nullptr) {
        reason = "not open";
        return false;
    }
    if (toStandardOutput) {
        // Clearing errno keeps an older error out of the reason: ferror can report a failed
        // earlier write without setting it.
        errno = 0;
        const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
        if (!flushed)
            reason = errno != 0 ? Reason(errno) : "write error";
        file = nullptr;
        return flushed;
    }
    errno = 0;
    // The stream's buffer must reach the system before fsync can put it on the disk, and both must
    // happen before the rename.
    if (std::fflush(file) != 0 || std::ferror(file) != 0 || fsync(fileno(file)) != 0) {
        reason = errno != 0 ? Reason(errno) : "write error";
        Discard();
        return false;
    }
    const int closed = std::fclose(file);
    // fclose ends the stream even when it fails, so the pointer is cleared before Discard could
    // close it again.
    file = nullptr;
    if (closed != 0) {
        reason = Reason(errno);
        Discard();
        return false;
    }
    if (rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        reason = Reason(errno);
        Discard();
        return false;
    }
    // The temporary's name no longer exists after the rename, so nothing is left to remove. A
    // failed folder sync still returns false, although the new file is already in place.
    temporaryPath.clear();
    return SyncFolder(FolderOf(finalPath), reason);
}
