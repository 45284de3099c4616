// Qt's file dialog as the open dialog: a size for the screen, resizable with its columns fitted,
// the record's filters, no empty completion box, and the folder of the last file kept in the
// desktop state file beside the settings file (which it leaves alone).
#include "HostFixture.h"

#include "platform/owl/TApplication.h"
#include "platform/owl/TWindow.h"
#include "platform/qt/QtState.h"
#include "platform/qt/QtTopLevel.h"
#include "platform/win/Commdlg.h"
#include "platform/win/Profile.h"
#include "platform/win/User.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr char Filters[] = "Molecule files (*.mol *.xyz)\0*.mol;*.xyz\0"
                           "OrbiTrax model (*.mol)\0*.MOL\0"
                           "All files (*)\0*\0";

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosts = &Hosts();
        SetHost(hosts->qt);
        ResetUser();
        root = fs::path(hosts->configDirectory) / "dialog";
        fs::remove_all(root);
        fs::create_directories(root / "models" / "empty");
        std::ofstream(root / "models" / "a.xyz") << "1\n\nC 0 0 0\n";
        fs::remove(ProfilePath(DesktopStateFile));
    }
    void TearDown() override
    {
        SetHost(nullptr);
        ResetUser();
    }

    // Runs the open dialog; `person` acts on Qt's dialog once it is shown. The chosen path, or ""
    // when cancelled.
    std::string Open(const char* initialDirectory, const std::function<void(QFileDialog*)>& person)
    {
        WhenShown(person);
        char file[256] = "";
        OPENFILENAME record;
        record.lpstrFilter = Filters;
        record.nFilterIndex = 1;
        record.lpstrFile = file;
        record.nMaxFile = sizeof file;
        record.lpstrInitialDir = initialDirectory;
        record.hwndOwner = owner;
        record.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        return GetOpenFileName(&record) ? std::string(file) : std::string();
    }
    // person acts on Qt's dialog once the dialog about to be run is shown.
    static void WhenShown(const std::function<void(QFileDialog*)>& person)
    {
        QTimer::singleShot(300, [person] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    person(d);
                    return;
                }
        });
    }
    void Pump(int milliseconds) { hosts->qt->ProcessEvents(milliseconds); }
    static void Type(QWidget* field, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &release);
        }
    }

    TestHosts* hosts = nullptr;
    fs::path root;
    HWND owner = HWND();
};

// Three fifths of the screen (within bounds), centred on its window also with no window manager,
// resizable, the columns within the view and none cut; every filter of the record, the first chosen.
TEST_F(FileDialogTest, SizeColumnsAndFilters)
{
    TWindow window(nullptr, "Owner");
    ASSERT_TRUE(window.Create());
    ShowWindow(window.HWindow, SW_SHOWNORMAL);
    Pump(50);
    QtTopLevel* ownerFrame = hosts->qt->FrameOf(window.HWindow);
    ASSERT_NE(ownerFrame, nullptr);
    // Off the screen's centre, and near enough to it that the dialog is not pushed back inside.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ownerFrame->move(
        room.center() + QPoint(40, 30) - ownerFrame->frameGeometry().center() + ownerFrame->pos());
    Pump(50);
    owner = window.HWindow;
    const QPoint middle = ownerFrame->frameGeometry().center();
    QPoint centre;
    QSize opened;
    QSize minimum;
    QSize maximum;
    bool followed = false;
    bool fitted = false;
    QStringList filters;
    QString selected;
    Open((root / "models").c_str(), [&](QFileDialog* d) {
        QWidget* frame = d->window();
        opened = frame->size();
        centre = frame->frameGeometry().center();
        minimum = frame->minimumSize();
        maximum = frame->maximumSize();
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        frame->resize(opened + QSize(120, 80));
        Pump(100);
        followed = d->width() > opened.width() && d->height() > opened.height();
        auto* view = d->findChild<QTreeView*>("treeView");
        if (view) {
            QHeaderView* header = view->header();
            int total = 0;
            for (int i = 0; i < header->count(); ++i)
                total += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
            // Nothing cut: the others as wide as their contents, the name column in the rest.
            fitted = total <= view->viewport()->width() && header->sectionSize(0) >= 100;
            for (int i = 1; i < header->count(); ++i)
                fitted = fitted
                    && header->sectionSize(i) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(i);
        }
        d->reject();
    });
    EXPECT_NEAR(opened.width(), std::min(std::max(room.width() * 3 / 5, 560), room.width() * 19 / 20), 2);
    EXPECT_NEAR(opened.height(), std::min(std::max(room.height() * 3 / 5, 380), room.height() * 19 / 20), 2);
    EXPECT_LE((centre - middle).manhattanLength(), 4) << "centred on its window";
    EXPECT_LE(minimum.width(), opened.width());
    EXPECT_GT(maximum.width(), opened.width() + 1000) << "resizable";
    EXPECT_TRUE(followed) << "the dialog follows its frame";
    EXPECT_TRUE(fitted) << "the columns fit the view";
    EXPECT_EQ(
        filters, (QStringList { "Molecule files (*.mol *.xyz)", "OrbiTrax model (*.mol)", "All files (*)" }));
    EXPECT_EQ(selected, "Molecule files (*.mol *.xyz)");
}

