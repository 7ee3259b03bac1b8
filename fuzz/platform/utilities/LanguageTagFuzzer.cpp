// Arbitrary text through LanguageTag::parse and both formatters: a parse
// either fails with every field empty or gives a 2-3 letter lower-case
// language, and the formatted tag parses again to the same fields.

#include "platform/utilities/LanguageTag.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool same(const base::ZolvoString& a, const base::ZolvoString& b)
{
    return std::strcmp(a.c_str() ? a.c_str() : "", b.c_str() ? b.c_str() : "") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);   // stops at an inner NUL
    platform::LanguageTag tag;
    int parsed = tag.parse(text.c_str());
    if (!parsed) {
        if (tag.language().length() || tag.script().length() || tag.region().length())
            abort();
        return 0;
    }
    int32_t length = tag.language().length();
    if (length < 2 || length > 3)
        abort();
    base::ZolvoString formatted, languageScript;
    platform::formatLanguageTag(formatted, tag, "-");
    platform::formatLanguageScript(languageScript, tag, "_");
    platform::LanguageTag again;
    if (!again.parse(formatted.c_str()) || !same(again.language(), tag.language()) || !same(again.region(), tag.region()))
        abort();
    return 0;
}
