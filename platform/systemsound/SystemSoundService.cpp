// System log lines and system sounds (SystemSoundService.h).

#include "platform/systemsound/SystemSoundService.h"

#include <SDL.h>
#include <syslog.h>

#include <map>
#include <mutex>
#include <string>

namespace platform {

namespace {

constexpr float kRumbleStrength = 0.5f;
constexpr uint32_t kRumbleMilliseconds = 400;

// One set for the process; 'lock' guards the other members, the haptic device included.
struct SystemServices {
    std::mutex lock;
    SystemLogSink sink;
    std::map<uint32_t, uint64_t> counts;
    bool hapticTried = false;
    SDL_Haptic* haptic = nullptr;
};

SystemServices& services()
{
    static SystemServices* made = new SystemServices;   // outlives every thread that logs
    return *made;
}

// The first haptic device with a rumble, opened once; null where none exists.
SDL_Haptic* rumbleDevice(SystemServices& s)
{
    if (s.hapticTried)
        return s.haptic;
    // Set before the attempt, so a failure is remembered too: later calls return null at once, and
    // a device connected afterwards is not looked for.
    s.hapticTried = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
        return nullptr;
    for (int i = 0; i < SDL_NumHaptics() && !s.haptic; ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        // A device is kept only if it can rumble and its rumble is initialised, which SDL requires
        // before SDL_HapticRumblePlay; an opened device that fails either test is closed again.
        if (device && SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0)
            s.haptic = device;
        else if (device)
            SDL_HapticClose(device);
    }
    return s.haptic;
}

} // namespace

void writeSystemLog(std::string_view line)
{
    SystemServices& s = services();
    std::lock_guard hold(s.lock);
    if (s.sink) {
        // The sink runs with the lock held, so it must not call back into this service: the mutex
        // is not recursive.
        s.sink(line);
        return;
    }
    // A string_view need not end in a zero byte, so the precision bounds what is read.
    syslog(LOG_USER | LOG_INFO, "%.*s", int(line.size()), line.data());
}

SystemLogSink setSystemLogSink(SystemLogSink sink)
{
    SystemServices& s = services();
    std::lock_guard hold(s.lock);
    SystemLogSink previous = std::move(s.sink);
    s.sink = std::move(sink);
    return previous;
}

void playSystemSound(uint32_t soundId)
{
    SystemServices& s = services();
    {
        // This scope ends before the log line is written, because writeSystemLog takes the same
        // mutex.
        std::lock_guard hold(s.lock);
        ++s.counts[soundId];
        if (soundId == kVibrateSystemSound) {
            if (SDL_Haptic* haptic = rumbleDevice(s))
                SDL_HapticRumblePlay(haptic, kRumbleStrength, kRumbleMilliseconds);
        }
    }
    writeSystemLog("System sound " + std::to_string(soundId) + " played");
}

uint64_t systemSoundCount(uint32_t soundId)
{
    SystemServices& s = services();
    std::lock_guard hold(s.lock);
    auto it = s.counts.find(soundId);
    // Looked up with find, so asking about an unplayed sound adds no entry.
    return it == s.counts.end() ? 0 : it->second;
}

} // namespace platform
