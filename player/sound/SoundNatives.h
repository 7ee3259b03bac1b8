#pragma once
// The native halves of zolvo.media::Sound and zolvo.media::SoundChannel.
//
// A SoundObject embeds the SoundDef its channels play. A Sound made with no
// request takes the sound asset bound to its class (or to the nearest base
// class with a binding) in the movie: the definition is copied, the data
// stays in the movie's bytes. A Sound of a class without an asset stays
// empty, and play refuses it.
//
// A SoundChannelObject stands for one CSoundChannel of the process mixer.
// While the mixer holds the channel, the channel keeps the script object
// alive (a collector root of its own, dropped by the mixer's
// dropChannelReference once), so "soundComplete" reaches it even when no
// script reference is left; the script object keeps its Sound, whose
// definition the channel reads. When the sound ends by itself the player's
// completion pass calls channelCompleted, which dispatches
// "soundComplete"; the object keeps its channel so that position still
// reads the played length.
//
// Main thread only; stop takes the sound lock around the mixer's state.

#include "gc/barriers/RCPtr.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundXform.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/net/script/URLRequestNatives.h"
#include "vm/core/strings/String.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class CSoundChannel;
class SCharacter;
class SoundChannelObject;

class SoundObject final : public EventDispatcherObject {
public:
    SoundObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SoundObject() override;

    // ---- Natives ----
    void _load(qorex::URLRequestObject* stream, bool checkPolicyFile, double bufferTime);
    void close();
    SoundChannelObject* play(double startTime, int32_t loops, qorex::OxmObject* sndTransform);
    double get_length();
    bool get_isBuffering() { return m_def.starved; }
    uint32_t get_bytesLoaded() { return m_bytesLoaded; }
    int32_t get_bytesTotal() { return m_bytesTotal; }
    qorex::String* get_url() { return nullptr; }
    bool get_isURLInaccessible() { return false; }
    qorex::OxmObject* get_id3();

    // ---- The channels' side ----
    SoundDef& def() { return m_def; }
    // The movie of the code that constructed the Sound.
    const void* ownerMovie() const { return m_ownerMovie; }
    // ArgumentError 2068 when the Sound has no data.
    void requireSound();

private:
    // The asset bound to the object's class or a base; null when none.
    const SCharacter* boundAsset() const;

    SoundDef m_def;
    uint32_t m_bytesLoaded = 0;
    int32_t m_bytesTotal = 0;
    double m_bufferTime = 1000.0;
    const void* m_ownerMovie = nullptr;
    bool m_hasStream = false;
};

class SoundChannelObject final : public EventDispatcherObject, public SoundScriptLink {
public:
    SoundChannelObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SoundChannelObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    double get_position();
    qorex::OxmObject* get_soundTransform();
    void set_soundTransform(qorex::OxmObject* sndTransform);
    double get_leftPeak();
    double get_rightPeak();
    void stop();

    // Admits a channel of 'sound' to the process mixer: false (and nothing
    // kept) when the player has no mixer or the mixer refuses it.
    bool start(SoundObject* sound, bool streaming, int32_t loops, double startTime);

    // ---- SoundScriptLink ----
    void channelCompleted() override;
    void dropChannelReference() override;
    const void* soundContentOwner() const override;

private:
    // Stops and releases the channel; 'locked' takes the sound lock first.
    void releaseChannel(bool locked);

    SoundXform m_transform;
    double m_lastPosition = 0;
    KKgc::RCPtr<SoundObject> m_sound;
    CSoundChannel* m_channel = nullptr;
    // The channel's reference to this object while the mixer holds it.
    struct Keep;
    std::unique_ptr<Keep> m_keep;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::SoundChannelObject;
using coreplayer::SoundObject;
} // namespace qorex
