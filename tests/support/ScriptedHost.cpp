// The scripted host. See ScriptedHost.h for the contract.
#include "tests/support/ScriptedHost.h"

#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QEventLoop>
#include <QTimer>

// Stands between the program and the Qt host: constructing it makes it the current host, and
// destroying it hands the role back to the wrapped one, which must outlive it. Tests queue answers
// and actions beforehand; each modal service records its request first, then takes the front entry
// of its own queue or falls back to a default. A service switched to its real form goes to the
// wrapped host and leaves its queue untouched.
ScriptedHost::ScriptedHost(QtHost& host)
    : inner(host)
{
    SetHost(this);
}

ScriptedHost::~ScriptedHost()
{
    // A host installed later stays in place; only this one's own registration is undone.
    if (&GetHost() == this)
        SetHost(&inner);
}

void ScriptedHost::AnswerMessageBox(int answer) { messageBoxAnswers.push_back(answer); }

void ScriptedHost::ChooseFile(const std::string& path, int filterIndex)
{
    fileAnswers.push_back(FileDialogAnswer { FileDialogAnswer::Outcome::Chosen, path, filterIndex });
}

void ScriptedHost::CancelFileDialog() { fileAnswers.push_back(FileDialogAnswer {}); }

void ScriptedHost::ChooseColour(COLORREF colour) { colourAnswers.push_back(ColourAnswer { true, colour }); }

void ScriptedHost::CancelColourChooser() { colourAnswers.push_back(ColourAnswer {}); }

void ScriptedHost::UseRealColourChooser(bool real) { realColourChooser = real; }

void ScriptedHost::DriveDialog(std::function<void(HWND)> action)
{
    dialogActions.push_back(std::move(action));
}

void ScriptedHost::OnRunLoop(std::function<void()> action) { loopAction = std::move(action); }

// Drops records only; answers and actions not yet used stay queued.
void ScriptedHost::ClearRecords()
{
    messageBoxes.clear();
    fileDialogs.clear();
    colourChoosers.clear();
    dialogs.clear();
    savedFiles.clear();
    loopTimedOut = false;
}

void ScriptedHost::PressButton(HWND dialog, int id)
{
    // An unknown id does nothing, so a mistyped one shows up only as a missing effect.
    if (HWND button = GetDlgItem(dialog, id))
        HostButtonClicked(button);
}

void ScriptedHost::Scroll(HWND dialog, int id, WPARAM code, int position)
{
    if (HWND bar = GetDlgItem(dialog, id))
        HostScroll(bar, code, position);
}

void ScriptedHost::RunLoop()
{
    loopTimedOut = false;
    if (loopAction) {
        // Emptied before the call, so the action runs for one loop only and may itself set the
        // action for the next.
        auto action = std::move(loopAction);
        loopAction = nullptr;
        HostDispatchAll();
        action();
    }
    // The action may already have asked to quit; then the Qt loop is not entered.
    if (QuitRequested())
        return;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Fires only while the loop below handles events, so it does not bound the time the action
    // takes.
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [this] {
        loopTimedOut = true;
        PostQuitMessage(-1);
    });
    watchdog.start(loopTimeoutMilliseconds);
    inner.RunLoop();
}

void ScriptedHost::RunModal(HWND dialog)
{
    // The caption is read now, before queued messages or the action can change it.
    DialogShown shown { dialog, GetWindowTextString(dialog), false };
    HostDispatchAll();
    if (!dialogActions.empty()) {
        auto action = std::move(dialogActions.front());
        // Removed before it runs, so a dialog opened from within the action takes the next entry.
        dialogActions.pop_front();
        action(dialog);
        HostDispatchAll();
    }
    // Also reached without a scripted action, so an unexpected dialog cannot hang the test.
    if (!DialogEnded(dialog, nullptr)) {
        shown.leftOpen = true;
        EndDialog(dialog, IDCANCEL);
    }
    // Added on closing: a nested dialog comes before the one that opened it.
    dialogs.push_back(shown);
}

int ScriptedHost::MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    messageBoxes.push_back(MessageBoxShown { owner, text ? text : "", title ? title : "", flags });
    if (realMessageBoxes)
        return inner.MessageBox(owner, text, title, flags);
    if (messageBoxAnswers.empty())
        return IDOK;
    int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

FileDialogAnswer ScriptedHost::ChooseOpenFile(const FileDialogRequest& request)
{
    fileDialogs.push_back(request);
    if (realFileDialog)
        return inner.ChooseOpenFile(request);
    if (fileAnswers.empty())
        return FileDialogAnswer {};
    FileDialogAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

int ScriptedHost::ChooseColour(CHOOSECOLOR* record)
{
    ColourChooserShown shown;
    shown.owner = record->hwndOwner;
    // Read before the answer overwrites the same field.
    shown.initial = record->rgbResult;
    shown.flags = record->Flags;
    shown.hooked = (record->Flags & CC_ENABLEHOOK) != 0 && record->lpfnHook;
    // The Windows structure points to 16 custom colours; copying them keeps the record independent
    // of the caller's array.
    if (record->lpCustColors)
        shown.customColours.assign(record->lpCustColors, record->lpCustColors + 16);
    colourChoosers.push_back(shown);
    if (realColourChooser)
        return inner.ChooseColour(record);
    if (colourAnswers.empty())
        return 0;
    ColourAnswer answer = colourAnswers.front();
    colourAnswers.pop_front();
    // A cancel uses up its entry and leaves the caller's colour as it was.
    if (!answer.chosen)
        return 0;
    record->rgbResult = answer.colour;
    return 1;
}
