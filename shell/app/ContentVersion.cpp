/*
 * Lowers the player's content version to suit the root movie. checkContentVersion reads the major
 * version from the file header, refuses one above the limit, and maps the rest to an API version
 * that takes part in a three-way minimum.
 */
#include "shell/app/ContentVersion.h"

#include "platform/files/CTFileManager.h"

#include <algorithm>
#include <cstring>

namespace shell {

bool readContentVersion(const platform::CTFileManager& files, const std::string& url, int32_t& version)
{
    // The bundle's files only: an "app-storage:" URL names none of them.
    if (url.compare(0, 4, "app:") != 0)
        return false;
    std::string full;
    if (!files.applicationURLToPath(url, full))
        return false;
    auto file = files.openForReading(full);
    unsigned char header[4];
    size_t count = 0;
    if (!file || !file->read(header, sizeof header, count) || count != sizeof header)
        return false;
    if (std::memcmp(header, "XVQ", 3) != 0 && std::memcmp(header, "CVQ", 3) != 0 && std::memcmp(header, "ZVQ", 3) != 0)
        return false;
    // Zero is stored but reported as failure, so the caller must replace the value, as
    // checkContentVersion does.
    version = header[3];
    return version != 0;
}

int32_t apiVersionForContent(int32_t version)
{
    if (version <= 9)
        return 1;
    // Version 10 gives 9, version 20 gives 29, and version 32 reaches the cap of 53.
    return std::min(2 * version - 11, 53);
}

bool checkContentVersion(const platform::CTFileManager& files, const std::string& url, int32_t namespaceVersion,
    int32_t maxMajorVersion, int32_t& contentVersion)
{
    int32_t version = 0;
    if (readContentVersion(files, url, version)) {
        if (version > maxMajorVersion)
            return false;
    } else {
        version = maxMajorVersion;
    }
    contentVersion = std::min({ contentVersion, namespaceVersion, apiVersionForContent(version) });
    return true;
}

} // namespace shell
