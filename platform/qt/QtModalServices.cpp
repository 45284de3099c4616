// Message boxes, the file dialog and the colour chooser. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtFileDialog.h"
#include "platform/qt/QtHostInternal.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Commdlg.h"
#include "platform/win/User.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace {

// A message box centred on its anchor (Qt places it itself only under a window manager).
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QPointer<QWidget> anchor;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        qt_host_internal::CentreOn(this, anchor);
    }
};

// Qt wraps a box's text at half the screen's width; our texts have their line breaks where they
// want them. A label as wide as the longest line keeps each line whole, as long as that fits the
// screen; a longer line still wraps.
void KeepLinesWhole(QMessageBox& box, const QWidget* anchor)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!label || !screen)
        return;
    label->ensurePolished();
    QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A few pixels for the text layout's rounding; room for the icon and the margins.
    widest += 4;
    if (widest + 160 <= screen->availableGeometry().width())
        label->setMinimumWidth(widest);
}

} // namespace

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
    QWidget* anchor = PlacementAnchor(owner);
    PlacedMessageBox box(icon, QString::fromUtf8(title), QString::fromUtf8(text),
        okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, FrameOf(owner));
    // Never rich text: the texts carry file names and values from outside.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.anchor = anchor;
    KeepLinesWhole(box, anchor);
    int answer = box.exec();
    return answer == QMessageBox::Ok ? IDOK : (okCancel ? IDCANCEL : IDOK);
}

FileDialogAnswer QtHost::ChooseOpenFile(const FileDialogRequest& request)
{
    return RunQtFileDialog(*this, request);
}

void QtHost::SavedFileWritten(const std::string& path) { RememberSavedFolder(path); }

int QtHost::ChooseColour(CHOOSECOLOR* record) { return RunColourChooser(record); }
