/*
 * Implements byte-wise comparing, searching, parsing and copying of zero-terminated text without
 * keeping any state. One prefix template and one decimal template serve both the 8-bit and the
 * 16-bit functions, and the fold function passed in decides whether case counts. Case folding goes
 * through fixed ASCII rules, so results do not depend on the locale. The allocating functions end
 * in a terminated block that the caller must release.
 */
#include "base/text/strings/CStringUtils.h"

#include "base/text/strings/CaseTables.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstring>
#include <limits>

namespace base {

// The mask lets callers pass a whole byte to get its low digit: 0x3A gives 'A'.
char hexDigitUpper(int n)
{
    return "0123456789ABCDEF"[n & 0xF];
}

// Higher bits are dropped first, so 0x141 is read as 'A' and gives 10.
int hexDigitValue(int c)
{
    uint8_t b = static_cast<uint8_t>(c);
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return -1;
}

bool isHexDigit(int c)
{
    return hexDigitValue(c) >= 0;
}

// The result counts the valid digits from the left: '4','1' stores 65 and returns 2, '4','g'
// returns 1, 'g','4' returns 0.
int hexPairToByte(int hi, int lo, uint8_t* out)
{
    int h = hexDigitValue(hi);
    if (h < 0)
        return 0;
    int l = hexDigitValue(lo);
    if (l < 0)
        return 1;
    *out = static_cast<uint8_t>(h * 16 + l);
    return 2;
}

namespace {

// A text shorter than the prefix fails at its own terminator, because zero never folds to the same
// value as a prefix character. The loop therefore does not read past the end of the text.
template<typename Unit, typename Fold>
const Unit* startsWith(const Unit* text, const char* prefix, Fold fold)
{
    if (!text || !prefix)
        return nullptr;
    for (; *prefix; ++text, ++prefix) {
        if (fold(static_cast<uint32_t>(*text)) != fold(static_cast<uint8_t>(*prefix)))
            return nullptr;
    }
    return text;
}

uint32_t sameCase(uint32_t c) { return c; }
// The cast removes the sign extension that a negative char picks up on its way to uint32_t, and
// keeps the table index within 256 entries.
uint32_t foldByte(uint32_t c) { return toLowerASCII(static_cast<uint8_t>(c)); }
// Only 'a'-'z' fold; every other unit (0x80 and above included) stays.
uint32_t foldUnit(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; }

} // namespace

const char* strstartsWithNoCase(const char* text, const char* prefix)
{
    return startsWith(text, prefix, foldByte);
}

const char* strstartsWith(const char* text, const char* prefix)
{
    return startsWith(text, prefix, sameCase);
}

// Needs foldUnit, not foldByte: cutting the unit 0x0141 down to a byte would make it match the
// letter 'a'.
const uint16_t* wideStartsWithNoCase(const uint16_t* text, const char* prefix)
{
    return startsWith(text, prefix, foldUnit);
}

const uint16_t* wideStartsWith(const uint16_t* text, const char* prefix)
{
    return startsWith(text, prefix, sameCase);
}

// At most two slashes go, so "///a" gives "/a".
const char* skipLeadingSlashes(const char* text)
{
    if (!text || text[0] != '/')
        return text;
    return text[1] == '/' ? text + 2 : text + 1;
}

// Bytes compare as unsigned, so 0x80 and above sort after ASCII. If one text ends first, its zero
// differs from the other byte and ends the loop there.
int strnicmpASCII(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        int ca = toLowerASCII(static_cast<uint8_t>(a[i]));
        int cb = toLowerASCII(static_cast<uint8_t>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
    return 0;
}

int stricmpASCII(const char* a, const char* b)
{
    // The largest size_t stands for "no limit"; the common terminator or the first difference
    // stops the loop.
    return strnicmpASCII(a, b, std::numeric_limits<size_t>::max());
}

bool strequalsNoCase(const char* a, const char* b)
{
    return a && b && stricmpASCII(a, b) == 0;
}

// Lengths come from the views, so zero bytes inside them are compared like any others.
bool equalsNoCaseASCII(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (toLowerASCII(static_cast<uint8_t>(a[i])) != toLowerASCII(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

bool strequalsCaseOpt(const char* a, const char* b, bool caseSensitive)
{
    if (!a || !b)
        return false;
    return caseSensitive ? std::strcmp(a, b) == 0 : stricmpASCII(a, b) == 0;
}

namespace {

template<typename Unit>
int32_t parseDecimal(const Unit* text)
{
    if (!text)
        return 0;
    bool negative = *text == '-';
    if (negative)
        ++text;
    // Unsigned arithmetic makes overflow wrap in a defined way: "4294967297" gives 1. Neither
    // spaces nor '+' are skipped, so " 5" gives 0.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

} // namespace

int32_t strToInt(const char* text)
{
    return parseDecimal(text);
}

int32_t wideToInt(const uint16_t* units)
{
    return parseDecimal(units);
}

const char* strchrSimple(const char* text, int c)
{
    // strchr would find the terminator for c = 0, so that case is ruled out here.
    if (!text || c == 0)
        return nullptr;
    return std::strchr(text, c);
}

int strIndexOfChar(const char* text, int c)
{
    const char* p = strchrSimple(text, c);
    return p ? static_cast<int>(p - text) : -1;
}

const char* strrchrSimple(const char* text, int c)
{
    if (!text || !*text)
        return nullptr;
    // For a non-empty text, c = 0 gives the position of the terminator, unlike strchrSimple.
    return std::strrchr(text, c);
}

const char* strstrSimple(const char* text, const char* needle)
{
    if (!needle || !*needle)
        return text;
    if (!text)
        return nullptr;
    return std::strstr(text, needle);
}

const char* stristrASCII(const char* text, const char* needle)
{
    if (!needle || !*needle)
        return text;
    if (!text)
        return nullptr;
    // Tries the prefix match at every position, so the cost can grow with the product of both
    // lengths.
    for (; *text; ++text) {
        if (strstartsWithNoCase(text, needle))
            return text;
    }
    return nullptr;
}

// Copies exactly n bytes, zeros included, so the caller must have n readable bytes.
char* strndupAlloc(const char* bytes, ptrdiff_t n)
{
    if (!bytes || n < 0)
        return nullptr;
    auto* copy = static_cast<char*>(VMPI_alloc(static_cast<size_t>(n) + 1, kAllocZero));
    std::memcpy(copy, bytes, static_cast<size_t>(n));
    copy[n] = 0;
    return copy;
}

char* strdupAlloc(const char* text)
{
    return text ? strndupAlloc(text, static_cast<ptrdiff_t>(std::strlen(text))) : nullptr;
}

char* strconcatAlloc(const char* a, const char* b)
{
    if (!a || !b)
        return nullptr;
    size_t la = std::strlen(a);
    size_t lb = std::strlen(b);
    constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();
    // Testing lb first keeps the subtraction from wrapping, and subtracting avoids an overflowing
    // sum. Passing both tests leaves room for the terminator within the int32_t range.
    if (lb >= kMaxLength || la >= kMaxLength - lb)
        return nullptr;
    auto* out = static_cast<char*>(VMPI_alloc(la + lb + 1, kAllocZero));
    std::memcpy(out, a, la);
    // One byte more than lb brings over b's terminator.
    std::memcpy(out + la, b, lb + 1);
    return out;
}

} // namespace base
