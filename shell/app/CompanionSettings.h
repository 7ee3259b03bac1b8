#pragma once
// The launch's look for a companion profiling tool's telemetry settings:
// the desktop clipboard's item of TelemetryConfig::kCompanionSettingsType,
// its "key=value" lines applied to the process-wide companion
// configuration, which a bundle without a telemetry file then uses. No
// item, no companion configuration. Called once, before any player exists.

#include <chrono>

namespace shell {

// How long the clipboard's owner is given to answer.
constexpr std::chrono::milliseconds kCompanionSettingsWait { 1000 };

void readCompanionSettings();

} // namespace shell
