/*
 * Hands out microphone instances to script and moves their devices' audio on to streams and local
 * playback. The manager owns the instances and the loopbacks; an instance registers as a consumer
 * of its device, and deliver passes a packet to the publishing streams and to the loopbacks, which
 * feed an audio stream player. Activity and samples take another path: dispatchEvents goes through
 * the instances and calls script from there, then ticks the playbacks. Instances and loopbacks
 * point at each other without owning, so a link has to be undone before either side is destroyed.
 */
#include "player/core/microphone/MicrophoneInstance.h"

#include "gc/roots/GCRoot.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/sound/microphone/MicrophoneManager.h"
#include "media/sound/stream/AudioStreamPlayer.h"
#include "player/core/microphone/LegacyMicrophoneClass.h"
#include "player/core/movie/RootMovie.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace coreplayer {

// ---- MicrophoneLoopback ----

MicrophoneLoopback::MicrophoneLoopback(MicrophoneHost& host, const void* movie) : m_host(host), m_movie(movie) { }

MicrophoneLoopback::~MicrophoneLoopback()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stream)
        m_stream->stop(true);
    m_stream.reset();
}

void MicrophoneLoopback::play(const media::VoicePacket& packet)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The stream player is made at the first packet, so end and clockTick have to allow for there
    // being none yet.
    if (!m_stream) {
        media::AudioStreamPlayer::Options options;
        options.player = &m_host.soundChannels();
        options.speakers = &m_host.speakers();
        m_stream = std::make_unique<media::AudioStreamPlayer>(options);
    }
    media::StreamAudioTag tag;
    tag.payload = packet.data();
    tag.length = packet.dataSize;
    tag.timestamp = packet.timestamp;
    // The listening instance's transform travels behind the data.
    tag.streamId = packet.streamId;
    // length covers the audio alone and extent the whole buffer, which lets the receiver find a
    // transform that deliver appended after the audio.
    tag.extent = uint32_t(packet.buffer.size());
    m_stream->receiveTag(tag);
    m_played.fetch_add(1);
}

void MicrophoneLoopback::end(uint32_t timestamp)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_stream)
        return;
    media::StreamAudioTag tag;
    tag.timestamp = timestamp;
    m_stream->receiveTag(tag);
}

void MicrophoneLoopback::clockTick()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_stream)
        m_stream->clockTick();
}

// ---- MicrophoneInstance ----

MicrophoneInstance::MicrophoneInstance(MicrophoneInstanceManager& manager, media::CoreMicrophone& device, bool requestedAsDefault)
    : m_manager(manager), m_device(device), m_requestedAsDefault(requestedAsDefault)
{
    MicrophoneHost& host = manager.host();
    // The root covers the m_scriptObject field itself, so the collector sees whatever object is
    // stored there later.
    if (KKgc::GC* gc = host.scriptCollector())
        m_root = std::make_unique<KKgc::GCRoot>(gc, &m_scriptObject, sizeof m_scriptObject);
    m_legacy = host.legacyHeap().makeObject();
    manager.legacyClass().initInstance(m_legacy, this);
    // Registered last: from here on the device may call deliver, which needs the rest of the
    // object built.
    m_device.addConsumer(this);
}

MicrophoneInstance::~MicrophoneInstance()
{
    // The device lets go first, so that no new packet is sent here while the sink lists are taken
    // apart.
    m_device.removeConsumer(this);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (const Stream& s : m_streams)
            s.stream->microphoneGone();
        m_streams.clear();
        // A loopback that still names this instance would be left with a dangling source; one that
        // has moved on to another instance keeps it.
        for (MicrophoneLoopback* loopback : m_loopbacks)
            if (loopback->source == this)
                loopback->source = nullptr;
        m_loopbacks.clear();
    }
    m_device.updateCapture(false);
    // The legacy object lives in the heap and can outlast the instance, so it becomes a plain
    // object again, without a payload.
    if (m_legacy)
        m_legacy->setNative(LegacyObject::kPlainKind, nullptr);
    m_hasScriptObject.store(false);
    m_scriptObject = nullptr;
}

media::SoundXform MicrophoneInstance::transform() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_xform;
}

void MicrophoneInstance::setTransform(const media::SoundXform& xform)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_xform = xform;
}

// A stream already listed is left as it is, its old value included. Adding calls updateCapture
// after the insert and removing calls it before the erase, so both times the stream concerned is
// in the list.
void MicrophoneInstance::attachStream(MicrophoneStreamSink* stream, int32_t value)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (const Stream& s : m_streams)
            if (s.stream == stream)
                return;
        m_streams.insert(m_streams.begin(), Stream { stream, value });
    }
    updateCapture(false);
}

