#pragma once
// What one player holds of the process's microphones.
//
// A MicrophoneInstance is what content gets when it asks for a microphone:
// it binds a device (CoreMicrophone) to the older engine's Microphone
// object (a legacy object of native kind 13 whose payload is the instance)
// and to the current script Microphone object, keeps the sinks that take
// the device's packets (publishing streams, loopback movies) and its own
// sound transform, and raises the activity and sample events on the player
// tick. Two script objects for one device and content share the instance;
// the newer one receives the events.
//
// MicrophoneInstanceManager is the player's list of instances with the
// cached device count and default index: the older engine's get call,
// getMicrophone and names, re-enumeration (which the camera's hardware scan
// runs too), and the event dispatch once per tick.
//
// Threads and locks: everything runs on the main thread except delivery,
// which the capture thread runs with the device's listenerLock held and
// then the instance's lock (never the other way round).

#include "legacy/objects/ScriptObjectRoot.h"
#include "media/sound/SoundXform.h"
#include "media/sound/microphone/CoreMicrophone.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "vm/core/objects/OxmObject.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KKgc { class GC; class GCRoot; }
namespace qorex { class OxmCore; }

namespace media {
class AudioStreamPlayer;
class MicrophoneManager;
class SoundChannelHost;
class SpeakerManager;
}

namespace coreplayer {

class LegacyMicrophoneClass;
class MicrophoneInstance;
class MicrophoneInstanceManager;
struct RootMovie;

// What the microphones ask of the player that holds them; the player
// installs its own adapter when it makes the manager.
class MicrophoneHost {
public:
    virtual ~MicrophoneHost() = default;
    // The process's devices.
    virtual media::MicrophoneManager& devices() = 0;
    // The legacy engine's heap the instances' objects live in.
    virtual legacy::ScriptHeap& legacyHeap() = 0;
    // The collector the script objects are rooted in; null without one.
    virtual KKgc::GC* scriptCollector() = 0;
    virtual const RootMovie& rootMovie() const = 0;
    virtual int contentVersion() const = 0;
    // Typed reads of the player's settings ("gain", "echosuppression",
    // "defaultmicrophone"), the settings' defaults filled in first.
    virtual double settingNumber(std::string_view key) = 0;
    virtual bool settingBool(std::string_view key) = 0;
    virtual std::string settingString(std::string_view key) = 0;
    // What a loopback's stream plays through.
    virtual media::SoundChannelHost& soundChannels() = 0;
    virtual media::SpeakerManager& speakers() = 0;
};

// A publishing stream as a microphone sees it (streams attach through
// MicrophoneInstance::attachStream).
class MicrophoneStreamSink {
public:
    static constexpr int32_t kPublishing = 1;
    virtual ~MicrophoneStreamSink() = default;
    virtual int32_t streamState() const = 0;
    virtual uint32_t streamId() const = 0;
    // The packet as an audio message; the stream moves its publish clock
    // and records the packet's time (-1 for an empty packet).
    virtual void audioMessage(media::VoicePacket packet) = 0;
    // The instance goes first: the stream forgets it (no detach follows).
    virtual void microphoneGone() { }
};

// The script side of the instances, set by the Microphone class: the
// listener test and the two events, dispatched on the script object.
class MicrophoneScriptEvents {
public:
    virtual bool hasSampleDataListener(qorex::OxmObject* microphone) = 0;
    virtual void dispatchActivity(qorex::OxmObject* microphone, bool activating) = 0;
    // 'samples' become 32-bit floats s / 32768.
    virtual void dispatchSampleData(qorex::OxmObject* microphone, const std::vector<int16_t>& samples, double position) = 0;
    // The "error" event of a codec name no codec has.
    virtual void dispatchUnknownCodec(qorex::OxmObject* microphone) = 0;

protected:
    ~MicrophoneScriptEvents() = default;
};

// What the Microphone class's support object asks of an instance it found.
class MicrophoneScriptLink {
public:
    virtual ~MicrophoneScriptLink() = default;
    // 'owner' stands for the microphone in script code from now on, in
    // place of the previous one.
    virtual void setScriptOwner(qorex::OxmObject* owner) = 0;
    // The instance's activation hook: capture starts when it has sinks.
    virtual void activate(int32_t level) = 0;
};

// A movie's local playback of a microphone (its loopback), or a
// timeline's (the microphone attached to a clip): its stream audio player
// and the one microphone it takes sound from.
class MicrophoneLoopback {
public:
    MicrophoneLoopback(MicrophoneHost& host, const void* movie);
    ~MicrophoneLoopback();
    const void* movie() const { return m_movie; }
    // The packet played with the transform it carries (capture thread).
    void play(const media::VoicePacket& packet);
    void clockTick();
    // The end of its source's sound: an empty packet at 'timestamp' (ms),
    // after which the player plays out what it holds.
    void end(uint32_t timestamp);
    media::AudioStreamPlayer* streamPlayer() const { return m_stream.get(); }
    int32_t packetsPlayed() const { return m_played.load(); }

