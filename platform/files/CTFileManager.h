#pragma once
// The platform file manager over POSIX, confined to a sandbox directory given
// at construction. The sandbox has the phone application's layout:
//   <root>/bundle                          the application bundle (read-only by use)
//   <root>/Documents, Documents/Logs       user documents and the log folder
//   <root>/Library/Application Support
//   <root>/Library/Caches, <root>/Desktop
//   <root>/tmp, tmp/.mirel/Zolvo_Player      temporary files, the runtime's own
// Every path is normalised lexically (".", ".." and repeated "/" removed; a
// relative path counts from the root) and refused unless it lies inside the
// root. Symbolic links are not resolved. One object may serve several
// threads: it keeps no state beyond its root.

#include "platform/files/PlatformFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class CTFileManager {
public:
    // 'root' must be an absolute path; it is normalised. 'useBrokerProcess'
    // is kept for callers that ask (files are never brokered here).
    explicit CTFileManager(const std::string& root, int useBrokerProcess = 0);

    const std::string& root() const { return m_root; }
    int useBrokerProcess() const { return m_useBrokerProcess; }
    std::string bundleDirectory() const { return m_root + "/bundle"; }
    std::string documentsDirectory() const { return m_root + "/Documents"; }
    std::string applicationSupportDirectory() const { return m_root + "/Library/Application Support"; }
    std::string temporaryDirectory() const { return m_root + "/tmp"; }
    std::string cachesDirectory() const { return m_root + "/Library/Caches"; }
    std::string desktopDirectory() const { return m_root + "/Desktop"; }
    // Not made by createLayout.
    std::string runtimeTemporaryDirectory() const { return temporaryDirectory() + "/.mirel/Zolvo_Player"; }

    // A new empty file (mkstemp) or folder (mkdtemp) named "ZolvoTmp.XXXXXX"
    // in 'folder' (the temporary directory when empty), mode 0644 or 0755.
    // 0 with its path in 'out', or the file error id (2038 when the system
    // refuses; 3000 for a folder outside the sandbox).
    [[nodiscard]] int32_t createTempFile(std::string& out, const std::string& folder = std::string()) const;
    [[nodiscard]] int32_t createTempFolder(std::string& out, const std::string& folder = std::string()) const;

    // Makes the directories of the layout (bundle, Documents, Library/
    // Application Support, Library/Caches, Desktop, tmp) when missing.
    [[nodiscard]] bool createLayout() const;
    // Documents/Logs, made when missing; false when it cannot be made.
    [[nodiscard]] bool logsFolder(std::string& out) const;

    // The normalised absolute form of 'path' when it lies inside the root.
    [[nodiscard]] bool resolve(const std::string& path, std::string& out) const;
    // The path an application URL names: "app:/x" in the bundle and
    // "app-storage:/x" in Application Support ("%XX" decoded, "//localhost/"
    // after the colon allowed). False for other URLs, a zero byte or a path
    // outside the sandbox.
    [[nodiscard]] bool urlToPath(const std::string& url, std::string& out) const;

    // Null when the path is outside the sandbox, the mode is invalid
    // (isValidOpenMode) or the system refuses.
    std::unique_ptr<PlatformFile> open(const std::string& path, uint32_t mode) const;
    bool exists(const std::string& path) const;
    // Makes the directory and any missing parents.
    [[nodiscard]] bool createDirectories(const std::string& path) const;
    bool removeFile(const std::string& path) const;

    // Free and total bytes of the volume holding 'path' (statvfs); both 0 and
    // false when it cannot be queried.
    bool volumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) const;

    // One step of path canonicalisation: removes the first ".", "name/.."
    // or empty component, or gives the path unchanged when none is left.
    // False for an empty path.
    static bool canonicalPathStep(const std::string& path, std::string& out);

private:
    std::string m_root;
    int m_useBrokerProcess;
};

// Open modes: a read or write bit; creation, truncation, appending and
// exclusive creation come only with the write bit.
namespace OpenMode {
constexpr uint32_t kRead = 0x01;
constexpr uint32_t kWrite = 0x02;
constexpr uint32_t kCreate = 0x10;
constexpr uint32_t kTruncate = 0x20;
constexpr uint32_t kAppend = 0x40;
constexpr uint32_t kExclusive = 0x80;
}

// True when a read or write bit is set, no bit outside 0xF3 is set, and any
// of the bits 0xF0 comes with the write bit.
bool isValidOpenMode(uint32_t mode);

} // namespace platform
