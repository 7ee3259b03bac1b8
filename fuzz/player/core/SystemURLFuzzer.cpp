// Arbitrary bytes as the text of a navigation the system opens: the first
// byte picks the content version, the rest is the text. What comes out is
// none or a URL holding nothing a URL cannot hold; content above version
// 14 keeps text that is a URL already, and text the escape leaves alone
// gives the same URL for old content.

#include "player/core/platform/SystemURL.h"
#include "player/core/urlvars/VariableUnescape.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int version = data[0] % 40;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::optional<std::string> url = coreplayer::systemURL(text, version);
    if (url) {
        if (!coreplayer::isURLText(*url))
            abort();
        for (const char c : *url) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte <= 0x20 || byte >= 0x7F)
                abort();
        }
    }
    const bool wellFormed = coreplayer::repairUTF8(text) == text;
    if (wellFormed && version > 14 && coreplayer::isURLText(text) && url != std::string(text))
        abort();
    if (wellFormed && coreplayer::percentEscaped(text) == text && coreplayer::systemURL(text, 14) != url)
        abort();
    return 0;
}
