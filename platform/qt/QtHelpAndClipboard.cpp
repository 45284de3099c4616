// The help window and the desktop clipboard. See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtHelpWindow.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/UserDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

// Serves the window layer's requests for help and for the desktop clipboard. The help window is
// made at the first ShowHelp and reused from then on, so HelpWindow() gives null before that and
// CloseHelp only hides it. PublishClipboard keeps nothing in the host: each call clears or
// replaces the clipboard's whole content.
QtHelpWindow* QtHost::HelpWindow() const { return helpWindow.get(); }

void QtHost::ShowHelp(const char* fileName, const HelpFile* file, DWORD context)
{
    if (!helpWindow)
        helpWindow = std::make_unique<QtHelpWindow>();
    // The program is its main window: the first top-level one that is not a dialog.
    QString program = QGuiApplication::applicationDisplayName();
    QIcon icon = QApplication::windowIcon();
    for (const auto& [handle, view] : views) {
        // The map runs in handle order, so the lowest fitting handle wins; without one, the
        // application's own name and icon stand.
        if (view.frame && !IsDialog(HWND(handle)) && !view.frame->windowTitle().isEmpty()) {
            // The main window's title may name its file after the program's name and a dash.
            program = view.frame->windowTitle().section(QString::fromUtf8(" \xE2\x80\x93 "), 0, 0);
            icon = view.frame->windowIcon();
            break;
        }
    }
    helpWindow->ShowTopic(fileName, file, context, program, icon);
}

void QtHost::CloseHelp()
{
    if (helpWindow)
        helpWindow->hide();
}

void QtHost::PublishClipboard(const Surface* picture, const std::vector<BYTE>& bmpFile)
{
    if (!picture && bmpFile.empty()) {
        QGuiApplication::clipboard()->clear();
        return;
    }
    auto* data = new QMimeData;
    if (picture && picture->width > 0 && picture->height > 0) {
        // The image borrows the surface's memory, so it is encoded before returning. Stride counts
        // pixels of four bytes: 100 gives 400 bytes a line.
        QImage image(reinterpret_cast<const uchar*>(picture->Row(0)), picture->width, picture->height,
            static_cast<qsizetype>(picture->Stride() * 4), QImage::Format_RGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data->setData(QStringLiteral("image/png"), png);
    }
    if (!bmpFile.empty())
        data->setData(QStringLiteral("image/bmp"),
            QByteArray(
                reinterpret_cast<const char*>(bmpFile.data()), static_cast<qsizetype>(bmpFile.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}
