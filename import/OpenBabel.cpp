/*
 * Converts a structure file to SDF text by running the external `obabel` program and reading its
 * standard output through a pipe. The program is looked up on PATH, started in its own process
 * group, drained and then waited for, with one deadline and an optional cancel flag governing both
 * of the last two steps. Start, Collect and Wait must run in that order on one Child, which owns
 * the process and the pipe ends and cleans up whatever is left when it goes out of scope. Failures
 * come back as an outcome plus a short text in the caller's ConversionError.
 */
#include "import/OpenBabel.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Upper bound on the error text kept in memory; Collect goes on reading beyond it but drops the
// surplus.
constexpr std::size_t ErrorTextBytes = 4096;

// The first absolute PATH folder holding an executable regular file `obabel`. Relative entries
// (and the empty entry, which means the current folder) are passed over: opening a file must
// not run a program that happens to lie next to it.
std::string FindOpenBabel()
{
    // The `<=` in the loop below lets an empty last entry be visited too. For "/a:/b" (size 5)
    // start goes 0, 3, 6, and 6 ends the loop.
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/')
            continue;
        std::string candidate = folder + "/obabel";
        struct stat status { };
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)
            && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Also keeps a file name from being read as an option: "-x.pdb" opened in /data becomes
// "/data/-x.pdb". An empty result means getcwd failed, for instance because the folder does not
// fit the buffer. `path` must not be null.
std::string AbsolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr)
        return {};
    return std::string(folder) + "/" + path;
}

// The monotonic clock is used so that setting the system time cannot stretch or cut a deadline. 12
// s and 345,678,901 ns give 12345.
std::int64_t NowMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Open Babel's error text on one line: runs of blanks and line breaks, and its "====" rulers,
// become single blanks; an '=' within the text stays.
void ShowErrorText(const std::string& text, ConversionError& error)
{
    std::string shown;
    // A pending blank is written only when a further visible character follows, so neither leading
    // nor trailing blanks reach the result.
    bool blank = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::size_t run = 0;
        while (c == '=' && i + run < text.size() && text[i + run] == '=')
            ++run;
        // Runs of one or two '=' are kept. For a longer run, i moves to its last character and the
        // loop's own ++i steps past it.
        if (run >= 3) {
            i += run - 1;
            blank = true;
            continue;
        }
        const bool separator = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (separator) {
            blank = true;
            continue;
        }
        if (blank && !shown.empty())
            shown += ' ';
        blank = false;
        // The cast matters where char is signed: bytes of 128 and above, as in UTF-8 text, would
        // otherwise compare as negative and turn into '?'.
        shown += (static_cast<unsigned char>(c) < 32) ? '?' : c;
    }
    if (shown.empty())
        shown = "it gave no reason";
    std::snprintf(error.text, sizeof error.text, "%s", shown.c_str());
}

// Always returns false, so that a failing bool method can set the text and return in one
// statement.
bool FailWith(ConversionError& error, const char* text)
{
    std::snprintf(error.text, sizeof error.text, "%s", text);
    return false;
}

