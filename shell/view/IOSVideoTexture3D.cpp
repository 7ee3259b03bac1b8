#include "shell/view/IOSVideoTexture3D.h"

#include "platform/systemsound/SystemSoundService.h"

namespace shell {

void IOSVideoTexture3D::attachMovie(const char* url, coreplayer::TextureVideo3DObject* texture)
{
    m_movieMode = true;
    m_movieTexture = texture;
    m_url = url ? url : "";
    // Local and network URLs alike: there is no movie player to hand them to.
    ++m_urlErrors;
    m_playing = false;
    platform::writeSystemLog(std::string(kRefusalText) + ": " + m_url);
}

void IOSVideoTexture3D::stop()
{
    if (!m_movieMode)
        return;
    m_playing = false;
    m_movieTexture = nullptr;
    m_url.clear();
    m_movieMode = false;
}

bool IOSVideoTexture3D::isReady() const
{
    return m_movieMode || PlatformVideoTexture::isReady();
}

} // namespace shell
