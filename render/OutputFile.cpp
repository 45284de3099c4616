#include "render/OutputFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool useUnnamedFiles = true; // UseUnnamedOutputFiles

// As many links in a row as the kernel follows before it says ELOOP.
constexpr int MaxLinkHops = 40;
// The named temporaries' prefix; with the six letters after it 16 bytes, so that a temporary
// beside any output name fits the system's limit of 255 bytes a name.
constexpr char TemporaryPrefix[] = ".orbitrax-";
constexpr int TemporaryLetters = 6;
constexpr int TemporaryAttempts = 100;

constexpr char SharedFolderLink[] = "it is a symbolic link in a shared folder (sticky and writable by all) "
                                    "owned by another user; not followed";
constexpr char NotRegular[] = "it exists and is not a regular file";

std::string Reason(int error) { return std::strerror(error); }

// "a/b" is in "a" and named "b", "b" in ".", "/b" in "/"; "a/" names no file in "a".
struct PathParts {
    std::string folder;
    std::string name;
};

PathParts Split(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return { std::string(1, '.'), path };
    return { slash == 0 ? std::string(1, '/') : path.substr(0, slash), path.substr(slash + 1) };
}

std::string DescriptorPath(int descriptor)
{
    std::string path("/proc/self/fd/");
    return path.append(std::to_string(descriptor));
}

// The kernel's fs.protected_symlinks rule: in a sticky folder that everyone may write to, a link
// is followed only when it belongs to the one following it or to the folder's owner.
bool MayFollow(const struct stat& folder, const struct stat& link)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

std::string RandomLetters()
{
    constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[TemporaryLetters] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet (early boot): the clock and the process still make names that differ.
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long mixed
            = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
        for (unsigned char& byte : bytes) {
            mixed = mixed * 6364136223846793005UL + 1442695040888963407UL;
            byte = static_cast<unsigned char>(mixed >> 56);
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes)
        letters.push_back(Letters[byte % (sizeof Letters - 1)]);
    return letters;
}

