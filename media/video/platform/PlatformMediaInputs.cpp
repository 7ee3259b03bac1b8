#include "media/video/platform/PlatformMediaInputs.h"

#include "platform/files/FileURL.h"

#include <cctype>

namespace media::video::platform {

namespace {

bool startsWithNoCase(const std::string& text, const char* start)
{
    for (size_t i = 0; start[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

} // namespace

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
