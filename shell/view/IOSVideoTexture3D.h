#pragma once
// The platform's video texture. A texture fed by a NetStream or a Camera
// keeps the base texture's behaviour. A movie URL attached to it would be
// played by a system movie player that hands out decoded frames; Linux has
// no such player here, so attaching a URL is refused at once: the texture
// enters movie mode, the refusal (the controller's "urlError") is counted,
// one system log line says why, and nothing plays. Stop leaves movie mode.
//
// Main thread only (the base texture's rule).

#include "player/video/script/VideoFeeds.h"

#include <cstdint>
#include <string>

namespace shell {

class IOSVideoTexture3D final : public coreplayer::PlatformVideoTexture {
public:
    static constexpr const char* kRefusalText = "Video textures from a URL are not supported on this platform";

    IOSVideoTexture3D(int32_t width, int32_t height) : PlatformVideoTexture(width, height) { }
    ~IOSVideoTexture3D() override { stop(); }

    // 'url' (UTF-8; null reads as empty) for the script texture 'texture'
    // (kept as an identity, never followed).
    void attachMovie(const char* url, coreplayer::TextureVideo3DObject* texture);
    // Only in movie mode: playback ends and the texture is the base again.
    void stop();
    // True in movie mode, else the base's answer.
    bool isReady() const override;

    bool movieMode() const { return m_movieMode; }
    bool playing() const { return m_playing; }
    int32_t urlErrors() const { return m_urlErrors; }
    const std::string& attachedURL() const { return m_url; }
    coreplayer::TextureVideo3DObject* movieTexture() const { return m_movieTexture; }

private:
    bool m_movieMode = false;
    bool m_playing = false;
    int32_t m_urlErrors = 0;
    std::string m_url;
    coreplayer::TextureVideo3DObject* m_movieTexture = nullptr;
};

} // namespace shell