void MicrophoneInstance::detachStream(MicrophoneStreamSink* stream)
{
    updateCapture(true);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_streams.erase(std::remove_if(m_streams.begin(), m_streams.end(), [&](const Stream& s) { return s.stream == stream; }),
                    m_streams.end());
}

void MicrophoneInstance::addLoopbackSink(MicrophoneLoopback* movie, int32_t)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (std::find(m_loopbacks.begin(), m_loopbacks.end(), movie) != m_loopbacks.end())
            return;
        m_loopbacks.insert(m_loopbacks.begin(), movie);
    }
    updateCapture(false);
}

// Leaves the loopback's source field alone: a caller that keeps the loopback must clear or replace
// it. A loopback that is not listed returns early, without touching capture.
void MicrophoneInstance::removeLoopbackSink(MicrophoneLoopback* movie)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (std::find(m_loopbacks.begin(), m_loopbacks.end(), movie) == m_loopbacks.end())
            return;
    }
    updateCapture(true);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_loopbacks.erase(std::remove(m_loopbacks.begin(), m_loopbacks.end(), movie), m_loopbacks.end());
}

int32_t MicrophoneInstance::loopbackSinkCount() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return int32_t(m_loopbacks.size());
}

int32_t MicrophoneInstance::sinkCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Each kind counts for at most two, so this is no true total: three streams and one loopback
    // give 2 + 1 = 3.
    return std::min<int32_t>(int32_t(m_streams.size()), 2) + std::min<int32_t>(int32_t(m_loopbacks.size()), 2);
}

bool MicrophoneInstance::wantsSamples()
{
    MicrophoneScriptEvents* events = m_manager.scriptEvents();
    return m_scriptObject && events && events->hasSampleDataListener(m_scriptObject);
}

void MicrophoneInstance::deliver(media::VoicePacket packet, uint32_t timestamp)
{
    // Held for the whole hand-out: a detachStream on another thread waits for it before erasing,
    // so the loop does not lose a stream midway.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    packet.timestamp = timestamp;
    packet.tagType = media::VoicePacket::kAudioTag;
    if (m_hasScriptObject.load())
        packet.appendTransform(m_xform);
    // Every consumer but the last gets a copy.
    auto publishing = [](const Stream& s) { return s.stream->streamState() == MicrophoneStreamSink::kPublishing; };
    // Loopbacks count too, which keeps the packet whole for them. Two publishing streams and no
    // loopback make 2, so the second stream gets the packet by move; with one loopback the count
    // is 3, both streams get copies and the loopback still finds the data.
    const size_t consumers = size_t(std::count_if(m_streams.begin(), m_streams.end(), publishing)) + m_loopbacks.size();
    size_t handed = 0;
    for (const Stream& s : m_streams) {
        if (!publishing(s))
            continue;
        media::VoicePacket message = ++handed == consumers ? std::move(packet) : packet;
        message.streamId = s.stream->streamId();
        s.stream->audioMessage(std::move(message));
    }
    for (MicrophoneLoopback* loopback : m_loopbacks)
        loopback->play(packet);
}

void MicrophoneInstance::dispatchActivity()
{
    // exchange reads and clears the flag in one step, so a change flagged just after it is kept
    // for the next pass. Several changes between passes become one event, carrying the state the
    // device has now.
    if (!m_activityPending.exchange(false))
        return;
    MicrophoneScriptEvents* events = m_manager.scriptEvents();
    if (m_scriptObject) {
        if (events)
            events->dispatchActivity(m_scriptObject, !m_device.silent());
        return;
    }
    if (m_legacy && !m_manager.host().rootMovie().vmContent) {
        const legacy::ScriptAtom activating = legacy::ScriptAtom::boolean(!m_device.silent());
        legacy::callListener(m_legacy, "onActivity", std::span<const legacy::ScriptAtom>(&activating, 1));
    }
}

void MicrophoneInstance::dispatchSampleData()
{
    MicrophoneScriptEvents* events = m_manager.scriptEvents();
    if (!m_device.sampleDataWanted() || !m_scriptObject || !events || !events->hasSampleDataListener(m_scriptObject))
        return;
    double position = 0;
    if (!m_device.takeSamples(m_samples, position))
        return;
    events->dispatchSampleData(m_scriptObject, m_samples, position);
}