// Typing a folder's name leaves no empty completion box open over the fields below.
TEST_F(FileDialogTest, NoEmptyCompletionBox)
{
    bool emptyBoxShown = false;
    bool completionsShown = false;
    Open((root / "models").c_str(), [&](QFileDialog* d) {
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        Type(name, "e");
        Pump(400);
        QAbstractItemView* popup = name->completer() ? name->completer()->popup() : nullptr;
        completionsShown = popup && popup->isVisible() && name->completer()->completionCount() > 0;
        Type(name, "mpty/");
        for (int i = 0; i < 10; ++i) {
            Pump(60);
            if (popup && popup->isVisible() && name->completer()->completionCount() == 0)
                emptyBoxShown = true;
        }
        d->reject();
    });
    EXPECT_TRUE(completionsShown) << "completion itself still works";
    EXPECT_FALSE(emptyBoxShown);
}

// The folder of the chosen file is where the next dialog starts, unless the record names one or
// the folder has gone; it is kept in state.ini, and the settings file is not made.
TEST_F(FileDialogTest, StartsWhereTheLastFileWasOpened)
{
    std::string chosen = Open((root).c_str(), [&](QFileDialog* d) {
        d->findChild<QLineEdit*>("fileNameEdit")->setText("models/a.xyz");
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(chosen, (root / "models" / "a.xyz").string());
    std::ifstream state(ProfilePath(DesktopStateFile));
    std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[FileDialog]"), std::string::npos) << text;
    EXPECT_NE(text.find("Directory=" + (root / "models").string()), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(ProfilePath("ORBITRAX.INI")));

    QString started;
    auto look = [&](QFileDialog* d) {
        started = d->directory().absolutePath();
        d->reject();
    };
    Open(nullptr, look);
    EXPECT_EQ(started.toStdString(), (root / "models").string());
    Open((root / "models" / "empty").c_str(), look);
    EXPECT_EQ(started.toStdString(), (root / "models" / "empty").string()) << "the record's own comes first";
    fs::remove_all(root / "models");
    Open(nullptr, look);
    EXPECT_EQ(started.toStdString(), fs::current_path().string()) << "a folder that has gone";
}

constexpr char PictureFilters[] = "PNG image (*.png)\0*.png\0BMP image (*.bmp)\0*.bmp\0";

// Saving: a name without an extension gets the chosen filter's; a name that exists is asked about,
// Cancel shows the dialog again with that name, OK takes it. Qt's dialog saves, with the record's
// name to start with, and says which filter was chosen.
TEST_F(FileDialogTest, SavingAsksBeforeReplacing)
{
    char file[256] = "picture";
    OPENFILENAME record;
    record.lpstrFilter = PictureFilters;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrTitle = "Save Picture";
    record.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    ScriptedHost& scripted = *hosts->scripted;
    SetHost(&scripted);
    scripted.ClearRecords();
    const std::string shot = (root / "shot").string();
    std::ofstream(root / "shot.bmp") << "earlier";

    scripted.ChooseFile(shot); // no extension, filter PNG: a new shot.png, no question
    EXPECT_EQ(GetSaveFileName(&record), TRUE);
    EXPECT_EQ(std::string(file), shot + ".png");
    EXPECT_TRUE(scripted.MessageBoxes().empty());

    record.nFilterIndex = 2; // BMP: shot.bmp exists
    scripted.ChooseFile(shot);
    scripted.AnswerMessageBox(IDCANCEL);
    scripted.ChooseFile(shot + ".BMP.png");
    EXPECT_EQ(GetSaveFileName(&record), TRUE);
    EXPECT_EQ(std::string(file), shot + ".BMP.png");
    ASSERT_EQ(scripted.MessageBoxes().size(), 1u);
    EXPECT_EQ(scripted.MessageBoxes()[0].text, "shot.bmp already exists.\nReplace it?");
    EXPECT_EQ(scripted.MessageBoxes()[0].title, "Save Picture");
    ASSERT_EQ(scripted.FileDialogs().size(), 3u);
    EXPECT_EQ(scripted.FileDialogs()[2].initialName, shot + ".bmp") << "asked again with that name";
    EXPECT_TRUE(scripted.FileDialogs()[2].save);

    scripted.ChooseFile(shot + ".bmp");
    scripted.AnswerMessageBox(IDOK);
    EXPECT_EQ(GetSaveFileName(&record), TRUE);
    EXPECT_EQ(std::string(file), shot + ".bmp");
    SetHost(hosts->qt);

    // Qt's own: a save dialog starting with the name, giving back the filter chosen.
    std::strcpy(file, "start.png");
    record.lpstrInitialDir = root.c_str();
    record.nFilterIndex = 1;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString startName;
    WhenShown([&](QFileDialog* d) {
        mode = d->acceptMode();
        startName = d->findChild<QLineEdit*>("fileNameEdit")->text();
        d->selectNameFilter("BMP image (*.bmp)");
        d->findChild<QLineEdit*>("fileNameEdit")->setText("typed");
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(GetSaveFileName(&record), TRUE);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(startName, "start.png");
    EXPECT_EQ(record.nFilterIndex, 2u);
    EXPECT_EQ(std::string(file), (root / "typed.bmp").string());
}

// A folder chosen to save to is where the next save dialog starts only once the caller has
// written the file there: a folder where writing failed is not offered again.
TEST_F(FileDialogTest, SavingRemembersTheFolderOnlyOnceTheFileIsWritten)
{
    char file[256] = "";
    OPENFILENAME record;
    record.lpstrFilter = PictureFilters;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.Flags = OFN_HIDEREADONLY;
    auto save = [&](const std::function<void(QFileDialog*)>& person) {
        WhenShown(person);
        file[0] = '\0';
        return GetSaveFileName(&record) == TRUE;
    };
    QString started;
    auto look = [&](QFileDialog* d) {
        started = d->directory().absolutePath();
        d->reject();
    };
    ASSERT_TRUE(save([&](QFileDialog* d) {
        d->setDirectory(QString::fromStdString((root / "models").string()));
        d->findChild<QLineEdit*>("fileNameEdit")->setText("shot.png");
        QMetaObject::invokeMethod(d, "accept");
    }));
    const std::string written = file;
    EXPECT_EQ(written, (root / "models" / "shot.png").string());
    (void)save(look);
    EXPECT_EQ(started.toStdString(), fs::current_path().string()) << "remembered before it was written";

    SavedFileWritten(written.c_str());
    (void)save(look);
    EXPECT_EQ(started.toStdString(), (root / "models").string());
}

} // namespace
