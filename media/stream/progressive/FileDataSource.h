#pragma once
// A store in a temporary file of the player's file manager (removed when
// closed). Its checked writes refuse while the file's volume has a
// hundredth of its space free or less. The networking streams use it too,
// as a disk-backed byte buffer (reset starts a fresh file).

#include "media/stream/progressive/StreamDataSource.h"

#include <memory>
#include <string>

namespace platform {
class CTFileHandle;
class CTFileManager;
} // namespace platform

namespace media::stream {

class FileDataSource : public StreamDataSource {
public:
    explicit FileDataSource(const platform::CTFileManager& files);
    ~FileDataSource() override;

    bool open() override;
    bool seek(int64_t offset, int whence, int64_t& position) override;
    bool read(void* destination, uint32_t length, uint32_t& count) override;
    bool write(const void* source, uint32_t length) override;
    bool tell(int64_t& position) override;
    bool length(int64_t& held) override;
    bool isOpen() override;
    // Closes the file and opens a fresh one; true without a file.
    bool reset();

protected:
    const platform::CTFileManager& m_files;
    std::unique_ptr<platform::CTFileHandle> m_file;
};

// An existing local file, read only.
class LocalFileDataSource final : public FileDataSource {
public:
    LocalFileDataSource(const platform::CTFileManager& files, std::string path);
    bool open() override;
    bool write(const void*, uint32_t) override { return false; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace media::stream
