#pragma once
// An open file of the sandboxed file manager. Writes and appends are
// space-guarded: they run only while the volume's free bytes exceed one
// hundredth of its total, and write nothing (returning 0) otherwise or when
// the volume cannot be queried.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class PlatformFile {
public:
    PlatformFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) { }
    ~PlatformFile() { close(); }
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    // Reads up to 'length' bytes; false on a system error. 'got' < length
    // only at the end of the file.
    [[nodiscard]] bool read(void* buffer, size_t length, size_t& got);
    // Bytes written (0 on refusal or error).
    size_t write(const void* data, size_t length);
    // Writes at the end of the file whatever the position.
    size_t append(const void* data, size_t length);
    // Size in bytes, -1 on error.
    int64_t size() const;
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

    // The guard's rule: free > total / 100, as doubles.
    static bool hasRoomToWrite(uint64_t freeBytes, uint64_t totalBytes);

private:
    size_t writeAll(const void* data, size_t length);
    bool volumeAllowsWrite() const;

    int m_fd;
    std::string m_path;
};

} // namespace platform