// ---- MicrophoneInstanceManager ----

MicrophoneInstanceManager::MicrophoneInstanceManager(std::unique_ptr<MicrophoneHost> host)
    : m_host(std::move(host))
    , m_legacyClass(std::make_unique<LegacyMicrophoneClass>(*this))
{
}

MicrophoneInstanceManager::~MicrophoneInstanceManager()
{
    clear();
}

media::MicrophoneManager& MicrophoneInstanceManager::devices() const
{
    return m_host->devices();
}

MicrophoneInstanceManager::Settings MicrophoneInstanceManager::settings() const
{
    Settings out;
    // A gain that is no number keeps the default.
    const double gain = m_host->settingNumber("gain");
    if (std::isfinite(gain))
        out.gain = gain;
    out.echoSuppression = m_host->settingBool("echosuppression");
    out.defaultMicrophone = m_host->settingString("defaultmicrophone");
    return out;
}

// -1 stands for not asked yet. Once fetched, the count is kept until refreshDevices replaces it or
// clear resets it.
int32_t MicrophoneInstanceManager::deviceCount()
{
    if (m_deviceCount < 0)
        m_deviceCount = devices().count();
    return m_deviceCount;
}

// A device whose name matches the stored setting wins, the first one if names repeat. That search
// runs anew at each call; what is cached is the device manager's own answer, used when nothing
// matches.
int32_t MicrophoneInstanceManager::defaultIndex()
{
    const Settings stored = settings();
    if (!stored.defaultMicrophone.empty()) {
        const int32_t n = deviceCount();
        for (int32_t i = 0; i < n; ++i)
            if (devices().nameUtf8(i) == stored.defaultMicrophone)
                return i;
    }
    if (m_defaultIndex < 0)
        m_defaultIndex = devices().defaultIndex();
    return m_defaultIndex;
}

// An instance is identified by its index together with how it was asked for. If the default is
// device 0, getMicrophone(-1) and getMicrophone(0) make two instances, and repeating either call
// returns the object it gave before.
LegacyObject* MicrophoneInstanceManager::getMicrophone(int32_t index)
{
    const bool requestedAsDefault = index == -1;
    if (requestedAsDefault)
        index = defaultIndex();
    // The older engine's objects have no security context of their own:
    // every instance of this player is accessible to its code.
    for (const std::unique_ptr<MicrophoneInstance>& instance : m_instances)
        if (instance->device().index() == index && instance->requestedAsDefault() == requestedAsDefault)
            return instance->legacyObject();
    // Checked after the search, so an existing instance is still found when its index has fallen
    // out of range.
    if (index < 0 || index >= deviceCount())
        return nullptr;
    const Settings stored = settings();
    media::CoreMicrophone* device = devices().microphone(index, stored.gain, stored.echoSuppression);
    if (!device)
        return nullptr;
    m_instances.insert(m_instances.begin(), std::make_unique<MicrophoneInstance>(*this, *device, requestedAsDefault));
    return m_instances.front()->legacyObject();
}

LegacyObject* MicrophoneInstanceManager::names()
{
    refreshDevices();
    LegacyObject* list = m_host->legacyHeap().makeArray();
    const int32_t n = deviceCount();
    for (int32_t i = 0; i < n; ++i)
        list->setStringMemberByName(std::to_string(i), devices().nameUtf8(i));
    list->setNumberMemberByName("length", double(n));
    return list;
}

MicrophoneInstance* MicrophoneInstanceManager::findMicrophone(const LegacyObject* object) const
{
    if (!object)
        return nullptr;
    auto* payload = static_cast<MicrophoneInstance*>(object->nativePayloadOf(LegacyObject::kMicrophoneKind));
    if (!payload)
        return nullptr;
    // The payload is only compared as a pointer here, so one that belongs to no instance of this
    // manager is turned down without being followed.
    for (const std::unique_ptr<MicrophoneInstance>& instance : m_instances)
        if (instance.get() == payload)
            return payload;
    return nullptr;
}

std::optional<std::string> MicrophoneInstanceManager::deviceName(int32_t index)
{
    if (index == -1)
        index = defaultIndex();
    if (index < 0 || index >= deviceCount())
        return std::nullopt;
    return devices().nameUtf8(index);
}

void MicrophoneInstanceManager::refreshDevices()
{
    const Settings stored = settings();
    devices().refreshDevices(stored.gain, stored.echoSuppression);
    m_deviceCount = devices().count();
}

