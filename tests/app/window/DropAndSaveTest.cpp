// The main window and the desktop: files dropped on it, and names in any language through Qt's
// own file dialog and message boxes.
#include "ViewerTestSupport.h"

#include "platform/qt/QtTopLevel.h"
#include "platform/win/Shell.h"
#include "platform/win/UserDialog.h"
#include "resources/ResourceIds.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

class DropAndSaveTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        WriteSettings("[GENERAL]\r\nFYI=7\r\n"); // no tips in the way
    }

    // Files dropped on the window's client area, as the desktop delivers them. true when accepted.
    bool Drop(TMoleculeWindow& window, const QList<QUrl>& urls)
    {
        QWidget* client = qt->FrameOf(window.HWindow)->Client();
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &drop);
        Settle();
        return drop.isAccepted();
    }
    static QUrl File(const std::string& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

    struct Shown {
        std::vector<std::uint32_t> screen;
        std::int32_t places = 0;
        std::vector<std::string> boxes;
    };
    // What the window shows after Open with this name.
    Shown AfterOpen(const std::string& path)
    {
        Shown shown;
        host->ChooseFile(path);
        RunViewer("", [&](TMoleculeWindow& window) {
            Resize(window, 300, 200);
            Command(window, MenuCommand::Open);
            shown = { Screen(window), window.Model()->placeCount, BoxTexts() };
        });
        host->boxes.clear();
        return shown;
    }
};

// A dropped file is opened as Open opens the same name: the same picture, the same messages; of
// several, the first. What is not a local file is refused, and every drop is given back.
TEST_F(DropAndSaveTest, ADropOpensTheFirstFileAsOpenDoes)
{
    const std::string broken = WriteModel("broken.xyz", "2\n\nC 0 0 0\n");
    for (const std::string& path : { Example("caffeine.xyz"), Example("ethanol.MOL"), broken }) {
        SCOPED_TRACE(path);
        const Shown opened = AfterOpen(path);
        RunViewer("", [&](TMoleculeWindow& window) {
            Resize(window, 300, 200);
            EXPECT_TRUE(Drop(window, { File(path), File(Example("water.MOL")) }));
            EXPECT_EQ(window.Model()->placeCount, opened.places);
            EXPECT_EQ(Screen(window), opened.screen);
            EXPECT_EQ(BoxTexts(), opened.boxes);
        });
        host->boxes.clear();
    }
    RunViewer("", [&](TMoleculeWindow& window) {
        EXPECT_FALSE(Drop(window, { QUrl("https://example.org/caffeine.xyz") }));
        EXPECT_FALSE(Drop(window, {}));
        EXPECT_EQ(window.Model()->placeCount, 0);
        // A name too long for Open's buffer gets the box Open gives it.
        EXPECT_TRUE(Drop(window, { File("/" + std::string(300, 'm') + ".MOL") }));
        EXPECT_EQ(BoxTexts(), (std::vector<std::string> { "GetOpenFileName returned Error #3003" }));
    });
    EXPECT_EQ(LiveDrops(), 0u);
}

// While the molecule spins, a drop opens the file as Open would then: the spin goes on with the
// new molecule under the Stop! bar.
TEST_F(DropAndSaveTest, ADropWhileSpinningKeepsSpinning)
{
    RunViewer(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        EXPECT_TRUE(Drop(window, { File(Example("caffeine.MOL")) }));
        EXPECT_EQ(window.Model()->placeCount, 24);
        EXPECT_EQ(window.Animating(), 1);
        EXPECT_EQ(GetMenu(window.HWindow), window.StopMenu());
        const std::vector<std::uint32_t> before = Screen(window);
        const DWORD renders = window.GetScene().renderCount;
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_EQ(window.GetScene().renderCount, renders + 1);
        EXPECT_NE(Screen(window), before);
        Command(window, MenuCommand::Stop);
    });
}

// Names in German, Greek and Japanese go through Qt's file dialog to the reader and back into
// Qt's message box unchanged, and a drop of such a name opens it.
TEST_F(DropAndSaveTest, NamesInAnyLanguage)
{
    const char* names[] = { "Koffein-Müller.xyz", "καφεΐνη.xyz", "カフェイン.xyz" };
    for (const char* name : names)
        WriteModel(name, "2\n\nC 0 0 0\n");
    std::filesystem::copy_file(Example("caffeine.MOL"), directory / "カフェイン.MOL");

    host->UseRealFileDialog(true);
    host->UseRealMessageBoxes(true);
    std::vector<QString> typed;
    for (const char* name : names)
        typed.push_back(QString::fromUtf8(name));
    typed.push_back(QString::fromUtf8("カフェイン.MOL"));
    std::vector<QString> boxTexts;
    std::size_t next = 0;
    QTimer person;
    // As a person types the name into the dialog and presses Open, and reads each box.
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxTexts.push_back(box->text());
                box->accept();
                return;
            }
        }
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* files = qobject_cast<QFileDialog*>(w);
                files && files->isVisible() && next < typed.size()) {
                files->setDirectory(QFile::decodeName(directory.c_str()));
                files->findChild<QLineEdit*>("fileNameEdit")->setText(typed[next++]);
                QMetaObject::invokeMethod(files, "accept");
                return;
            }
        }
    });
    person.start(30);
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // The file dialog's modal run is Qt's own while the person acts.
        host->DriveDialog([&](HWND dialog) {
            for (int waited = 0; waited < 5000 && !DialogEnded(dialog, nullptr); waited += 10)
                host->Pump(10);
        });
    }
    RunViewer("", [&](TMoleculeWindow& window) {
        for (std::size_t i = 0; i < typed.size(); ++i)
            Command(window, MenuCommand::Open);
        EXPECT_EQ(window.Model()->placeCount, 24) << "カフェイン.MOL";
    });
    person.stop();
    host->UseRealFileDialog(false);
    host->UseRealMessageBoxes(false);

    ASSERT_EQ(boxTexts.size(), 3u);
    ASSERT_EQ(host->boxes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(boxTexts[i].startsWith(typed[i] + ", line ")) << boxTexts[i].toStdString();
        EXPECT_EQ(host->boxes[i].text.rfind(names[i], 0), 0u) << host->boxes[i].text;
    }

    host->boxes.clear();
    RunViewer("", [&](TMoleculeWindow& window) {
        EXPECT_TRUE(Drop(window, { File((directory / "καφεΐνη.xyz").string()) }));
        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_EQ(host->boxes[0].text.rfind("καφεΐνη.xyz", 0), 0u) << host->boxes[0].text;
    });
}

} // namespace
