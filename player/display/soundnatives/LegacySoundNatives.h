#pragma once
// Class 500: the TV1/TV2 Sound object. A Sound (kind 9) is bound to a
// target clip by path (empty: the whole player); its transform is that
// timeline's, or the player's global one. Attach binds it to an exported
// sound of the target's movie (or the root movie), whose duration and ID3
// tags it then reports. Loads go through the navigation check: a refused
// URL calls "onLoad" with false; an allowed one is made by the player's
// loads (LegacySoundLoads), whose movie then holds the sound as sound 1.
//
// Indexes: 0 pan, 1 transform, 2 volume, 3 set pan, 4 set transform, 5 set
// volume, 6 stop, 7 attach, 8 start, 9 duration, 11 position, 13 load, 14
// bytes loaded, 15 bytes total, 16 inaccessible sounds playing, 17
// construct, 18 / 19 the check-policy-file flag, 32 the "id3" object
// (LegacySoundTags.cpp). 10 and 12 (setters of read-only members) do nothing.
// The channels a Sound starts (and a streamed load's) write its position
// and report their end as "onSoundComplete" (LegacySoundOwner).

#include "legacy/objects/NativeCalls.h"
#include "media/sound/SoundXform.h"
#include "media/sound/id3/Id3Arrival.h"

#include <cstdint>
#include <memory>
#include <string>

namespace legacy {
class NativeCallPath;
class ScriptHeap;
class ScriptObject;
}

namespace coreplayer {

class LegacyClips;
class LegacySoundLoads;
class LegacySoundOwner;
class SCharacter;
class ScriptPlayer;
class ScriptThread;
class TimelineSounds;

class LegacySoundNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 500;
    static constexpr uint8_t kSoundKind = 9;
    static constexpr int32_t kConstruct = 17;
    static constexpr int32_t kId3Getter = 32;
    // The navigation check's kind for sounds, and its "allowed" answer.
    static constexpr unsigned kSoundNavigation = 3;
    static constexpr int kNavigationAllowed = 1;

    // The payload of a Sound object.
    struct Payload {
        std::string targetPath;
        // The exported sound attached; -1 none; 1 after a load.
        int32_t soundId = -1;
        // The movie stream of a load; -1 none.
        int32_t loadedSoundId = -1;
        bool checkPolicyFile = false;
        // What its channels report to: the samples at 44.1 kHz heard so
        // far, and the Sound to tell when one ends.
        std::shared_ptr<LegacySoundOwner> owner;
        // Held while the Sound lives: its loads go with it.
        std::shared_ptr<const void> loadOwner;
        // The ID3v2 tag of the load's data as it arrives (a new load starts
        // it again), which "id3" reads before the sound is whole.
        media::Id3Arrival arrivingTag;
    };

    // 'sounds' (may be null: start does nothing) plays attached sounds.
    explicit LegacySoundNatives(LegacyClips& clips, TimelineSounds* sounds = nullptr) : m_clips(clips), m_sounds(sounds) { }

    // Where loads go (null: an allowed load does nothing).
    void setLoads(LegacySoundLoads* loads) { m_loads = loads; }
    // How "onSoundComplete" is called (null: the native routine directly).
    void setCallPath(legacy::NativeCallPath* path) { m_path = path; }

    void call(legacy::NativeCall& call) override;

    // The payload of a Sound object; null for any other value.
    static Payload* payloadOf(const legacy::ScriptObject* object);

    // The pan a transform shows (-100 to 100), and the transform a pan makes
    // of 'xform' (its volume kept).
    static int32_t panOf(const media::SoundXform& xform);
    static void setPan(media::SoundXform& xform, int32_t pan);
    // Milliseconds of 'samples' frames at the rate code (0 5.5 kHz to 3
    // 44 kHz) of a sound's format byte, rounded half up.
    static int32_t durationMs(uint32_t samples, int32_t rateCode);
    // Whether an MP3 sound character holds what "id3" reads: an ID3v1 block
    // at its end; an ID3v2 tag of version 3 or 4 at its start.
    static bool hasId3v1Block(const SCharacter* sound);
    static bool hasId3v2Tag(const SCharacter* sound);
    // A new instance of the global Object (or Array) class; a plain object
    // (or array) when the class is not there.
    static legacy::ScriptObject* newInstance(legacy::ScriptHeap& heap, bool array);

private:
    struct Target;
    bool resolve(legacy::NativeCall& call, Payload& payload, Target& out);
    void construct(legacy::NativeCall& call);
    void readTransform(legacy::NativeCall& call, const media::SoundXform& xform);
    void writeTransform(legacy::NativeCall& call, media::SoundXform& xform);
    void stop(legacy::NativeCall& call, Target& target);
    void attach(legacy::NativeCall& call, Payload& payload, Target& target);
    void duration(legacy::NativeCall& call, Payload& payload, Target& target);
    void position(legacy::NativeCall& call, Payload& payload, Target& target);
    void start(legacy::NativeCall& call, Payload& payload, Target& target);
    // Start of a streamed load: its timeline goes to the offset's frame and plays.
    void startStream(legacy::NativeCall& call, Payload& payload, ScriptPlayer& movie);
    void load(legacy::NativeCall& call, Payload& payload);
    // Indexes 14 and 15.
    void bytesLoaded(legacy::NativeCall& call, const Payload& payload);
    void bytesTotal(legacy::NativeCall& call, const Payload& payload);
    // The movie of the payload's load; null when there is none.
    ScriptPlayer* loadedMovie(const Payload& payload) const;
    void prepare(legacy::ScriptObject* sound);
    // The sound character of the payload's id in the target's movie, else
    // the root movie; null when it names no sound.
    SCharacter* soundCharacter(const Payload& payload, const Target& target) const;
    // LegacySoundTags.cpp: index 32.
    void id3(legacy::NativeCall& call, Payload& payload, Target& target);
    // The root movie's timeline (level 0); null before one is shown.
    ScriptThread* rootTimeline() const;

    LegacyClips& m_clips;
    TimelineSounds* m_sounds;
    LegacySoundLoads* m_loads = nullptr;
    legacy::NativeCallPath* m_path = nullptr;
    int32_t m_loadedSounds = 0;
};

} // namespace coreplayer
