// The viewer's start. See ViewerStart.h.
#include "app/ViewerStart.h"

#include "imaging/BufferLocks.h"
#include "import/StructureFileReader.h"

bool StartPicture(Scene& scene, ColourMode mode, const ViewerSettings& settings)
{
    scene.colourMode = mode;
    scene.SetUpCanvas(settings);
    // The short circuit keeps the other modes from making a palette, so for them this cannot fail.
    return mode != ColourMode::Palette256 || scene.CreateScenePalette();
}

std::int16_t OpenStartModel(Scene& scene, MoleculeModel& model, const char* path, ModelReaderHost& host)
{
    // Its destructor runs after the return value is computed, hence after the read.
    const CanvasBuffersUnlock unlockPicture(scene.canvas);
    scene.model = &model;
    return path != nullptr ? ReadStructureFile(path, model, host) : 0;
}
