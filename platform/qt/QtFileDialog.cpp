// The file-open dialog. See QtFileDialog.h for the contract.
#include "platform/qt/QtFileDialog.h"

#include "platform/qt/QtHost.h"
#include "platform/qt/QtSurfaceWidget.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int DialogWidth = 620; // logical pixels
constexpr int DialogHeight = 420;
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

FileDialogAnswer RunQtFileDialog(QtHost& host, const FileDialogRequest& request)
{
    FileDialogAnswer answer;
    HWND dialog = request.hookDialog;
    QtSurfaceWidget* surface = host.SurfaceOf(dialog);
    if (!dialog || !surface) {
        answer.outcome = FileDialogAnswer::Outcome::Failed;
        return answer;
    }
    POINT origin {};
    if (request.owner)
        ClientToScreen(request.owner, &origin);
    MoveWindow(dialog, origin.x, origin.y, ToDevice(DialogWidth), ToDevice(DialogHeight), FALSE);

    auto* files = new QFileDialog(surface);
    files->setWindowFlags(Qt::Widget);
    files->setOption(QFileDialog::DontUseNativeDialog, true);
    files->setOption(QFileDialog::ReadOnly, false);
    files->setFileMode(QFileDialog::ExistingFile);
    files->setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const FileDialogFilter& f : request.filters)
        filters << QString::fromUtf8(QtNameFilter(f));
    if (!filters.isEmpty()) {
        files->setNameFilters(filters);
        files->selectNameFilter(filters.value(request.filterIndex));
    }
    files->setDirectory(QFile::decodeName(request.initialDirectory.c_str()));
    files->setGeometry(Margin, Margin, DialogWidth - 2 * Margin, DialogHeight - 2 * Margin);
    files->setAutoFillBackground(false);
    QObject::connect(files, &QDialog::finished, files, [&answer, files, dialog](int result) {
        if (result == QDialog::Accepted && !files->selectedFiles().isEmpty()) {
            answer.outcome = FileDialogAnswer::Outcome::Chosen;
            answer.path = QFile::encodeName(files->selectedFiles().front()).toStdString();
            EndDialog(dialog, 1);
        } else {
            answer.outcome = FileDialogAnswer::Outcome::Cancelled;
            EndDialog(dialog, 2);
        }
    });
    files->show();
    AdoptControls(host, dialog, files);

    int code = RunModalDialog(dialog);
    // Destroyed here, while the settings still point at the host's throwaway directory.
    delete files;
    if (code == -1 && answer.outcome != FileDialogAnswer::Outcome::Chosen)
        answer.outcome = FileDialogAnswer::Outcome::Failed;
    if (code == 2)
        answer.outcome = FileDialogAnswer::Outcome::Cancelled;
    return answer;
}
