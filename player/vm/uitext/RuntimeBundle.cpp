/*
 * Finds resource files on disk and answers localized text by key. The bundle folder is
 * process-wide state behind a mutex: a chosen folder wins over the one beside the program. A
 * RuntimeBundle works out its resources path once, at construction, so choosing another folder
 * later does not move an existing object. localizedString runs the path search, decodes and parses
 * the file, and keeps the table in the object for later keys.
 */
#include "player/vm/uitext/RuntimeBundle.h"

#include "platform/utilities/LanguageTag.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace coreplayer::uitext {

namespace {

std::mutex& folderLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<std::string>& chosenFolder()
{
    static std::optional<std::string> folder;
    return folder;
}

bool exists(const std::string& path)
{
    // With the error_code overload a failed query does not throw; the path then counts as absent.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

} // namespace

void setRuntimeBundleFolder(std::optional<std::string> folder)
{
    std::lock_guard<std::mutex> hold(folderLock());
    chosenFolder() = std::move(folder);
}

std::string runtimeBundleFolder()
{
    {
        // The lock covers only the read of the choice and is released before the file system is
        // asked.
        std::lock_guard<std::mutex> hold(folderLock());
        if (chosenFolder())
            return *chosenFolder();
    }
    std::error_code ignored;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (ignored)
        return {};
    const std::string beside = (program.parent_path() / "QRI.bundle").string();
    return exists(beside) ? beside : std::string();
}

RuntimeBundle::RuntimeBundle(const std::string& bundleFolder)
{
    if (!bundleFolder.empty())
        m_resourcePath = bundleFolder + "/Versions/1.0/Resources";
}

std::optional<std::string> RuntimeBundle::pathForLocalizedResource(const std::string& name, const std::string& languages) const
{
    if (m_resourcePath.empty() || name.empty())
        return std::nullopt;
    const std::string plain = m_resourcePath + "/" + name;
    // An unlocalized file directly in the resources folder wins over every language folder.
    if (exists(plain))
        return plain;
    for (size_t start = 0; start <= languages.size();) {
        // For "fr;de" the first pass takes units 0 to 2 and start becomes 3. The second finds no
        // ';', so min turns npos into 5, and start 6 ends the loop.
        const size_t end = std::min(languages.find(';', start), languages.size());
        const std::string entry = languages.substr(start, end - start);
        start = end + 1;
        platform::LanguageTag tag;
        if (entry.empty() || !tag.parse(entry.c_str()))
            continue;
        base::ZolvoString folder;
        platform::formatLanguageScript(folder, tag, "_");
        const std::string path = m_resourcePath + "/" + folder.c_str() + ".lproj/" + name;
        if (exists(path))
            return path;
    }
    const std::string english = m_resourcePath + "/en.lproj/" + name;
    if (exists(english))
        return english;
    return std::nullopt;
}

std::u16string RuntimeBundle::localizedString(const std::u16string& key, const std::u16string& value, const std::string& table,
                                              const std::string& languages)
{
    const std::string file = (table.empty() ? std::string("Localizable") : table) + ".strings";
    auto cached = m_cache.find(file);
    if (cached == m_cache.end()) {
        if (std::optional<std::string> path = pathForLocalizedResource(file, languages)) {
            std::ifstream in(*path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that does not parse leaves no cache entry, so the next call reads it again.
            if (std::optional<StringTable> parsed = parseStringsFile(decodeText(bytes)))
                cached = m_cache.emplace(file, std::move(*parsed)).first;
        }
    }
    if (cached != m_cache.end()) {
        auto entry = cached->second.find(key);
        if (entry != cached->second.end())
            return entry->second;
    }
    return value.empty() ? key : value;
}

} // namespace coreplayer::uitext
