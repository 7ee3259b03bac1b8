// Both XML tokenizers over the same input: each byte becomes one UTF-16
// unit of the same value, so the two forms see the same structure and must
// give the same results, kinds, flags, attribute counts and, for what
// neither decodes (declarations, DOCTYPEs, CDATA sections), the same
// texts; a UTF-16 token's place must lie inside the input, and every call
// must make progress. The first byte picks the version (5 to 12), the
// code-page, white-space and condensing flags; the rest is the document.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/formats/XMLTokenizer.h"
#include "legacy/formats/XMLTokenizer16.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::u16string widen(const std::string& bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += char16_t(uint8_t(c));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int32_t version = 5 + (data[0] & 7);
    const bool codePage = data[0] & 8;
    const bool skipWhite = data[0] & 16;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string widened = widen(input);

    legacy::XMLTokenizer t8;
    t8.setInput(input, version, codePage, skipWhite);
    t8.setCondenseWhite(data[0] & 32);
    legacy::XMLTokenizer16 t16;
    t16.setInput(widened.data(), widened.size(), version, codePage, skipWhite);
    legacy::XMLToken token8;
    legacy::XMLToken16 token16;
    for (size_t n = 0;; ++n) {
        // Every token but a trailing empty text takes at least one byte.
        fuzz::fuzzCheck(n <= input.size() + 1);
        const legacy::XMLResult r8 = t8.next(token8);
        const legacy::XMLResult r16 = t16.next(token16);
        fuzz::fuzzCheck(r8 == r16);
        if (r8 != legacy::XMLResult::Token)
            break;
        fuzz::fuzzCheck(token8.kind == token16.kind && token8.emptyElement == token16.emptyElement);
        fuzz::fuzzCheck(token8.attributes.size() == token16.attributes.size());
        fuzz::fuzzCheck(token16.start <= widened.size() && token16.length <= widened.size() - token16.start);
        const std::u16string_view text = t16.textOf(token16);
        if (token8.kind != legacy::XMLToken::kText && token8.kind != legacy::XMLToken::kElement)
            fuzz::fuzzCheck(widen(token8.text) == text);
        fuzz::fuzzCheck(token16.endTag == (token16.kind == legacy::XMLToken16::kElement && !text.empty() && text[0] == u'/'));
        int32_t v = 0;
        double d = 0;
        (void)token8.intAttribute("size", v);
        (void)token8.numberAttribute("x", d);
    }
    return 0;
}
