#pragma once
// The platform file manager over POSIX, confined to a sandbox directory given
// at construction. The sandbox has the phone application's layout:
//   <root>/bundle                          the application bundle (read-only by use)
//   <root>/Documents, Documents/Logs       user documents and the log folder
//   <root>/Library/Application Support
//   <root>/Library/Caches, <root>/Desktop
//   <root>/tmp, tmp/.mirel/Zolvo_Player      temporary files, the runtime's own
// Every path is normalised lexically (".", ".." and repeated "/" removed; a
// relative path counts from the root) and refused with 3000 unless it lies
// inside the root. A symbolic link made here must point inside the root.
//
// Failed operations leave a file error id (FileErrors.h) in lastError();
// a few fail without one, as their comments say. The id is the manager's
// only state: threads that share a manager may read each other's ids, so a
// worker thread makes a manager of its own.
//
// Names are bytes on Linux and are stored as given: no Unicode
// normalisation is applied to what is listed or returned.

#include "platform/files/CTFileHandle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct stat;

namespace platform {

// A listing entry.
struct DirectoryEntry {
    bool isDirectory = false;
    std::string name;
};

class CTDirectoryIterator;
class CTVolumeIterator;

class CTFileManager {
public:
    // 'root' must be an absolute path; it is normalised. 'useBrokerProcess'
    // is kept for callers that ask (files are never brokered here).
    explicit CTFileManager(const std::string& root, int useBrokerProcess = 0);
    ~CTFileManager();

    const std::string& root() const { return m_root; }
    int useBrokerProcess() const { return m_useBrokerProcess; }
    std::string bundleDirectory() const { return m_root + "/bundle"; }
    std::string documentsDirectory() const { return m_root + "/Documents"; }
    std::string applicationSupportDirectory() const { return m_root + "/Library/Application Support"; }
    std::string temporaryDirectory() const { return m_root + "/tmp"; }
    std::string cachesDirectory() const { return m_root + "/Library/Caches"; }
    std::string desktopDirectory() const { return m_root + "/Desktop"; }
    // The home folder: the sandbox root ("~" expands to it).
    const std::string& homeDirectory() const { return m_root; }
    // Not made by createLayout.
    std::string runtimeTemporaryDirectory() const { return temporaryDirectory() + "/.mirel/Zolvo_Player"; }

    int32_t getLastError() const { return m_lastError.load(std::memory_order_relaxed); }
    void setLastError(int32_t id) const { m_lastError.store(id, std::memory_order_relaxed); }

    // ---- Temporary files and folders ----
    // A new empty file (mkstemp) or folder (mkdtemp) named "ZolvoTmp.XXXXXX"
    // in 'folder' (the temporary directory when empty), mode 0644 or 0755.
    // 0 with its path in 'out', or the file error id (2038 when the system
    // refuses; 3000 for a folder outside the sandbox).
    [[nodiscard]] int32_t createTempFile(std::string& out, const std::string& folder = std::string()) const;
    [[nodiscard]] int32_t createTempFolder(std::string& out, const std::string& folder = std::string()) const;
    // createTempFile in 'folder', whose folder chain is made first.
    [[nodiscard]] int32_t createTempFileIn(const std::string& folder, std::string& out) const;
    // A new empty file "temp.XXXXXX" in the temporary directory; false when
    // the system refuses.
    [[nodiscard]] bool makeTempName(std::string& out) const;

    // Makes the directories of the layout (bundle, Documents, Library/
    // Application Support, Library/Caches, Desktop, tmp) when missing.
    [[nodiscard]] bool createLayout() const;
    // Documents/Logs, made when missing; false when it cannot be made.
    [[nodiscard]] bool logsFolder(std::string& out) const;

    // The normalised absolute form of 'path' when it lies inside the root.
    [[nodiscard]] bool resolve(const std::string& path, std::string& out) const;
    // Whether a path that lies in a folder may also be the folder itself.
    enum class FolderItself { Accepted, Refused };
    // resolve, when the result also lies in 'folder' (resolved as well):
    // ".." never climbs out of it, and a sibling that shares its name's
    // start is not in it.
    [[nodiscard]] bool resolveWithin(const std::string& folder, const std::string& path, std::string& out,
        FolderItself itself) const;
    // The path an application URL names: "app:/x" in the bundle and
    // "app-storage:/x" in Application Support ("%XX" decoded, "//localhost/"
    // after the colon allowed). False for other URLs, a zero byte or a path
    // outside the URL's folder ("app:/../Documents/x" names nothing).
    [[nodiscard]] bool applicationURLToPath(const std::string& url, std::string& out) const;

    // ---- Opening files ----
    // Null when the mode is invalid (isValidOpenMode; no id), for a folder
    // (3006), a path outside the sandbox (3000), a missing file without
    // creation (3003), a creation the system refuses (2038), or an access
    // the file's permissions deny (3001).
    std::unique_ptr<CTFileHandle> openFile(const std::string& path, uint32_t mode) const;
    std::unique_ptr<CTFileHandle> openForReading(const std::string& path) const;
    // Creates when missing; positioned at 0 (append() writes at the end).
    std::unique_ptr<CTFileHandle> openForWriting(const std::string& path, bool truncate) const;
    // A new temporary file, read and write, removed when closed.
    std::unique_ptr<CTFileHandle> openTemporaryFile() const;

