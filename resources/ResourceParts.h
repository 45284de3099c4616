// The pieces of the resource table, each made in its own source: menus, dialog templates, and the
// icon and cursor pictures. OrbiTraxResources.cpp puts them together.
#pragma once

#include "platform/win/Resource.h"

MenuResource MoleculeMenuResource();
MenuResource StopMenuResource();
DialogResource AboutDialogResource();
DialogResource SurfaceDialogResource();
DialogResource ProgressDialogResource();
DialogResource SelectDialogResource();
IconResource MoleculeIconResource();
CursorResource LightBulbCursorResource();
CursorResource HandCursorResource();
