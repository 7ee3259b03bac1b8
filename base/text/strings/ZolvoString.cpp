/*
 * Implements a growable byte text whose buffer is null, the shared static empty text or a heap
 * block of its own; ownsBuffer() is tested before a block is freed or its case changed. The
 * appending and formatting methods all end in appendBytes or appendChar, which reserve room first
 * and then write the terminator again. Capacity counts the terminator, so it stays above m_length
 * whenever there is a buffer. Comparisons and URL encoding read up to the first zero byte, while
 * index checks use m_length.
 */
#include "base/text/strings/ZolvoString.h"

#include "base/text/strings/CStringUtils.h"
#include "base/text/strings/CaseTables.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace base {

namespace {

// The shared empty text: never written, never freed.
const char kSharedEmpty[1] = { 0 };

// A zeroed block is already a terminated empty text, which the capacity constructor relies on.
char* allocZeroed(int32_t bytes)
{
    return static_cast<char*>(VMPI_alloc(static_cast<size_t>(bytes), kAllocZero));
}

constexpr int kIntTextSize = 34;   // sign and 32 binary digits

// Writes the text of value right-aligned into out[kIntTextSize] and returns
// its length; 0 for a radix outside 2-36. A negative value gets "-" and its
// magnitude in radix 10 only; other radixes write it as unsigned 32-bit.
int intToText(int32_t value, int radix, char* out)
{
    if (radix < 2 || radix > 36)
        return 0;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    bool negative = value < 0 && radix == 10;
    // The magnitude of INT32_MIN only fits unsigned.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int pos = kIntTextSize;
    // Digits are produced from the lowest up, hence the filling from the right: -42 in radix 10
    // writes '2', '4', '-' and returns 3. The loop runs at least once, so 0 gives "0".
    do {
        out[--pos] = kDigits[magnitude % static_cast<uint32_t>(radix)];
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude);
    if (negative)
        out[--pos] = '-';
    return kIntTextSize - pos;
}

constexpr int32_t kSmallCapacity = 1024;
constexpr int32_t kMinGrowth = 256;

} // namespace

ZolvoString::ZolvoString(int capacity)
{
    if (capacity > 0) {
        m_buffer = allocZeroed(capacity);
        m_capacity = capacity;
    }
}

// The source is left without a buffer, so the block has a single owner.
ZolvoString::ZolvoString(ZolvoString&& other) noexcept
    : m_buffer(std::exchange(other.m_buffer, nullptr))
    , m_length(std::exchange(other.m_length, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

// Compares addresses, so an owned block holding "" is not the shared text.
bool ZolvoString::isSharedEmpty() const
{
    return m_buffer == kSharedEmpty;
}

// Leaves a null buffer, which equals() tells apart from the shared empty text that assign("")
// sets.
void ZolvoString::clear()
{
    if (ownsBuffer())
        VMPI_free(m_buffer);
    m_buffer = nullptr;
    m_length = 0;
    m_capacity = 0;
}

void ZolvoString::assign(const char* text, int n)
{
    size_t count = 0;
    // A negative n takes the whole text; otherwise n is an upper limit and an earlier zero byte
    // ends the copy.
    if (text && n != 0)
        count = n < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(n));
    if (count == 0) {
        clear();
        // The const_cast holds because nothing writes through this pointer: with capacity 1 and
        // length 0, any append has to move to a new block first.
        m_buffer = const_cast<char*>(kSharedEmpty);
        m_capacity = 1;
        return;
    }
    // The limit leaves room for the terminator in an int32_t capacity.
    if (count >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        VMPI_signalObjectTooLarge();
    auto bytes = static_cast<int32_t>(count);
    // A part of this text is always shorter than its capacity, so a source inside the own buffer
    // does not get here and is not freed before the copy.
    if (bytes >= m_capacity || !ownsBuffer()) {
        clear();
        m_buffer = allocZeroed(bytes + 1);
        m_capacity = bytes + 1;
    }
    // The source may lie inside this very buffer (assign of a substring of itself).
    std::memmove(m_buffer, text, count);
    m_buffer[bytes] = 0;
    m_length = bytes;
}

void ZolvoString::assignString(const ZolvoString& other)
{
    if (&other == this)
        return;
    // A source without a buffer leaves this text without one too, so both still compare equal.
    if (other.m_buffer)
        assign(other.m_buffer, -1);
    else
        clear();
}

void ZolvoString::setHex(const uint8_t* bytes, int count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // The old text is released before the bytes are read, so they must not lie inside it. The high
    // digit comes first: 0x0A, 0xFF gives "0aff".
    clear();
    if (!bytes)
        return;
    for (int i = 0; i < count; ++i) {
        char pair[2] = { kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0xF] };
        appendBytes(pair, 2);
    }
}

// Makes room for 'count' more bytes and the terminator. appendChar keeps the
// block while length + 1 < capacity; longer appends keep one spare byte more.
// Growth is 256 bytes below a capacity of 1024, half the capacity above.
void ZolvoString::reserveForAppend(int32_t count, bool singleByte)
{
    // The 64-bit sum cannot wrap, so the range check sees the true size.
    int64_t needed = int64_t(m_length) + count;
    if (needed > std::numeric_limits<int32_t>::max())
        VMPI_signalObjectTooLarge();
    int64_t spare = singleByte ? 0 : 1;
    if (needed + spare < m_capacity)
        return;
    // Appending 5 bytes to a text without a buffer gives 5 + 1 + 256 = 262. One char added at
    // length 1023 and capacity 1024 gives 1024 + 512 = 1536.
    int64_t grown = needed + spare + (m_capacity < kSmallCapacity ? kMinGrowth : m_capacity / 2);
    if (grown > std::numeric_limits<int32_t>::max())
        VMPI_signalObjectTooLarge();
    char* block = allocZeroed(static_cast<int32_t>(grown));
    // The extra byte is the terminator. The old block may be freed only after this copy, and the
    // shared empty text is copied but not freed.
    if (m_buffer)
        std::memcpy(block, m_buffer, static_cast<size_t>(m_length) + 1);
    if (ownsBuffer())
        VMPI_free(m_buffer);
    m_buffer = block;
    m_capacity = static_cast<int32_t>(grown);
}

// Growing can free the old block before the copy, so the bytes must come from outside this text.
void ZolvoString::appendBytes(const char* bytes, int32_t count)
{
    if (count <= 0)
        return;
    reserveForAppend(count, false);
    std::memcpy(m_buffer + m_length, bytes, static_cast<size_t>(count));
    m_length += count;
    m_buffer[m_length] = 0;
}

void ZolvoString::appendChar(char c)
{
    reserveForAppend(1, true);
    m_buffer[m_length++] = c;
    m_buffer[m_length] = 0;
}

void ZolvoString::append(const char* text)
{
    appendN(text, -1);
}

void ZolvoString::appendN(const char* text, int n)
{
    if (!text)
        return;
    size_t count = n < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(n));
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        VMPI_signalObjectTooLarge();
    appendBytes(text, static_cast<int32_t>(count));
}

