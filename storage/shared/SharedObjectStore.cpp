/*
 * Finds or makes the folders that hold shared-object files and caches their paths. The main root
 * is settled in steps: create the base folder, look for a store folder in it, and only when none
 * is found make one with a random name. The cached path is set last, so a failed step leaves it
 * empty for another try.
 */
#include "storage/shared/SharedObjectStore.h"

#include "platform/security/SecureRandomSource.h"

#include <dirent.h>
#include <sys/stat.h>

namespace storage {

namespace {

// Length in UTF-16 units of a UTF-8 name.
size_t utf16Length(const std::string& name)
{
    size_t units = 0;
    for (unsigned char c : name) {
        // Counting the bytes that are not continuation bytes counts characters: C3 A9 gives 1, F0
        // 9F 98 80 gives 1 here and 1 more below.
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;   // a supplementary character takes two units
    }
    return units;
}

// The first entry in listing order that is a folder named with 8 units.
std::string firstStoreFolder(const std::string& root)
{
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || utf16Length(name) != 8)
            continue;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder.
        if (::stat((root + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string storeFolderName(const uint8_t random[8])
{
    std::string name;
    // The low five bits pick one of the 32 letters, each equally often over the 256 byte values:
    // 37 gives index 5, "F".
    for (int i = 0; i < 8; ++i)
        name += kStoreFolderAlphabet[random[i] & 31];
    return name;
}

const std::string& SharedObjectStore::legacyRoot()
{
    if (m_legacyRoot.empty())
        m_legacyRoot = m_files.documentsDirectory();
    return m_legacyRoot;
}

const std::string& SharedObjectStore::mainRoot()
{
    if (!m_mainRoot.empty())
        return m_mainRoot;
    const std::string base = m_files.documentsDirectory() + "/#SharedObjects";
    if (!m_files.createFolders(base))
        return m_mainRoot;
    std::string folder = firstStoreFolder(base);
    if (folder.empty()) {
        uint8_t random[8];
        auto source = SecureRandomSource::create();
        if (!source || source->fill(random, sizeof random) != SecureRandomSource::FillResult::Done)
            return m_mainRoot;
        folder = storeFolderName(random);
        if (!m_files.createFolders(base + "/" + folder))
            return m_mainRoot;
    }
    m_mainRoot = base + "/" + folder;
    return m_mainRoot;
}

} // namespace storage
