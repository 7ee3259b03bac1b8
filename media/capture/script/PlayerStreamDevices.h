#pragma once
// The player's cameras and microphones as its NetStreams attach them: a
// legacy Camera or Microphone object of the player's instances gives the
// stream a camera or microphone link (CameraStreamLink,
// MicrophoneStreamLink); the legacy NetStream class reaches them through
// this, the script VM's attachCamera and attachAudio likewise.
//
// Main thread only.

#include "media/stream/core/NetStreamCore.h"

namespace coreplayer {

class CorePlayer;

class PlayerStreamDevices final : public media::stream::StreamDevices {
public:
    explicit PlayerStreamDevices(CorePlayer& player) : m_player(player) { }

    Attach attach(Kind kind, media::stream::NetStreamCore& stream, legacy::ScriptObject* device) override;

private:
    CorePlayer& m_player;
};

} // namespace coreplayer