    // ---- Questions ----
    bool exists(const std::string& path) const;
    bool isDirectory(const std::string& path) const;
    // Symbolic links followed; 0 (and false, no id) when missing.
    bool getFileSize(const std::string& path, uint64_t& size) const;
    // As getFileSize through an open for reading; a folder gives 0 and true.
    bool getSize(const std::string& path, uint64_t& size) const;
    // Milliseconds since 1970: creation (the status change time where the
    // file system keeps no birth time) and modification; 3003 when missing.
    bool getFileTimes(const std::string& path, double& createdMs, double& modifiedMs) const;
    // 0 missing; 1 exists, not readable; 2 readable, not writable; 3 both.
    int getAccess(const std::string& path) const;
    // 3003 when missing; else whether the last component starts with ".".
    bool isHidden(const std::string& path) const;
    bool isSymbolicLink(const std::string& path) const;

    // ---- Changes ----
    // unlink; the system's refusal gives its id.
    bool deleteFile(const std::string& path) const;
    // A symbolic link is unlinked, anything else removed as an empty folder.
    bool deleteFolder(const std::string& path) const;
    // 3003 when missing; else the folder and everything in it.
    bool deleteTree(const std::string& path) const;
    // 3003 when missing; a folder goes through deleteTree, a file through
    // deleteFile; true when the path no longer exists.
    bool deletePath(const std::string& path) const;
    // 'newName' with a "/" is the destination; otherwise it replaces the
    // last component of 'oldPath'. False (no id) when either is empty.
    bool rename(const std::string& newName, const std::string& oldPath) const;
    // Makes the folder and its missing parents, each new folder given its
    // parent's owner, group and permissions. An existing folder gives true;
    // a file in the way gives false with no id.
    [[nodiscard]] bool createFolders(const std::string& path) const;
    // Source missing: 3003. With 'overwrite' an existing destination goes
    // first; one still there gives 3012. The destination's folder chain is
    // made. Folders are copied with everything in them.
    bool copy(const std::string& source, const std::string& destination, bool overwrite) const;
    bool move(const std::string& source, const std::string& destination, bool overwrite) const;

    // ---- Symbolic links ----
    // A target that would resolve outside the sandbox gives 3000.
    bool createSymbolicLink(const std::string& target, const std::string& linkPath) const;
    // At most 1024 bytes of the link's text.
    bool readSymbolicLink(const std::string& path, std::string& target) const;
    // A link is replaced by its target (joined to the link's folder when
    // relative); any other path is normalised and each component missing as
    // spelled takes the spelling of an entry of its folder equal to it
    // ignoring ASCII case. False when no such entry exists.
    bool getCanonicalPath(std::string& path) const;

    // ---- Listings ----
    // An iterator past the folder's first entry (in 'first'); null when the
    // folder is missing, cannot be read (its id recorded) or is empty. Only
    // direct children are listed, "." and ".." never.
    std::unique_ptr<CTDirectoryIterator> openDirectory(const std::string& path, DirectoryEntry& first) const;
    // The roots: one, the sandbox, as a folder.
    std::unique_ptr<CTVolumeIterator> openVolumes(DirectoryEntry& first) const;

    // ---- Volume ----
    // Free and total bytes of the volume holding 'path' (statvfs, or the
    // test hook of VolumeSpace.h); both 0 and false when it cannot be queried.
    bool getVolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) const;
    bool getFreeSpace(const std::string& path, uint64_t& freeBytes) const;

    // ---- Backup exclusion ----
    // Kept in the extended attribute "user.zolvo.excludedFromBackup"; where
    // the file system refuses extended attributes, in a side table (the file
    // Library/.excludedFromBackup, one sandbox-relative path a line).
    bool setExcludedFromBackup(const std::string& path, bool excluded) const;
    bool isExcludedFromBackup(const std::string& path) const;

    // ---- URLs ----
    // "~" expands to the home folder and a relative path counts from the
    // root; then FileURL.h. pathToURL and pathToFileURL never fail for a
    // non-empty path.
    bool pathToURL(const std::string& path, std::string& url) const;
    bool pathToFileURL(const std::string& path, std::string& url) const;
    // False when nothing results (no id), or with 3000 when a decoded escape
    // is NUL.
    bool urlToPath(const std::string& url, std::string& path) const;
    bool urlToPathStrict(const std::string& url, std::string& path) const;

    // One step of path canonicalisation: removes the first ".", "name/.."
    // or empty component, or gives the path unchanged when none is left.
    // False for an empty path.
    static bool canonicalPathStep(const std::string& path, std::string& out);

private:
    // resolve, or 3000 and false.
    bool resolveOrFail(const std::string& path, std::string& out) const;
    // resolveOrFail, then lstat; 3003 when nothing is there.
    bool resolveExisting(const std::string& path, std::string& full, struct stat& status) const;
    // The errno's id into lastError; false.
    bool failWithErrno() const;
    bool fail(int32_t id) const;
    std::string expandTilde(const std::string& path) const;
    bool urlToPathWith(const std::string& url, bool strict, std::string& path) const;
    bool transfer(const std::string& source, const std::string& destination, bool overwrite, bool moving) const;

    std::string m_root;
    int m_useBrokerProcess;
    mutable std::atomic<int32_t> m_lastError { 0 };
};

// Open modes: a read or write bit; creation, truncation, positioning at the
// end and opening a new temporary name come only with the write bit.
namespace OpenMode {
constexpr uint32_t kRead = 0x01;
constexpr uint32_t kWrite = 0x02;
constexpr uint32_t kCreate = 0x10;
constexpr uint32_t kTruncate = 0x20;
// Leaves the system descriptor at the end after opening; the position the
// handle reads and writes at stays 0.
constexpr uint32_t kSeekToEnd = 0x40;
// Opens a new temporary name (makeTempName) in place of the path.
constexpr uint32_t kTempName = 0x80;
}

// True when a read or write bit is set, no bit outside 0xF3 is set, and any
// of the bits 0xF0 comes with the write bit.
bool isValidOpenMode(uint32_t mode);

} // namespace platform
