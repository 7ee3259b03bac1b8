// URL-encoded variables: the first byte picks the version and the switches,
// the rest is the text. Every pair must come out as well-formed UTF-8 with
// a non-empty name; the single-character unescaper must always advance.

#include "player/core/urlvars/URLVariables.h"
#include "player/core/urlvars/VariableUnescape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace coreplayer;

namespace {

class CheckingSink final : public URLVariablesSink {
public:
    void variable(const std::string& name, const std::string& value) override
    {
        if (name.empty() || repairUTF8(name) != name || repairUTF8(value) != value)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint8_t mode = data[0];
    // An exact-size copy, so reading past the end is caught.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    URLVariablesOptions options;
    options.version = 4 + (mode & 7);
    options.codePage = mode & 8;
    options.scanOnlyWhenEscaped = mode & 16;
    options.escapesInCodePage = mode & 32;
    options.stopAtHash = mode & 64;
    CheckingSink sink;
    decodeURLVariablePairs(text, options, sink);
    hasClickTag(text);

    UnescapeOptions unescape;
    unescape.version = options.version;
    unescape.codePage = options.codePage;
    unescape.codePageRuns = options.escapesInCodePage;
    unescape.keepSpecials = mode & 128;
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
        size_t next = unescapeVariableChar(text, pos, out, unescape);
        if (next <= pos || next > text.size())
            std::abort();
        pos = next;
    }
    return 0;
}