// Owns one process and its two pipes. pid is above 0 only while the process is still to be reaped,
// and a descriptor of -1 is closed or was never opened; the destructor relies on both.
class Child {
public:
    ~Child()
    {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
        // The negative id signals the whole group, which takes along any helpers the program
        // started in it. The waitpid that follows reaps the killed process, so no zombie stays
        // behind.
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        }
    }

    bool Start(const std::string& program, const std::string& input, ConversionError& error)
    {
        int out[2] = { -1, -1 };
        int err[2] = { -1, -1 };
        if (::pipe2(out, O_CLOEXEC) != 0)
            return FailWith(error, "no pipe for Open Babel's output");
        // Stored before the second pipe is made, so that the destructor closes this one if that
        // fails.
        fds[0] = out[0];
        fds[1] = out[1];
        if (::pipe2(err, O_CLOEXEC) != 0)
            return FailWith(error, "no pipe for Open Babel's messages");
        fds[2] = err[0];
        fds[3] = err[1];

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The duplicates at 1 and 2 do not carry the close-on-exec flag, so they survive into the
        // program while the original pipe ends do not.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // Descriptors the viewer holds without close-on-exec are not handed on.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // Blocked and ignored signals are inherited across exec. The empty mask and the default
        // SIGPIPE let the program end normally when it writes to a pipe nobody reads any more.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // Group 0 makes a new group whose id is the program's own pid, which is what the
        // destructor's kill(-pid) needs.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes,
            static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));

        // An array of strings of its own, because argv takes non-const pointers. "-osdf" selects
        // SDF output and "-l 1" stops after the first molecule.
        std::string arguments[] = { "obabel", input, "-osdf", "-l", "1" };
        char* argv[] = { arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(),
            arguments[4].data(), nullptr };
        // posix_spawn returns the error number itself instead of setting errno.
        const int status = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(fds[1]);
        ::close(fds[3]);
        // The parent's copies of the write ends had to be closed: while one stays open, reading
        // never reaches end of file and Collect would run into its deadline. -1 keeps the
        // destructor from closing them a second time.
        fds[1] = fds[3] = -1;
        if (status != 0) {
            // The value of pid is unspecified after a failed spawn, and the destructor must not
            // signal it.
            pid = 0;
            return FailWith(error, "Open Babel could not be started");
        }
        return true;
    }

    // Reads both pipes until the program closes them, within the limits; reading and waiting
    // share one deadline.
    bool Collect(const ConversionLimits& limits, std::int64_t deadline, GrowableArray<char>& output,
        std::string& messages, ConversionError& error)
    {
        char buffer[65536];
        while (fds[0] >= 0 || fds[2] >= 0) {
            const std::int64_t left = deadline - NowMilliseconds();
            if (left <= 0)
                return TimedOut(limits, error);
            // poll ignores a negative descriptor and sets its revents to 0, so a pipe that has
            // already ended can keep its slot while the other is read.
            pollfd watched[2] = { { fds[0], POLLIN, 0 }, { fds[2], POLLIN, 0 } };
            // A short wait, so that a cancel from another thread is seen soon.
            const int ready = ::poll(watched, 2, static_cast<int>(std::min<std::int64_t>(left, 100)));
            if (Cancelled(limits))
                return false;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return FailWith(error, "Open Babel's output could not be read");
            if (ready == 0)
                continue;
            for (std::size_t k = 0; k < 2; ++k) {
                // Any event leads to a read, not just POLLIN: a hang-up without data makes read
                // return 0, which closes the pipe below.
                if (watched[k].fd < 0 || watched[k].revents == 0)
                    continue;
                const ssize_t got = ::read(watched[k].fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    ::close(fds[2 * k]);
                    fds[2 * k] = -1;
                    continue;
                }
                const auto bytes = static_cast<std::size_t>(got);
                // With 4000 bytes held and 500 read, 96 are appended; at 4096 nothing is. The pipe
                // is drained all the same, as a full one would block the program.
                if (k == 1) {
                    messages.append(
                        buffer, std::min(bytes, ErrorTextBytes - std::min(messages.size(), ErrorTextBytes)));
                    continue;
                }
                // Checked before growing, so the array never exceeds the limit; output of exactly
                // the limit passes. The shift turns bytes into MB: 67108864 gives 64.
                if (output.Size() + bytes > limits.outputBytes) {
                    std::snprintf(error.text, sizeof error.text, "its output passed %zu MB; it was stopped",
                        limits.outputBytes >> 20);
                    return false;
                }
                const std::size_t before = output.Size();
                if (!output.Resize(before + bytes))
                    return FailWith(error, "not enough memory for Open Babel's output");
                std::memcpy(output.Data() + before, buffer, bytes);
            }
        }
        return true;
    }

    // Waits for the program to end by the deadline. True when it exited with status 0; otherwise
    // error says how it ended (its status, its signal, the time limit) or the cancel flag is set.
    bool Wait(
        const ConversionLimits& limits, std::int64_t deadline, bool& exitedWithError, ConversionError& error)
    {
        exitedWithError = false;
        int status = 0;
        for (;;) {
            // WNOHANG gives 0 while the program still runs, and the loop then checks cancel and
            // deadline before sleeping for 1 ms.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid)
                break;
            if (done < 0 && errno != EINTR) {
                pid = 0;
                return FailWith(error, "Open Babel's end could not be told");
            }
            if (Cancelled(limits))
                return false; // the destructor kills it
            if (NowMilliseconds() > deadline)
                return TimedOut(limits, error);
            ::usleep(1000);
        }
        // The process has been reaped and its id may be reused, so the destructor must no longer
        // signal it.
        pid = 0;
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            const char* description = sigdescr_np(signal);
            std::snprintf(error.text, sizeof error.text, "it was killed by signal %d (%s)", signal,
                description != nullptr ? description : "unknown signal");
            return false;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        // Set only for this ending, telling the caller that the program's own messages may explain
        // it better than the status.
        exitedWithError = true;
        std::snprintf(error.text, sizeof error.text, "it ended with status %d",
            WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }

    // Sets no error text; ConvertWithOpenBabel asks again after a failure to tell a cancel from
    // the rest. Relaxed order suffices because the flag publishes no other data.
    static bool Cancelled(const ConversionLimits& limits)
    {
        return limits.cancel != nullptr && limits.cancel->load(std::memory_order_relaxed);
    }

private:
    // Whole seconds are shown without decimals: 30000 gives "30 s", 2500 gives "2.5 s".
    bool TimedOut(const ConversionLimits& limits, ConversionError& error)
    {
        if (limits.milliseconds % 1000 == 0)
            std::snprintf(error.text, sizeof error.text, "it took longer than %d s; it was stopped",
                limits.milliseconds / 1000);
        else
            std::snprintf(error.text, sizeof error.text, "it took longer than %.1f s; it was stopped",
                limits.milliseconds / 1000.0);
        return false;
    }

    pid_t pid = 0;
    // Read and write end of the output pipe, then read and write end of the message pipe.
    // Collect's index 2 * k depends on this order.
    int fds[4] = { -1, -1, -1, -1 };
};

} // namespace

