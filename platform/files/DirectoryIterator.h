#pragma once
// Listings of the file manager: a folder's direct children, and the list of
// roots. Closing is deleting.

#include "platform/files/CTFileManager.h"

#include <dirent.h>
#include <string>

namespace platform {

class CTDirectoryIterator {
public:
    // Takes the open stream; 'rootPath' is the folder it lists.
    CTDirectoryIterator(DIR* stream, std::string rootPath);
    ~CTDirectoryIterator();
    CTDirectoryIterator(const CTDirectoryIterator&) = delete;
    CTDirectoryIterator& operator=(const CTDirectoryIterator&) = delete;

    // The next entry; false at the end. An entry that vanished lists as not
    // a folder.
    bool next(DirectoryEntry& entry);

private:
    DIR* m_stream;
    std::string m_rootPath;
};

class CTVolumeIterator {
public:
    explicit CTVolumeIterator(std::string root) : m_root(std::move(root)) { }
    // The single root first, then the end.
    bool next(DirectoryEntry& entry);

private:
    std::string m_root;
    bool m_given = false;
};

} // namespace platform
