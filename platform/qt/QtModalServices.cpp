// Message boxes, the file dialog and the colour chooser. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtFileDialog.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Commdlg.h"
#include "platform/win/User.h"

#include <QMessageBox>

int QtHost::MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    bool okCancel = (flags & MB_TYPEMASK) == MB_OKCANCEL;
    QMessageBox box(icon, QString::fromUtf8(title), QString::fromUtf8(text),
        okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, FrameOf(owner));
    // Never rich text: the texts carry file names and values from outside.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    int answer = box.exec();
    return answer == QMessageBox::Ok ? IDOK : (okCancel ? IDCANCEL : IDOK);
}

FileDialogAnswer QtHost::ChooseOpenFile(const FileDialogRequest& request)
{
    return RunQtFileDialog(*this, request);
}

int QtHost::ChooseColour(CHOOSECOLOR* record) { return RunColourChooser(record); }
