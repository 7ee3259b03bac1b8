#pragma once
// The inputs the platform player reads through, for a stage video plane or
// a video texture: "file:" URLs of local files (the plane has already
// turned application URLs into them; read by the file layer's URL reading,
// which decodes every escape, "%23" included), and http and
// https URLs through the owner's network inputs (the player's URL streams,
// with their security check). Any other URL, and every network URL while
// there are no network inputs, opens nothing.

#include "platform/mediaplayer/MediaInput.h"

#include <functional>
#include <memory>
#include <string>

namespace media::video::platform {

class PlatformMediaInputs final : public ::platform::MediaInputOpener {
public:
    // 'network' may be null.
    explicit PlatformMediaInputs(::platform::MediaInputOpener* network = nullptr) : m_network(network) { }
    std::unique_ptr<::platform::MediaInput> open(const std::string& url) override;

private:
    ::platform::MediaInputOpener* m_network;
};

// The URL the player opens for one a stream plays: an application URL
// ("app:/", "app-storage:/", any case) becomes the file URL of the native
// path 'nativePathOf' gives for it when that is an existing file; any
// other URL is kept. Empty when there is nothing to open (the stream's
// NetStream.Play.StreamNotFound).
std::string playableURL(const std::string& url, const std::function<std::string(const std::string&)>& nativePathOf);

} // namespace media::video::platform
