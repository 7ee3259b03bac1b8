#pragma once
// The sounds of timelines. Event sounds: StartSound tags and the legacy
// Sound's start become channels of the process mixer, each playing the
// definition of a movie's sound character. The definitions live here, one
// per character, until their movie is unloaded: the mixer's thread reads
// the movie's bytes through them, so a movie's channels are stopped (under
// the mixer's lock) before its definitions go. Stream sounds
// (TimelineStreamSounds.cpp): a timeline's SoundStreamHead gives the
// stream's record, its first SoundStreamBlock starts one channel that pumps
// the blocks out of the timeline's bytes ahead of the frame loop
// (TimelineStreamChannel) and starts the event sounds it meets there
// (StreamEventSounds), and the frame loop holds a timeline back while its
// stream has not been heard up to the timeline's frame. It also plays the
// sounds of button transitions (ButtonSounds). One per player session.

#include "media/sound/SoundDef.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "player/display/hooks/ButtonSounds.h"
#include "player/display/timelinesound/EventSoundChannel.h"
#include "player/display/timelinesound/EventSoundDefinitions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class CorePlayer;
class SCharacter;
class ScriptPlayer;
class ScriptThread;
class TimelineStreamChannel;
struct DataSpan;
struct SoundInfo;
struct StreamSoundHead;
struct TimelineHandle;

class TimelineSounds final : public ButtonSounds {
public:
    explicit TimelineSounds(CorePlayer& player);
    // Stops the channels of every movie it holds definitions of.
    ~TimelineSounds() override;
    TimelineSounds(const TimelineSounds&) = delete;
    TimelineSounds& operator=(const TimelineSounds&) = delete;

    using Start = EventSoundStart;
    // Starts the sound character 'id' of the timeline's movie; false when
    // it names no playable sound, the movie's sounds are off or the mixer
    // refused the channel.
    bool startSound(ScriptThread& timeline, uint16_t id, const Start& how);
    static constexpr uint16_t kStartSoundTag = 15;
    static constexpr uint16_t kStartSound2Tag = 89;
    // A sound tag the timeline met (TimelineSeams::soundTag): StartSound
    // starts its sound, StartSound2 the sound character its class name is
    // bound to (SymbolClass), SoundStreamHead(2) sets the stream's record
    // and SoundStreamBlock starts the stream.
    void soundTag(ScriptThread& timeline, uint16_t code, const DataSpan& body);
    static constexpr uint16_t kSoundStreamHeadTag = 18;
    static constexpr uint16_t kSoundStreamHead2Tag = 45;
    static constexpr uint16_t kSoundStreamBlockTag = 19;

    // ---- Stream sounds (TimelineStreamSounds.cpp) ----
    bool streamSoundPlaying(ScriptThread& timeline);
    // Stops the timeline's stream channel (under the mixer's lock); the
    // next block the timeline plays starts it again.
    void stopStreamSound(ScriptThread& timeline);
    // Before the frame loop advances the timeline: its stream's figures
    // for the pump, and whether the timeline waits for its stream (it has
    // not been heard up to the timeline's frame). A timeline is held back
    // at most kMaxHeldFrames frames in a row, so an output that never
    // plays cannot stop a movie. 'synced' tells whether an earlier
    // timeline of the same walk took the pace; the first whose stream
    // plays takes it and sets it.
    bool holdsBack(ScriptThread& timeline, bool& synced);
    static constexpr int32_t kMaxHeldFrames = 30;
    // The body of a StartSound tag: the id and the sound-info record.
    bool startSoundTag(ScriptThread& timeline, const DataSpan& body);
    // The body of a StartSound2 tag: the class name and the sound-info record.
    bool startSound2Tag(ScriptThread& timeline, const DataSpan& body);
    // A button's transition sound, in the defining movie's context; the
    // channel belongs to the movie's root timeline.
    void play(SObject* button, SCharacter* sound, const uint8_t* info, int32_t length) override;
    // The movie's bytes moved (TimelineSeams::movieDataMoved): the stream
    // channels of its timelines read the new ones.
    void movieDataMoved(ScriptPlayer& movie, const uint8_t* bytes, int32_t length);
    // The stream sound of 'movie' (a Sound's streamed load) reports its
    // position and end to 'owner'.
    void setStreamOwner(const ScriptPlayer& movie, std::shared_ptr<media::SoundPositionListener> owner);
    // The frame loop defined a sound (TimelineSeams::soundDefined): a pump
    // reading ahead can start it from now on.
    void soundDefined(const SCharacter& sound);
    // The movie goes: its channels stop, then its definitions go.
    void movieUnloaded(ScriptPlayer& movie);

    // The transform the timeline's sounds play under: its own combined with
    // every ancestor clip's (the player's global one is applied on top by
    // the mixer). Main thread only.
    static media::SoundXform transformOf(ScriptThread& timeline);
    // Script code changed the timeline's transform: the playing event and
    // stream channels of it and of every descendant timeline take their new
    // one (under the mixer's lock).
    void transformChanged(ScriptThread& timeline);

    // Channels admitted so far.
    int32_t started() const { return m_started; }

private:
    // Starts 'sound', a character of 'movie', as 'owner' (a timeline of the
    // movie) plays it.
    bool startCharacter(ScriptThread& owner, ScriptPlayer& movie, SCharacter& sound, const Start& how);
    const media::SoundDef* definitionOf(ScriptPlayer& movie, const SCharacter& sound);
    struct StreamState;
    // The timeline's channels take transformOf(timeline).
    void pushTransform(media::SoundMix& mix, ScriptThread& timeline);
    StreamState* streamStateOf(ScriptThread& timeline, bool make);
    void soundStreamHead(ScriptThread& timeline, uint16_t code, const DataSpan& body);
    void startStreamSound(ScriptThread& timeline, const DataSpan& body);
    void publish(ScriptThread& timeline, TimelineStreamChannel& channel);
    // The frame loop's StartSound: whether the timeline's stream pump
    // started it or will, when it reads on to it.
    bool startedByPump(ScriptThread& timeline);

    CorePlayer& m_player;
    // Under the sound lock: the pump reads and adds to them.
    EventSoundDefinitions m_definitions;
    int32_t m_started = 0;
    std::unordered_map<const ScriptThread*, std::unique_ptr<StreamState>> m_streams;
    std::map<const ScriptPlayer*, std::shared_ptr<media::SoundPositionListener>> m_streamOwners;
};

} // namespace coreplayer
