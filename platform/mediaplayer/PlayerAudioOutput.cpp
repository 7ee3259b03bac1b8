#include "platform/mediaplayer/PlayerAudioOutput.h"

namespace platform {

PlayerAudioOutput::PlayerAudioOutput(PlatformMediaPlayer& player)
    : m_player(player), m_output(PlatformStreamAudioOutput::create(this))
{
}

PlayerAudioOutput::~PlayerAudioOutput() { m_output->close(); }

StreamAudioFrame* PlayerAudioOutput::getFrame(uint32_t capacity)
{
    std::lock_guard<std::mutex> hold(m_pool);
    for (const std::unique_ptr<StreamAudioFrame>& frame : m_frames) {
        if (frame->free && frame->capacity == capacity) {
            frame->free = false;
            frame->length = frame->consumed = 0;
            return frame.get();
        }
    }
    StreamAudioFrameOwner* owner = this;
    m_frames.push_back(std::make_unique<StreamAudioFrame>(owner, capacity));
    return m_frames.back().get();
}

int32_t PlayerAudioOutput::fillFrame(StreamAudioFrame* frame)
{
    const size_t frames = m_player.takeAudio(reinterpret_cast<int16_t*>(frame->samples.get()), frame->capacity / 4);
    frame->length = uint32_t(frames * 4);
    frame->consumed = 0;
    return frames > 0 ? int32_t(frames) : 0;
}

void PlayerAudioOutput::returnFrame(StreamAudioFrame* frame)
{
    std::lock_guard<std::mutex> hold(m_pool);
    frame->free = true;
}

} // namespace platform
