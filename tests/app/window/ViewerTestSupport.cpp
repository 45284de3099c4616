/*
 * Gives each test a fresh directory, reset platform state and a new recording host on one shared
 * Qt application. A test may first write settings or a model, then run the viewer with a callback
 * that acts on its window. Box texts and settings can be read back until TearDown drops the host
 * and directory.
 */
#include "ViewerTestSupport.h"

#include "platform/win/Memory.h"
#include "platform/win/Tick.h"

#include <sstream>

QtHost* ViewerTest::qt = nullptr;

void ViewerTest::SetUpTestSuite()
{
    if (qt == nullptr) {
        // Static because Qt needs argc and argv to stay valid as long as its application.
        static int argc = 1;
        static char name[] = "viewer_tests";
        static char* argv[] = { name, nullptr };
        // Lives for the whole process: Qt wants its application to outlast every widget.
        qt = new QtHost(argc, argv);
    }
}

void ViewerTest::TearDownTestSuite() { }

void ViewerTest::SetUp()
{
    directory = FreshTestDirectory("orbitrax-window-tests");

    ResetUser();
    ResetFaults();
    ResetClipboard();
    ClearHelpCalls();
    SetDisplayFormat(1, 24);
    host = std::make_unique<RecordingHost>(*qt);
}

void ViewerTest::TearDown()
{
    host.reset();
    ResetPlatform(*qt);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

int ViewerTest::RunViewer(const std::string& commandLine, const std::function<void(TMoleculeWindow&)>& person)
{
    const int status = RunViewerOn(*host, commandLine, person);
    EXPECT_FALSE(host->LoopTimedOut());
    return status;
}

void ViewerTest::WriteSettings(const std::string& text)
{
    std::filesystem::create_directories(directory / "orbitrax");
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the viewer runs.
    std::ofstream(directory / "orbitrax" / SettingsFileName, std::ios::binary) << text;
}

std::string ViewerTest::ReadSettings() const
{
    // A missing file yields an empty string.
    std::ifstream file(directory / "orbitrax" / SettingsFileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ViewerTest::WriteModel(const char* name, const std::string& text)
{
    const std::filesystem::path path = directory / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

std::vector<std::string> ViewerTest::BoxTexts() const { return host->BoxTexts(); }

void Mouse(TMoleculeWindow& window, UINT message, int x, int y)
{
    // Button-up carries no button flag; every other message, moves included, reports the left
    // button held. The WORD casts keep the low 16 bits, so x = -1 travels as 0xFFFF.
    SendMessage(window.HWindow, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
        MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

std::vector<BYTE> PictureBlock(TMoleculeWindow& window)
{
    SphereCanvas& canvas = window.GetScene().Canvas();
    GlobalBuffer& memory = canvas.DibBitmap::Memory();
    const DWORD size = GlobalSize(memory.Handle());
    const auto* bytes = static_cast<const BYTE*>(memory.Lock());
    std::vector<BYTE> block;
    // Copy before unlocking, as bytes points into the locked block; a failed lock returns an empty
    // vector.
    if (bytes != nullptr)
        block.assign(bytes, bytes + size);
    canvas.UnlockBuffers();
    return block;
}