// One instance for the whole process, returned by reference so that callers can change it.
ConversionLimits& StructureConversionLimits()
{
    static ConversionLimits limits;
    return limits;
}

// `output` is meaningful only with Converted, since a failed or cancelled run can leave part of
// the text in it. NotInstalled leaves `error` untouched.
ConversionOutcome ConvertWithOpenBabel(
    const char* path, const ConversionLimits& limits, GrowableArray<char>& output, ConversionError& error)
{
    output.Clear();
    const std::string program = FindOpenBabel();
    if (program.empty())
        return ConversionOutcome::NotInstalled;
    const std::string input = AbsolutePath(path);
    if (input.empty()) {
        FailWith(error, "the current folder could not be found");
        return ConversionOutcome::Failed;
    }
    // Every return from here on runs the destructor, which kills the program if it is still
    // running.
    Child child;
    std::string messages;
    const std::int64_t deadline = NowMilliseconds() + limits.milliseconds;
    if (!child.Start(program, input, error))
        return ConversionOutcome::Failed;
    bool exitedWithError = false;
    // Collect comes first because a program with more output than a pipe holds cannot end until
    // someone reads it.
    if (!child.Collect(limits, deadline, output, messages, error)
        || !child.Wait(limits, deadline, exitedWithError, error)) {
        if (Child::Cancelled(limits))
            return ConversionOutcome::Cancelled;
        // A program that ended with an error says why on its standard error, when it says anything.
        if (exitedWithError && messages.find_first_not_of(" \t\r\n=") != std::string::npos)
            ShowErrorText(messages, error);
        return ConversionOutcome::Failed;
    }
    // Status 0 without any output counts as a failure too, explained by the program's messages if
    // there are any.
    if (output.Empty()) {
        ShowErrorText(messages, error);
        return ConversionOutcome::Failed;
    }
    return ConversionOutcome::Converted;
}
