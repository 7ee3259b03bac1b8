#pragma once
// A byte queue kept in a temporary file: made with mkstemp in the temporary
// folder and unlinked at once, so nothing is left behind whatever happens
// to the process. Positions are 64-bit.

#include "net/bytestreams/ByteQueue.h"

#include <string>

namespace qnet {

class FileBackedByteStream final : public ByteQueue {
public:
    // 'folder' empty: $TMPDIR, else /tmp.
    explicit FileBackedByteStream(const std::string& folder = std::string());
    ~FileBackedByteStream() override;
    FileBackedByteStream(const FileBackedByteStream&) = delete;
    FileBackedByteStream& operator=(const FileBackedByteStream&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }

    [[nodiscard]] bool write(const void* bytes, uint32_t length) override;
    // Clamped to the write position; always true.
    bool skip(uint32_t count) override;
    bool isEmpty() const override { return m_readPosition >= m_writePosition; }
    // The low 32 bits of what lies between the positions.
    uint32_t available() const override { return uint32_t(m_writePosition - m_readPosition); }
    void setExpectedLength(uint32_t low, uint32_t high) override;
    int64_t expectedLength() const { return m_expectedLength; }
    int64_t totalWritten() const override { return m_writePosition; }
    uint32_t read(void* buffer, uint32_t length, bool peek) override;
    // Both positions 0 and the file truncated.
    void reset() override;
    // Ignored beyond the write position.
    void setReadPosition(int64_t position) override;
    int64_t getReadPosition() const override { return m_readPosition; }

private:
    int m_descriptor = -1;
    int64_t m_readPosition = 0;
    int64_t m_writePosition = 0;
    int64_t m_expectedLength = -1;
};

} // namespace qnet
