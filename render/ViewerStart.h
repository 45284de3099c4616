// The viewer's start, shared by the main window and the command-line renderer so that both begin
// a picture the same way and their pictures agree byte for byte.
//
// In this order, after the settings are read:
//   StartPicture   the colour mode, the depth test and bitmap switched on, the shader lit from the
//                  settings, and in Palette256 the palette;
//   OpenStartModel the file named at start read into the document, the buffers left unlocked;
// then the first size message (Scene::SetSize) makes and renders the picture.
#pragma once

#include "document/Document.h"
#include "imaging/ColourMode.h"
#include "imaging/Lighting.h"
#include "model/ModelReaderHost.h"
#include "render/Scene.h"

#include <cstdint>

// False when the palette of Palette256 cannot be made: the caller reports it and stops.
[[nodiscard]] bool StartPicture(Scene& scene, ColourMode mode, const Lighting& lighting);

// Makes document the scene's and reads the file at path into it; a null path reads nothing (the
// viewer started without a file). The document has its model. Returns the reader's status, 0 when
// nothing was read.
std::int16_t OpenStartModel(Scene& scene, Document& document, const char* path, ModelReaderHost& host);
