#pragma once
// The line scanner and value parsers of the configuration files.
//
// A buffer is scanned once up to a zero byte or its length. A '#' outside a
// key line starts a comment to the next line feed or carriage return; the
// first ASCII letter outside a comment starts a key line, handed to the
// callback by its position, and the rest of that line is skipped. Anything
// else before a key (spaces, digits, punctuation) is skipped.
//
// Values start right after the key name. Every parser first skips spaces
// and '=' and never reads at or beyond 'end'.

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

struct ConfigValue {
    const char* position;   // first byte after the key name
    const char* end;        // end of the buffer
};

template<typename Callback>
void scanConfigLines(const char* buffer, size_t length, Callback&& onKeyLine)
{
    const char* end = buffer + length;
    auto skipLine = [end](const char* p) {
        while (p < end && *p && *p != '\n' && *p != '\r')
            ++p;
        return p;
    };
    for (const char* p = buffer; p < end && *p;) {
        char c = *p;
        if (c == '#') {
            p = skipLine(p);
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            onKeyLine(p);
            p = skipLine(p);
        } else {
            ++p;
        }
    }
}

// True when the value starts with "1", "true" or "yes" (lower case exactly).
bool parseConfigBool(ConfigValue value);
// Optional blanks and sign, then digits of radix 10 or 16 up to the first
// other byte; 0 without digits. Saturates at the int32 limits.
int32_t parseConfigInt(ConfigValue value, int radix = 10);
// The rest of the line (to a zero byte, line feed, carriage return or the
// end), trailing spaces removed; tabs and '#' remain.
std::string parseConfigString(ConfigValue value);

struct VerboseFlags {
    uint32_t bits = 0;
    bool memStats = false;
    bool sweep = false;
    bool occupancy = false;
};
// "1", "true" or "yes" at the start: all bits. Otherwise a comma-separated
// list of words, each known by its beginning, ending at a control byte.
VerboseFlags parseVerboseFlags(ConfigValue value);

// The text of a configuration file as UTF-8: a UTF-8 byte-order mark is
// dropped, a UTF-16 one (either order) converts the rest from UTF-16, and
// anything else is converted from the system code page.
std::string decodeConfigText(const uint8_t* bytes, size_t length);

} // namespace coreplayer
