#pragma once
// An open file of the file manager. It keeps its own logical position and
// the file's length as last known (at open and after every write), and
// moves the system descriptor only when they part. Reads stop at the known
// length, so data another writer adds after the open is not seen. A write
// beyond the end first grows the file; the gap reads as zeros.
//
// The checked writes (writeChecked, appendChecked) go ahead only while the
// volume holding the file has more than a hundredth of its bytes free;
// otherwise they answer false, write nothing and set no error.
//
// Failures answer false and leave a file error id in lastError().

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class CTFileHandle {
public:
    // 'fd' is open on 'path'; 'size' is its length.
    CTFileHandle(int fd, std::string path, uint64_t size);
    // Closes; with deleteOnClose the file is removed (a failure is ignored).
    ~CTFileHandle();
    CTFileHandle(const CTFileHandle&) = delete;
    CTFileHandle& operator=(const CTFileHandle&) = delete;

    // The origins of seek.
    static constexpr int kFromStart = 1;
    static constexpr int kFromEnd = 2;

    uint64_t position() const { return m_position; }
    // The known length.
    uint64_t size() const { return m_size; }
    // Origin 1 counts from the start, 2 from the known length, any other
    // from the position. A target below 0 or beyond 2^64 - 1 gives 2038,
    // position 0 and false.
    bool seek(int64_t offset, int origin, uint64_t& newPosition);
    // At most 'length' bytes from the position; 'count' 0 at or beyond the
    // known length (still true).
    bool read(void* buffer, size_t length, size_t& count);
    const std::string& path() const { return m_path; }
    int32_t lastError() const { return m_lastError; }
    // Cuts the file at the position.
    bool truncate();
    bool writeChecked(const void* bytes, size_t length);
    // Writes the file's data to its device.
    bool flush();
    bool appendChecked(const void* bytes, size_t length);
    // At the position.
    bool write(const void* bytes, size_t length);
    // At the end of the file, whatever the position.
    bool append(const void* bytes, size_t length);
    void setDeleteOnClose(bool on) { m_deleteOnClose = on; }
    bool deleteOnClose() const { return m_deleteOnClose; }

private:
    bool seekHandle(uint64_t offset);
    bool volumeHasRoom() const;

    int m_fd;
    std::string m_path;
    bool m_deleteOnClose = false;
    uint64_t m_position = 0;
    uint64_t m_handleOffset;
    uint64_t m_size;
    int32_t m_lastError = 0;
};

} // namespace platform
