// Shared by the Qt host's files. Not for the program.
#pragma once

#include "platform/win/Types.h"

#include <QObject>
#include <memory>

class QtHost;

namespace qt_host_internal {

bool ClassIs(HWND window, const char* name);
// The object that receives the posted dispatch events and runs one step of the queue each.
std::unique_ptr<QObject> MakeDispatcher(QtHost* host);

} // namespace qt_host_internal
