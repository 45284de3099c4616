// What the viewer tells the desktop: the entry's name (the Wayland app id), the window class
// whatever the program was started as, the version and an icon in every installed size, also
// where no icon theme has it.
#include "platform/qt/QtDesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

namespace {

TEST(DesktopIdentity, NameVersionAndIconInEverySize)
{
    PrepareDesktop("io.example.Test", "9.8");
    static char name[] = "started-by-another-name";
    int argc = 1;
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    ShowDesktopIdentity("io.example.NotInAnyTheme");

    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.example.Test"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("orbitrax"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("9.8"));
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(48, 48).isNull());
}

} // namespace
