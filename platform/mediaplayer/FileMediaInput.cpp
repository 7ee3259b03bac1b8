/*
 * Opens a regular local file with its size and serves reads and seeks from it through stdio.
 */
#include "platform/mediaplayer/MediaInput.h"

#include <sys/stat.h>

namespace platform {

std::unique_ptr<FileMediaInput> FileMediaInput::open(const std::string& path)
{
    // Checked before opening, because fopen() can succeed on a directory and can block on a pipe.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::unique_ptr<FileMediaInput>(new FileMediaInput(file, int64_t(info.st_size)));
}

FileMediaInput::~FileMediaInput() { std::fclose(m_file); }

int64_t FileMediaInput::read(uint8_t* buffer, int64_t length)
{
    if (length <= 0)
        return 0;
    const size_t got = std::fread(buffer, 1, size_t(length), m_file);
    // Bytes read before an error are still returned; only an empty read reports it.
    if (got == 0 && std::ferror(m_file))
        return -1;
    return int64_t(got);
}

bool FileMediaInput::seek(int64_t position)
{
    // Seeking past the end succeeds, and the next read returns 0.
    return position >= 0 && ::fseeko(m_file, off_t(position), SEEK_SET) == 0;
}

} // namespace platform
