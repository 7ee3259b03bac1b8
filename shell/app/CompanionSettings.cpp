/*
 * Makes one timed clipboard read and passes the text on unparsed; when nothing comes back, the
 * companion configuration is left as it was.
 */
#include "shell/app/CompanionSettings.h"

#include "platform/clipboard/ClipboardData.h"
#include "services/telemetry/connection/TelemetryConfig.h"

namespace shell {

void readCompanionSettings()
{
    using services::telemetry::TelemetryConfig;
    const std::optional<std::string> lines = platform::readClipboardData(TelemetryConfig::kCompanionSettingsType, kCompanionSettingsWait);
    if (lines)
        TelemetryConfig::applyCompanionSettings(*lines);
}

} // namespace shell
