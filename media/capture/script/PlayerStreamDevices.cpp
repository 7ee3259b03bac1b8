/*
 * Turns a legacy device object into a stream's link: attach looks up the player's camera or
 * microphone instance for the object, and attachLink makes a new link only when the stream is not
 * already linked to that device.
 */
#include "media/capture/script/PlayerStreamDevices.h"

#include "media/capture/script/camera/CameraInstance.h"
#include "media/capture/script/camera/CameraStreamLink.h"
#include "media/capture/script/microphone/MicrophoneStreamLink.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/PlayerFacts.h"

namespace coreplayer {

namespace {

// The link 'current' is of a Link to 'device' already: Same; else the
// stream takes a new one.
template<class Link, class Device> media::stream::StreamDevices::Attach attachLink(Device* device, media::stream::StreamDeviceLink* current,
    media::stream::NetStreamCore& stream, Device* (Link::*deviceOf)() const)
{
    using Attach = media::stream::StreamDevices::Attach;
    if (!device)
        return Attach::NoDevice;
    // The cast gives null both for no link and for a link of another type, and either way a new
    // link is made.
    const auto* link = dynamic_cast<const Link*>(current);
    if (link && (link->*deviceOf)() == device)
        return Attach::Same;
    Link::attach(stream, device);
    return Attach::Attached;
}

} // namespace

PlayerStreamDevices::Attach PlayerStreamDevices::attach(Kind kind, media::stream::NetStreamCore& stream, legacy::ScriptObject* device)
{
    if (kind == kCamera) {
        // existing() makes no manager, so a player without camera instances gets NoDevice and
        // stays without them.
        CameraInstanceManager* cameras = CameraInstanceManager::existing(m_player);
        return attachLink<CameraStreamLink>(cameras ? cameras->findCamera(device) : nullptr, stream.cameraLink(), stream, &CameraStreamLink::camera);
    }
    return attachLink<MicrophoneStreamLink>(microphonesOf(m_player).findMicrophone(device), stream.microphoneLink(), stream,
        &MicrophoneStreamLink::microphone);
}

} // namespace coreplayer
