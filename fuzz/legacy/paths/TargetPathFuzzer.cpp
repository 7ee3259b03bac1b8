// Random target paths through the tokenizer (each rule set), the level
// names, the separator search and the canonical path: tokens never exceed
// 127 characters, together they never hold more characters than the path,
// and nothing reads past the text's end.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/paths/TargetPathText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t rules = data[0];
    // A copy of exactly the path's bytes, so a read past its end is one
    // past the allocation.
    const std::vector<char> bytes(data + 1, data + size);
    const std::string_view path(bytes.data(), bytes.size());
    legacy::TargetPathTokenizer tokens(path, rules & 1, rules & 2);
    std::string token;
    size_t total = 0;
    size_t count = 0;
    while (tokens.next(token)) {
        fuzz::fuzzCheck(token.size() <= legacy::TargetPathTokenizer::kMaxTokenLength);
        total += token.size();
        fuzz::fuzzCheck(++count <= path.size());
        legacy::levelNumberFromName(token, rules & 4, rules & 8);
    }
    fuzz::fuzzCheck(total <= path.size());
    const size_t separator = legacy::findPathSeparator(path, rules & 1, rules & 4);
    fuzz::fuzzCheck(separator == std::string_view::npos || separator < path.size());
    const std::string canonical = legacy::canonicalPathFromText(rules >> 4, { "a", "b" }, path, "v", rules & 1, rules >> 4, rules & 4);
    fuzz::fuzzCheck(!canonical.empty() && canonical.back() == 'v');
    return 0;
}
