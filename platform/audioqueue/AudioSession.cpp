/*
 * Keeps one set of session properties for the whole process behind a recursive lock, and notes
 * platform-style calls in the call log. The first ensureInitialized reads the headphones from the
 * route and picks the media playback category. Later setters mostly just store values, which
 * setCategory and applyRouteOverride read when they run. Interruptions and route changes are
 * pushed in from outside through interrupt and changeRoute. The lock is released before listeners
 * run, so they may call back into the session.
 */
#include "platform/audioqueue/AudioSession.h"

#include "platform/audioqueue/AudioCallLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Matched against the whole route name, case included: "Headphone" counts, "headphone" does not.
constexpr const char* kHeadphoneRoutes[] = {"Headset", "HeadsetBT", "Headphone", "HeadphonesBT", "HeadphonesAndMicrophone", "HeadsetInOut"};

// Everything but the lock, so that a reset is one assignment.
struct SessionValues {
    bool initialized = false;
    // A nonzero status makes one ensureInitialized give up, and that attempt clears it.
    int32_t initializeFailure = 0;
    // Read from the route name at initialisation. Later it follows the reason given to
    // changeRoute, not the name.
    bool headphones = false;
    bool routeListener = false;
    bool speaker = false;
    bool configured = false;
    int32_t mode = 0;
    int32_t microphones = 0;
    // Kept in registration order with duplicates, so a pair added twice is called twice.
    std::vector<std::pair<AudioSessionInterruptionListener, void*>> listeners;
    // The platform's properties.
    std::string route = "Speaker";
    uint32_t category = 0;
    bool mixWithOthers = false;
    bool bluetoothInput = false;
    uint32_t routeOverride = AudioSession::kOverrideNone;
};

struct SessionState {
    // Recursive because ensureInitialized and changeRoute call isHeadphoneRoute and
    // applyRouteOverride with the lock held, and those lock again on the same thread.
    std::recursive_mutex mutex;
    SessionValues values;
};

SessionState& shared()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static SessionState s;
    return s;
}

std::recursive_mutex& lock() { return shared().mutex; }
// Returns a bare reference: the caller must hold lock() for as long as it uses the values.
SessionValues& session() { return shared().values; }

using Hold = std::lock_guard<std::recursive_mutex>;

// Highest byte first: 0x6D656469 gives "medi". Zero gets a word of its own because it would
// otherwise put four NUL characters in the log.
std::string fourCC(uint32_t code)
{
    if (code == 0)
        return "none";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char(code >> (24 - 8 * i));
    return text;
}

} // namespace

void AudioSession::ensureInitialized()
{
    {
        Hold hold(lock());
        if (session().initialized)
            return;
        AudioCallLog::record("AudioSessionInitialize");
        // The requested failure leaves 'initialized' false and sets no category, so the next call
        // logs again and goes through.
        if (session().initializeFailure != 0) {
            session().initializeFailure = 0;
            return;
        }
        session().initialized = true;
        session().headphones = isHeadphoneRoute();
    }
    setCategory(kCategoryMediaPlayback);
}

bool AudioSession::isInitialized()
{
    Hold hold(lock());
    return session().initialized;
}

bool AudioSession::isHeadphoneRoute()
{
    Hold hold(lock());
    const std::string& route = session().route;
    return std::any_of(std::begin(kHeadphoneRoutes), std::end(kHeadphoneRoutes), [&](const char* name) { return route == name; });
}

// With a microphone active the requested category is dropped, not kept for later, and just the
// speaker override is worked out again. With none, the category is stored and the override is left
// as it was.
int32_t AudioSession::setCategory(uint32_t category)
{
    {
        Hold hold(lock());
        SessionValues& s = session();
        if (s.microphones <= 0) {
            AudioCallLog::record("AudioSessionSetCategory " + fourCC(category));
            s.category = category;
            // Media playback and play-and-record mix with other audio, and
            // play-and-record also takes Bluetooth input.
            if (category == kCategoryMediaPlayback || category == kCategoryPlayAndRecord)
                s.mixWithOthers = true;
            // A later category clears neither flag: after play-and-record, a switch to ambient
            // leaves both true until reset().
            if (category == kCategoryPlayAndRecord)
                s.bluetoothInput = true;
            return 0;
        }
    }
    applyRouteOverride();
    return 0;
}

uint32_t AudioSession::category()
{
    Hold hold(lock());
    return session().category;
}

