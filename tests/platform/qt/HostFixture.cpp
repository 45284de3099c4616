// One Qt host for the test program. See HostFixture.h.
#include "HostFixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

TestHosts& Hosts()
{
    // Made once and never destroyed: Qt must outlive every test, and tearing it down during static
    // destruction is not safe.
    static TestHosts* hosts = [] {
        auto* h = new TestHosts;
        std::string pattern = (std::filesystem::temp_directory_path() / "orbitrax-qt-test-XXXXXX").string();
        if (const char* made = mkdtemp(pattern.data())) {
            h->configDirectory = made;
            setenv("XDG_CONFIG_HOME", made, 1);
        }
        static int argc = 1;
        static char name[] = "test_platform_qt";
        static char* argv[] = { name, nullptr };
        h->qt = new QtHost(argc, argv);
        h->scripted = new ScriptedHost(*h->qt);
        return h;
    }();
    return *hosts;
}
