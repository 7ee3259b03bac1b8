#include "media/video/platform/PlatformMediaInputs.h"

#include "platform/files/FileURL.h"
#include "player/core/url/UrlText.h"


namespace media::video::platform {

using coreplayer::startsWithNoCase;

std::unique_ptr<::platform::MediaInput> PlatformMediaInputs::open(const std::string& url)
{
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"))
        return m_network ? m_network->open(url) : nullptr;
    std::string path;
    if (!startsWithNoCase(url, "file:") || ::platform::fileURLToPath(url, false, path) != ::platform::URLPathStatus::Ok)
        return nullptr;
    return ::platform::FileMediaInput::open(path);
}

} // namespace media::video::platform
