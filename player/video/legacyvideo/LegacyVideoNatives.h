#pragma once
// Class 667: the Video objects of TV1/TV2 content, the script objects of
// video display nodes (LegacyClips::clipOf makes them and runs the global
// Video class's constructor on them). The constructor makes a plain object kind
// 17 and installs width (32, 33), height (34, 35), smoothing (36, 37) and
// deblocking (38, 39) on its prototype once. 1 attaches a camera (a legacy
// Camera object) or a NetStream, whose pictures show through a stream
// display as a TV3 Video's do (StreamVideoDisplay, the object's native
// data), each in place of the other; the source already shown changes
// nothing, and anything but an object detaches what shows; 2 (clearing
// the picture) does nothing. Width and height are the node's picture in pixels;
// smoothing can only be switched off; deblocking keeps 0 to 7. The display
// byte is the video character's, as the TV3 Video class keeps it. Every
// method on anything but a video object with its node does nothing.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {
class ScriptObject;
}

namespace media::stream {
class PlayingStream;
}

namespace coreplayer {

class CorePlayer;
class SObject;

class LegacyVideoNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 667;
    static constexpr uint8_t kVideoKind = 17;

    explicit LegacyVideoNatives(CorePlayer& player) : m_player(player) { }
    void call(legacy::NativeCall& call) override;

private:
    void attach(legacy::NativeCall& call, SObject& node);
    void showStream(legacy::ScriptObject& video, media::stream::PlayingStream& stream);

    CorePlayer& m_player;
};

} // namespace coreplayer
