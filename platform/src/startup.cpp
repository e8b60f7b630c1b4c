/*
 * Brings the platform up and down. Startup points the device root at the given directory and fills
 * it from a template, by default resources/device beside the executable's directory. It then picks
 * a virtual idle-driven clock or the real one and opens the registry. Shutdown ends applications
 * before closing the registry.
 */
#include "plat/startup.h"

#include <system_error>

#include "plat/clock.h"
#include "plat/device.h"
#include "plat/file.h"
#include "plat/process.h"
#include "plat/registry.h"

namespace fs = std::filesystem;

namespace plat {

fs::path ExecutableDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // /proc/self/exe links to the running binary; if it cannot be read, the current directory is
    // used instead.
    return ec ? fs::current_path(ec) : exe.parent_path();
}

bool Startup(const StartupOptions& options)
{
    SetDeviceRoot(options.root);
    fs::path deviceTemplate = options.deviceTemplate;
    if (deviceTemplate.empty())
        deviceTemplate = ExecutableDir().parent_path() / "resources" / "device";
    PopulateDeviceRoot(deviceTemplate);
    if (options.idleClock) {
        UseVirtualClock(NowMs());
        StartIdleClock();
    } else {
        UseRealClock();
    }
    return OpenRegistry(true);
}

void Shutdown()
{
    EndApplications();
    CloseRegistry();
    StopIdleClock();
}

}  // namespace plat
