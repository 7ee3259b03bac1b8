// A locale value or language tag from the input (what LANGUAGE, LANG or
// qvxrun --lang hand over) made into the preferred language's tag. The tag
// is empty or a language of two or three letters followed by subtags of
// letters and digits; setting it as the preferred language succeeds
// exactly when the tag is not empty.

#include "text/classic/fonts/DeviceFonts.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string tag = coreplayer::text::languageTagOf(value);
    size_t letters = 0;
    while (letters < tag.size() && std::isalpha(static_cast<unsigned char>(tag[letters])))
        ++letters;
    if (!tag.empty() && (letters < 2 || letters > 3))
        abort();
    for (char c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            abort();
    if (coreplayer::text::setPreferredLanguage(value) != !tag.empty())
        abort();
    if (!tag.empty() && coreplayer::text::preferredLanguage() != tag)
        abort();
    return 0;
}