void MicrophoneInstanceManager::dispatchEvents()
{
    for (size_t i = 0; i < m_instances.size(); ++i) {
        MicrophoneInstance* instance = m_instances[i].get();
        instance->dispatchActivity();
        // The activity handler runs script, which may change the list, so the slot is checked
        // again. If the list is [A, B] and C is added at the front during A's handler, slot 0 now
        // holds C and A's samples are skipped; A comes round again in slot 1 and gets them there.
        if (i < m_instances.size() && m_instances[i].get() == instance)
            instance->dispatchSampleData();
    }
    for (const std::unique_ptr<MicrophoneLoopback>& loopback : m_loopbacks)
        loopback->clockTick();
    // A timeline gone takes its playback with it.
    std::erase_if(m_attached, [](Attached& a) {
        if (a.alive())
            return false;
        // Unlinked before the entry is erased, or the instance would go on playing into a
        // destroyed loopback.
        if (a.playback->source)
            a.playback->source->removeLoopbackSink(a.playback.get());
        return true;
    });
    for (const Attached& a : m_attached)
        a.playback->clockTick();
}

void MicrophoneInstanceManager::clear()
{
    // No instance asks a script object about listeners while the others go.
    for (const std::unique_ptr<MicrophoneInstance>& instance : m_instances)
        instance->setScriptObject(nullptr);
    // Instances go before the loopbacks, because their destructor still writes to the source field
    // of the loopbacks they feed.
    m_instances.clear();
    m_loopbacks.clear();
    m_attached.clear();
    m_deviceCount = -1;
    m_defaultIndex = -1;
}

MicrophoneLoopback* MicrophoneInstanceManager::loopbackOf(const void* movie) const
{
    for (const std::unique_ptr<MicrophoneLoopback>& loopback : m_loopbacks)
        if (loopback->movie() == movie)
            return loopback.get();
    return nullptr;
}

void MicrophoneInstanceManager::setLoopBack(MicrophoneInstance* instance, const void* movie, bool state)
{
    if (!instance || !movie)
        return;
    MicrophoneLoopback* loopback = loopbackOf(movie);
    if (!state) {
        if (!loopback)
            return;
        loopback->source = nullptr;
        instance->removeLoopbackSink(loopback);
        return;
    }
    if (!loopback) {
        m_loopbacks.push_back(std::make_unique<MicrophoneLoopback>(*m_host, movie));
        loopback = m_loopbacks.back().get();
    }
    if (loopback->source == instance)
        return;
    // The old source has to drop the loopback before the new one takes it, or both would play into
    // it.
    if (loopback->source)
        loopback->source->removeLoopbackSink(loopback);
    loopback->source = instance;
    instance->addLoopbackSink(loopback, 1);
}

MicrophoneLoopback* MicrophoneInstanceManager::attachedTo(const void* timeline) const
{
    for (const Attached& a : m_attached)
        if (a.playback->movie() == timeline)
            return a.playback.get();
    return nullptr;
}

// Answers whether a new link was made: false for a null argument, or if this instance already
// plays there. An entry that a detach left without a source is replaced with a fresh playback.
bool MicrophoneInstanceManager::attachToTimeline(MicrophoneInstance* instance, const void* timeline, std::function<bool()> alive)
{
    if (!instance || !timeline)
        return false;
    auto found = std::find_if(m_attached.begin(), m_attached.end(), [&](const Attached& a) { return a.playback->movie() == timeline; });
    if (found != m_attached.end()) {
        if (found->playback->source == instance)
            return false;
        // Another source: its playback goes, a new one plays this one.
        if (found->playback->source)
            found->playback->source->removeLoopbackSink(found->playback.get());
        m_attached.erase(found);
    }
    m_attached.push_back({std::make_unique<MicrophoneLoopback>(*m_host, timeline), std::move(alive)});
    MicrophoneLoopback* playback = m_attached.back().playback.get();
    playback->source = instance;
    instance->addLoopbackSink(playback, 1);
    return true;
}

bool MicrophoneInstanceManager::detachFromTimeline(const void* timeline)
{
    MicrophoneLoopback* playback = attachedTo(timeline);
    if (!playback || !playback->source)
        return false;
    // Unlinking comes first, so that no packet from the instance follows the end tag. The entry
    // stays in m_attached and goes on being ticked while its timeline lives; with its source
    // cleared, a second detach returns false.
    playback->source->removeLoopbackSink(playback);
    playback->source = nullptr;
    playback->end(media::AudioStreamPlayer::nowMs());
    return true;
}

} // namespace coreplayer