// Gives the name in that folder to a new file of the folder (a new name, never an existing one):
// the name on success, empty with errno set otherwise.
template <typename MakeName> std::string TakeTemporaryName(MakeName make)
{
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        std::string name(TemporaryPrefix);
        name.append(RandomLetters());
        if (make(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Where the output lands: its folder (opened by the kernel's path walk) and the name in it. A link
// at the end of the name is read and its target's folder opened the same way, link after link,
// each checked against the shared-folder rule, until a name that is no link.
struct Landing {
    int folder = -1;
    std::string folderPath; // for messages and clean-up where no destructor runs; may be empty
    std::string name;
    bool exists = false;
    struct stat info { };
};

bool FindLanding(const std::string& path, Landing& landing, std::string& reason)
{
    PathParts parts = Split(path);
    landing.name = parts.name;
    landing.folder = open(parts.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (landing.folder < 0) {
        reason = Reason(errno);
        return false;
    }
    landing.folderPath = parts.folder;
    int hop = 0;
    for (;; ++hop) {
        const std::string& name = landing.name;
        if (name.empty() || name == "." || name == "..") {
            reason = NotRegular;
            return false;
        }
        if (fstatat(landing.folder, name.c_str(), &landing.info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && hop == 0)
                return true;
            reason = errno == ENOENT ? "it is a symbolic link to nothing" : Reason(errno);
            return false;
        }
        if (!S_ISLNK(landing.info.st_mode))
            break;
        struct stat folderInfo { };
        if (hop == MaxLinkHops || fstat(landing.folder, &folderInfo) != 0) {
            reason = Reason(hop == MaxLinkHops ? ELOOP : errno);
            return false;
        }
        if (!MayFollow(folderInfo, landing.info)) {
            reason = SharedFolderLink;
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlinkat(landing.folder, name.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            reason = Reason(length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        parts = Split(target);
        landing.name = parts.name;
        // Relative to the link's folder; an absolute target ignores it.
        const int next = openat(landing.folder, parts.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
            reason.assign("the symbolic link's target: ").append(Reason(errno));
            return false;
        }
        close(landing.folder);
        landing.folder = next;
    }
    landing.exists = true;
    if (hop > 0) {
        // The kernel's own walk of the whole name must end at the same file: it applies its
        // protections on the way, and a link changed meanwhile shows here.
        const int whole = open(path.c_str(), O_PATH | O_CLOEXEC);
        struct stat wholeInfo { };
        const bool same = whole >= 0 && fstat(whole, &wholeInfo) == 0
            && wholeInfo.st_dev == landing.info.st_dev && wholeInfo.st_ino == landing.info.st_ino;
        const int error = errno;
        if (whole >= 0)
            close(whole);
        if (!same) {
            reason = whole < 0 ? Reason(error) : "the symbolic link changed while it was followed";
            return false;
        }
        char target[PATH_MAX] = {};
        const ssize_t length = readlink(DescriptorPath(landing.folder).c_str(), target, sizeof target - 1);
        landing.folderPath = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
    }
    return true;
}

// A folder's entry of a rename is durable only once the folder itself is synced. A folder that may
// be written but not read cannot be opened for it; its entry is made all the same.
bool SyncFolder(int folder, std::string& reason)
{
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool synced = fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync folders
    if (!synced)
        reason = Reason(errno);
    close(fd);
    return synced;
}

// With its default action SIGXFSZ ends the program at a file size limit; ignored, the write fails
// with EFBIG and is reported.
void IgnoreFileSizeSignal()
{
    struct sigaction current { };
    if (sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
        || current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace

void UseUnnamedOutputFiles(bool use) { useUnnamedFiles = use; }

bool IsSameFile(const std::string& first, const std::string& second)
{
    struct stat a { };
    struct stat b { };
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard()
{
    if (file != nullptr && !toStandardOutput)
        std::fclose(file);
    file = nullptr;
    if (!temporaryName.empty())
        unlinkat(folder, temporaryName.c_str(), 0);
    temporaryName.clear();
    temporaryPath.clear();
    if (folder >= 0)
        close(folder);
    folder = -1;
    unnamed = false;
}

bool OutputFile::Open(const std::string& path, std::string& reason)
{
    Discard();
    IgnoreFileSizeSignal();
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
    Landing landing;
    const bool found = FindLanding(path, landing, reason);
    folder = landing.folder;
    if (!found) {
        Discard();
        return false;
    }
    finalName = landing.name;
    replacing = landing.exists;
    if (replacing) {
        if (!S_ISREG(landing.info.st_mode)) {
            reason = NotRegular;
            Discard();
            return false;
        }
        // As cp: a file one may not write is not replaced, though the folder would allow it.
        if (faccessat(folder, finalName.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = Reason(errno);
            Discard();
            return false;
        }
    }
    if (!MakeTemporary(reason)) {
        Discard();
        return false;
    }
    if (!temporaryName.empty() && !landing.folderPath.empty())
        temporaryPath.assign(landing.folderPath).append("/").append(temporaryName);

    const int fd = fileno(file);
    if (replacing) {
        // Root replacing a user's file gives it back to them; anyone keeps the group they may give.
        // Before the mode: a change of owner clears the set-id bits.
        if (geteuid() == 0) {
            if (fchown(fd, landing.info.st_uid, landing.info.st_gid) != 0) {
                reason = Reason(errno);
                Discard();
                return false;
            }
        } else if (landing.info.st_gid != getegid()) {
            (void)!fchown(fd, static_cast<uid_t>(-1), landing.info.st_gid);
        }
        if (fchmod(fd, landing.info.st_mode & 07777) != 0) {
            reason = Reason(errno);
            Discard();
            return false;
        }
    }
    return true;
}

bool OutputFile::MakeTemporary(std::string& reason)
{
    int fd = -1;
    if (useUnnamedFiles) {
        // 0666: the kernel applies the umask (and a default ACL of the folder).
        fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        const int error = errno;
        // Linking it in needs its name under /proc.
        struct stat linkable { };
        if (fd >= 0 && stat(DescriptorPath(fd).c_str(), &linkable) != 0) {
            close(fd);
            fd = -1;
        } else if (fd < 0 && error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
            reason = Reason(error);
            return false;
        }
    }
    unnamed = fd >= 0;
    if (!unnamed) {
        temporaryName = TakeTemporaryName([&](const std::string& name) {
            fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd >= 0;
        });
        if (temporaryName.empty()) {
            reason = Reason(errno);
            return false;
        }
    }
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        reason = Reason(errno);
        close(fd);
        return false;
    }
    return true;
}

// Gives the unnamed file (still open as written) the output's name: a new output at once, an old
// one by a short-lived name renamed over it, since a link cannot replace a name.
bool OutputFile::LinkIn(std::string& reason)
{
    const int written = dup(fileno(file));
    if (written < 0) {
        reason = Reason(errno);
        return false;
    }
    const int closed = std::fclose(file);
    file = nullptr;
    const int closeError = errno;
    const std::string source = DescriptorPath(written);
    bool linked = false;
    if (closed != 0) {
        reason = Reason(closeError);
    } else if (!replacing
        && linkat(AT_FDCWD, source.c_str(), folder, finalName.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        linked = true;
    } else if (!replacing && errno != EEXIST) {
        reason = Reason(errno);
    } else {
        // An old output, or one made by another program since Open: replaced.
        temporaryName = TakeTemporaryName([&](const std::string& name) {
            return linkat(AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
        linked = !temporaryName.empty()
            && renameat(folder, temporaryName.c_str(), folder, finalName.c_str()) == 0;
        if (linked)
            temporaryName.clear();
        else
            reason = Reason(errno);
    }
    close(written);
    return linked;
}

bool OutputFile::Commit(std::string& reason)
{
    if (file == nullptr) {
        reason = "not open";
        return false;
    }
    if (toStandardOutput) {
        errno = 0;
        const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
        if (!flushed)
            reason = errno != 0 ? Reason(errno) : "write error";
        file = nullptr;
        return flushed;
    }
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file) != 0 || fsync(fileno(file)) != 0) {
        reason = errno != 0 ? Reason(errno) : "write error";
        Discard();
        return false;
    }
    if (unnamed) {
        if (!LinkIn(reason)) {
            Discard();
            return false;
        }
    } else {
        const int closed = std::fclose(file);
        file = nullptr;
        if (closed != 0 || renameat(folder, temporaryName.c_str(), folder, finalName.c_str()) != 0) {
            reason = Reason(errno);
            Discard();
            return false;
        }
        temporaryName.clear();
    }
    const bool synced = SyncFolder(folder, reason);
    Discard();
    return synced;
}
