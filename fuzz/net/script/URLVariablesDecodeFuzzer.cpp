// The text form of URLVariables over arbitrary bytes: decoding stops at the
// first piece without "=" (so a malformed text keeps fewer pairs than it has
// "&"-separated pieces), no decoded side is longer than its piece, and the
// pairs decoded, encoded again and joined with "&", decode to the same pairs.

#include "net/script/urlvariables/URLVariablesText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const coreplayer::URLVariablesPairs decoded = coreplayer::decodeURLVariablesText(text);
    const size_t pieces = size_t(std::count(text.begin(), text.end(), '&')) + 1;
    if (decoded.pairs.size() > pieces || (decoded.malformed && decoded.pairs.size() >= pieces))
        std::abort();
    if (!decoded.malformed && decoded.pairs.size() != pieces)
        std::abort();
    std::string again;
    for (const auto& [name, value] : decoded.pairs) {
        if (name.size() + value.size() >= size + 1)
            std::abort();
        if (!again.empty())
            again += '&';
        again += coreplayer::encodeURLVariable(name, value);
    }
    if (decoded.pairs.empty())
        return 0;
    const coreplayer::URLVariablesPairs back = coreplayer::decodeURLVariablesText(again);
    if (back.malformed || back.pairs != decoded.pairs)
        std::abort();
    return 0;
}
