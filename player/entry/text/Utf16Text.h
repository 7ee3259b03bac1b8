#pragma once
// Owned buffers of UTF-16 code units for text that crosses to or from the
// platform, and the small conversions around them. A Utf16Text is a plain
// value: its holder frees 'units' with VMPI_free and may then clear both
// fields. Filled from a script string the buffer holds length + 1 units,
// the last 0; filled from UTF-8 it holds exactly length units (none, and
// null units, for length 0). Readers go by length.
//
// Code-page units: a unit below 256 stands for one byte of the platform's
// multi-byte code page, a larger one for a double-byte character
// (lead byte << 8 | trail byte).

#include <cstdint>

namespace qorex {
class OxmCore;
class String;
}

namespace coreplayer {

struct Utf16Text {
    int32_t length = 0;
    char16_t* units = nullptr;   // system heap

    // The string's code units and a closing 0 in a new buffer (the old one
    // is not freed). A buffer size beyond 32 bits takes the too-large abort.
    Utf16Text& assignScriptString(qorex::String* text);
    // Decodes 'count' UTF-8 bytes (leniently: encoded surrogates pass
    // through, a malformed sequence's lead byte reads as Latin-1) into a
    // new buffer of exactly the decoded length; returns the units written.
    // Nothing decoded: length 0, units null, 0.
    int32_t assignUtf8(const char* bytes, int32_t count);
    // A new script string of the units; unpaired surrogates are kept.
    qorex::String* toScriptString(qorex::OxmCore* core) const;
};

// The number of units before the first 0 unit.
int32_t utf16Length(const char16_t* units);

// A new zero-filled block of 2·count + 1 bytes with the code-page units
// start .. start + count - 1 as bytes (two for a unit from 256, lead byte
// first), then a 0. The caller frees it with VMPI_free.
char* utf16ToMultiByte(const char16_t* units, int32_t start, int32_t count);

} // namespace coreplayer
