#pragma once
// What a StageVideo shows of the decoded pictures of the NetStream attached
// to it (a stream that plays appended bytes or a progressive file rather
// than a URL of the platform player's): each picture goes to the
// StageVideo's plane (StageVideoObject::showDecodedPicture), and the first
// one of an attachment reports the render state.
//
// Owned by its StageVideo while the stream is attached. It detaches itself
// before it goes; a stream that goes first tells it (streamGone). Main
// thread only.

#include "media/stream/play/PlayingStream.h"

namespace coreplayer {

class StageVideoObject;

class StageVideoStreamDisplay final : public media::stream::StreamDisplay {
public:
    StageVideoStreamDisplay(StageVideoObject& owner, media::stream::PlayingStream& stream);
    ~StageVideoStreamDisplay();
    StageVideoStreamDisplay(const StageVideoStreamDisplay&) = delete;
    StageVideoStreamDisplay& operator=(const StageVideoStreamDisplay&) = delete;

    bool showFrame(const media::stream::DecodedFrame& frame) override;
    void streamGone() override { m_stream = nullptr; }
    // A StageVideo is the platform's video plane: its streams take the
    // platform path, whose decoder is the only one there is of H.264.
    bool hardwarePlane() const override { return true; }

private:
    StageVideoObject& m_owner;
    media::stream::PlayingStream* m_stream;
    bool m_statePending = true;
};

} // namespace coreplayer
