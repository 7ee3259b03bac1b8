// The backup-exclusion flag: an extended attribute, or a line of the side
// table where the file system refuses extended attributes on the path.

#include "platform/files/CTFileManager.h"

#include "platform/files/FileErrors.h"
#include "platform/files/FileURL.h"

#include <cerrno>
#include <fstream>
#include <cstdio>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* kBackupAttribute = "user.zolvo.excludedFromBackup";

bool refusesAttributes(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

// The side table's lines: sandbox-relative paths, escaped so that any byte
// of a name (a line feed too) survives.
class SideTable {
public:
    explicit SideTable(const CTFileManager& files)
        : m_file(files.root() + "/Library/.excludedFromBackup")
    {
        std::ifstream in(m_file);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                m_lines.push_back(line);
    }
    bool contains(const std::string& key) const
    {
        for (const std::string& line : m_lines)
            if (line == key)
                return true;
        return false;
    }
    bool set(const std::string& key, bool on)
    {
        std::vector<std::string> kept;
        for (std::string& line : m_lines)
            if (line != key)
                kept.push_back(std::move(line));
        if (on)
            kept.push_back(key);
        m_lines = std::move(kept);
        std::string temporary = m_file + ".new";
        {
            std::ofstream out(temporary, std::ios::trunc);
            for (const std::string& line : m_lines)
                out << line << '\n';
            if (!out.flush())
                return false;
        }
        return std::rename(temporary.c_str(), m_file.c_str()) == 0;
    }

private:
    std::string m_file;
    std::vector<std::string> m_lines;
};

std::string tableKey(const CTFileManager& files, const std::string& full)
{
    // The URL escaping of the path below the root, without its scheme.
    return pathToURL(full.substr(files.root().size())).substr(7);
}

} // namespace

bool CTFileManager::setExcludedFromBackup(const std::string& path, bool excluded) const
{
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    if (access(full.c_str(), F_OK) != 0)
        return fail(kFileDoesNotExist);
    int result = excluded ? setxattr(full.c_str(), kBackupAttribute, "1", 1, 0) : removexattr(full.c_str(), kBackupAttribute);
    if (result == 0 || (!excluded && errno == ENODATA)) {
        SideTable table(*this);
        // A flag once kept in the table (the file was elsewhere) goes with it.
        return !table.contains(tableKey(*this, full)) || table.set(tableKey(*this, full), false) || fail(kFileIOError);
    }
    if (!refusesAttributes(errno))
        return failWithErrno();
    SideTable table(*this);
    return table.set(tableKey(*this, full), excluded) || fail(kFileIOError);
}

bool CTFileManager::isExcludedFromBackup(const std::string& path) const
{
    std::string full;
    if (!resolve(path, full))
        return false;
    char value[8];
    ssize_t length = getxattr(full.c_str(), kBackupAttribute, value, sizeof value);
    if (length > 0)
        return value[0] == '1';
    return SideTable(*this).contains(tableKey(*this, full));
}

} // namespace platform
