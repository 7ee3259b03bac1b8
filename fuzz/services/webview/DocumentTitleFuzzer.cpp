// Fetched bytes of any kind: the title scan answers well-formed UTF-8 with
// no leading, trailing or doubled ASCII white space, and no longer than
// three bytes per input byte (a replacement character for each).

#include "services/webview/DocumentTitle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool wellFormedUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        if (length == 0 || lead > 0xf4 || text.size() - i < length)
            return false;
        uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (size_t k = 1; k < length; ++k) {
            const uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code == 0)
            return false;
        i += length;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string title = coreplayer::documentTitle(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!wellFormedUtf8(title) || title.size() > 3 * size)
        std::abort();
    if (!title.empty() && (isSpace(title.front()) || isSpace(title.back())))
        std::abort();
    for (size_t i = 1; i < title.size(); ++i)
        if (isSpace(title[i]) && (title[i] != ' ' || title[i - 1] == ' '))
            std::abort();
    return 0;
}
