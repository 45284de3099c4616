// The viewer's start. See ViewerStart.h.
#include "render/ViewerStart.h"

#include "imaging/BufferLocks.h"

bool StartPicture(Scene& scene, ColourMode mode, const Lighting& lighting)
{
    scene.SetColourMode(mode);
    scene.SetUpCanvas(lighting);
    // Modes other than Palette256 need no palette: the test short-circuits to true for them.
    return mode != ColourMode::Palette256 || scene.CreateScenePalette();
}

std::int16_t OpenStartModel(Scene& scene, Document& document, const char* path, ModelReaderHost& host)
{
    // Named, so that it lasts until the read has returned.
    const CanvasBuffersUnlock unlockPicture(scene.Canvas());
    scene.SetDocument(&document);
    return path != nullptr ? document.Open(path, host) : 0;
}
