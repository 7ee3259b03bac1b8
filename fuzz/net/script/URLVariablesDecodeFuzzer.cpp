// The text form of URLVariables over arbitrary bytes: decoding stops at the
// first piece without "=" (so a malformed text keeps fewer pairs than it has
// "&"-separated pieces), under every code-page rule; in UTF-8 no decoded
// side is longer than its piece, and the pairs decoded, encoded again and
// joined with "&", decode to the same pairs. Read in the system code page
// (run by run before version 10, whole from 10 on) the pairs are encoded
// again too, with no round trip held of that: a zero byte ends a code-page
// text.

#include "net/script/urlvariables/URLVariablesText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Aborts unless the pair count fits the text's pieces.
void checkPieces(std::string_view text, const coreplayer::URLVariablesPairs& decoded)
{
    const size_t pieces = size_t(std::count(text.begin(), text.end(), '&')) + 1;
    if (decoded.pairs.size() > pieces || (decoded.malformed && decoded.pairs.size() >= pieces))
        std::abort();
    if (!decoded.malformed && decoded.pairs.size() != pieces)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const coreplayer::CodePageRule rule : {coreplayer::CodePageRule {true, 9}, coreplayer::CodePageRule {true, 10}}) {
        const coreplayer::URLVariablesPairs read = coreplayer::decodeURLVariablesText(text, rule);
        checkPieces(text, read);
        for (const auto& [name, value] : read.pairs)
            coreplayer::encodeURLVariable(name, value, rule);
    }
    const coreplayer::URLVariablesPairs decoded = coreplayer::decodeURLVariablesText(text);
    checkPieces(text, decoded);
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
