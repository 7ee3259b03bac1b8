#pragma once
// The application's audio session: category, route override, interruption
// and route-change listeners, the speaker flag and the playback mode. On
// Linux there is no session to configure: every call is recorded in the
// call log, and interruptions are raised by interrupt() (tests, shells).

#include <cstdint>

namespace platform {

using AudioSessionInterruptionListener = void (*)(void* clientData, uint32_t state);

class AudioSession {
public:
    static constexpr uint32_t kBeginInterruption = 1;
    static constexpr uint32_t kEndInterruption = 0;

    static constexpr uint32_t kCategoryMediaPlayback = 0x6D656469; // 'medi'
    static constexpr uint32_t kCategoryAmbientSound = 0x616D6269;  // 'ambi'
    static constexpr uint32_t kCategoryPlayAndRecord = 0x706C6172; // 'plar'

    // Once: the session, headphones absent, category media playback.
    static void ensureInitialized();
    static bool isInitialized();
    // Sets the category, then applyRouteOverride; 0 or the first failure.
    static int32_t setCategory(uint32_t category);
    static uint32_t category();
    static void applyRouteOverride();
    static void addRouteChangeListener();
    static int32_t setActive(bool active);

    static void addInterruptionListener(AudioSessionInterruptionListener listener, void* clientData);
    static void removeInterruptionListener(AudioSessionInterruptionListener listener, void* clientData);
    // Calls every interruption listener with 'state'.
    static void interrupt(uint32_t state);

    static void setSpeakerFlag(bool speaker);
    static bool speakerFlag();
    static void setConfigured(bool configured);
    static void setPlaybackMode(int32_t mode);
    static int32_t playbackMode();

    // Back to the state before ensureInitialized (tests).
    static void reset();
};

} // namespace platform
