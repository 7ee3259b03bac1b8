#pragma once
// printf into a std::string of the whole text; the compiler checks each
// pattern against its arguments.

#include <cstdarg>
#include <string>

namespace base {

std::string printfText(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string vprintfText(const char* pattern, va_list arguments) __attribute__((format(printf, 1, 0)));

} // namespace base
