// Puts the resource table together and registers it. See OrbiTraxResources.h for the contract.
#include "resources/OrbiTraxResources.h"

#include "resources/ResourceIds.h"
#include "resources/ResourceParts.h"

#include <cstdio>

// Made at build time from resources/help/orbitrax.html, zero-terminated.
extern const char OrbiTraxHelpHtml[];

namespace {

ResourceTable MakeTable()
{
    ResourceTable table;
    table.menus = { MoleculeMenuResource(), StopMenuResource() };
    table.dialogs = { AboutDialogResource(), SurfaceDialogResource(), ProgressDialogResource(),
        SelectDialogResource() };
    table.icons = { MoleculeIconResource() };
    table.cursors = { LightBulbCursorResource(), HandCursorResource() };
    table.helpFiles = { HelpFile { HelpFileName,
        {
            { HelpContextUsing, "Using OrbiTrax", OrbiTraxHelpHtml },
            { HelpContextFileFormat, "The model file format", OrbiTraxHelpHtml },
        } } };
    return table;
}

} // namespace

const ResourceTable& OrbiTraxResourceTable()
{
    static const ResourceTable table = MakeTable();
    return table;
}

void RegisterOrbiTraxResources()
{
    // Registering the table again would make the lookup forget the icons and cursors loaded so far.
    if (GetResourceTable() != &OrbiTraxResourceTable())
        SetResourceTable(&OrbiTraxResourceTable());
}

const char* OrbiTraxHelpDocument() { return OrbiTraxHelpHtml; }

std::string HelpAnchorName(DWORD context)
{
    char name[24];
    std::snprintf(name, sizeof name, "context-%04x", static_cast<unsigned>(context));
    return name;
}
