// The file-open dialog. See QtFileDialog.h for the contract.
#include "platform/qt/QtFileDialog.h"

#include "platform/qt/QtHost.h"
#include "platform/qt/QtState.h"
#include "platform/qt/QtSurfaceWidget.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

constexpr int MinimumWidth = 560; // logical pixels
constexpr int MinimumHeight = 380;
constexpr int Margin = 6;

std::string Trimmed(const std::string& s)
{
    std::size_t begin = s.find_first_not_of(' ');
    std::size_t end = s.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
}

// The dialog's own controls as child windows of the hook dialog, numbered by kind.
void AdoptControls(QtHost& host, HWND dialog, QFileDialog* files)
{
    int edits = 0x480;
    int lists = 0x460;
    int statics = 0x440;
    int buttons = 0x400;
    for (QWidget* w : files->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(files))
            continue;
        // Parts of a control (a combo box's field, a list's viewport) belong to that control.
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != files; p = p->parentWidget())
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p)
                || qobject_cast<QLineEdit*>(p))
                part = true;
        if (part)
            continue;
        if (qobject_cast<QLineEdit*>(w))
            host.Adopt(dialog, w, "EDIT", edits++);
        else if (qobject_cast<QAbstractItemView*>(w))
            host.Adopt(dialog, w, "LISTBOX", lists++);
        else if (qobject_cast<QLabel*>(w))
            host.Adopt(dialog, w, "STATIC", statics++);
        else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w))
            host.Adopt(dialog, w, "BUTTON", buttons++);
    }
}

} // namespace

std::string QtNameFilter(const FileDialogFilter& filter)
{
    std::string patterns = filter.patterns;
    for (char& c : patterns)
        if (c == ';')
            c = ' ';
    patterns = Trimmed(patterns);
    std::string description = Trimmed(filter.description);
    std::string tail = "(" + patterns + ")";
    if (description.size() >= tail.size()) {
        std::string end = description.substr(description.size() - tail.size());
        if (QString::fromUtf8(end).compare(QString::fromUtf8(tail), Qt::CaseInsensitive) == 0)
            return description;
    }
    return description.empty() ? tail : description + " " + tail;
}

namespace {

// Where the last file was opened from, kept in the desktop state file.
constexpr char StateSection[] = "FileDialog";
constexpr char StateDirectory[] = "Directory";
constexpr char StateSaveDirectory[] = "SaveDirectory";

// A size that suits the screen: about three fifths of it, within sensible bounds.
QSize DefaultSize(const QWidget* near)
{
    QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int width = std::min(std::max(room.width() * 3 / 5, MinimumWidth), room.width() * 19 / 20);
    int height = std::min(std::max(room.height() * 3 / 5, MinimumHeight), room.height() * 19 / 20);
    return QSize(width, height);
}

// The dialog follows its frame when a person resizes it, and the adopted controls follow it.
class FollowFrame : public QObject {
public:
    FollowFrame(QtHost& h, HWND d, QWidget* f)
        : host(h)
        , dialog(d)
        , files(f)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* surface = static_cast<QWidget*>(watched);
            files->setGeometry(Margin, Margin, std::max(surface->width() - 2 * Margin, 0),
                std::max(surface->height() - 2 * Margin, 0));
            host.UpdateAdopted(dialog);
        }
        return false;
    }

private:
    QtHost& host;
    HWND dialog;
    QWidget* files;
};

// The name column takes the room the others leave; they are as wide as their contents.
void FitColumns(QFileDialog* files)
{
    auto* details = files->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

// The name field's completion lists what the typed folder holds that matches; when nothing does
// (a folder name just typed, an empty folder), its popup would stay open as an empty box over the
// fields below.
void HideEmptyCompletions(QFileDialog* files)
{
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QCompleter* completer = name ? name->completer() : nullptr;
    if (!completer)
        return;
    // Looked at once the completer has taken the change in.
    auto* later = new QTimer(completer);
    later->setSingleShot(true);
    later->setInterval(0);
    QObject::connect(later, &QTimer::timeout, completer, [completer] {
        if (completer->popup() && completer->popup()->isVisible() && completer->completionCount() == 0)
            completer->popup()->hide();
    });
    auto check = [later] { later->start(); };
    QObject::connect(name, &QLineEdit::textChanged, completer, check);
    if (QAbstractItemModel* model = completer->completionModel()) {
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, completer, check);
        QObject::connect(model, &QAbstractItemModel::modelReset, completer, check);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, completer, check);
    }
}

