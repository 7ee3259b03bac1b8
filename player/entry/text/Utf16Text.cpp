/*
 * Moves text between script strings, UTF-8 and code-page bytes through buffers of 16-bit units on
 * the system heap. The assign methods fill a Utf16Text with a new buffer, and toScriptString reads
 * it back by length. Nothing here frees a buffer, so a holder that assigns twice must free the
 * first one itself.
 */
#include "player/entry/text/Utf16Text.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/unicode/UtfConversion.h"

namespace coreplayer {

namespace {

// 2·units bytes, which must fit in 32 bits.
char16_t* allocateUnits(uint64_t units)
{
    // Computed in 64 bits so the product can't wrap: 2^31 units make 2^32 bytes, one more than the
    // limit.
    uint64_t bytes = units * 2;
    if (bytes > UINT32_MAX)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    return static_cast<char16_t*>(VMPI_alloc(size_t(bytes)));
}

} // namespace

Utf16Text& Utf16Text::assignScriptString(qorex::String* text)
{
    int32_t n = text->length();
    char16_t* buffer = allocateUnits(uint64_t(n) + 1);
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = text->codeUnitAt(i);
    buffer[n] = 0;
    length = n;
    units = buffer;
    return *this;
}

int32_t Utf16Text::assignUtf8(const char* bytes, int32_t count)
{
    // The first call has no buffer and only measures; the second writes into one of that size.
    int32_t needed = qorex::convertUtf8ToUtf16(bytes, count, nullptr, 0, false);
    length = needed;
    units = nullptr;
    if (needed <= 0)
        return needed;
    units = allocateUnits(uint64_t(needed));
    return qorex::convertUtf8ToUtf16(bytes, count, units, needed, false);
}

qorex::String* Utf16Text::toScriptString(qorex::OxmCore* core) const
{
    static const char16_t kEmpty[1] = {0};
    return core->strings().newStringUTF16(units ? units : kEmpty, units ? length : 0, false);
}

int32_t utf16Length(const char16_t* units)
{
    int32_t n = 0;
    while (units[n])
        ++n;
    return n;
}

char* utf16ToMultiByte(const char16_t* units, int32_t start, int32_t count)
{
    // Two bytes per unit is the worst case, and the zero fill provides the closing 0. Units 0x41,
    // 0x8140 take a block of 5 and give 41 81 40 00.
    size_t size = 2 * size_t(count > 0 ? count : 0) + 1;
    auto* out = static_cast<char*>(VMPI_alloc(size, base::kAllocZero));
    size_t at = 0;
    for (int32_t i = start; i < start + count; ++i) {
        char16_t unit = units[i];
        if (unit >= 256)
            out[at++] = char(unit >> 8);
        out[at++] = char(unit & 0xff);
    }
    return out;
}

} // namespace coreplayer
