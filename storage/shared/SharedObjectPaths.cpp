/*
 * Works out where a shared object is stored and the identity under which a live one is found. Both
 * entry points lead to computePaths, which builds two texts side by side: the identity, and a
 * relative path of host folder, chosen path, name piece and extension. For persistent objects the
 * relative path is then escaped, split and put under the main and the legacy root, and
 * existingFile is set to a file already there, the main root first. File paths that are too long
 * go to numbered files in a hashed folder, told apart by the raw path stored inside them.
 */
#include "storage/shared/SharedObjectPaths.h"

#include "base/text/strings/CStringUtils.h"
#include "storage/shared/SharedObjectFile.h"
#include "storage/shared/SharedObjectMessage.h"
#include "storage/shared/SharedObjectNames.h"
#include "storage/shared/SharedObjectWriter.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace storage {

namespace {

struct ParsedUrl {
    std::string scheme;   // lower case
    std::string host;
    std::string path;     // starts with "/" or is empty
};

ParsedUrl parseUrl(std::string text)
{
    ParsedUrl url;
    if (size_t query = text.find('?'); query != std::string::npos)
        text.resize(query);
    const size_t colon = text.find(':');
    // A ":" after the first "/" belongs to the path, so "/a:b" has no scheme.
    if (colon == std::string::npos || colon > text.find('/')) {
        url.path = text;
        return url;
    }
    url.scheme = text.substr(0, colon);
    std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (text.compare(colon + 1, 2, "//") != 0) {
        url.path = text.substr(colon + 1);   // "app:/lab.qvx": no host
        return url;
    }
    const size_t hostBegin = colon + 3;
    size_t hostEnd = text.find('/', hostBegin);
    if (hostEnd == std::string::npos)
        hostEnd = text.size();
    // A port stays part of the host.
    url.host = text.substr(hostBegin, hostEnd - hostBegin);
    url.path = text.substr(hostEnd);
    return url;
}

// Folders do not count, and a path that cannot be examined counts as absent.
bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// 'prefix' and 'path' each given a leading and a trailing "/", then compared
// over the prefix's length without ASCII case.
bool isPathPrefix(const std::string& prefix, const std::string& path)
{
    // The closing "/" makes whole segments match: "/app" is a prefix of "/app/x" but not of
    // "/apple". An empty prefix becomes "/" and matches every path.
    auto framed = [](std::string s) {
        if (s.empty() || s.front() != '/')
            s.insert(s.begin(), '/');
        if (s.back() != '/')
            s += '/';
        return s;
    };
    const std::string p = framed(prefix);
    const std::string q = framed(path);
    return p.size() <= q.size() && ::base::equalsNoCaseASCII(p, std::string_view(q).substr(0, p.size()));
}

// The host folder of network content.
std::string networkHostPart(std::string host)
{
    std::transform(host.begin(), host.end(), host.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Keeps network content from "localhost" out of the "localhost" folder that computePaths gives
    // to file URLs.
    if (host == "localhost")
        return "#localhost";
    if (!host.empty() && host.front() == '[')
        std::replace(host.begin(), host.end(), ':', '_');
    return host;
}

// True when ".." segments lead above the host folder.
bool climbsAboveHost(const std::string& path)
{
    // The host folder itself counts as depth 1. "/host/a/../b" goes 1, 2, 1, 2 and is fine;
    // "/host/../b" falls to 0 and is refused.
    int depth = 0;
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + begin, end - begin);
        if (segment == "..") {
            if (--depth < 1)
                return true;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        begin = end + 1;
    }
    return false;
}

// The path of the matching file, empty when there is none, and the highest file number seen, 0 for
// a missing or empty folder.
struct LongNameSearch {
    std::string match;
    uint32_t largest = 0;
};

// Files of 'folder' ending in 'extension' whose tag 3 names 'rawPath'.
LongNameSearch searchHashedFolder(const std::string& folder, const std::string& extension, const std::string& rawPath)
{
    LongNameSearch result;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return result;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The last four characters are compared, so every extension must be exactly that long, dot
        // included.
        if (name.size() < 4 || !::base::equalsNoCaseASCII(std::string_view(name).substr(name.size() - 4), extension))
            continue;
        // Parsing stops at the dot: "0000001A.sol" gives 26.
        const uint32_t number = uint32_t(std::strtoul(name.c_str(), nullptr, 16));
        result.largest = std::max(result.largest, number);
        // After a match the walk goes on only for the largest number; no more files are read.
        if (!result.match.empty())
            continue;
        const std::string path = folder + "/" + name;
        const auto bytes = readWholeFile(path);
        if (!bytes || bytes->size() < 10)
            continue;
        // Different paths can share a hash, so only the path stored in the file decides whether it
        // is the right one.
        const auto stored = findRelativePathTag(bytes->data(), bytes->size());
        if (stored && ::base::equalsNoCaseASCII(*stored, rawPath))
            result.match = path;
    }
    ::closedir(dir);
    return result;
}

