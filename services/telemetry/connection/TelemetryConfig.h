#pragma once
// Where a player's telemetry goes and what it may report: read once per
// player from ".telemetry.cfg", else "telemetry.cfg", in the application
// bundle, else from the companion settings found at launch. Telemetry is
// on exactly when a host is named.
//
// Keys are matched without regard to case in a file and exactly by
// applySetting; values are case-sensitive. An address is a host with an
// optional ":port" (1 to 65535); a second colon (a numeric IPv6 address)
// is refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace services::telemetry {

class TelemetryConfig {
public:
    static constexpr int32_t kDefaultPort = 7934;
    static constexpr int32_t kDefaultAllocationTracesThreshold = 1024;
    static constexpr const char* kFileNames[] = {".telemetry.cfg", "telemetry.cfg"};
    // The clipboard type a companion profiling tool leaves its settings
    // under, as "key=value" lines, for the launch code to read.
    static constexpr const char* kCompanionSettingsType = "com.mirel.pelorus.companion.PelorusSettings";

    bool stage3DCapture = false;
    bool displayObjectCapture = false;
    bool samplerEnabled = false;
    bool cpuCapture = false;
    bool scriptObjectAllocationTraces = false;
    bool allGCAllocationTraces = false;
    int32_t gcAllocationTracesThreshold = kDefaultAllocationTracesThreshold;
    std::string host;
    int32_t port = kDefaultPort;
    std::string password;

    // The first file of kFileNames in the application bundle's folder that
    // can be read, from the defaults; without one, the companion settings
    // when there are any.
    void load(const std::string& bundleDirectory);
    // One named file, from the defaults; false when it cannot be read.
    bool loadFile(const std::string& path);
    // The key lines of a configuration file's text (UTF-8).
    void applyText(std::string_view text);
    // Unknown keys are ignored; keys are compared exactly.
    void applySetting(std::string_view key, std::string_view value);
    bool isEnabled() const { return !host.empty(); }

    // The process-wide companion settings: made on first use, with the
    // defaults; null until then.
    static TelemetryConfig& companionConfig();
    static const TelemetryConfig* existingCompanionConfig();
    static void freeCompanionConfig();
    // The launch code's reading of the companion settings: "key=value"
    // lines, each applied with applySetting.
    static void applyCompanionSettings(std::string_view lines);
};

} // namespace services::telemetry
