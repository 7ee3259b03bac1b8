#include "base/text/unicode/UnicodeConversion.h"

#include "base/vmpi/VMPIAlloc.h"

#include <array>
#include <cstring>

namespace base {

namespace {

constexpr std::array<uint8_t, 256> makeSequenceLengths()
{
    std::array<uint8_t, 256> lengths {};
    for (int b = 0; b < 256; ++b)
        lengths[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : 6;
    return lengths;
}

constexpr std::array<uint8_t, 256> kSequenceLengths = makeSequenceLengths();

// Subtracted after accumulating a sequence of length n (index n - 1): removes
// the lead mark and the 0x80 of every continuation byte at once.
constexpr uint32_t kDecodingOffsets[6] = {
    0x00000000, 0x00003080, 0x000E2080, 0x03C82080, 0xFA082080, 0x82082080,
};

constexpr uint16_t kReplacement = 0xFFFD;

// The value of the sequence of 'length' bytes at 'p' (all present).
inline uint32_t decodeSequence(const uint8_t* p, unsigned length)
{
    uint32_t v = p[0];
    for (unsigned k = 1; k < length; ++k)
        v = (v << 6) + p[k];
    return v - kDecodingOffsets[length - 1];
}

inline bool needsPair(uint32_t v) { return v >= 0x10000 && v <= 0x10FFFF; }

size_t countUTF16Units(const uint8_t* bytes, size_t n)
{
    size_t pos = 0;
    size_t units = 0;
    while (pos < n) {
        unsigned length = kSequenceLengths[bytes[pos]];
        if (n - pos < length)
            return 0;
        units += needsPair(decodeSequence(bytes + pos, length)) ? 2 : 1;
        pos += length;
    }
    return units;
}

// The input ended inside a sequence after 'written' units.
size_t finishCutShort(uint16_t* out, size_t written, size_t capacity)
{
    if (capacity < 2)
        return 0;
    if (written == capacity)
        return written;   // no room for the zero unit
    out[written] = 0;
    return written + 1;
}

// Copies whole words of ASCII while they fit; stops before any other byte.
inline void copyASCIIRun(const uint8_t* bytes, size_t n, size_t& pos, uint16_t* out, size_t capacity, size_t& written)
{
    while (n - pos >= 8 && capacity - written >= 8) {
        uint64_t word;
        memcpy(&word, bytes + pos, 8);
        if (word & 0x8080808080808080ull)
            return;
        for (int k = 0; k < 8; ++k)
            out[written + k] = bytes[pos + k];
        written += 8;
        pos += 8;
    }
}

size_t failNoRoom(uint16_t* out, size_t capacity)
{
    if (capacity > 0)
        out[0] = 0;
    return 0;
}

} // namespace

int utf8SequenceLength(uint8_t lead)
{
    return kSequenceLengths[lead];
}

size_t utf8ToUTF16Buffer(const char* text, size_t n, uint16_t* out, size_t capacity)
{
    if (!text || n == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (!out)
        return countUTF16Units(bytes, n);

    size_t pos = 0;
    size_t written = 0;
    while (pos < n) {
        uint8_t lead = bytes[pos];
        if (lead < 0x80) {
            if (written == capacity)
                return failNoRoom(out, capacity);
            out[written++] = lead;
            ++pos;
            copyASCIIRun(bytes, n, pos, out, capacity, written);
            continue;
        }
        unsigned length = kSequenceLengths[lead];
        if (n - pos < length)
            return finishCutShort(out, written, capacity);
        uint32_t v = decodeSequence(bytes + pos, length);
        if (needsPair(v)) {
            if (capacity - written < 2)
                return failNoRoom(out, capacity);
            v -= 0x10000;
            out[written++] = static_cast<uint16_t>(0xD800 + (v >> 10));
            out[written++] = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
        } else {
            if (written == capacity)
                return failNoRoom(out, capacity);
            bool valid = v <= 0xFFFF && (v < 0xD800 || v > 0xDFFF);
            out[written++] = valid ? static_cast<uint16_t>(v) : kReplacement;
        }
        pos += length;
    }
    return written;
}

uint16_t* utf8ToUTF16Alloc(const char* text)
{
    if (!text)
        text = "";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t length = strlen(text);
    size_t blockUnits = length + 1;
    auto* block = static_cast<uint16_t*>(VMPI_alloc(blockUnits * sizeof(uint16_t)));

    // The leading run of ASCII and stray continuation bytes maps one to one.
    size_t units = 0;
    while (units < length && bytes[units] < 0xC0) {
        block[units] = bytes[units];
        ++units;
    }
    if (units < length) {
        size_t decoded = utf8ToUTF16Buffer(text + units, length - units, block + units, blockUnits - units);
        if (decoded > 0 && block[units + decoded - 1] == 0)
            --decoded;   // the zero unit that marks a cut-short ending
        units += decoded;
    }
    if (length > 0 && units == 0) {
        VMPI_free(block);
        return nullptr;
    }
    block[units] = 0;

    if (blockUnits - (units + 1) > 128) {
        auto* exact = static_cast<uint16_t*>(VMPI_alloc((units + 1) * sizeof(uint16_t)));
        memcpy(exact, block, (units + 1) * sizeof(uint16_t));
        VMPI_free(block);
        block = exact;
    }
    return block;
}

} // namespace base