// The setters for mode, speaker flag and microphone count do not call this, so their new values
// reach the override at the next run. In mode 0 with one microphone and no headphones the result
// is 'spkr'; plugging headphones in turns it to none.
int32_t AudioSession::applyRouteOverride()
{
    Hold hold(lock());
    SessionValues& s = session();
    uint32_t desired;
    switch (s.mode) {
    case 0:
    case 2:
        // Without a microphone the last override stays in force; it is not put back to none.
        if (s.microphones <= 0)
            return 0;
        desired = s.headphones ? kOverrideNone : kOverrideSpeaker;
        break;
    case 1:
        desired = s.speaker ? kOverrideSpeaker : kOverrideNone;
        break;
    default:
        return 0;
    }
    // The log shows changes only, so repeated calls with the same outcome add nothing.
    if (desired != s.routeOverride) {
        s.routeOverride = desired;
        AudioCallLog::record("AudioSessionRouteOverride " + fourCC(desired));
    }
    return 0;
}

uint32_t AudioSession::routeOverride()
{
    Hold hold(lock());
    return session().routeOverride;
}

bool AudioSession::mixesWithOthers()
{
    Hold hold(lock());
    return session().mixWithOthers;
}

bool AudioSession::bluetoothInput()
{
    Hold hold(lock());
    return session().bluetoothInput;
}

void AudioSession::addRouteChangeListener()
{
    Hold hold(lock());
    if (session().routeListener)
        return;
    session().routeListener = true;
    AudioCallLog::record("AudioSessionAddRouteChangeListener");
}

void AudioSession::changeRoute(const char* routeName, int32_t reason)
{
    Hold hold(lock());
    SessionValues& s = session();
    // The name is stored even when no route listener was added, so a later ensureInitialized can
    // still find the headphones from it. A null name becomes an empty one.
    s.route = routeName ? routeName : "";
    if (!s.routeListener)
        return;
    if (reason == kNewDeviceAvailable)
        s.headphones = true;
    else if (reason == kOldDeviceUnavailable)
        s.headphones = false;
    else
        return;
    applyRouteOverride();
}

int32_t AudioSession::setActive(bool active)
{
    AudioCallLog::record(active ? "AudioSessionSetActive 1" : "AudioSessionSetActive 0");
    return 0;
}

void AudioSession::addInterruptionListener(AudioSessionInterruptionListener listener, void* clientData)
{
    AudioCallLog::record("AudioSessionAddInterruptionListener");
    Hold hold(lock());
    session().listeners.emplace_back(listener, clientData);
}

void AudioSession::removeInterruptionListener(AudioSessionInterruptionListener listener, void* clientData)
{
    AudioCallLog::record("AudioSessionRemoveInterruptionListener");
    Hold hold(lock());
    auto& l = session().listeners;
    // Function and client data must both match. A pair that was not registered is ignored.
    auto found = std::find(l.begin(), l.end(), std::make_pair(listener, clientData));
    if (found != l.end())
        l.erase(found);
}

void AudioSession::interrupt(uint32_t state)
{
    AudioCallLog::record(state == kBeginInterruption ? "AudioSessionInterruption begin" : "AudioSessionInterruption end");
    std::vector<std::pair<AudioSessionInterruptionListener, void*>> listeners;
    {
        Hold hold(lock());
        // Calling from a copy lets a listener add or remove entries without upsetting the loop, as
        // a stream output does when it closes itself. Such changes count from the next
        // interruption.
        listeners = session().listeners;
    }
    for (auto& [listener, data] : listeners)
        listener(data, state);
}

void AudioSession::setSpeakerFlag(bool speaker)
{
    Hold hold(lock());
    session().speaker = speaker;
}

bool AudioSession::speakerFlag()
{
    Hold hold(lock());
    return session().speaker;
}

void AudioSession::setConfigured(bool configured)
{
    Hold hold(lock());
    session().configured = configured;
}

void AudioSession::setPlaybackMode(int32_t mode)
{
    Hold hold(lock());
    session().mode = mode;
}

int32_t AudioSession::playbackMode()
{
    Hold hold(lock());
    return session().mode;
}

// Takes the total, not a difference; anything above zero freezes the category.
void AudioSession::setActiveMicrophones(int32_t count)
{
    Hold hold(lock());
    session().microphones = count;
}

int32_t AudioSession::activeMicrophones()
{
    Hold hold(lock());
    return session().microphones;
}

bool AudioSession::headphones()
{
    Hold hold(lock());
    return session().headphones;
}

// A status of zero cancels a failure that is still waiting.
void AudioSession::failNextInitialize(int32_t status)
{
    Hold hold(lock());
    session().initializeFailure = status;
}

void AudioSession::reset()
{
    Hold hold(lock());
    // Drops the registered listeners without calling them.
    session() = SessionValues {};
}

} // namespace platform
