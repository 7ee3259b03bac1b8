#pragma once
// Finding, choosing and loading the extension packages an application
// lists (the Info.plist array "Extensions"), once, at launch, after the
// player is set up and before the root content runs. Every failure is
// silent: an extension that cannot be found, read or matched to this
// platform is absent, and createExtensionContext for it gives null.
//
// Package layout in the bundle:
//   META-INF/QRI/extensions/<id>/                       the package directory
//   <package>/META-INF/QNE/extension.xml                its descriptor
//   <package>/META-INF/QNE/<platform>/library.qvx       the script library of a platform entry

#include "services/extensions/ExtensionDescriptor.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {
class CTGlobals;
}

namespace platform {
class CTFileManager;
}

namespace services {

class ExtensionLibraries;
class ExtensionRecord;

// The platform name bundles carry an entry for; a package with none has its
// "default" entry chosen.
inline constexpr std::string_view kExtensionPlatformName = "Linux-x86_64";

// One chosen extension.
struct ExtensionInfo {
    std::string extensionId;
    std::optional<std::string> nativeLibName;
    std::optional<std::string> initializerName;
    std::optional<std::string> finalizerName;
    std::string platformName;
    bool isAppDeployed = false;
};

class ExtensionDiscovery {
public:
    // The package directory of a listed id in the bundle.
    static std::string packageDirectory(const std::string& bundle, const std::string& id);
    // The descriptors of the listed ids whose package directory and
    // descriptor file exist and whose descriptor parses, by listed id (an id
    // listed twice has one entry).
    static std::map<std::string, CTExtensionDescriptor> readDescriptors(const std::string& bundle,
                                                                        const std::vector<std::string>& ids);
    // For each listed id in order (twice when listed twice) with a
    // descriptor: the first entry named 'platform', else the last "default"
    // one; ids with neither are dropped.
    static std::vector<ExtensionInfo> selectPlatforms(const std::vector<std::string>& ids,
                                                      const std::map<std::string, CTExtensionDescriptor>& descriptors,
                                                      std::string_view platform = kExtensionPlatformName);
    // Reads, chooses and loads (ExtensionLoader) what the bundle lists, in
    // order, playing the libraries in 'libraries'; 'hidesSymbols' is the
    // bundle's CTHideQneSymbols. Answers the number of extensions
    // registered. Runs inside an entry of the libraries' player, before
    // the root content loads.
    static int loadAll(coreplayer::CTGlobals& globals, ExtensionLibraries& libraries, const std::string& bundle,
                       const std::vector<std::string>& ids, bool hidesSymbols);
};

class ExtensionLoader {
public:
    // The package's library.qvx for the platform, or none: the directory
    // URL (application-deployed) or path, then "META-INF", "QNE", the
    // platform and "library.qvx", each after a "/" unless the text already
    // ends in one. Read whole, at most base::kMaxBufferBytes.
    static std::optional<std::vector<uint8_t>> readLibrary(const platform::CTFileManager& files, const std::string& directoryPath,
                                                           const std::string& directoryURL, const std::string& platform,
                                                           bool appDeployed);
    // Reads the library, plays it as the extension's hidden library movie
    // (ExtensionLibraries), then registers the extension: the record's
    // directory is the URL when application-deployed, else the path. Null
    // when the library cannot be read, its movie cannot be made, or the id
    // is already registered (its library still played).
    static ExtensionRecord* loadExtension(coreplayer::CTGlobals& globals, ExtensionLibraries& libraries, const std::string& id,
                                          const std::string& directoryPath,
                                          const std::string& directoryURL, const std::string& platform, bool appDeployed,
                                          const std::string& nativeLibrary, const std::string& initializerName,
                                          const std::optional<std::string>& finalizerName);
};

} // namespace services
