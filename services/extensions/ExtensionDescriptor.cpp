// The extension descriptor reader (ExtensionDescriptor.h).

#include "services/extensions/ExtensionDescriptor.h"

#include "base/BufferLimits.h"

#include <expat.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace services {

namespace {

// Expat joins a namespace URI, the local name and the prefix with this.
constexpr char kSeparator = '\x01';

// The local name of a name as expat reports it with namespaces on.
std::string_view localName(const char* name)
{
    // With namespaces on, a name comes as a bare "id", as URI, separator and local name, or as
    // those with a separator and the prefix after them. Both of the longer forms must give the
    // middle part.
    std::string_view text(name);
    const size_t start = text.find(kSeparator);
    if (start == std::string_view::npos)
        return text;
    // Cuts the URI and its separator; the second search then cuts the prefix if there is one. For
    // "U", separator, "platform", separator, "p" this leaves "p" out and answers "platform".
    text.remove_prefix(start + 1);
    return text.substr(0, text.find(kSeparator));
}

// Empty for a name in no namespace. Like localName, the result is a view into expat's string, so
// it has to be copied to outlive the callback.
std::string_view namespaceOf(const char* name)
{
    std::string_view text(name);
    const size_t end = text.find(kSeparator);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end);
}

} // namespace

std::optional<std::string> readPackageFile(const std::string& path)
{
    struct stat info {};
    // The size is tested before anything is read, so an oversized file costs no memory. stat
    // follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || uint64_t(info.st_size) > base::kMaxBufferBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty string, which callers can tell from none.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The state of one parse. Expat calls the static functions with this object as user data. An
// engaged currentPlatform means a platform element is open, and only then are its child elements
// recorded.
struct CTExtensionDescriptor::Parser {
    explicit Parser(CTExtensionDescriptor& d) : descriptor(d) { }

    static void start(void* data, const char* name, const char** attributes)
    {
        auto* self = static_cast<Parser*>(data);
        const std::string_view local = localName(name);
        // Set for unrecognised elements too, so their text is not credited to the parent. In
        // <id>a<b>x</b>c</id> the id stays "a": "x" belongs to b, and "c" comes after an end tag
        // cleared the name.
        self->currentElement = std::string(local);
        if (local == "extension") {
            self->descriptor.m_namespaceURI = std::string(namespaceOf(name));
        } else if (local == "platforms") {
            // A further platforms element discards the entries gathered so far, so the entries
            // under the last one count.
            self->descriptor.m_platforms.clear();
        } else if (local == "platform") {
            CTExtensionPlatform entry;
            // Expat gives the attributes as name and value pairs ended by a null name, hence the
            // step of two. Only a "name" attribute in no namespace counts; without one
            // platformName stays empty and the entry matches neither a real platform name nor
            // "default".
            for (const char** a = attributes; a && a[0]; a += 2) {
                if (localName(a[0]) == "name" && namespaceOf(a[0]).empty())
                    entry.platformName = a[1];
            }
            self->currentPlatform = std::move(entry);
        } else if (local == "applicationDeployment" && self->currentPlatform) {
            // Both deployment elements set the same flag, so the later one in an entry decides;
            // with neither, the flag stays false.
            self->currentPlatform->extIsAppDeployed = true;
        } else if (local == "deviceDeployment" && self->currentPlatform) {
            self->currentPlatform->extIsAppDeployed = false;
        }
    }

    static void end(void* data, const char* name)
    {
        auto* self = static_cast<Parser*>(data);
        // An entry joins the list only at its end tag, once its children have been read. The reset
        // is needed because moving the value out leaves the optional engaged, and later elements
        // would be taken as part of a platform.
        if (localName(name) == "platform" && self->currentPlatform) {
            self->descriptor.m_platforms.push_back(std::move(*self->currentPlatform));
            self->currentPlatform.reset();
        }
        self->currentElement.clear();
    }

    // Each piece replaces the one before: the last piece of a text counts.
    static void text(void* data, const char* bytes, int length)
    {
        auto* self = static_cast<Parser*>(data);
        const std::string piece(bytes, size_t(length));
        const std::string& element = self->currentElement;
        CTExtensionDescriptor& d = self->descriptor;
        // The id and version are taken inside a platform element as well; the names after the
        // currentPlatform test are dropped outside one.
        if (element == "id")
            d.m_extensionId = piece;
        else if (element == "versionNumber")
            d.m_versionNumber = piece;
        else if (!self->currentPlatform)
            return;
        else if (element == "nativeLibrary")
            self->currentPlatform->nativeLibrary = piece;
        else if (element == "initializer")
            self->currentPlatform->initializerName = piece;
        else if (element == "finalizer")
            self->currentPlatform->finalizerName = piece;
    }

    CTExtensionDescriptor& descriptor;
    std::string currentElement;
    std::optional<CTExtensionPlatform> currentPlatform;
};

std::optional<CTExtensionDescriptor> CTExtensionDescriptor::parse(std::string_view text, std::string fileUrl)
{
    // initWithContentsOfFile has already applied this limit to the file, so the test matters to
    // callers that bring their own text.
    if (text.size() > base::kMaxBufferBytes)
        return std::nullopt;
    // The deleter frees the expat parser on every return below. A null encoding leaves expat to
    // work it out from the document.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> xml(XML_ParserCreateNS(nullptr, kSeparator), &XML_ParserFree);
    if (!xml)
        return std::nullopt;
    CTExtensionDescriptor descriptor;
    descriptor.m_fileUrl = std::move(fileUrl);
    Parser parser(descriptor);
    // Makes expat add the prefix as a third part of a prefixed name, which is why localName cuts
    // at a second separator.
    XML_SetReturnNSTriplet(xml.get(), 1);
    XML_SetParamEntityParsing(xml.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The callbacks cast this pointer back to Parser without a null test, so it has to be set
    // before XML_Parse.
    XML_SetUserData(xml.get(), &parser);
    XML_SetElementHandler(xml.get(), &Parser::start, &Parser::end);
    XML_SetCharacterDataHandler(xml.get(), &Parser::text);
    // The whole document goes in as the final piece, so a truncated or empty text is an error
    // here. Callbacks may have filled part of the descriptor by then; it is dropped rather than
    // returned.
    if (XML_Parse(xml.get(), text.data(), int(text.size()), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;
    return descriptor;
}

std::optional<CTExtensionDescriptor> CTExtensionDescriptor::initWithContentsOfFile(const std::string& path)
{
    std::optional<std::string> bytes = readPackageFile(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes, "file://" + path);
}

} // namespace services