// A path past the longest kept: the file goes to a numbered file in a
// hashed folder, and its raw relative path is stored inside it.
void placeUnderLongName(const std::string& mainHostFolder, const std::string& legacyHostFolder,
                        const std::string& extension, SharedObjectPaths& out)
{
    const std::string hash = hashLongSharedObjectName(out.relativePath);
    const LongNameSearch main = searchHashedFolder(mainHostFolder + "/" + hash, extension, out.relativePath);
    if (!main.match.empty()) {
        // The file keeps its number, so the object stays in the file it already has.
        out.existingFile = out.filePath = main.match;
        return;
    }
    // The legacy root has its own length, so the legacy path may still be short enough to be a
    // plain file. If it is too long, it is replaced by the match, or emptied when there is none.
    if (out.legacyFilePath.size() > kLongestSharedObjectPath) {
        const LongNameSearch legacy = searchHashedFolder(legacyHostFolder + "/" + hash, extension, out.relativePath);
        out.legacyFilePath = legacy.match;
        out.existingFile = legacy.match;
    } else if (fileExists(out.legacyFilePath)) {
        out.existingFile = out.legacyFilePath;
    }
    char number[9];
    // The next free number: after a largest of 0000001A comes 0000001B, and an empty folder starts
    // at 00000001.
    std::snprintf(number, sizeof number, "%08X", main.largest + 1);
    out.filePath = mainHostFolder + "/" + hash + "/" + number + extension;
    if (out.existingFile.empty() && fileExists(out.filePath))
        out.existingFile = out.filePath;
}

