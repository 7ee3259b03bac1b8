/*
 * Turns caller paths and URLs into normalised paths confined to the sandbox root, and makes
 * temporary files and the layout folders on top of that. resolve is the gate: it normalises the
 * text first and then compares it with m_root, which the constructor put through the same
 * function, so a prefix comparison is enough. resolveWithin narrows the gate to one folder, and
 * application URLs pass through it after decoding. resolve records no error id; resolveOrFail adds
 * one through fail, while createTempFile and createTempFolder return theirs. canonicalPathStep
 * stands apart: it edits text and knows no root.
 */
#include "platform/files/CTFileManager.h"

#include "base/text/strings/CStringUtils.h"
#include "platform/files/FileErrors.h"
#include "platform/files/FileURL.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The absolute, lexically normalised form of an absolute path.
std::string normalise(const std::string& path)
{
    // A stack of the components kept so far; ".." pops one, and at the top it is dropped.
    // "/a/./b//../c" pushes a and b, pops b, pushes c and gives "/a/c".
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        // After the last component end is path.size(), so this steps past it and ends the loop.
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// Whether the normalised 'path' is 'folder' or lies below it.
bool liesIn(const std::string& path, const std::string& folder)
{
    // The "/" after the prefix is what keeps a sibling out: "/s/box2" starts with "/s/box" but has
    // "2" there. "/" needs its own case because it already ends in the separator.
    return path == folder || folder == "/"
        || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

} // namespace

bool isValidOpenMode(uint32_t mode)
{
    if (!(mode & (OpenMode::kRead | OpenMode::kWrite)))
        return false;
    if (mode & ~0xF3u)
        return false;
    // Any high bit needs the write bit: 0x12 (write, create) passes, 0x11 (read, create) does not.
    return !(mode & 0xF0) || (mode & OpenMode::kWrite);
}

CTFileManager::CTFileManager(const std::string& root, int useBrokerProcess)
    : m_root(normalise(root))
    , m_useBrokerProcess(useBrokerProcess)
{
}

bool CTFileManager::applicationURLToPath(const std::string& url, std::string& out) const
{
    std::string folder;
    const char* after = nullptr;
    if ((after = base::strstartsWithNoCase(url.c_str(), "app:/")))
        folder = bundleDirectory();
    else if ((after = base::strstartsWithNoCase(url.c_str(), "app-storage:/")))
        folder = applicationSupportDirectory();
    else
        return false;
    std::string_view rest = std::string_view(url).substr(size_t(after - url.c_str()));
    if (rest.starts_with("/localhost/"))
        rest.remove_prefix(11);
    else if (rest.starts_with("//"))
        rest.remove_prefix(2);
    // One decode of the path (a query or fragment ends it); a decoded NUL
    // would cut the path short at the system call.
    const std::string decoded = percentDecode(rest.substr(0, rest.find_first_of("?#")));
    if (decoded.find('\0') != std::string::npos)
        return false;
    // The folder stays the URL's root: ".." never leaves it, into the rest
    // of the sandbox or anywhere else.
    return resolveWithin(folder, folder + "/" + decoded, out, FolderItself::Accepted);
}

bool CTFileManager::resolveWithin(const std::string& folder, const std::string& path, std::string& out,
    FolderItself itself) const
{
    std::string base;
    std::string resolved;
    if (!resolve(folder, base) || !resolve(path, resolved))
        return false;
    // For the folder itself only the caller's choice counts; any other path must lie below it.
    // Both sides are resolved by now, so the spelling of either does not matter.
    if (resolved == base ? itself == FolderItself::Refused : !liesIn(resolved, base))
        return false;
    out = std::move(resolved);
    return true;
}

CTFileManager::~CTFileManager() = default;

bool CTFileManager::fail(int32_t id) const
{
    setLastError(id);
    return false;
}

bool CTFileManager::failWithErrno() const
{
    // errno must still be that of the failed call, so nothing may run between the two. The false
    // result lets callers write "call() == 0 || failWithErrno()".
    return fail(fileErrorFromErrno(errno));
}

bool CTFileManager::resolveOrFail(const std::string& path, std::string& out) const
{
    return resolve(path, out) || fail(kIllegalPathName);
}

bool CTFileManager::resolve(const std::string& path, std::string& out) const
{
    if (path.empty())
        return false;
    // Normalising comes before the check: with the root "/s/box", "../x" becomes "/s/x" and is
    // refused, though the joined text starts with the root.
    std::string full = normalise(path[0] == '/' ? path : m_root + "/" + path);
    if (!liesIn(full, m_root))
        return false;
    // 'out' is written only on success, so a caller's earlier value survives a refusal.
    out = std::move(full);
    return true;
}

bool CTFileManager::createLayout() const
{
    // Stops at the first folder that fails. Existing folders count as made, so it can be called on
    // every start.
    return createFolders(bundleDirectory()) && createFolders(documentsDirectory())
        && createFolders(applicationSupportDirectory()) && createFolders(cachesDirectory())
        && createFolders(desktopDirectory()) && createFolders(temporaryDirectory());
}

namespace {

// 1-3: the template in 'folder', mkstemp or mkdtemp, then the mode.
int32_t makeTemporary(const std::string& folder, bool isFolder, std::string& out)
{
    // mkstemp and mkdtemp overwrite the six X in place, hence the mutable copy.
    std::string name = folder + "/ZolvoTmp.XXXXXX";
    if (isFolder) {
        if (!mkdtemp(name.data()))
            return kFileIOError;
        (void)chmod(name.c_str(), 0755);
    } else {
        int fd = mkstemp(name.data());
        if (fd < 0)
            return kFileIOError;
        // The open was needed only to create the file under a unique name; callers get the path
        // and open it themselves.
        close(fd);
        (void)chmod(name.c_str(), 0644);
    }
    out = name;
    return 0;
}

} // namespace

int32_t CTFileManager::createTempFile(std::string& out, const std::string& folder) const
{
    std::string full;
    // resolve, not resolveOrFail: the id goes back as the result and lastError() is left alone.
    if (!resolve(folder.empty() ? temporaryDirectory() : folder, full))
        return kIllegalPathName;
    return makeTemporary(full, false, out);
}

int32_t CTFileManager::createTempFolder(std::string& out, const std::string& folder) const
{
    std::string full;
    if (!resolve(folder.empty() ? temporaryDirectory() : folder, full))
        return kIllegalPathName;
    return makeTemporary(full, true, out);
}

// A failure to make the folder is not reported here; it shows when the temporary file cannot be
// made in it. An empty 'folder' makes nothing and falls back to the temporary directory.
int32_t CTFileManager::createTempFileIn(const std::string& folder, std::string& out) const
{
    (void)createFolders(folder);
    return createTempFile(out, folder);
}

bool CTFileManager::makeTempName(std::string& out) const
{
    std::string name = temporaryDirectory() + "/temp.XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    // The empty file stays on disk, which keeps the name taken until the caller uses or deletes
    // it.
    close(fd);
    out = std::move(name);
    return true;
}

bool CTFileManager::logsFolder(std::string& out) const
{
    // Set before the folder is made, so 'out' holds the path even when the result is false.
    out = documentsDirectory() + "/Logs";
    return createFolders(out);
}

std::string CTFileManager::expandTilde(const std::string& path) const
{
    // Only "~" alone or before a "/" expands: "~/a" gives the root plus "/a", while "~bob" stays
    // as it is.
    if (path == "~" || path.rfind("~/", 0) == 0)
        return m_root + path.substr(1);
    return path;
}

bool CTFileManager::pathToURL(const std::string& path, std::string& url) const
{
    if (path.empty())
        return false;
    std::string expanded = expandTilde(path);
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    url = platform::pathToURL(expanded[0] == '/' ? expanded : m_root + "/" + expanded);
    return true;
}

bool CTFileManager::pathToFileURL(const std::string& path, std::string& url) const
{
    if (path.empty())
        return false;
    std::string expanded = expandTilde(path);
    url = platform::pathToFileURL(expanded[0] == '/' ? expanded : m_root + "/" + expanded);
    return true;
}

bool CTFileManager::urlToPathWith(const std::string& url, bool strict, std::string& path) const
{
    switch (fileURLToPath(url, strict, path)) {
    case URLPathStatus::Ok:
        return true;
    case URLPathStatus::DecodedNul:
        return fail(kIllegalPathName);
    case URLPathStatus::Empty:
        break;
    }
    return false;
}

bool CTFileManager::urlToPath(const std::string& url, std::string& path) const
{
    return urlToPathWith(url, false, path);
}

bool CTFileManager::urlToPathStrict(const std::string& url, std::string& path) const
{
    return urlToPathWith(url, true, path);
}

// Callers repeat the step until the result equals the input. "/a/./b/../c" gives "/a/b/../c", then
// "/a/c", which comes back unchanged.
bool CTFileManager::canonicalPathStep(const std::string& path, std::string& out)
{
    if (path.empty())
        return false;
    // Components as [start, end) ranges; the leading "/" of an absolute path is kept.
    size_t first = path[0] == '/' ? 1 : 0;
    // Start of the name a following ".." would cancel; npos when there is none, so leading ".."
    // components stay, as in "../../a".
    size_t previousStart = std::string::npos;
    for (size_t at = first; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        std::string_view part(path.data() + at, end - at);
        bool last = end == path.size();
        // An empty last component is only a trailing "/", which is not treated as a step: "/a/"
        // comes back unchanged.
        if ((part.empty() && !last) || part == ".") {
            // Cuts the component with the separator after it. When it was last, the separator
            // before it is left over and goes too: "a/." becomes "a/", then "a"; a lone "/" is
            // kept.
            out = path.substr(0, at) + (last ? "" : path.substr(end + 1));
            if (out.size() > 1 && out.back() == '/' && last)
                out.pop_back();
            if (out.empty())
                out = ".";
            return true;
        }
        if (part == ".." && previousStart != std::string::npos) {
            // Cuts from the start of the name through the "..": in "/a/b/../c" the name starts at
            // 3, so "/a/" and "c" remain.
            out = path.substr(0, previousStart) + (last ? "" : path.substr(end + 1));
            if (out.size() > 1 && out.back() == '/')
                out.pop_back();
            if (out.empty())
                out = path[0] == '/' ? "/" : ".";
            return true;
        }
        previousStart = part == ".." ? std::string::npos : at;
        at = end + 1;
    }
    out = path;
    return true;
}

} // namespace platform
