// Discovery, choice and registration of the bundle's extension packages
// (ExtensionDiscovery.h).

#include "services/extensions/ExtensionDiscovery.h"

#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/url/UrlConversions.h"
#include "services/extensions/ExtensionLibraries.h"
#include "services/extensions/ExtensionTable.h"

#include <sys/stat.h>


namespace services {

namespace {

// False for a missing path as well as for a plain file; a symbolic link to a directory counts as
// one.
bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "a/" and "b" give "a/b", and so do "a" and "b"; an empty text gives "/b".
std::string appendComponent(std::string text, const std::string& component)
{
    if (text.empty() || text.back() != '/')
        text += '/';
    return text + component;
}

} // namespace

std::string ExtensionDiscovery::packageDirectory(const std::string& bundle, const std::string& id)
{
    return bundle + "/META-INF/QRI/extensions/" + id;
}

// An id that fails at any step is simply left out of the map, and selectPlatforms passes over it.
std::map<std::string, CTExtensionDescriptor> ExtensionDiscovery::readDescriptors(const std::string& bundle,
                                                                                 const std::vector<std::string>& ids)
{
    std::map<std::string, CTExtensionDescriptor> descriptors;
    for (const std::string& id : ids) {
        const std::string directory = packageDirectory(bundle, id);
        // The map is asked first, so a repeated id whose descriptor was read costs no second read.
        // One that failed is not in the map and is tried again.
        if (descriptors.count(id) || !isDirectory(directory))
            continue;
        if (std::optional<CTExtensionDescriptor> read =
                CTExtensionDescriptor::initWithContentsOfFile(directory + "/META-INF/QNE/extension.xml"))
            descriptors.emplace(id, std::move(*read));
    }
    return descriptors;
}

// The names are copied into the result, so it stays valid after the descriptors are gone; loadAll
// relies on this, since it passes a temporary map.
std::vector<ExtensionInfo> ExtensionDiscovery::selectPlatforms(const std::vector<std::string>& ids,
                                                               const std::map<std::string, CTExtensionDescriptor>& descriptors,
                                                               std::string_view platform)
{
    std::vector<ExtensionInfo> chosen;
    for (const std::string& id : ids) {
        auto found = descriptors.find(id);
        if (found == descriptors.end())
            continue;
        const CTExtensionPlatform* entry = nullptr;
        // An exact match ends the search, while a "default" entry is only held and may be replaced
        // by a later one. For default A, Linux-x86_64 B, default C the choice is B; without B it
        // is C.
        for (const CTExtensionPlatform& candidate : found->second.platformInfoArray()) {
            if (candidate.platformName == platform) {
                entry = &candidate;
                break;
            }
            if (candidate.platformName == "default")
                entry = &candidate;
        }
        if (!entry)
            continue;
        // The platform name comes from the entry, not from the argument: for a fallback it is
        // "default", and readLibrary then looks in the package's QNE/default directory.
        chosen.push_back({ id, entry->nativeLibrary, entry->initializerName, entry->finalizerName, entry->platformName,
                           entry->extIsAppDeployed });
    }
    return chosen;
}

int ExtensionDiscovery::loadAll(coreplayer::CTGlobals& globals, ExtensionLibraries& libraries, const std::string& bundle,
                                const std::vector<std::string>& ids, bool hidesSymbols)
{
    // With nothing listed the extension table is not even created.
    if (ids.empty())
        return 0;
    // Must come before the loop: each record copies the table's setting when it is made and does
    // not see a later change.
    ExtensionTable::of(&globals)->setHidesSymbols(hidesSymbols);
    const std::vector<ExtensionInfo> chosen = selectPlatforms(ids, readDescriptors(bundle, ids));
    int registered = 0;
    for (const ExtensionInfo& info : chosen) {
        const std::string directory = packageDirectory(bundle, info.extensionId);
        if (!isDirectory(directory))
            continue;
        // The closing "/" is kept in the record of an application-deployed extension;
        // appendComponent sees it and adds no second one.
        const std::string url = coreplayer::pathOrURLToURL(directory, true, false) + "/";
        // Missing library and initializer names become empty strings, and an empty initializer
        // name means no entry point to look up. An id listed twice is counted once, because its
        // second registration gives null.
        if (ExtensionLoader::loadExtension(globals, libraries, info.extensionId, directory, url, info.platformName, info.isAppDeployed,
                                           info.nativeLibName.value_or(""), info.initializerName.value_or(""),
                                           info.finalizerName))
            ++registered;
    }
    return registered;
}

std::optional<std::vector<uint8_t>> ExtensionLoader::readLibrary(const platform::CTFileManager& files,
                                                                 const std::string& directoryPath,
                                                                 const std::string& directoryURL, const std::string& platform,
                                                                 bool appDeployed)
{
    // The deployment flag picks the base here and again for the record's directory in
    // loadExtension, so the two agree.
    std::string text = appDeployed ? directoryURL : directoryPath;
    // For the path "/b/pkg" and the platform "default" the text becomes
    // "/b/pkg/META-INF/QNE/default/library.qvx".
    for (const char* component : { "META-INF", "QNE", platform.c_str(), "library.qvx" })
        text = appendComponent(std::move(text), component);
    std::string path = text;
    // Only the URL form needs converting to a native path. A directory path is used as built, and
    // a URL that cannot be converted means no library.
    if (appDeployed && !coreplayer::URLToNativePath(files, text, path, false, true))
        return std::nullopt;
    std::optional<std::string> bytes = readPackageFile(path);
    if (!bytes)
        return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

// The order is read, play, register, so a record in the table has had its library played. On a
// first load the library's own first frame therefore runs before its record can be found in the
// table.
ExtensionRecord* ExtensionLoader::loadExtension(coreplayer::CTGlobals& globals, ExtensionLibraries& libraries, const std::string& id,
                                                const std::string& directoryPath, const std::string& directoryURL,
                                                const std::string& platform, bool appDeployed, const std::string& nativeLibrary,
                                                const std::string& initializerName,
                                                const std::optional<std::string>& finalizerName)
{
    const std::optional<std::vector<uint8_t>> library = readLibrary(globals.fileManager(), directoryPath, directoryURL, platform, appDeployed);
    // An unreadable library stops here before any movie is made, and the id stays unregistered.
    if (!library || !libraries.play(id, *library))
        return nullptr;
    // The native library name is only recorded; the record finds its code by the initializer and
    // finalizer names. A missing finalizer name becomes empty, which means none.
    return ExtensionTable::of(&globals)->add(id, appDeployed ? directoryURL : directoryPath, appDeployed, nativeLibrary,
                                             initializerName, finalizerName.value_or(""));
}

} // namespace services
