// Message boxes, the file dialog and the colour chooser. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtFileDialog.h"
#include "platform/qt/QtHostInternal.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Commdlg.h"
#include "platform/win/User.h"

#include <QApplication>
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
// want them. Spaces that cannot break keep each line whole, as long as the longest one fits the
// screen; a longer one still wraps.
QString KeptLines(const QString& text, const QWidget* anchor)
{
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    QFontMetrics metrics(QApplication::font("QMessageBoxLabel"));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Room for the icon and the margins.
    if (!screen || widest + 160 > screen->availableGeometry().width())
        return text;
    QString kept = text;
    kept.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return kept;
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
    PlacedMessageBox box(icon, QString::fromUtf8(title), KeptLines(QString::fromUtf8(text), anchor),
        okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, FrameOf(owner));
    // Never rich text: the texts carry file names and values from outside.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.anchor = anchor;
    int answer = box.exec();
    return answer == QMessageBox::Ok ? IDOK : (okCancel ? IDCANCEL : IDOK);
}

FileDialogAnswer QtHost::ChooseOpenFile(const FileDialogRequest& request)
{
    return RunQtFileDialog(*this, request);
}

int QtHost::ChooseColour(CHOOSECOLOR* record) { return RunColourChooser(record); }
