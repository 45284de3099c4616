/*
 * Builds and clears away the world each dialog test runs in. One Qt host serves the whole process,
 * while each test gets its own scripted host and application. A test that needs a picture then
 * calls MakeMainWindow, which reads the fixture's settings, so a test changes those first.
 */
#include "DialogsTestSupport.h"

#include "platform/win/Commdlg.h"
#include "platform/win/Faults.h"
#include "platform/win/Gdi.h"
#include "platform/win/User.h"
#include "resources/OrbiTraxResources.h"

QtHost* DialogsTest::qt = nullptr;

int DialogsHost::ChooseColour(CHOOSECOLOR* record)
{
    // Copying the record copies only the pointer to the custom colours, so the sixteen entries are
    // saved separately, before the scripted answer runs.
    Record seen { *record, {}, LiveProcInstances() };
    if (record->lpCustColors)
        seen.customColours.assign(record->lpCustColors, record->lpCustColors + 16);
    records.push_back(seen);
    return ScriptedHost::ChooseColour(record);
}

void DialogsTest::SetUpTestSuite()
{
    // Each suite derived from the fixture runs this, but the static pointer is shared, so only the
    // first makes the host.
    if (qt == nullptr) {
        // Static because Qt keeps referring to argc and argv after construction.
        static int argc = 1;
        static char name[] = "test_dialogs";
        static char* argv[] = { name, nullptr };
        // Lives for the whole process: Qt wants its application to outlast every widget.
        qt = new QtHost(argc, argv);
    }
    RegisterOrbiTraxResources();
}

void DialogsTest::SetUp()
{
    ResetUser();
    ResetFaults();
    SetDisplayFormat(1, 24);
    host = std::make_unique<DialogsHost>(*qt);
    application = std::make_unique<TApplication>("OrbiTrax", HINSTANCE(1), HINSTANCE(), "", SW_SHOWNORMAL);
}

void DialogsTest::TearDown()
{
    scene.reset();
    mainWindow.reset();
    application.reset();
    host.reset();
    SetHost(qt);
    ResetUser();
    ResetFaults();
    // Counted after the objects above are destroyed, so an instance still live here has leaked.
    EXPECT_EQ(LiveProcInstances(), 0u) << "every callback instance made was freed";
}

// A failed ASSERT leaves only this function; the calling test carries on.
void DialogsTest::MakeMainWindow(ColourMode mode)
{
    mainWindow = std::make_unique<TWindow>(nullptr, "OrbiTrax");
    mainWindow->Attr.X = 0;
    mainWindow->Attr.Y = 0;
    mainWindow->Attr.W = 80;
    mainWindow->Attr.H = 60;
    ASSERT_TRUE(mainWindow->Create());
    ShowWindow(mainWindow->HWindow, SW_SHOWNORMAL);

    model.Clear();
    model.positions[0] = Vector3 { 0.0f, 0.0f, 0.0f };
    model.radii[0] = 1.0f;
    model.colours[0] = 1; // red
    model.placeCount = 1;
    scene = std::make_unique<Scene>();
    document.SetModel(&model);
    scene->SetDocument(&document);
    scene->SetColourMode(mode);
    scene->SetUpCanvas(settings);
    ASSERT_TRUE(scene->CreateScenePalette());
    ASSERT_EQ(scene->SetSize(80, 60, settings.background, settings.solid), SizeOutcome::Rendered);
    Settle();
}

// The colour table comes first, so a change of palette alone also makes two pictures differ.
std::vector<BYTE> DialogsTest::Picture()
{
    SphereCanvas& canvas = scene->Canvas();
    const BYTE* table = reinterpret_cast<const BYTE*>(canvas.ColourEntry(0));
    const BYTE* bits = canvas.Bits();
    std::vector<BYTE> picture(table, table + canvas.ColourTableBytes());
    picture.insert(picture.end(), bits, bits + canvas.ImageBytes());
    canvas.UnlockBuffers();
    return picture;
}

void DialogsTest::Settle()
{
    HostDispatchAll();
    if (mainWindow)
        ValidateRect(mainWindow->HWindow, nullptr);
}

// Needs MakeMainWindow first, as the window pointer is not checked.
bool DialogsTest::MainInvalidated() const { return GetUpdateRect(mainWindow->HWindow, nullptr) != FALSE; }
