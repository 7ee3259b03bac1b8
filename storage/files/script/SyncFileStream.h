#pragma once
// A file stream whose every call does its file work at once, on the main
// thread. Small reads and writes go through one 4096-byte buffer kept in
// line with the file's 4096-byte blocks; a request above 4096 bytes goes
// straight to the file. The buffer is either a read cache (bytes of the
// file from position - index up to its end) or a write-behind buffer
// (index bytes not yet written, room up to its end); a partly filled write
// buffer is written when the flush message it posted runs, when it fills,
// or on a seek, a truncate, a read or close.
//
// What was written goes to the device (fsync) once a script turn, when the
// flush message any write posts runs, and on close; a buffer written
// because it filled, or before a seek, a read or a truncate, is only handed
// to the system, so that a stream of small writes runs at the disk's speed.
//
// A flush that fails inside the posted message has no caller to raise in:
// its error id is kept and raised by the stream's next call instead.

#include "storage/files/script/FileStreamBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class CTFileHandle;
class CTFileManager;
}

namespace coreplayer {

class SyncFileStream final : public FileStreamBase {
public:
    static constexpr uint32_t kBufferSize = 4096;

    SyncFileStream(CorePlayer* player, qorex::OxmCore* core, qorex::FileStreamObject* owner, uint32_t mode);
    ~SyncFileStream() override;

    // Opens 'path' with the stream's mode, its missing parent folders made
    // first when it writes; in append mode the position is the file's end.
    // False with the layer's error id in 'error'.
    bool open(const platform::CTFileManager& files, const std::string& path, int32_t& error);

    // The bytes from the position to the known length, at most 2^32 - 1.
    uint32_t available() override;
    // EOFError 2030 when fewer than 'count' bytes are available.
    void read(void* destination, uint32_t count) override;
    // IOError with the file's error id when a write fails.
    void write(const void* source, uint32_t count) override;
    uint64_t position() override;
    // IllegalOperationError 2037 in append mode.
    void seek(uint64_t position) override;
    void truncate() override;
    void close() override;

    // The posted flush message's work.
    void runFlushMessage();

private:
    void closeQuietly() override;
    // Writes the write buffer; false with the file's error id.
    bool flushBuffer(int32_t& error);
    // flushBuffer, raising IOError.
    void flush();
    // Asks the system to put what was written on the device.
    bool syncToDevice(int32_t& error);
    // The error a failed flush message left, raised once.
    void raiseDeferredError();
    // Moves the handle to 'offset'; IOError with the file's error id.
    void seekHandle(uint64_t offset);
    void postFlush();

    std::unique_ptr<platform::CTFileHandle> m_handle;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_position = 0;
    uint64_t m_length = 0;
    uint32_t m_bufferIndex = 0;
    uint32_t m_bufferEnd = 0;
    bool m_dirty = false;
    bool m_flushPending = false;
    // Bytes went to the file since the last sync.
    bool m_unsynced = false;
    int32_t m_deferredError = 0;
};

} // namespace coreplayer
