/*
 * Puts a file handle from the file manager behind the data source interface. open has to supply
 * the handle; until then seek, read, write, tell and length report failure. Methods take the
 * source's recursive lock, which is what lets reset call open while already holding it.
 */
#include "media/stream/progressive/FileDataSource.h"

#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"

namespace media::stream {

FileDataSource::FileDataSource(const platform::CTFileManager& files)
    : m_files(files)
{
}

FileDataSource::~FileDataSource()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_file.reset();
}

bool FileDataSource::open()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_file = m_files.openTemporaryFile();
    return m_file != nullptr;
}

bool FileDataSource::seek(int64_t offset, int whence, int64_t& position)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_file) {
        position = -1;
        return false;
    }
    // The handle's origins are these: 1 start, 2 end, any other current.
    uint64_t now = 0;
    bool done = m_file->seek(offset, whence, now);
    // Taken from the handle whether or not the seek worked, so the caller learns where the file
    // really stands.
    position = int64_t(m_file->position());
    return done;
}

bool FileDataSource::read(void* destination, uint32_t length, uint32_t& count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Zeroed before the check, so a caller that looks only at the count sees no bytes when there
    // is no file.
    count = 0;
    if (!m_file)
        return false;
    size_t got = 0;
    bool done = m_file->read(destination, length, got);
    count = uint32_t(got);
    return done;
}

bool FileDataSource::write(const void* source, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_file && m_file->writeChecked(source, length);
}

bool FileDataSource::tell(int64_t& position)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_file) {
        position = -1;
        return false;
    }
    position = int64_t(m_file->position());
    return true;
}

bool FileDataSource::length(int64_t& held)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    held = m_file ? int64_t(m_file->size()) : 0;
    return m_file != nullptr;
}

bool FileDataSource::isOpen()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_file != nullptr;
}

// open is virtual: a local file is opened again by its path, the base class gets a new temporary
// file. The old handle goes first, so if opening fails the source is left closed and the result is
// false.
bool FileDataSource::reset()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_file)
        return true;
    m_file.reset();
    return open();
}

LocalFileDataSource::LocalFileDataSource(const platform::CTFileManager& files, std::string path)
    : FileDataSource(files)
    , m_path(std::move(path))
{
}

bool LocalFileDataSource::open()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_file = m_files.openForReading(m_path);
    return m_file != nullptr;
}

} // namespace media::stream