// 'remotePath' is the server path of a remote object (null for a local
// one); without 'persistent' only the identity is made.
bool computePaths(SharedObjectStore& store, const SharedObjectOrigin& origin, const std::string& localPath,
                  const std::string& name, bool secure, const std::string* remotePath, bool persistent, SharedObjectPaths& out)
{
    // The files looked for, read and counted here are the ones flushed
    // before: the writes still queued land first.
    sharedobjectwriter::waitForWrites();
    out = SharedObjectPaths {};
    // An application with its own storage uses that one folder as both roots.
    const bool application = !origin.applicationStorage.empty();
    std::string legacyRoot;
    std::string mainRoot;
    if (persistent) {
        legacyRoot = application ? origin.applicationStorage : store.legacyRoot();
        mainRoot = application ? origin.applicationStorage : store.mainRoot();
        // Without a root nothing can be stored; objects that are not persistent skip this and need
        // no store.
        if (legacyRoot.empty() || mainRoot.empty())
            return false;
    }

    const ParsedUrl url = parseUrl(origin.url);
    const bool fileLike = application || url.scheme == "file" || url.scheme == "app-storage";
    std::string relative;
    out.identity = "/";
    if (application) {
        appendPathSegment(relative, "#SharedObjects");
        appendPathSegment(out.identity, "#SharedObjects");
    } else if (url.scheme == "file") {
        // The two kinds of local content get separate folders and identities, so they do not share
        // objects.
        const char* host = origin.localKind == SharedObjectOrigin::LocalKind::LocalWithNetwork ? "#localWithNet" : "localhost";
        appendPathSegment(relative, host);
        appendPathSegment(out.identity, host);
    } else {
        const std::string host = networkHostPart(url.host);
        appendPathSegment(relative, host);
        appendPathSegment(out.identity, host);
    }
    std::string folder = relative;

    // Has to come before sanitising, which expects a valid name and does not check it.
    if (!isValidSharedObjectName(name))
        return false;
    const std::string piece = sanitiseSharedObjectName(name);
    // The identity takes the name as given, and before the path, unlike the relative path. Host
    // "Host", local path "/games" and name "save" give the identity "/host/save/games" and the
    // relative path "/host/games/save.sol".
    appendPathSegment(out.identity, name);

    std::string chosen;
    if (!fileLike) {
        chosen = url.path;
        if (!localPath.empty()) {
            // The local path may be a full URL, of which only the path counts. It must enclose the
            // content's own path, so content cannot choose a folder outside its own; without one,
            // the whole URL path is used, file name included.
            const std::string local = parseUrl(localPath).path;
            if (!isPathPrefix(local, url.path))
                return false;
            chosen = local;
        }
    } else {
        // The URL's path without its leading "/" characters and first component.
        std::string stripped = url.path;
        // "/home/lab/a.qvx" becomes "/lab/a.qvx", and "/a.qvx" becomes empty because no "/"
        // follows its first component.
        size_t skip = 0;
        while (skip < 2 && skip < stripped.size() && stripped[skip] == '/')
            ++skip;
        const size_t next = stripped.find('/', skip);
        stripped = next == std::string::npos ? std::string() : stripped.substr(next);
        chosen = stripped;
        if (!localPath.empty()) {
            if (isPathPrefix(localPath, stripped))
                chosen = localPath;
            else if (!isPathPrefix(localPath, origin.url))
                return false;
        }
    }
    if (!chosen.empty())
        appendPathSegment(relative, chosen);
    if (remotePath) {
        // A remote object is known by its server path.
        appendPathSegment(out.identity, *remotePath);
        if (!remotePath->empty())
            appendPathSegment(relative, *remotePath);
    } else {
        appendPathSegment(out.identity, chosen);
    }
    appendPathSegment(relative, piece);
    // Secure and plain objects, and local and remote ones, differ in extension, so the same path
    // and name never share a file between them.
    const std::string extension = remotePath ? (secure ? ".ssr" : ".sor") : (secure ? ".ssl" : ".sol");
    relative += extension;

    // The name was checked for "../", but the URL, local and server paths were not; this covers
    // the joined result, also for objects without a file.
    if (climbsAboveHost(relative))
        return false;
    if (!persistent)
        return true;
    // Set before the long-name step, which hashes it and compares it with the paths stored in
    // files.
    out.relativePath = relative;
    out.legacyRawPath = legacyRoot + relative;

    const std::string splitFolder = splitLongPathSegments(escapeHighBytes(folder));
    // Only the copy used for file paths is escaped and split; the raw one stays as it is for the
    // hash and the legacy raw path.
    const std::string splitRelative = splitLongPathSegments(escapeHighBytes(relative));
    out.legacyFolder = legacyRoot + splitFolder;
    out.folder = mainRoot + splitFolder;
    out.legacyFilePath = legacyRoot + splitRelative;
    out.filePath = mainRoot + splitRelative;

    // The length includes the main root, so the same object can be stored plainly under a short
    // root and hashed under a longer one.
    if (out.filePath.size() > kLongestSharedObjectPath) {
        placeUnderLongName(out.folder, out.legacyFolder, extension, out);
    } else {
        // A filled relativePath therefore marks an object stored under a long name.
        out.relativePath.clear();
        if (fileExists(out.filePath))
            out.existingFile = out.filePath;
        else if (fileExists(out.legacyFilePath))
            out.existingFile = out.legacyFilePath;
    }
    return true;
}

} // namespace

bool sharedObjectFilePath(SharedObjectStore& store, const SharedObjectOrigin& origin, const std::string& localPath,
                          const std::string& name, bool secure, SharedObjectPaths& out)
{
    return computePaths(store, origin, localPath, name, secure, nullptr, true, out);
}

bool remoteSharedObjectFilePath(SharedObjectStore& store, const SharedObjectOrigin& origin, const std::string& remoteUri,
                                const std::string& localPath, const std::string& name, bool persistent, bool secure,
                                SharedObjectPaths& out)
{
    // Refused before computePaths runs, so 'out' keeps its old content here, while later failures
    // leave it reset or partly filled.
    if (!isValidRemoteUri(remoteUri))
        return false;
    const std::string remotePath = uriPath(remoteUri);
    return computePaths(store, origin, localPath, name, secure, &remotePath, persistent, out);
}

} // namespace storage
