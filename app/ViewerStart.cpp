// The viewer's start. See ViewerStart.h.
#include "app/ViewerStart.h"

#include "import/StructureFileReader.h"

bool StartPicture(Scene& scene, ColourMode mode, const ViewerSettings& settings)
{
    scene.colourMode = mode;
    scene.SetUpCanvas(settings);
    return mode != ColourMode::Palette256 || scene.CreateScenePalette();
}

std::int16_t OpenStartModel(Scene& scene, MoleculeModel& model, const char* path, ModelReaderHost& host)
{
    scene.model = &model;
    const std::int16_t status = path != nullptr ? ReadStructureFile(path, model, host) : 0;
    scene.canvas.UnlockBuffers();
    return status;
}
