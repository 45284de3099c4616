// The main window and the desktop: files dropped on it, names in any language through Qt's own
// file dialog and message boxes, and Save Picture, byte for byte as orbitrax-render writes.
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
#include <QWindow>

#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#ifndef ORBITRAX_RENDER_TOOL
#    error "the tests need ORBITRAX_RENDER_TOOL"
#endif

extern char** environ;

namespace {

class DropAndSaveTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        WriteSettings("[GENERAL]\r\nFYI=7\r\n"); // no tips in the way
    }

    // One run of the viewer of several in a test: the quit of the one before is forgotten, and the
    // person must have acted.
    void Run(const std::string& commandLine, const std::function<void(TMoleculeWindow&)>& person)
    {
        ResetUser();
        bool acted = false;
        RunViewer(commandLine, [&](TMoleculeWindow& window) {
            acted = true;
            person(window);
        });
        EXPECT_TRUE(acted) << "the window was not there to act on";
    }

    // Files dropped on the window's client area, as the desktop delivers them: to the top-level
    // window, which finds the widget under the point. true when accepted.
    bool Drop(TMoleculeWindow& window, const QList<QUrl>& urls)
    {
        QWidget* client = qt->FrameOf(window.HWindow)->Client();
        QWindow* topLevel = client->window()->windowHandle();
        const QPoint at = client->mapTo(client->window(), QPoint(20, 20));
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(topLevel, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at + QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(topLevel, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at + QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(topLevel, &drop);
        Settle();
        return drop.isAccepted();
    }
    static QUrl File(const std::string& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }
    // The start of Save Picture's message for a file it could not write.
    static std::string FailedPrefix(const std::string& path)
    {
        std::string prefix = "The picture could not be written to ";
        prefix.append(path).append(":\n");
        return prefix;
    }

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
        Run("", [&](TMoleculeWindow& window) {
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
        Run("", [&](TMoleculeWindow& window) {
            Resize(window, 300, 200);
            EXPECT_TRUE(Drop(window, { File(path), File(Example("water.MOL")) }));
            EXPECT_EQ(window.Model()->placeCount, opened.places);
            EXPECT_EQ(Screen(window), opened.screen);
            EXPECT_EQ(BoxTexts(), opened.boxes);
        });
        host->boxes.clear();
    }
    Run("", [&](TMoleculeWindow& window) {
        EXPECT_FALSE(Drop(window, { QUrl("https://example.org/caffeine.xyz") }));
        EXPECT_FALSE(Drop(window, {}));
        EXPECT_EQ(window.Model()->placeCount, 0);
        // A name too long for Open's buffer gets the box Open gives it.
        EXPECT_TRUE(Drop(window, { File("/" + std::string(300, 'm') + ".MOL") }));
        EXPECT_EQ(BoxTexts(), (std::vector<std::string> { "GetOpenFileName returned Error #3003" }));
    });
    EXPECT_EQ(LiveDrops(), 0u);
}

// A dropped ".txt" whose text reads as a script is run, as File|Run Script runs it; any other
// ".txt" is opened as a molecule file.
TEST_F(DropAndSaveTest, ADroppedScriptIsRunAndOtherTextIsOpened)
{
    const std::string script = WriteModel("s.txt", "load " + Example("caffeine.MOL") + "\nzoom in\n");
    const std::string molecule = WriteModel("m.txt", "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n");
    Run(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        EXPECT_TRUE(Drop(window, { File(script) }));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
        EXPECT_EQ(window.Model()->placeCount, 24);
        EXPECT_EQ(window.GetScene().GetCamera().zoomLevel, 1);
        EXPECT_NE(GetWindowTextString(window.HWindow).find("caffeine"), std::string::npos);
        EXPECT_TRUE(Drop(window, { File(molecule) }));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
        EXPECT_EQ(window.Model()->placeCount, 3);
    });
}

// While the molecule spins, a drop opens the file as Open would then: the spin goes on with the
// new molecule under the Stop! bar.
TEST_F(DropAndSaveTest, ADropWhileSpinningKeepsSpinning)
{
    Run(Example("water.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::Animate);
        ASSERT_EQ(window.Animating(), 1);
        EXPECT_TRUE(Drop(window, { File(Example("caffeine.MOL")) }));
        EXPECT_EQ(window.Model()->placeCount, 24);
        EXPECT_EQ(window.Animating(), 1);
        EXPECT_EQ(GetMenu(window.HWindow), window.StopMenu());
        const std::vector<std::uint32_t> before = Screen(window);
        const DWORD renders = window.GetScene().RenderCount();
        SendMessage(window.HWindow, WM_TIMER, AnimationTimerId, 0);
        EXPECT_EQ(window.GetScene().RenderCount(), renders + 1);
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
    typed.reserve(4);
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
            for (int waited = 0; waited < 20000 && !DialogEnded(dialog, nullptr); waited += 10)
                host->Pump(10);
        });
    }
    Run("", [&](TMoleculeWindow& window) {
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
    Run("", [&](TMoleculeWindow& window) {
        EXPECT_TRUE(Drop(window, { File((directory / "καφεΐνη.xyz").string()) }));
        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_EQ(host->boxes[0].text.rfind("καφεΐνη.xyz", 0), 0u) << host->boxes[0].text;
    });
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// orbitrax-render with these arguments; its exit status.
int Render(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ORBITRAX_RENDER_TOOL);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Save Picture writes the client area as the window shows it through orbitrax-render's writer:
// for the same model, client size, colour mode, view and lines, the same bytes, PNG or BMP.
TEST_F(DropAndSaveTest, SavePictureWritesWhatOrbitraxRenderWrites)
{
    const std::string model = Example("caffeine.MOL");
    const std::string png = (directory / "shown.png").string();
    const std::string bmp = (directory / "shown.BMP").string(); // the extension in any case
    host->ChooseFile(png);
    host->ChooseFile(bmp);
    std::int16_t lines = 0;
    Run(model, [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Command(window, MenuCommand::ViewTop);
        Command(window, MenuCommand::ZoomIn);
        lines = window.LineOn();
        Command(window, MenuCommand::SavePicture);
        Command(window, MenuCommand::Dither);
        if (window.LineOn() == 0)
            Command(window, MenuCommand::DrawLines);
        host->boxes.clear();
        Command(window, MenuCommand::SavePicture);
    });
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
    ASSERT_EQ(host->FileDialogs().size(), 2u);
    EXPECT_TRUE(host->FileDialogs()[0].save);
    EXPECT_EQ(host->FileDialogs()[0].title, "Save Picture");
    ASSERT_EQ(host->FileDialogs()[0].filters.size(), 3u);
    EXPECT_EQ(host->FileDialogs()[1].filterIndex, 0);
    // The model's name is offered, with the extension of the format chosen last.
    EXPECT_EQ(host->FileDialogs()[0].initialName, "caffeine.png");
    EXPECT_EQ(host->FileDialogs()[1].initialName, "caffeine.png");

    std::vector<std::string> first { "--size", "300x200", "--mode", "256", "--view", "top", "--zoom", "in" };
    if (lines == 1)
        first.push_back("--lines");
    first.insert(first.end(), { model, (directory / "tool.png").string() });
    ASSERT_EQ(Render(first), 0);
    EXPECT_EQ(ReadFile(png), ReadFile(directory / "tool.png"));
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
    // BMP: the tool writes the client area for a BMP with lines (without them, the raw picture).
    ASSERT_EQ(Render({ "--size", "300x200", "--mode", "dither", "--view", "top", "--zoom", "in", "--lines",
                  model, (directory / "tool.bmp").string() }),
        0);
    EXPECT_EQ(ReadFile(bmp).substr(0, 2), "BM");
    EXPECT_EQ(ReadFile(bmp), ReadFile(directory / "tool.bmp"));
}

// Marks, labels and measurements come out of Save Picture as orbitrax-render draws them, byte
// for byte: one drawing for both.
TEST_F(DropAndSaveTest, SavePictureDrawsTheOverlayAsOrbitraxRenderDoes)
{
    const std::string model = Example("caffeine.pdb");
    const std::string png = (directory / "marked.png").string();
    host->ChooseFile(png);
    Run(model, [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        Document& document = window.GetDocument();
        SelectionError error;
        ASSERT_TRUE(document.Hide("hydrogen", error));
        ASSERT_TRUE(window.GetScene().Redraw(window.Settings().solid));
        ASSERT_TRUE(document.Select("element N", error));
        document.SetLabels(LabelKind::AtomName);
        const std::int64_t angle[] = { 0, 1, 2 };
        ASSERT_TRUE(document.AddMeasurement(angle));
        const std::int64_t torsion[] = { 9, 1, 0, 11 };
        ASSERT_TRUE(document.AddMeasurement(torsion));
        Command(window, MenuCommand::SavePicture);
    });
    EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
    ASSERT_EQ(Render({ "--size", "300x200", "--hide", "hydrogen", "--select", "element N", "--label", "name",
                  "--measure", "1,2,3", "--measure", "10,2,1,12", model, (directory / "tool.png").string() }),
        0);
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
    EXPECT_EQ(ReadFile(png), ReadFile(directory / "tool.png"));
}

// A file that is there is replaced only after the question; Cancel goes back to the dialog. A
// write that fails says so and keeps the earlier file whole, with no temporary left beside it.
TEST_F(DropAndSaveTest, SavePictureAsksBeforeReplacingAndKeepsTheFileWhenWritingFails)
{
    const std::filesystem::path target = directory / "picture.png";
    std::ofstream(target, std::ios::binary) << "earlier";
    host->ChooseFile(target.string());
    host->AnswerMessageBox(IDCANCEL);
    host->CancelFileDialog();
    host->ChooseFile(target.string());
    host->AnswerMessageBox(IDOK);
    host->ChooseFile((directory / "missing" / "x.png").string());
    Run(Example("water.MOL"), [&](TMoleculeWindow& window) {
        host->boxes.clear();
        Command(window, MenuCommand::SavePicture); // Cancel, then the dialog cancelled
        EXPECT_EQ(ReadFile(target), "earlier");
        Command(window, MenuCommand::SavePicture); // OK: replaced
        EXPECT_EQ(ReadFile(target).substr(1, 3), "PNG");
        Command(window, MenuCommand::SavePicture); // a folder that is not there
    });
    ASSERT_EQ(BoxTexts().size(), 3u);
    EXPECT_EQ(BoxTexts()[0], "picture.png already exists.\nReplace it?");
    EXPECT_EQ(BoxTexts()[1], "picture.png already exists.\nReplace it?");
    // The whole path: the folder that is missing is in it.
    const std::string missing = (directory / "missing" / "x.png").string();
    EXPECT_EQ(BoxTexts()[2].rfind(FailedPrefix(missing), 0), 0u) << BoxTexts()[2];
    EXPECT_EQ(host->boxes[2].title, "OrbiTrax");
    // Only the folder of the picture written is where the next dialog may start.
    EXPECT_EQ(host->SavedFiles(), std::vector<std::string> { target.string() });

    // A file system that takes no more than a few bytes: the write fails half-way.
    const std::string whole = ReadFile(target);
    host->ChooseFile(target.string());
    host->AnswerMessageBox(IDOK);
    host->boxes.clear();
    Run(Example("caffeine.MOL"), [&](TMoleculeWindow& window) {
        Resize(window, 300, 200);
        rlimit before {};
        getrlimit(RLIMIT_FSIZE, &before);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 200;
        setrlimit(RLIMIT_FSIZE, &small);
        Command(window, MenuCommand::SavePicture);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
    });
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_EQ(host->boxes[1].text.rfind(FailedPrefix(target.string()), 0), 0u) << host->boxes[1].text;
    EXPECT_EQ(ReadFile(target), whole);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        files += entry.path().filename().string().rfind("picture.png", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary left";
}

// The name offered: the model file's, without its folder, ".gz" or its own extension; none
// without a model file. A file that could not be read leaves the name of the model still shown,
// unless it left the model empty.
TEST_F(DropAndSaveTest, SavePictureOffersTheModelsName)
{
    struct Case {
        const char* name;
        const char* png;
        const char* bmp;
    };
    for (const Case& c : { Case { "dir/caffeine.xyz.gz", "caffeine.png", "caffeine.bmp" },
             Case { "water.MOL", "water.png", "water.bmp" }, Case { "plain", "plain.png", "plain.bmp" },
             Case { ".hidden.pdb", ".hidden.png", ".hidden.bmp" }, Case { "", "", "" },
             Case { "dir/", "", "" } }) {
        EXPECT_EQ(SuggestedPictureName(c.name, "png"), c.png) << c.name;
        EXPECT_EQ(SuggestedPictureName(c.name, "bmp"), c.bmp) << c.name;
    }

    host->CancelFileDialog();
    host->ChooseFile((directory / "w.bmp").string());
    host->ChooseFile((directory / "no such.MOL").string());
    host->CancelFileDialog();
    const std::string broken = WriteModel("broken.MOL", "ATOM 1 0 0 0 1 PINK\n");
    host->ChooseFile(broken);
    host->CancelFileDialog();
    Run("", [&](TMoleculeWindow& window) {
        Command(window, MenuCommand::SavePicture); // no model file: no name
        window.OpenFile(Example("water.MOL").c_str());
        Command(window, MenuCommand::SavePicture); // BMP chosen
        Command(window, MenuCommand::Open); // cannot be opened: water stays
        Command(window, MenuCommand::SavePicture);
        Command(window, MenuCommand::Open); // a broken model file empties the model
        Command(window, MenuCommand::SavePicture);
    });
    std::vector<std::string> offered;
    for (const FileDialogRequest& request : host->FileDialogs())
        if (request.save)
            offered.push_back(request.initialName);
    EXPECT_EQ(offered, (std::vector<std::string> { "", "water.png", "water.bmp", "" }));
}

} // namespace
