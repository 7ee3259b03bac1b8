#pragma once
// An extension package's descriptor, META-INF/QNE/extension.xml, read with
// libexpat (namespaces on, prefixes reported, no external entities).
// Elements are matched by local name wherever they occur; text counts only
// between a recognised element's start tag and the next end tag, and is
// taken as the parser delivers it: when it arrives in pieces (expat ends a
// piece at each line break) the last piece is kept, untrimmed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// A package file read whole: none for a missing or unreadable file, a
// directory, or one larger than base::kMaxBufferBytes.
std::optional<std::string> readPackageFile(const std::string& path);

// One platform entry of a descriptor.
struct CTExtensionPlatform {
    std::string platformName;
    std::optional<std::string> nativeLibrary;
    std::optional<std::string> initializerName;
    std::optional<std::string> finalizerName;
    bool extIsAppDeployed = false;
};

class CTExtensionDescriptor {
public:
    // None when the file cannot be read (or is a directory, or larger than
    // base::kMaxBufferBytes) or the document is not well formed.
    static std::optional<CTExtensionDescriptor> initWithContentsOfFile(const std::string& path);
    // The same for a document in memory; 'fileUrl' is recorded as given.
    static std::optional<CTExtensionDescriptor> parse(std::string_view text, std::string fileUrl);

    const std::string& namespaceURI() const { return m_namespaceURI; }
    const std::string& extensionId() const { return m_extensionId; }
    const std::string& versionNumber() const { return m_versionNumber; }
    const std::vector<CTExtensionPlatform>& platformInfoArray() const { return m_platforms; }
    const std::string& fileUrl() const { return m_fileUrl; }

private:
    struct Parser;
    std::string m_namespaceURI;
    std::string m_extensionId;
    std::string m_versionNumber;
    std::vector<CTExtensionPlatform> m_platforms;
    std::string m_fileUrl;
};

} // namespace services