    MicrophoneInstance* source = nullptr;

private:
    MicrophoneHost& m_host;
    const void* m_movie;
    std::mutex m_lock;
    std::unique_ptr<media::AudioStreamPlayer> m_stream;
    std::atomic<int32_t> m_played { 0 };
};

class MicrophoneInstance final : public media::MicrophoneConsumer, public MicrophoneScriptLink {
public:
    MicrophoneInstance(MicrophoneInstanceManager& manager, media::CoreMicrophone& device, bool requestedAsDefault);
    ~MicrophoneInstance();
    MicrophoneInstance(const MicrophoneInstance&) = delete;
    MicrophoneInstance& operator=(const MicrophoneInstance&) = delete;

    media::CoreMicrophone& device() const { return m_device; }
    LegacyObject* legacyObject() const { return m_legacy; }
    bool requestedAsDefault() const { return m_requestedAsDefault; }
    qorex::OxmObject* scriptObject() const { return m_scriptObject; }
    // 'object' receives the instance's events from now on.
    void setScriptObject(qorex::OxmObject* object)
    {
        m_scriptObject = object;
        m_hasScriptObject.store(object != nullptr);
    }
    void setScriptOwner(qorex::OxmObject* owner) override { setScriptObject(owner); }
    void activate(int32_t) override { updateCapture(false); }

    media::SoundXform transform() const;
    void setTransform(const media::SoundXform& xform);

    // The sinks; each recomputes capture.
    void attachStream(MicrophoneStreamSink* stream, int32_t value);
    void detachStream(MicrophoneStreamSink* stream);
    void addLoopbackSink(MicrophoneLoopback* movie, int32_t value);
    void removeLoopbackSink(MicrophoneLoopback* movie);
    int32_t loopbackSinkCount() const;
    void updateCapture(bool leaving) { m_device.updateCapture(leaving); }

    // Main thread, once per tick: "activity" to the script object, or with
    // none, for content of the older engine, the legacy object's
    // "onActivity" with the flag.
    void dispatchActivity();
    void dispatchSampleData();
    bool activityPending() const { return m_activityPending.load(); }

    // ---- The device's side ----
    int32_t sinkCount() override;
    bool wantsSamples() override;
    void markActivity() override { m_activityPending.store(true); }
    void deliver(media::VoicePacket packet, uint32_t timestamp) override;

private:
    MicrophoneInstanceManager& m_manager;
    media::CoreMicrophone& m_device;
    // The instance (the manager's, not the object's) keeps its object.
    legacy::ScriptObjectRoot m_legacy;
    qorex::OxmObject* m_scriptObject = nullptr;
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::atomic<bool> m_hasScriptObject { false };
    std::atomic<bool> m_activityPending { false };
    bool m_requestedAsDefault;
    mutable std::recursive_mutex m_lock;
    media::SoundXform m_xform;
    struct Stream {
        MicrophoneStreamSink* stream;
        int32_t value;
    };
    std::vector<Stream> m_streams;
    std::vector<MicrophoneLoopback*> m_loopbacks;
    std::vector<int16_t> m_samples;
};

class MicrophoneInstanceManager {
public:
    // The player settings the microphone reads from the player's store:
    // "gain", "echosuppression" ("true" or "1" is on) and
    // "defaultmicrophone"; a key that is absent, or a gain that is no
    // number, reads as its default.
    struct Settings {
        double gain = 50;
        bool echoSuppression = false;
        std::string defaultMicrophone;
    };

