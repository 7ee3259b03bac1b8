#pragma once
// The application's audio session, one per process: initialised once, the
// category for the current audio use, whether output is forced to the
// built-in speaker, whether headphones are plugged in, and the fan-out of
// interruptions to every registered audio object.
//
// Linux has no session to configure, so the platform's side is a stand-in
// that keeps the properties it is given (category, mix-with-others,
// Bluetooth input, route override; the route is the speaker) and records
// every call in the call log. Interruptions and route changes come only
// from interrupt() and changeRoute() (tests, shells).
//
// The rules over it are the phone's: while a microphone is active the
// category stays; media playback and play-and-record mix with others, and
// play-and-record takes Bluetooth input; the speaker override follows the
// playback mode (0 media, 1 voice, 2 ambient): in modes 0 and 2 only while
// a microphone is active (the speaker without headphones, none with them),
// in mode 1 the speakerphone flag.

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
    static constexpr uint32_t kOverrideNone = 0;
    static constexpr uint32_t kOverrideSpeaker = 0x73706B72;       // 'spkr'

    // Route-change reasons.
    static constexpr int32_t kNewDeviceAvailable = 1;
    static constexpr int32_t kOldDeviceUnavailable = 2;

    // Once per process: the session, the headphones from the route, then
    // the media playback category. A failed initialisation (failNextInitialize)
    // is tried again by the next call.
    static void ensureInitialized();
    static bool isInitialized();
    // The route's name is one of the headset or headphone routes.
    static bool isHeadphoneRoute();
    // Sets the category (unless a microphone is active), its overrides, then
    // the speaker override; 0 or the platform's first error.
    static int32_t setCategory(uint32_t category);
    static uint32_t category();
    // The speaker override for the playback mode; 0 or the platform's error.
    static int32_t applyRouteOverride();
    static uint32_t routeOverride();
    static bool mixesWithOthers();
    static bool bluetoothInput();
    // Once: the route-change handler.
    static void addRouteChangeListener();
    static int32_t setActive(bool active);

    // A listener per call (the same pair twice is two listeners); a removal
    // removes the first equal one.
    static void addInterruptionListener(AudioSessionInterruptionListener listener, void* clientData);
    static void removeInterruptionListener(AudioSessionInterruptionListener listener, void* clientData);
    // Calls every interruption listener with 'state', in registration order.
    static void interrupt(uint32_t state);

    // ---- Shared with the sound subsystem ----
    // The voice mode's speakerphone switch.
    static void setSpeakerFlag(bool speaker);
    static bool speakerFlag();
    static void setConfigured(bool configured);
    static void setPlaybackMode(int32_t mode);
    static int32_t playbackMode();
    // The running microphone inputs.
    static void setActiveMicrophones(int32_t count);
    static int32_t activeMicrophones();

    // ---- The stand-in platform ----
    static bool headphones();
    // The route becomes 'routeName' ("Speaker", "Headphone", ...) and the
    // route-change handler runs with 'reason', when it was added.
    static void changeRoute(const char* routeName, int32_t reason);
    // The next initialisation fails with 'status'.
    static void failNextInitialize(int32_t status);

    // Back to the state before ensureInitialized (tests).
    static void reset();
};

} // namespace platform
