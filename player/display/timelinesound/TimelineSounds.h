#pragma once
// The event sounds of timelines: StartSound tags and the legacy Sound's
// start become channels of the process mixer, each playing the definition
// of a movie's sound character. The definitions live here, one per
// character, until their movie is unloaded: the mixer's thread reads the
// movie's bytes through them, so a movie's channels are stopped (under the
// mixer's lock) before its definitions go. One per player session.

#include "media/sound/SoundDef.h"

#include <cstdint>
#include <map>
#include <memory>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class CorePlayer;
class SCharacter;
class ScriptPlayer;
class ScriptThread;
struct DataSpan;
struct SoundInfo;

class TimelineSounds {
public:
    explicit TimelineSounds(CorePlayer& player) : m_player(player) { }
    // Stops the channels of every movie it holds definitions of.
    ~TimelineSounds();
    TimelineSounds(const TimelineSounds&) = delete;
    TimelineSounds& operator=(const TimelineSounds&) = delete;

    // How a sound starts: a tag's sound-info record, or the legacy Sound's
    // offset (seconds) and loop count.
    struct Start {
        const SoundInfo* info = nullptr;
        double offsetSeconds = 0;
        int32_t loops = 0;
    };
    // Starts the sound character 'id' of the timeline's movie; false when
    // it names no playable sound, the movie's sounds are off or the mixer
    // refused the channel.
    bool startSound(ScriptThread& timeline, uint16_t id, const Start& how);
    static constexpr uint16_t kStartSoundTag = 15;
    // A sound tag the timeline met (TimelineSeams::soundTag): StartSound
    // starts its sound; the stream sound tags and StartSound2 are not
    // played.
    void soundTag(ScriptThread& timeline, uint16_t code, const DataSpan& body);
    // The body of a StartSound tag: the id and the sound-info record.
    bool startSoundTag(ScriptThread& timeline, const DataSpan& body);
    // The movie goes: its channels stop, then its definitions go.
    void movieUnloaded(ScriptPlayer& movie);

    // Channels admitted so far.
    int32_t started() const { return m_started; }

private:
    const media::SoundDef* definitionOf(ScriptPlayer& movie, const SCharacter& sound);

    CorePlayer& m_player;
    struct Held {
        const ScriptPlayer* movie;
        std::unique_ptr<media::SoundDef> def;
    };
    std::map<const SCharacter*, Held> m_defs;
    int32_t m_started = 0;
};

} // namespace coreplayer