    explicit MicrophoneInstanceManager(std::unique_ptr<MicrophoneHost> host);
    ~MicrophoneInstanceManager();
    MicrophoneInstanceManager(const MicrophoneInstanceManager&) = delete;
    MicrophoneInstanceManager& operator=(const MicrophoneInstanceManager&) = delete;

    MicrophoneHost& host() const { return *m_host; }
    media::MicrophoneManager& devices() const;
    Settings settings() const;
    // The older engine's Microphone class, installed in the player's
    // legacy globals when the manager is made.
    LegacyMicrophoneClass& legacyClass() const { return *m_legacyClass; }

    // The legacy Microphone object of the instance for 'index' (-1: the
    // default device), made on first use; null outside the devices.
    LegacyObject* getMicrophone(int32_t index);
    // A legacy array of the device names, after re-enumeration.
    LegacyObject* names();
    // The instance behind a legacy Microphone object of this player; null
    // for any other object and for null.
    MicrophoneInstance* findMicrophone(const LegacyObject* object) const;
    // The device name for 'index' (-1: the default); none outside the
    // devices.
    std::optional<std::string> deviceName(int32_t index);
    int32_t defaultIndex();
    int32_t deviceCount();
    // Re-enumerates the devices and refreshes the cached count.
    void refreshDevices();
    // For each instance in list order, its activity then its samples.
    void dispatchEvents();
    // Destroys every instance and loopback; the count is asked again.
    void clear();
    // A VM core is going: instances whose script object is one of its
    // objects lose it (they keep their device and sinks). Inline: the core
    // calls it from below this library.
    void forgetScriptObjectsOf(const qorex::OxmCore* core)
    {
        for (const std::unique_ptr<MicrophoneInstance>& instance : m_instances)
            if (instance->scriptObject() && instance->scriptObject()->core() == core)
                instance->setScriptObject(nullptr);
    }
    const std::vector<std::unique_ptr<MicrophoneInstance>>& instances() const { return m_instances; }

    void setScriptEvents(MicrophoneScriptEvents* events) { m_scriptEvents = events; }
    MicrophoneScriptEvents* scriptEvents() const { return m_scriptEvents; }

    // The loopback of 'movie' takes this instance's sound (true) or none
    // (false).
    void setLoopBack(MicrophoneInstance* instance, const void* movie, bool state);
    MicrophoneLoopback* loopbackOf(const void* movie) const;

    // A clip's attached microphone: the timeline's own playback of the
    // instance's packets. Attaching the source the timeline has changes
    // nothing (false); another source replaces it and its playback.
    // 'alive' answers whether the timeline still is; the playback of one
    // gone is dropped on the next tick.
    bool attachToTimeline(MicrophoneInstance* instance, const void* timeline, std::function<bool()> alive);
    // The timeline's source detached (false when it had none); its
    // playback hears the end and plays out what it holds.
    bool detachFromTimeline(const void* timeline);
    MicrophoneLoopback* attachedTo(const void* timeline) const;

private:
    std::unique_ptr<MicrophoneHost> m_host;
    std::unique_ptr<LegacyMicrophoneClass> m_legacyClass;
    std::vector<std::unique_ptr<MicrophoneInstance>> m_instances;   // newest first
    std::vector<std::unique_ptr<MicrophoneLoopback>> m_loopbacks;
    struct Attached {
        std::unique_ptr<MicrophoneLoopback> playback;
        std::function<bool()> alive;
    };
    std::vector<Attached> m_attached;
    MicrophoneScriptEvents* m_scriptEvents = nullptr;
    int32_t m_deviceCount = -1;
    int32_t m_defaultIndex = -1;
};

} // namespace coreplayer