// The folder to start in: the request's own, else the one the last file came from, if it is
// still there.
QString StartDirectory(const FileDialogRequest& request)
{
    if (!request.initialDirectoryGiven) {
        QString last = LoadDesktopState(StateSection, request.save ? StateSaveDirectory : StateDirectory);
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    return QFile::decodeName(request.initialDirectory.c_str());
}

} // namespace

FileDialogAnswer RunQtFileDialog(QtHost& host, const FileDialogRequest& request)
{
    FileDialogAnswer answer;
    HWND dialog = request.hookDialog;
    QtSurfaceWidget* surface = host.SurfaceOf(dialog);
    QtTopLevel* frame = host.FrameOf(dialog);
    if (!dialog || !surface || !frame) {
        answer.outcome = FileDialogAnswer::Outcome::Failed;
        return answer;
    }
    QSize size = DefaultSize(request.owner ? host.FrameOf(request.owner) : nullptr);
    // Only the size counts here: when RunModalDialog shows the frame, the host centres it on its
    // owner (qt_host_internal::CentreOn), as it does every dialog, with or without a window manager.
    POINT origin {};
    if (request.owner)
        ClientToScreen(request.owner, &origin);
    MoveWindow(dialog, origin.x, origin.y, ToDevice(size.width()), ToDevice(size.height()), FALSE);
    // Resizable, unlike the dialogs made from templates.
    frame->setMinimumSize(MinimumWidth, MinimumHeight);
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    auto* files = new QFileDialog(surface);
    files->setWindowFlags(Qt::Widget);
    files->setOption(QFileDialog::DontUseNativeDialog, true);
    files->setOption(QFileDialog::ReadOnly, false);
    files->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    files->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The window layer asks before a file is replaced, after the extension is settled.
    files->setOption(QFileDialog::DontConfirmOverwrite, true);
    files->setViewMode(QFileDialog::Detail);
    QStringList filters;
    for (const FileDialogFilter& f : request.filters)
        filters << QString::fromUtf8(QtNameFilter(f));
    if (!filters.isEmpty()) {
        files->setNameFilters(filters);
        files->selectNameFilter(filters.value(request.filterIndex));
    }
    files->setDirectory(StartDirectory(request));
    if (!request.initialName.empty())
        files->selectFile(QFile::decodeName(request.initialName.c_str()));
    files->setGeometry(Margin, Margin, std::max(surface->width() - 2 * Margin, 0),
        std::max(surface->height() - 2 * Margin, 0));
    files->setAutoFillBackground(false);
    FitColumns(files);
    HideEmptyCompletions(files);
    // A name to save to is remembered once it is written (RememberSavedFolder), not when chosen.
    const char* stateKey = request.save ? nullptr : StateDirectory;
    QObject::connect(
        files, &QDialog::finished, files, [&answer, files, dialog, filters, stateKey](int result) {
            answer.filterIndex = static_cast<int>(filters.indexOf(files->selectedNameFilter()));
            if (result == QDialog::Accepted && !files->selectedFiles().isEmpty()) {
                answer.outcome = FileDialogAnswer::Outcome::Chosen;
                QString chosen = files->selectedFiles().front();
                answer.path = QFile::encodeName(chosen).toStdString();
                if (stateKey != nullptr)
                    SaveDesktopState(StateSection, stateKey, QFileInfo(chosen).absolutePath());
                EndDialog(dialog, 1);
            } else {
                answer.outcome = FileDialogAnswer::Outcome::Cancelled;
                EndDialog(dialog, 2);
            }
        });
    files->show();
    AdoptControls(host, dialog, files);
    FollowFrame follow(host, dialog, files);
    surface->installEventFilter(&follow);

    int code = RunModalDialog(dialog);
    surface->removeEventFilter(&follow);
    // Destroyed here, while the settings still point at the host's throwaway directory.
    delete files;
    if (code == -1 && answer.outcome != FileDialogAnswer::Outcome::Chosen)
        answer.outcome = FileDialogAnswer::Outcome::Failed;
    if (code == 2)
        answer.outcome = FileDialogAnswer::Outcome::Cancelled;
    return answer;
}

void RememberSavedFolder(const std::string& path)
{
    SaveDesktopState(
        StateSection, StateSaveDirectory, QFileInfo(QFile::decodeName(path.c_str())).absolutePath());
}
