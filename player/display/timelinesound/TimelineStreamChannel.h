#pragma once
// The stream sound of one timeline as a channel of the process mixer: its
// decoder plays the SoundStreamBlock tags of the timeline's own bytes,
// which the channel's pump reads ahead of the frame loop, one frame a call.
//
// The pump also defines the sounds of the DefineSound tags it passes and
// starts those of its StartSound tags (StreamEventSounds), heard where
// their frame's block begins.
//
// Threads: the mixer calls the pump on its output's thread, under the
// mixer's lock. The pump reads nothing of the timeline but the movie's
// bytes (moved only under the same lock, moveData) and the figures the
// main thread publishes into the channel before each frame (bytes and
// frames loaded); the main thread stops the channel under the same lock
// before the timeline or its movie goes.

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "player/display/timelinesound/StreamEventSounds.h"
#include "player/loading/parser/StreamParser.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace coreplayer {

// The stream's record from its SoundStreamHead tag.
struct StreamSoundHead {
    uint8_t playbackFormat = 11;
    uint8_t streamFormat = 0;
    uint16_t samplesPerBlock = 0;
    int16_t latencySeek = 0;
    // A movie made of an MP3 file: its blocks follow no frame count.
    bool streamedMp3 = false;
    // The compression (the stream format's high four bits).
    media::SoundCodec codec() const { return media::SoundFormat::codec(streamFormat); }
};

class TimelineStreamChannel final : public media::CSoundChannel, public media::SoundStreamTimeline {
public:
    struct Start {
        StreamSoundHead head;
        const void* movie = nullptr;
        // The movie's bytes and where the timeline's tags end in them.
        const uint8_t* bytes = nullptr;
        int32_t end = 0;
        // The first block's tag and the frame it is in.
        int32_t pumpPosition = 0;
        int32_t frame = 0;
        // The timeline was restarted (played or sought): an MP3 stream's
        // first block drops its seek samples.
        bool restarted = false;
        // How far ahead of the frames loaded the pump may read (frames),
        // and how long a streamed MP3 waits for data (ms).
        int32_t waitFrames = 100;
        int32_t waitMs = 5000;
        // The stream's position at its start (frames at its own rate); -1:
        // the frames before the first block's, at samples a block.
        int32_t position = -1;
        // Where the sounds of the DefineSound tags the pump passes go, and
        // whose the event channels it starts are; null: it starts none.
        EventSoundDefinitions* definitions = nullptr;
        StreamEventSounds::Owner events;
    };

    TimelineStreamChannel(media::SoundChannelHost* host, int32_t securityContext, const Start& start);

    // The main thread's figures for the pump, before each frame.
    void publish(int32_t bytesLoaded, int32_t framesLoaded, bool complete, int64_t nowMs);
    // The movie's bytes moved to 'bytes' (the same offsets, 'end' of room);
    // under the mixer's lock, before the old bytes go.
    void moveData(const uint8_t* bytes, int32_t end);
    const void* movie() const { return m_def.movie; }
    // The record told the stream's position and its end.
    void setOwner(std::shared_ptr<media::SoundPositionListener> owner)
    {
        m_owner = std::move(owner);
        positionListener = m_owner.get();
    }

    // The frame loop's StartSound at 'tagStart', under the mixer's lock:
    // whether it is the pump's to start (it started it, or reads on to it).
    bool takesStartSound(int32_t tagStart);

    bool soundStreamEnded() const override { return m_ended; }
    int32_t blocksPumped() const { return m_blocksPumped; }

private:
    static int32_t pump(media::CSoundChannel* channel);
    int32_t pumpFrame();
    bool mayReadOn();
    void takeBlock(int32_t tagEnd);
    void takeEventTag(int32_t code, int32_t tagEnd);
    void syncMp3(int32_t& samples, int32_t seek);

    media::SoundDef m_def;
    StreamSoundHead m_head;
    StreamParser m_reader;
    int32_t m_end;
    int32_t m_pumpPosition;
    int32_t m_blocksPumped;
    int32_t m_waitFrames;
    int32_t m_waitMs;
    bool m_restarted;
    bool m_underrun = false;
    bool m_firstBlock = true;
    bool m_waiting = false;
    int64_t m_dryAtMs = 0;
    std::atomic<bool> m_ended { false };
    std::atomic<int32_t> m_bytesLoaded { 0 };
    std::atomic<int32_t> m_framesLoaded { 0 };
    std::atomic<bool> m_complete { false };
    std::atomic<int64_t> m_nowMs { 0 };
    std::shared_ptr<media::SoundPositionListener> m_owner;
    std::unique_ptr<StreamEventSounds> m_events;
};

} // namespace coreplayer
