// One Qt host and one scripted host for the whole test program, made on first use. The user's
// settings directory is a fresh temporary one, so that tests can see what would persist.
#pragma once

#include "platform/qt/QtHost.h"
#include "tests/support/ScriptedHost.h"

#include <string>

struct TestHosts {
    QtHost* qt = nullptr;
    ScriptedHost* scripted = nullptr;
    std::string configDirectory;
};

TestHosts& Hosts();
