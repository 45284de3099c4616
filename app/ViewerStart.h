// The viewer's start, shared by the main window and the command-line renderer so that both begin
// a picture the same way and their pictures agree byte for byte.
//
// In this order, after the settings are read:
//   StartPicture   the colour mode, the depth test and bitmap switched on, the shader lit from the
//                  settings, and in Palette256 the palette;
//   OpenStartModel the model file named at start read into the model, the buffers left unlocked;
// then the first size message (Scene::SetSize) makes and renders the picture.
#pragma once

#include "imaging/ColourMode.h"
#include "model/ModelReaderHost.h"
#include "model/MoleculeModel.h"
#include "render/Scene.h"
#include "settings/ViewerSettings.h"

#include <cstdint>

// False when the palette of Palette256 cannot be made: the caller reports it and stops.
[[nodiscard]] bool StartPicture(Scene& scene, ColourMode mode, const ViewerSettings& settings);

// Makes model the scene's model and reads the file at path into it; a null path reads nothing (the
// viewer started without a file). Returns the reader's status, 0 when nothing was read.
std::int16_t OpenStartModel(Scene& scene, MoleculeModel& model, const char* path, ModelReaderHost& host);
