// What the dialogs' tests share: the offscreen Qt host under a scripted host that also keeps the
// colour chooser's record, the application object and resources, a plain main window and a scene
// with one red atom, and the platform's fault switches reset around every test.
#pragma once

#include "platform/owl/TApplication.h"
#include "platform/owl/TWindow.h"
#include "render/Scene.h"
#include "settings/ViewerSettings.h"
#include "tests/support/ScriptedHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DialogsHost : public ScriptedHost {
public:
    using ScriptedHost::ChooseColour;
    using ScriptedHost::ScriptedHost;

    // The whole record, as the chooser was handed it.
    struct Record {
        CHOOSECOLOR record;
        std::vector<COLORREF> customColours;
        std::size_t liveProcInstances = 0;
    };
    std::vector<Record> records;

    int ChooseColour(CHOOSECOLOR* record) override;
};

class DialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The main window (client area 80 x 60) and its scene, shown in the mode.
    void MakeMainWindow(ColourMode mode);
    // The picture's pixel bytes and colour table.
    std::vector<BYTE> Picture();
    // Dispatches what is queued, then forgets the main window's invalid area.
    void Settle();
    bool MainInvalidated() const;

    static QtHost* qt;
    std::unique_ptr<DialogsHost> host;
    std::unique_ptr<TApplication> application;
    std::unique_ptr<TWindow> mainWindow;
    std::unique_ptr<Scene> scene;
    ViewerSettings settings;

    alignas(float) unsigned char modelBlock[ModelBlockSize] = {};
    MoleculeModel model { modelBlock };
    Document document;
};

// The WM_CTLCOLOR long parameter.
inline LPARAM CtlColorParam(HWND control, WORD kind)
{
    return MAKELPARAM(static_cast<WORD>(control.value), kind);
}
