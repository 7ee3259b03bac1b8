/*
 * Walks an open folder stream, or a list of one root, filling one DirectoryEntry per call. The
 * folder iterator owns its stream and closes it on destruction, so it must be given a non-null
 * one.
 */
#include "platform/files/DirectoryIterator.h"

#include <cstring>
#include <sys/stat.h>

namespace platform {

CTDirectoryIterator::CTDirectoryIterator(DIR* stream, std::string rootPath)
    : m_stream(stream)
    , m_rootPath(std::move(rootPath))
{
}

CTDirectoryIterator::~CTDirectoryIterator()
{
    closedir(m_stream);
}

bool CTDirectoryIterator::next(DirectoryEntry& entry)
{
    while (dirent* found = readdir(m_stream)) {
        if (!std::strcmp(found->d_name, ".") || !std::strcmp(found->d_name, ".."))
            continue;
        entry.name = found->d_name;
        struct stat status;
        // d_name is a bare name, so the folder is put in front of it. A link to a folder lists as
        // a folder.
        entry.isDirectory = stat((m_rootPath + "/" + entry.name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        return true;
    }
    return false;
}

bool CTVolumeIterator::next(DirectoryEntry& entry)
{
    if (m_given)
        return false;
    m_given = true;
    entry.isDirectory = true;
    entry.name = m_root;
    return true;
}

} // namespace platform
