#pragma once
// The random-access byte stores of progressive playback: the downloaded (or
// local) bytes, written at the end by the intake and read, sought and
// re-read by the worker while it cuts the container into messages. Every
// operation runs under the store's recursive lock.
//
// Two parties share a store: the writer locks with savePosition false and
// always seeks to the end first; the reader locks with savePosition true,
// which puts it back where its last unlock left it (the first such lock
// records the position it finds).

#include <cstdint>
#include <mutex>

namespace media::stream {

class StreamDataSource {
public:
    // The origins of seek.
    static constexpr int kFromCurrent = 0;
    static constexpr int kFromStart = 1;
    static constexpr int kFromEnd = 2;

    virtual ~StreamDataSource() = default;

    void lock(bool savePosition);
    void unlock(bool savePosition);

    // True when the store is ready.
    virtual bool open() = 0;
    virtual bool seek(int64_t offset, int whence, int64_t& position) = 0;
    // Copies at most 'length' bytes from the position; a read at the end
    // copies nothing and still succeeds.
    virtual bool read(void* destination, uint32_t length, uint32_t& count) = 0;
    virtual bool write(const void* source, uint32_t length) = 0;
    virtual bool tell(int64_t& position) = 0;
    virtual bool length(int64_t& held) = 0;
    virtual bool isOpen() = 0;
    int64_t savedPosition() const { return m_savedPosition; }

protected:
    std::recursive_mutex m_lock;

private:
    int64_t m_savedPosition = -1;
};

// Holds a store locked for one scope.
class DataSourceLock {
public:
    DataSourceLock(StreamDataSource& source, bool savePosition)
        : m_source(source)
        , m_save(savePosition)
    {
        m_source.lock(m_save);
    }
    ~DataSourceLock() { m_source.unlock(m_save); }
    DataSourceLock(const DataSourceLock&) = delete;
    DataSourceLock& operator=(const DataSourceLock&) = delete;

private:
    StreamDataSource& m_source;
    bool m_save;
};

} // namespace media::stream
