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
    // An application URL is kept inside its folder by the file manager's
    // rule, which names the folder itself too ("app:/"): that is no file.
    if (url.kind() == UrlKind::Application) {
        std::string bundle;
        if (!m_files.applicationURLToPath(url.url(), path)
            || (m_files.resolve(m_files.bundleDirectory(), bundle) && path == bundle))
            return Mapping::Outside;
        return Mapping::Path;
    }
    // A file URL is held to the bundle here.
    if (url.kind() != UrlKind::File || !isLocalFileURL(url.url()))
        return Mapping::NotBundle;
    std::string decoded;
    if (!URLToNativePath(m_files, url.url(), decoded, false, true) || decoded.find('\0') != std::string::npos)
        return Mapping::Outside;
    if (!m_files.resolveWithin(m_files.bundleDirectory(), decoded, path, platform::CTFileManager::FolderItself::Refused))
        return Mapping::Outside;
    return Mapping::Path;
}

} // namespace coreplayer
