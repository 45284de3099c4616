#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QIcon>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

// Until the host stands, a fatal message can only be the display that could not be opened.
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs("orbitrax: cannot open the graphical display; orbitrax-render draws a model to an image "
                   "without one\n",
            stderr);
        std::fflush(stderr);
        // _Exit flushes no streams and runs no destructors, hence the fflush before it. Returning
        // would let Qt abort the process.
        std::_Exit(1);
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

constexpr int IconSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

QIcon BuiltInIcon()
{
    QIcon icon;
    for (int size : IconSizes)
        icon.addFile(QStringLiteral(":/orbitrax/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void PrepareDesktop(const char* desktopId, const char* version)
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    // The X11 window class, which the desktop entry names as its StartupWMClass, whatever name
    // the program was started by (Qt would take that name).
    QCoreApplication::setApplicationName(QStringLiteral("orbitrax"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version));
    previousHandler = qInstallMessageHandler(StartUpMessages);
}

void ShowDesktopIdentity(const char* desktopId)
{
    qInstallMessageHandler(previousHandler);
    Q_INIT_RESOURCE(orbitrax_icons);
    // The desktop theme's icon is preferred; the built-in one is the fallback.
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(desktopId), BuiltInIcon()));
}
