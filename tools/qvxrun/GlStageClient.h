#pragma once
// The headless stage client of a run in a GL render mode: the recording
// client, whose hardware-engine answer is the GL context of the mode
// ("gpu" or "direct") on surfaceless EGL (the software one when GL cannot
// be had).

#include "player/events/view/RecordingViewClient.h"

namespace coreplayer {

class GlStageClient final : public RecordingViewClient {
public:
    using RecordingViewClient::RecordingViewClient;

    DisplayContext* createDisplayContext(int32_t engine, int32_t mode, const render::SRECT& size, const render::SRECT& pixelSize) override;
};

} // namespace coreplayer
