#pragma once
// The runtime's own resource bundle: a folder installed beside the program
// ("QRI.bundle"; a run may name another), whose Versions/1.0/Resources
// folder holds the UI text file ContentUIText.xml and the localized
// strings files (<language>.lproj/<table>.strings).
//
// Localized files are looked up in the resources folder itself, then in
// the folder of each preferred language (language and script, "zh_Hans"),
// then in en.lproj. A strings file is parsed once and kept; one that is
// not found is searched again next time.

#include "player/vm/uitext/StringsFile.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace coreplayer::uitext {

// The bundle folder the runtime reads (process-wide): the one set, else
// QRI.bundle beside the program when it exists, else none ("").
void setRuntimeBundleFolder(std::optional<std::string> folder);
std::string runtimeBundleFolder();

class RuntimeBundle {
public:
    // 'bundleFolder' empty: no bundle, every lookup finds nothing.
    explicit RuntimeBundle(const std::string& bundleFolder);

    const std::string& resourcePath() const { return m_resourcePath; }
    // 'languages': ';'-separated tags, most preferred first.
    std::optional<std::string> pathForLocalizedResource(const std::string& name, const std::string& languages) const;
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type, const std::string& languages) const
    {
        return pathForLocalizedResource(name + "." + type, languages);
    }
    // The entry of 'key' in the table ("Localizable" when empty), else the
    // default when not empty, else the key.
    std::u16string localizedString(const std::u16string& key, const std::u16string& value, const std::string& table,
                                   const std::string& languages);

private:
    std::string m_resourcePath;
    std::map<std::string, StringTable> m_cache;
};

} // namespace coreplayer::uitext
