// Arbitrary bytes through the extension descriptor reader: it gives a
// descriptor or none, and what it read never holds more than the input.

#include "services/extensions/ExtensionDescriptor.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<services::CTExtensionDescriptor> d = services::CTExtensionDescriptor::parse(text, "file:///fuzz/extension.xml");
    if (!d)
        return 0;
    if (d->fileUrl() != "file:///fuzz/extension.xml")
        abort();
    // Texts are pieces of the document (or of its internal entities, which
    // the parser bounds); the platform list holds at most one entry per
    // "platform" start tag, each at least nine bytes.
    if (d->platformInfoArray().size() > size / 9 + 1)
        abort();
    return 0;
}
