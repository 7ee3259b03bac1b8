#pragma once
// The root content's version check of the runtime host: the major version
// stored in the fourth byte of an "app:" movie (after its "XVQ", "CVQ" or
// "ZVQ" signature), the API version it stands for, and the lowering of the
// player's content version to what both the content and its descriptor
// namespace allow.

#include <cstdint>
#include <string>

namespace platform { class CTFileManager; }

namespace shell {

// "app:" URLs name files of the bundle folder: "app:/main.qvx" is
// <bundle>/main.qvx. False for any other URL, a file that cannot be read,
// a wrong signature or version 0.
bool readContentVersion(const platform::CTFileManager& files, const std::string& url, int32_t& version);

// 1 up to version 9, then 2v - 11, at most 53 (from version 32 on).
int32_t apiVersionForContent(int32_t version);

// False when the content's version is above 'maxMajorVersion' (the caller
// raises 3311). Otherwise 'contentVersion' becomes the smaller of itself,
// 'namespaceVersion' and the content's API version (unreadable or
// non-"app:" content counts as 'maxMajorVersion'); it never rises.
bool checkContentVersion(const platform::CTFileManager& files, const std::string& url, int32_t namespaceVersion,
    int32_t maxMajorVersion, int32_t& contentVersion);

} // namespace shell
