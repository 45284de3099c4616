// Slow work off the window's thread. See BackgroundJob.h for the contract.
#include "app/BackgroundJob.h"

#include "dialogs/DialogLook.h"
#include "platform/owl/TApplication.h"
#include "platform/win/Host.h"
#include "platform/win/Resource.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"
#include "resources/ResourceIds.h"

#include <algorithm>

namespace {

constexpr UINT ProgressTimerId = 1;
constexpr UINT PercentTimerId = 2;
constexpr char CancellingText[] = "Stopping...";

// Each job's end is told by its number, so that the end of a job long gone, posted to a progress
// window whose handle a later one took, is not taken for the later one's.
unsigned NextJobNumber()
{
    static std::atomic<unsigned> next { 0 };
    return ++next;
}

} // namespace

BackgroundJob::~BackgroundJob()
{
    cancel.store(true);
    Join();
}

void* BackgroundJob::Run(void* job)
{
    static_cast<BackgroundJob*>(job)->RunWork();
    return nullptr;
}

void BackgroundJob::RunWork()
{
    if (work)
        work(cancel);
    const std::lock_guard<std::mutex> held(lock);
    ended = true;
    if (progress)
        (void)PostMessage(progress, JobEndedMessage, 0, static_cast<LPARAM>(number));
    endedSignal.notify_all();
}

void BackgroundJob::Start(Work what)
{
    work = std::move(what);
    number = NextJobNumber();
    started = std::chrono::steady_clock::now();
    // pthread_create, where std::thread would end the program when no thread can be made: the
    // work then runs here and now.
    threadRunning = pthread_create(&thread, nullptr, &BackgroundJob::Run, this) == 0;
    if (!threadRunning)
        RunWork();
}

bool BackgroundJob::WaitFor(int milliseconds)
{
    std::unique_lock<std::mutex> held(lock);
    return endedSignal.wait_for(
        held, std::chrono::milliseconds(std::max(milliseconds, 0)), [this] { return ended; });
}

void BackgroundJob::Join()
{
    if (threadRunning)
        pthread_join(thread, nullptr);
    threadRunning = false;
}

void BackgroundJob::ShowPercent(HWND dialog)
{
    // Once cancelled the window says it is stopping, whatever the work has done.
    if (cancel.load() || !percent)
        return;
    const int now = std::clamp(percent(), -1, 100);
    if (now == shownPercent)
        return;
    shownPercent = now;
    const std::string text = now < 0 ? shownText : shownText + " " + std::to_string(now) + "%";
    SetDlgItemText(dialog, ProgressTextId, text.c_str());
}

LRESULT BackgroundJob::ProgressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* job = static_cast<BackgroundJob*>(GetWindowObject(dialog));
    switch (message) {
    case WM_TIMER:
        if (wParam == PercentTimerId && job != nullptr) {
            job->ShowPercent(dialog);
            return 0;
        }
        if (wParam != ProgressTimerId)
            break;
        KillTimer(dialog, ProgressTimerId);
        ShowWindow(dialog, SW_SHOW);
        return 0;
    case WM_CLOSE:
        // Nobody sees a window not shown yet: only the screenless desktop closes it.
        if (!IsWindowVisible(dialog))
            return 0;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL || job == nullptr)
            break;
        // The work stops soon and its end closes the window; until then it says so.
        job->Cancel();
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        SetDlgItemText(dialog, ProgressTextId, CancellingText);
        return 0;
    case WM_CTLCOLOR:
        return HookReplyResult(CMDLGHOOK(dialog, message, wParam, lParam));
    default:
        if (message == JobEndedMessage && job != nullptr && static_cast<unsigned>(lParam) == job->number) {
            EndDialog(dialog, IDOK);
            return 0;
        }
        break;
    }
    return DefDlgProc(dialog, message, wParam, lParam);
}

JobOutcome BackgroundJob::Finish(HWND owner, const std::string& text)
{
    const auto quietEnd = started + std::chrono::milliseconds(QuietMilliseconds);
    std::unique_lock<std::mutex> held(lock);
    if (!endedSignal.wait_until(held, quietEnd, [this] { return ended; })) {
        const TApplication* application = GetApplicationObject();
        const HINSTANCE instance = application ? application->hInstance : HINSTANCE();
        // Made while the lock is held, so that the work's end, if it comes now, is posted to it.
        const HWND dialog = CreateDialogIndirectParam(
            instance, FindDialogTemplate(ResourceId(ProgressDialogId)), owner, &ProgressProcedure, 0, this);
        progress = dialog;
        held.unlock();
        if (dialog) {
            shownText = text;
            shownPercent = -1;
            SetDlgItemText(dialog, ProgressTextId, text.c_str());
            // Without a timer the text only names the work.
            if (percent)
                (void)SetTimer(dialog, PercentTimerId, PercentMilliseconds, nullptr);
            const auto shown = started + std::chrono::milliseconds(ProgressDelayMilliseconds);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                shown - std::chrono::steady_clock::now());
            if (SetTimer(dialog, ProgressTimerId, static_cast<UINT>(std::max<std::int64_t>(left.count(), 1)),
                    nullptr)
                == 0)
                ShowWindow(dialog, SW_SHOW);
            const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
            if (ownerWasEnabled)
                EnableWindow(owner, FALSE);
            const HCURSOR previous = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
            GetHost().RunModal(dialog);
            SetCursor(previous);
            if (ownerWasEnabled && IsWindow(owner))
                EnableWindow(owner, TRUE);
            {
                const std::lock_guard<std::mutex> again(lock);
                progress = HWND();
            }
            (void)KillTimer(dialog, PercentTimerId);
            DestroyWindow(dialog);
        }
    } else {
        held.unlock();
    }
    Join();
    return cancel.load() ? JobOutcome::Cancelled : JobOutcome::Done;
}
