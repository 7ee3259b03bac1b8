// What the file manager changes: deletion, renaming, folders, copies and
// moves, symbolic links, and the canonical spelling of a path.

#include "platform/files/CTFileManager.h"

#include "platform/files/FileErrors.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// The folder part of an absolute path ("/" for a path just below the root).
std::string parentOf(const std::string& path)
{
    // Expects a normalised path; with a trailing "/" it would give the path itself without it.
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

int32_t idOf(const std::error_code& error)
{
    // In these two categories the value is an errno on POSIX; numbers of other categories mean
    // something else and must not go through the errno table.
    return error.category() == std::generic_category() || error.category() == std::system_category()
        ? fileErrorFromErrno(error.value())
        : kFileIOError;
}

} // namespace

bool CTFileManager::deleteFile(const std::string& path) const
{
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    // unlink acts on a symbolic link itself, never on its target.
    return unlink(full.c_str()) == 0 || failWithErrno();
}

bool CTFileManager::deleteFolder(const std::string& path) const
{
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    struct stat status;
    // lstat sees the link and not its target; rmdir would refuse a link even when it points to a
    // folder. If lstat fails, rmdir fails as well and supplies the errno.
    bool link = lstat(full.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    return (link ? unlink(full.c_str()) : rmdir(full.c_str())) == 0 || failWithErrno();
}

bool CTFileManager::resolveExisting(const std::string& path, std::string& full, struct stat& status) const
{
    if (!resolveOrFail(path, full))
        return false;
    // A link whose target is gone still counts as existing, so it can be deleted. Any lstat
    // failure gives this id, whatever its errno.
    return lstat(full.c_str(), &status) == 0 || fail(kFileDoesNotExist);
}

bool CTFileManager::deleteTree(const std::string& path) const
{
    std::string full;
    struct stat status;
    if (!resolveExisting(path, full, status))
        return false;
    // The root itself is never removed, as the other paths depend on it. deletePath comes through
    // here for folders, so it is covered too.
    if (full == m_root)
        return fail(kCannotDelete);
    std::error_code error;
    // Links inside the tree are removed as links; what they point to stays.
    fs::remove_all(full, error);
    return !error || fail(idOf(error));
}

bool CTFileManager::deletePath(const std::string& path) const
{
    std::string full;
    struct stat status;
    if (!resolveExisting(path, full, status))
        return false;
    (void)(S_ISDIR(status.st_mode) ? deleteTree(full) : deleteFile(full));
    // The outcome is judged by what is on disk, not by the helper's result; the id a failed helper
    // recorded stays in lastError().
    return lstat(full.c_str(), &status) != 0;
}

bool CTFileManager::rename(const std::string& newName, const std::string& oldPath) const
{
    if (newName.empty() || oldPath.empty())
        return false;
    std::string destination = newName;
    // A bare name stays in the old folder: "b.txt" for "Documents/a.txt" becomes
    // "Documents/b.txt". If neither has a "/", the new name counts from the root, where the old
    // one lies as well.
    if (newName.find('/') == std::string::npos && oldPath.find('/') != std::string::npos)
        destination = oldPath.substr(0, oldPath.rfind('/') + 1) + newName;
    std::string from, to;
    if (!resolveOrFail(oldPath, from) || !resolveOrFail(destination, to))
        return false;
    // The system call, not this method. It replaces an existing file at the destination without
    // asking.
    return ::rename(from.c_str(), to.c_str()) == 0 || failWithErrno();
}

bool CTFileManager::createFolders(const std::string& path) const
{
    std::string full;
    if (path.empty() || !resolveOrFail(path, full))
        return false;
    struct stat status;
    // stat follows links, so a link to a folder counts as the folder.
    if (stat(full.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    std::string prefix;
    // Stops at each "/" after the first character and at the end: "/s/tmp/a" is tried as "/s",
    // "/s/tmp" and "/s/tmp/a", so a parent exists before its child is made.
    for (size_t at = 1; at <= full.size(); ++at) {
        if (at != full.size() && full[at] != '/')
            continue;
        // Must be taken before prefix moves on to the next level.
        std::string parent = prefix.empty() ? std::string("/") : prefix;
        prefix = full.substr(0, at);
        if (stat(prefix.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                return false;
            continue;
        }
        // EEXIST is accepted because another thread or process may have made the folder since the
        // stat above.
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return failWithErrno();
        // A folder made inside the sandbox takes its parent's owner, group and
        // permission bits; one made for the root itself keeps 0755.
        struct stat parentStatus;
        std::string dummy;
        // Serves only as a test for lying inside the root. resolve records no id, so a parent
        // above the root leaves lastError() untouched.
        if (resolve(parent, dummy) && stat(parent.c_str(), &parentStatus) == 0) {
            (void)chown(prefix.c_str(), parentStatus.st_uid, parentStatus.st_gid);
            (void)chmod(prefix.c_str(), parentStatus.st_mode & 0777);
        }
    }
    return true;
}

// Shared body of copy and move. The order matters: the source is checked before an existing
// destination is deleted, so a missing source costs nothing.
bool CTFileManager::transfer(const std::string& source, const std::string& destination, bool overwrite, bool moving) const
{
    if (source.empty() || destination.empty())
        return false;
    std::string from, to;
    if (!resolveOrFail(source, from) || !resolveOrFail(destination, to))
        return false;
    struct stat status;
    if (lstat(from.c_str(), &status) != 0)
        return fail(kFileDoesNotExist);
    // The result is ignored because the next check finds whatever is still there; that same check
    // refuses an existing destination when overwrite is off.
    if (overwrite && lstat(to.c_str(), &status) == 0)
        (void)(S_ISDIR(status.st_mode) ? deleteTree(to) : deleteFile(to));
    if (lstat(to.c_str(), &status) == 0)
        return fail(kCannotDelete);
    (void)createFolders(parentOf(to));
    // If the parent folders could not be made, the rename or copy below fails and reports it.
    if (moving) {
        if (::rename(from.c_str(), to.c_str()) == 0)
            return true;
        // EXDEV means the two paths are on different file systems, where rename cannot work; only
        // then does a move become a copy and a removal.
        if (errno != EXDEV)
            return failWithErrno();
    }
    std::error_code error;
    // Links are copied as links; without copy_symlinks their targets' contents would be copied in
    // their place.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        return fail(idOf(error));
    if (moving) {
        // Reached only after the whole copy succeeded. If the removal fails, the copy stays and
        // the result is false.
        fs::remove_all(from, error);
        if (error)
            return fail(idOf(error));
    }
    return true;
}

bool CTFileManager::copy(const std::string& source, const std::string& destination, bool overwrite) const
{
    return transfer(source, destination, overwrite, false);
}

bool CTFileManager::move(const std::string& source, const std::string& destination, bool overwrite) const
{
    return transfer(source, destination, overwrite, true);
}

bool CTFileManager::createSymbolicLink(const std::string& target, const std::string& linkPath) const
{
    std::string link, resolvedTarget;
    if (target.empty() || !resolveOrFail(linkPath, link))
        return false;
    // The target counts from the link's folder when relative.
    if (!resolveOrFail(target[0] == '/' ? target : parentOf(link) + "/" + target, resolvedTarget))
        return false;
    // The link stores the target as given, so a relative one stays relative; resolvedTarget was
    // only for the check. The target need not exist.
    return symlink(target.c_str(), link.c_str()) == 0 || failWithErrno();
}

bool CTFileManager::readSymbolicLink(const std::string& path, std::string& target) const
{
    // Cleared first, so a failure leaves it empty.
    target.clear();
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    char buffer[1025];
    // readlink adds no terminator, so its length is the only end mark. A longer text is cut at
    // 1024 bytes without an error.
    ssize_t length = readlink(full.c_str(), buffer, 1024);
    if (length < 0)
        return failWithErrno();
    target.assign(buffer, size_t(length));
    return true;
}

bool CTFileManager::getCanonicalPath(std::string& path) const
{
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    std::string target;
    if (isSymbolicLink(full) && readSymbolicLink(full, target)) {
        std::string joined;
        // One link is followed, once: the result is not examined again for being a link or for its
        // case.
        if (!resolveOrFail(target[0] == '/' ? target : parentOf(full) + "/" + target, joined))
            return false;
        path = joined;
        return true;
    }
    // Each component missing as spelled takes an existing entry's spelling.
    std::string rebuilt;
    for (size_t at = 1; at <= full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        std::string component = full.substr(at, end - at);
        at = end + 1;
        if (component.empty())
            continue;
        std::string candidate = rebuilt + "/" + component;
        struct stat status;
        // An exact match wins, so names differing only in case stay distinct. If only "Documents"
        // exists, "/s/DOCUMENTS/a" fails here, the scan of "/s" finds the entry, and "a" is then
        // looked up in "/s/Documents".
        if (lstat(candidate.c_str(), &status) != 0) {
            DIR* folder = opendir(rebuilt.empty() ? "/" : rebuilt.c_str());
            if (!folder)
                return false;
            bool found = false;
            while (dirent* entry = readdir(folder)) {
                if (strcasecmp(entry->d_name, component.c_str()) == 0) {
                    // Copies the name out, since the entry is not valid after closedir. Of several
                    // matches the first one readdir returns is taken, in no fixed order.
                    candidate = rebuilt + "/" + entry->d_name;
                    found = true;
                    break;
                }
            }
            closedir(folder);
            if (!found)
                return false;
        }
        rebuilt = std::move(candidate);
    }
    // Empty only when the path was "/" and the loop met no component.
    path = rebuilt.empty() ? std::string("/") : rebuilt;
    return true;
}

} // namespace platform
