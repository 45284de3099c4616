// The viewer's application object. See TMoleculeApp.h.
#include "app/TMoleculeApp.h"

#include "app/TMoleculeWindow.h"
#include "resources/OrbiTraxResources.h"

void TMoleculeApp::InitMainWindow()
{
    RegisterOrbiTraxResources();
    MainWindow = new TMoleculeWindow(nullptr, GetName());
}