void ZolvoString::appendInt(int32_t value, int radix)
{
    char text[kIntTextSize];
    // An invalid radix gives a count of 0, and appendBytes then adds nothing.
    int count = intToText(value, radix, text);
    appendBytes(text + kIntTextSize - count, count);
}

void ZolvoString::appendIntPadded(int32_t value, int width)
{
    char text[kIntTextSize];
    int count = intToText(value, 10, text);
    // Width is a minimum: 7 with width 2 gives "07", while 123 is written in full.
    for (int i = count; i < width; ++i)
        appendBytes("0", 1);
    appendBytes(text + kIntTextSize - count, count);
}

void ZolvoString::append3Chars(const char* text)
{
    appendN(text, 3);
}

void ZolvoString::format(const char* format, ...)
{
    // The old text goes before the arguments are read, so a string argument must not point into
    // it.
    clear();
    va_list arguments;
    va_start(arguments, format);
    vformat(format, arguments);
    va_end(arguments);
}

void ZolvoString::formatAppend(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vformat(format, arguments);
    va_end(arguments);
}

// Each directive is the single character after '%', with no width or length modifiers: '2' itself
// means a number padded to two digits, so "%2:%2" with 5 and 42 gives "05:42". An unknown
// directive writes nothing and takes no argument.
void ZolvoString::vformat(const char* format, va_list arguments)
{
    if (!format)
        return;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            appendChar(*p);
            continue;
        }
        char directive = *++p;
        // A '%' at the very end stops here; going on would step the loop past the terminator.
        if (!directive)
            return;
        switch (directive) {
        case '%':
            appendChar('%');
            break;
        case 'd':
            appendInt(va_arg(arguments, int), 10);
            break;
        case 'p':
            appendBytes("0x", 2);
            [[fallthrough]];
        case 'x':
            // Negative values appear as unsigned 32-bit, so -1 gives "ffffffff".
            appendInt(va_arg(arguments, int), 16);
            break;
        case '2':
            appendIntPadded(va_arg(arguments, int), 2);
            break;
        case '3':
            // Takes at most three bytes; a shorter text ends at its terminator.
            append3Chars(va_arg(arguments, const char*));
            break;
        case 'c':
            // A char passed through "..." arrives promoted to int and has to be read as one.
            appendChar(static_cast<char>(va_arg(arguments, int)));
            break;
        case 'b':
            appendChar(va_arg(arguments, int) ? 't' : 'f');
            break;
        case 's':
            append(va_arg(arguments, const char*));
            break;
        case 'f':
            // Number text comes with the player's number formatting; until
            // then the argument is consumed so that later ones stay aligned.
            (void)va_arg(arguments, double);
            break;
        default:
            break;
        }
    }
}

