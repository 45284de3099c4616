// Shared by the Qt host's files. Not for the program.
#pragma once

#include "platform/win/Types.h"

#include <QObject>
#include <QWidget>
#include <memory>

class QtHost;

namespace qt_host_internal {

bool ClassIs(HWND window, const char* name);
// The object that receives the posted dispatch events and runs one step of the queue each.
std::unique_ptr<QObject> MakeDispatcher(QtHost* host);
// Moves a window about to be shown so that it is centred on the anchor (on the screen without
// one), kept inside the screen's available area; with or without a window manager.
void CentreOn(QWidget* window, const QWidget* anchor);

} // namespace qt_host_internal
