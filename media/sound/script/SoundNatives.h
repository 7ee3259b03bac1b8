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
#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundXform.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "net/script/requests/URLRequestNatives.h"
#include "vm/core/strings/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qorex { class ByteArrayObject; }

namespace media { class CSoundChannel; }

namespace coreplayer {

class SCharacter;
class SoundChannelObject;
class SoundURLStream;
class SecurityContext;

// Data a Sound owns, from the plain heap: the sampler hears of it from its
// allocation to its release.
struct SoundDataRelease {
    size_t size = 0;
    void operator()(uint8_t* data) const;
};
using SoundData = std::unique_ptr<uint8_t[], SoundDataRelease>;
// 'size' zeroed bytes; null when memory is short.
SoundData allocateSoundData(size_t size);

class SoundObject final : public EventDispatcherObject {
public:
    SoundObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SoundObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // The dispatcher's size and the capacity of the data the Sound owns.
    uint64_t bytesUsed() const override;

    // ---- Natives ----
    void _load(qorex::URLRequestObject* stream, bool checkPolicyFile, double bufferTime);
    void close();
    SoundChannelObject* play(double startTime, int32_t loops, qorex::OxmObject* sndTransform);
    double get_length();
    bool get_isBuffering() { return m_def.starved; }
    uint32_t get_bytesLoaded() { return m_bytesLoaded; }
    int32_t get_bytesTotal() { return m_bytesTotal; }
    // The final URL of a URL load (null before its first response); only
    // its origin when the sound's content is out of the caller's reach.
    qorex::String* get_url();
    bool get_isURLInaccessible();
    qorex::OxmObject* get_id3();
    // SoundSamples.cpp: the sound as 44100 Hz stereo floats, and the
    // sound's data from bytes script code supplies.
    double extract(qorex::OxmObject* target, double length, double startPosition);
    void loadCompressedDataFromByteArray(qorex::OxmObject* bytes, uint32_t bytesLength);
    void loadPCMFromByteArray(qorex::OxmObject* bytes, uint32_t samples, qorex::String* format, bool stereo, double sampleRate);

    // MP3 bytes added to the sound's own data; finds the first frame (after
    // an ID3v2 tag) and may dispatch "id3".
    void appendCompressedData(const uint8_t* bytes, int32_t n);
    // The frames of the appended MP3 data whose headers have arrived, in
    // 44k frames; 0 without data.
    int64_t countMp3Samples();

    // ---- The channels' side ----
    media::SoundDef& def() { return m_def; }
    // The movie of the code that constructed the Sound.
    const void* ownerMovie() const { return m_ownerMovie; }
    // The handle of the security context of the sound's content (0 none):
    // the constructing code's, then the loaded URL's. Its channels carry it.
    int32_t soundContextTag() const { return m_soundContextTag; }
    void setSoundContext(SecurityContext* context);
    // ArgumentError 2068 when the Sound has no data.
    void requireSound();
    // The buffer "sampleData" listeners write into; null until a dynamic
    // sound is first played.
    qorex::ByteArrayObject* sampleData() const { return m_sampleData.get(); }

private:
    friend class SoundURLStream;
    // The URL stream lets go of the Sound (close, a refusal, the end of the object).
    void detachURLStream(SoundURLStream* stream);
    // The asset bound to the object's class or a base; null when none.
    const SCharacter* boundAsset() const;
    void dispatchBytesTotal();
    void dispatchId3();
    // The live context of the sound's content, for the caller's player; null when none.
    SecurityContext* soundContext();
    // SecurityError for 'name' when the caller may not reach the sound's content.
    void requireContentAccess(const char* name);
    // Points the definition at 'data' (owned from now on) under the sound
    // lock, then frees the buffer it replaces.
    void replaceData(SoundData data, int32_t length, int32_t capacity);

    media::SoundDef m_def;
    // Data the Sound owns (loaded from bytes); the definition's data points
    // into it, past any ID3v2 tag. Movie assets are borrowed instead.
    SoundData m_data;
    int32_t m_dataLength = 0;
    int32_t m_dataCapacity = 0;
    int32_t m_audioStart = 0;
    int32_t m_scanPosition = 0;
    int64_t m_scannedSamples = 0;
    int32_t m_mp3SampleRate = 0;
    int32_t m_bufferCountdown = 0;
    double m_bufferedUntil = 0;
    bool m_streaming = false;
    // extract's own decoder and where it stands, in frames at the sound's rate.
    int64_t m_extractPosition = 0;
    std::unique_ptr<media::SoundDecoder> m_extractDecoder;
    std::unique_ptr<int16_t[]> m_extractBuffer;
    KKgc::RCPtr<qorex::ByteArrayObject> m_sampleData;
    uint32_t m_bytesLoaded = 0;
    int32_t m_bytesTotal = 0;
    double m_bufferTime = 1000.0;
    const void* m_ownerMovie = nullptr;
    int32_t m_soundContextTag = 0;
    bool m_hasStream = false;
    // The running URL load (null when none), and those detached whose
    // notifications had not ended yet.
    SoundURLStream* m_urlStream = nullptr;
    std::vector<std::unique_ptr<SoundURLStream>> m_urlStreams;
    std::string m_url;
    bool m_redirected = false;
};

class SoundChannelObject final : public EventDispatcherObject, public media::SoundScriptLink {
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
    // Dynamic sounds: "sampleData" events while the ring has room.
    void pumpSampleSource() override;
    const void* soundContentOwner() const override;

private:
    // Stops and releases the channel; 'locked' takes the sound lock first.
    void releaseChannel(bool locked);

    media::SoundXform m_transform;
    double m_lastPosition = 0;
    KKgc::RCPtr<SoundObject> m_sound;
    media::CSoundChannel* m_channel = nullptr;
    // The channel's reference to this object while the mixer holds it.
    struct Keep;
    std::unique_ptr<Keep> m_keep;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::SoundChannelObject;
using coreplayer::SoundObject;
} // namespace qorex
