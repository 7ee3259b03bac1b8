#pragma once
// Reading the three configuration files from the configuration directory,
// and the trace and policy logs that kk.cfg switches on.

#include "player/core/config/ConfigKeys.h"

#include <memory>
#include <string>

namespace platform { class CTFileManager; }

namespace coreplayer {

// Standard error sent to a file while the object lives; the previous
// destination comes back when it is destroyed.
class TraceRedirect {
public:
    // Null when the file cannot be opened (standard error stays as it was).
    static std::unique_ptr<TraceRedirect> open(const std::string& path, bool append);
    ~TraceRedirect();
    TraceRedirect(const TraceRedirect&) = delete;
    TraceRedirect& operator=(const TraceRedirect&) = delete;

private:
    explicit TraceRedirect(int savedDescriptor) : m_saved(savedDescriptor) { }
    int m_saved;
};

// Reads 'directory'/'name' as text and applies its key lines. False when
// the directory is empty or the file cannot be read.
bool readConfigFile(const platform::CTFileManager& files, const std::string& directory, const char* name,
    ConfigFile file, ConfigContext& context);

struct TraceOptions {
    bool hostForcesTrace = false;
    std::string explicitTracePath;
};

// kk.cfg, then the trace log (returned when standard error was redirected)
// and the policy log's reset.
std::unique_ptr<TraceRedirect> readUserConfig(const platform::CTFileManager& files, const std::string& directory,
    ConfigContext& context, const TraceOptions& trace);
void readAdminConfig(const platform::CTFileManager& files, const std::string& directory, ConfigContext& context);
void readOemConfig(const platform::CTFileManager& files, const std::string& directory, ConfigContext& context);

} // namespace coreplayer