void ZolvoString::truncate(int pos)
{
    // As unsigned, a negative pos becomes huge and fails the same test as one past the end.
    // Passing it means the length is above 0, so the buffer is an owned one and may be written.
    if (static_cast<uint32_t>(pos) < static_cast<uint32_t>(m_length)) {
        m_buffer[pos] = 0;
        m_length = pos;
    }
}

void ZolvoString::toUpperCase()
{
    // The shared empty text is constant and must not be written. Bytes from 0x80 up pass through
    // the table unchanged, so multi-byte characters survive.
    if (!ownsBuffer())
        return;
    for (char* p = m_buffer; *p; ++p)
        *p = static_cast<char>(toUpperASCII(static_cast<uint8_t>(*p)));
}

void ZolvoString::toLowerCase()
{
    if (!ownsBuffer())
        return;
    for (char* p = m_buffer; *p; ++p)
        *p = static_cast<char>(toLowerASCII(static_cast<uint8_t>(*p)));
}

// Both ends are inclusive and -1 means the last byte: 1 to 3 of "hello" gives "ell". A range
// outside the text gives an empty result and is not clamped.
ZolvoString ZolvoString::substring(const ZolvoString& source, int first, int last)
{
    ZolvoString result;
    if (last == -1)
        last = source.m_length - 1;
    if (first < 0 || first >= source.m_length || last < first || last >= source.m_length)
        return result;
    result.assign(source.m_buffer + first, last - first + 1);
    return result;
}

double ZolvoString::charAtAsNumber(int index) const
{
    if (index < 0 || index >= m_length)
        return std::nan("");
    // Going through int8_t gives the same value whether plain char is signed or not; byte 0xE9
    // gives -23.
    return static_cast<double>(static_cast<int8_t>(m_buffer[index]));
}

bool ZolvoString::equals(const ZolvoString& other) const
{
    if (&other == this)
        return true;
    if (m_buffer && other.m_buffer)
        return std::strcmp(m_buffer, other.m_buffer) == 0;
    // A text without a buffer equals just another one without a buffer, not "".
    return !m_buffer && !other.m_buffer;
}

bool ZolvoString::equalsCString(const char* text) const
{
    // Also covers null against a text without a buffer.
    if (text == m_buffer)
        return true;
    return text && m_buffer && std::strcmp(m_buffer, text) == 0;
}

bool ZolvoString::lessThan(const ZolvoString& other) const
{
    if (&other == this)
        return false;
    if (m_buffer && other.m_buffer)
        return std::strcmp(m_buffer, other.m_buffer) < 0;
    // A missing buffer sorts before any non-empty text, but neither it nor "" is less than the
    // other.
    if (!m_buffer)
        return other.m_buffer && other.m_buffer[0];
    return false;
}

namespace {

// Characters such as '_', '~' and '/' are not in the set, so mode 1 escapes them.
bool keptInStrictMode(uint8_t b)
{
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '-' || b == '.';
}

void appendEscape(ZolvoString& out, uint8_t b)
{
    out.appendChar('%');
    out.appendChar(hexDigitUpper(b >> 4));
    // hexDigitUpper masks its argument, so the whole byte can be passed for the low digit.
    out.appendChar(hexDigitUpper(b));
}

} // namespace

// Mode 1 escapes all but the strict set; every other mode escapes just the multi-byte sequences,
// so a space becomes "%20" in mode 1 alone. An empty text gives null; otherwise the caller owns
// the returned block.
char* ZolvoString::urlEncodedCopy(int mode) const
{
    if (m_length == 0)
        return nullptr;
    ZolvoString out;
    const auto* p = reinterpret_cast<const uint8_t*>(m_buffer);
    while (*p) {
        // With a length of 2 for byte C3, the pair C3 A9 is written as "%C3%A9" in every mode.
        int sequence = utf8SequenceLength(*p);
        if (sequence >= 2) {
            // Every byte of the sequence, stopping at a terminator that cuts it short.
            for (int i = 0; i < sequence && *p; ++i)
                appendEscape(out, *p++);
            continue;
        }
        if (mode != 1 || keptInStrictMode(*p))
            out.appendChar(static_cast<char>(*p));
        else
            appendEscape(out, *p);
        ++p;
    }
    // The working text is local, so the result has to be a separate copy that outlives it.
    return strdupAlloc(out.m_buffer ? out.m_buffer : "");
}

} // namespace base
