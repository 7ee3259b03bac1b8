#include "platform/audioqueue/AudioSession.h"

#include "platform/audioqueue/AudioCallLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {
struct SessionState {
    std::mutex mutex;
    bool initialized = false;
    bool routeListener = false;
    bool speaker = false;
    bool configured = false;
    int32_t mode = 0;
    uint32_t category = 0;
    std::vector<std::pair<AudioSessionInterruptionListener, void*>> listeners;
};
SessionState& session()
{
    static SessionState s;
    return s;
}
std::string fourCC(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char(code >> (24 - 8 * i));
    return text;
}
}

void AudioSession::ensureInitialized()
{
    {
        std::lock_guard<std::mutex> hold(session().mutex);
        if (session().initialized)
            return;
        session().initialized = true;
    }
    AudioCallLog::record("AudioSessionInitialize");
    setCategory(kCategoryMediaPlayback);
}

bool AudioSession::isInitialized()
{
    std::lock_guard<std::mutex> hold(session().mutex);
    return session().initialized;
}

int32_t AudioSession::setCategory(uint32_t category)
{
    AudioCallLog::record("AudioSessionSetCategory " + fourCC(category));
    {
        std::lock_guard<std::mutex> hold(session().mutex);
        session().category = category;
    }
    applyRouteOverride();
    return 0;
}

uint32_t AudioSession::category()
{
    std::lock_guard<std::mutex> hold(session().mutex);
    return session().category;
}

void AudioSession::applyRouteOverride()
{
    bool speaker = speakerFlag();
    // With no headphones and no recording, only mode 1 with the speaker
    // flag overrides the route.
    AudioCallLog::record(playbackMode() == 1 && speaker ? "AudioSessionRouteOverride speaker" : "AudioSessionRouteOverride none");
}

void AudioSession::addRouteChangeListener()
{
    std::lock_guard<std::mutex> hold(session().mutex);
    if (session().routeListener)
        return;
    session().routeListener = true;
    AudioCallLog::record("AudioSessionAddRouteChangeListener");
}

int32_t AudioSession::setActive(bool active)
{
    AudioCallLog::record(active ? "AudioSessionSetActive 1" : "AudioSessionSetActive 0");
    return 0;
}

void AudioSession::addInterruptionListener(AudioSessionInterruptionListener listener, void* clientData)
{
    AudioCallLog::record("AudioSessionAddInterruptionListener");
    std::lock_guard<std::mutex> hold(session().mutex);
    session().listeners.emplace_back(listener, clientData);
}

void AudioSession::removeInterruptionListener(AudioSessionInterruptionListener listener, void* clientData)
{
    AudioCallLog::record("AudioSessionRemoveInterruptionListener");
    std::lock_guard<std::mutex> hold(session().mutex);
    auto& l = session().listeners;
    l.erase(std::remove(l.begin(), l.end(), std::make_pair(listener, clientData)), l.end());
}

void AudioSession::interrupt(uint32_t state)
{
    AudioCallLog::record(state == kBeginInterruption ? "AudioSessionInterruption begin" : "AudioSessionInterruption end");
    std::vector<std::pair<AudioSessionInterruptionListener, void*>> listeners;
    {
        std::lock_guard<std::mutex> hold(session().mutex);
        listeners = session().listeners;
    }
    for (auto& [listener, data] : listeners)
        listener(data, state);
}

void AudioSession::setSpeakerFlag(bool speaker)
{
    std::lock_guard<std::mutex> hold(session().mutex);
    session().speaker = speaker;
}

bool AudioSession::speakerFlag()
{
    std::lock_guard<std::mutex> hold(session().mutex);
    return session().speaker;
}

void AudioSession::setConfigured(bool configured)
{
    std::lock_guard<std::mutex> hold(session().mutex);
    session().configured = configured;
}

void AudioSession::setPlaybackMode(int32_t mode)
{
    std::lock_guard<std::mutex> hold(session().mutex);
    session().mode = mode;
}

int32_t AudioSession::playbackMode()
{
    std::lock_guard<std::mutex> hold(session().mutex);
    return session().mode;
}

void AudioSession::reset()
{
    std::lock_guard<std::mutex> hold(session().mutex);
    auto& s = session();
    s.initialized = s.routeListener = s.speaker = s.configured = false;
    s.mode = 0;
    s.category = 0;
    s.listeners.clear();
}

} // namespace platform
