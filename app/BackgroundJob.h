// BackgroundJob: slow work (a conversion, a long file) on a thread of the program's own, while the
// window it belongs to keeps showing its picture.
//
// Start runs the work on a new thread, or at once on this one when no thread can be made. The
// work gets the cancel flag and must not touch the window layer, which lives on one thread: it
// computes into memory of its own, and the caller applies the result on the window's thread once
// Finish has returned.
//
// Finish waits for the end of the work:
//   - within QuietMilliseconds of the start it is only waited for: nothing shows, nothing else is
//     handled, exactly as if the work had run on the window's thread;
//   - after that the owner is disabled (no input, no commands), the pointer is the hourglass and
//     the window's messages are handled, so it repaints and a spin goes on; from
//     ProgressDelayMilliseconds on, the progress window (dialog ProgressDialogId) shows `text` and
//     Cancel, which sets the cancel flag, as its close box and Esc do; with a percentage given
//     (SetPercent), `text` is followed by " N%" a few times a second once N is known;
//   - the end of the work reaches the window's thread as JobEndedMessage posted to the progress
//     window, which then closes.
// When nobody can answer the progress window (the screenless host ends it at once), Finish waits
// for the work on this thread. It returns Done when the work ran to its end and nobody cancelled,
// else Cancelled: a cancelled job's result is not to be used, even if the work had ended.
//
// A job runs once. The destructor cancels work still running and waits for it.
#pragma once

#include "platform/win/Messages.h"
#include "platform/win/Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>

enum class JobOutcome { Done, Cancelled };

class BackgroundJob {
public:
    using Work = std::function<void(const std::atomic<bool>& cancel)>;
    // How far the work is, 0 to 100, or -1 while that is not known. Asked on the window's thread
    // while the work runs, so it reads only what the work writes atomically.
    using Percent = std::function<int()>;

    // Work that ends this soon shows nothing; the progress window comes this long after the start.
    static constexpr int QuietMilliseconds = 100;
    static constexpr int ProgressDelayMilliseconds = 500;
    // How often the progress window asks for the percentage.
    static constexpr int PercentMilliseconds = 200;
    // Posted to the progress window by the job's thread; the long parameter is the job's number.
    static constexpr UINT JobEndedMessage = WM_USER + 0x100;

    BackgroundJob() = default;
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    void Start(Work work);
    // Before Finish: the progress window shows this percentage.
    void SetPercent(Percent how) { percent = std::move(how); }
    // Waits up to the time given, handling nothing; true once the work has ended.
    bool WaitFor(int milliseconds);
    JobOutcome Finish(HWND owner, const std::string& text);
    // Sets the cancel flag (Cancel in the progress window does it too).
    void Cancel() { cancel.store(true); }

private:
    static void* Run(void* job);
    static LRESULT ProgressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void RunWork();
    void ShowPercent(HWND dialog);
    void Join();

    Work work;
    Percent percent;
    std::string shownText; // the progress window's text without its percentage
    int shownPercent = -1;
    std::atomic<bool> cancel { false };
    std::mutex lock;
    std::condition_variable endedSignal;
    bool ended = false; // under lock
    HWND progress; // under lock: where the end is posted, 0 while there is no progress window
    unsigned number = 0; // tells this job's end from a stale one
    pthread_t thread {};
    bool threadRunning = false;
    std::chrono::steady_clock::time_point started;
};
