/*
 * Decides what the platform player reads. playableURL turns an application URL into a file URL,
 * and open then picks the input by scheme: the network opener for http and https, a local file for
 * "file:". Nothing to open shows as an empty string from the one and null from the other.
 */
#include "media/video/platform/PlatformMediaInputs.h"

#include "platform/files/FileURL.h"
#include "player/core/url/ApplicationURLs.h"
#include "player/core/url/UrlText.h"

#include <sys/stat.h>

namespace media::video::platform {

using coreplayer::startsWithNoCase;

std::unique_ptr<::platform::MediaInput> PlatformMediaInputs::open(const std::string& url)
{
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"))
        return m_network ? m_network->open(url) : nullptr;
    std::string path;
    // The scheme is tested first, so a bare path opens nothing.
    if (!startsWithNoCase(url, "file:") || ::platform::fileURLToPath(url, false, path) != ::platform::URLPathStatus::Ok)
        return nullptr;
    return ::platform::FileMediaInput::open(path);
}

namespace {

bool existingFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file passes while a directory does not.
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string playableURL(const std::string& url, const std::function<std::string(const std::string&)>& nativePathOf)
{
    if (!coreplayer::isApplicationURL(url))
        return url;
    const std::string path = nativePathOf ? nativePathOf(url) : std::string();
    return existingFile(path) ? ::platform::pathToFileURL(path) : std::string();
}

} // namespace media::video::platform
