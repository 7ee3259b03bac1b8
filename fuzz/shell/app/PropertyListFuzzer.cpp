// Arbitrary bytes through the property-list reader: it either gives a value
// or an error with a message and a line within the text, never both.

#include "shell/app/PropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    shell::PropertyValue value;
    shell::PropertyListError error;
    bool parsed = shell::parsePropertyList(text, value, error);
    if (parsed != error.message.empty())
        abort();
    if (!parsed) {
        int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
        if (error.line < 0 || error.line > lines)
            abort();
        const std::string line = shell::describePropertyListError(error);
        if (line.empty() || line.find('\n') != std::string::npos)
            abort();
    }
    return 0;
}
