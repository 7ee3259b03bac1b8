#include "player/core/streams/BundlePaths.h"

#include "platform/files/CTFileManager.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlText.h"

#include <algorithm>

namespace coreplayer {

namespace {

// A "file://" URL whose host part is empty or "localhost".
bool isLocalFileURL(const std::string& url)
{
    if (!startsWithNoCase(url, "file://"))
        return false;
    std::string_view host = std::string_view(url).substr(7);
    host = host.substr(0, std::min(host.find('/'), host.size()));
    return host.empty() || equalsNoCase(host, "localhost");
}

} // namespace

BundlePaths::BundlePaths(const platform::CTFileManager& files)
    : m_files(files)
{
}

BundlePaths::Mapping BundlePaths::bundlePath(const UrlResolution& url, std::string& path) const
{
    std::string decoded;
    if (url.kind() == UrlKind::Application) {
        if (!m_files.applicationURLToPath(url.url(), decoded))
            return Mapping::Outside;
    } else if (url.kind() == UrlKind::File && isLocalFileURL(url.url())) {
        if (!URLToNativePath(m_files, url.url(), decoded, false, true) || decoded.find('\0') != std::string::npos)
            return Mapping::Outside;
    } else {
        return Mapping::NotBundle;
    }
    if (!m_files.resolveWithin(m_files.bundleDirectory(), decoded, path, platform::CTFileManager::FolderItself::Refused))
        return Mapping::Outside;
    return Mapping::Path;
}

} // namespace coreplayer
