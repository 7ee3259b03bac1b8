/*
 * Runs the same format twice, first to measure and then to write.
 */
#include "base/text/strings/PrintfText.h"

#include <cstdio>

namespace base {

std::string printfText(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = vprintfText(pattern, arguments);
    va_end(arguments);
    return text;
}

std::string vprintfText(const char* pattern, va_list arguments)
{
    // vsnprintf uses up the list it is given, so measuring works on a copy.
    va_list copy;
    va_copy(copy, arguments);
    const int n = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // The extra byte holds the terminator and is dropped afterwards; a failed or empty format
        // gives "".
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, arguments);
        text.resize(size_t(n));
    }
    return text;
}

} // namespace base
