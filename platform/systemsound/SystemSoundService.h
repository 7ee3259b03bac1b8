#pragma once
// The phone's system sounds and its log, as native extension code reaches
// them. Linux has neither: a system log line goes to the sink the program
// installs (the shell's log file, a test's recorder), else to syslog; a
// system sound is counted and logged, and the vibration sound rumbles the
// first haptic device SDL finds, where one exists. Headless runs (no
// haptic device) only count and log.
//
// Process-wide; any thread.

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// The system's vibration sound.
constexpr uint32_t kVibrateSystemSound = 4095;

// Writes one line to the system log.
void writeSystemLog(std::string_view line);
// Where system log lines go from now on (empty: syslog). Answers the sink it replaces.
using SystemLogSink = std::function<void(std::string_view line)>;
SystemLogSink setSystemLogSink(SystemLogSink sink);

// Plays a system sound: counted, logged, and for the vibration sound a
// rumble where a haptic device exists.
void playSystemSound(uint32_t soundId);
// How often the sound was played in this process.
uint64_t systemSoundCount(uint32_t soundId);

} // namespace platform
