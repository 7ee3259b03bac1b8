#pragma once
// The platform player's sound in the mix: a stream audio output (the
// audio queue's, platform/audioqueue) whose frames are filled from the
// player's decoded audio, 16-bit stereo at 44.1 kHz, as the queue's
// callback asks (which enters the process heap: a player's heap must
// exist). Start with the item's start, pause and resume with it, stop when
// it stops; an underrun plays the output's silence.

#include "platform/audioqueue/StreamAudioOutput.h"
#include "platform/mediaplayer/PlatformMediaPlayer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class PlayerAudioOutput final : private StreamAudioFrameOwner {
public:
    // Stereo, 16 bits, 44 kHz, linear PCM (codec 3).
    static constexpr uint32_t kFormatWord = 1u | 2u | (3u << 2) | (3u << 4);

    explicit PlayerAudioOutput(PlatformMediaPlayer& player);
    ~PlayerAudioOutput();
    PlayerAudioOutput(const PlayerAudioOutput&) = delete;
    PlayerAudioOutput& operator=(const PlayerAudioOutput&) = delete;

    void start() { m_output->start(); }
    void pause() { m_output->pause(); }
    void resume() { m_output->resume(); }
    void stop() { m_output->stop(); }
    // The clocked sinks play what is due (nothing for a device).
    void retireElapsed() { m_output->retireElapsed(); }
    bool started() const { return m_output->isStarted(); }

private:
    uint32_t outputFormatWord() const override { return kFormatWord; }
    StreamAudioFrame* getFrame(uint32_t capacity) override;
    int32_t fillFrame(StreamAudioFrame* frame) override;
    void returnFrame(StreamAudioFrame* frame) override;

    PlatformMediaPlayer& m_player;
    std::mutex m_pool;
    std::vector<std::unique_ptr<StreamAudioFrame>> m_frames;
    std::unique_ptr<PlatformStreamAudioOutput> m_output;
};

} // namespace platform
