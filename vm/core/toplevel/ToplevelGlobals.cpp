// The global functions of the builtin library: URI encoding and decoding,
// escape and unescape, and the number and name tests.

#include "vm/core/toplevel/Toplevel.h"

#include "base/text/strings/CStringUtils.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/numbers/NumberParsing.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cmath>
#include <span>
#include <string>
#include <string_view>

namespace qorex {

namespace {

// Compatibility: URI decoding accepts four-byte UTF-8 sequences.
constexpr uint32_t kFourByteUriSequencesBit = 1u << 15;

// Used in both directions: encodeURI writes these as they are, and decodeURI leaves their escapes
// alone, so an escaped "%2F" is not turned into a separator.
constexpr std::u16string_view kUriReserved = u"#$&+,/:;=?@";
constexpr std::u16string_view kUriMarks = u"!'()*-._~";
// The set for escape differs from the URI marks: '/' and '+' stay as they are, while '!' and '~'
// become "%21" and "%7E".
constexpr std::u16string_view kEscapeMarks = u"*+-./@_";

bool isAsciiAlphanumeric(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'); }
bool isIn(std::u16string_view set, char16_t u) { return set.find(u) != std::u16string_view::npos; }

// Units beyond ASCII are never digits (the shared test reads only a low byte).
int hexValue(char16_t u) { return u < 128 ? base::hexDigitValue(u) : -1; }

// The value of 'count' hex digits at 'p', or -1.
int32_t readHex(const char16_t* p, int count)
{
    // The caller makes sure that 'count' units are readable. Calls ask for at most four digits, so
    // the value stays within 0xFFFF and cannot be mistaken for -1. "2F" gives 2 * 16 + 15 = 47.
    int32_t value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void appendHex(std::u16string& out, uint32_t value, int digits)
{
    // Highest digit first. The shifted value is not masked: 0xE9 passes 0xE and then 0xE9, so this
    // relies on hexDigitUpper using the low four bits.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += char16_t(base::hexDigitUpper(int(value >> shift)));
}

void appendCodePoint(std::u16string& out, uint32_t codePoint)
{
    // U+1F600 leaves 0xF600 after the subtraction; its top bits 0x3D give 0xD83D and its low ten
    // bits 0x200 give 0xDE00.
    if (codePoint > 0xFFFF) {
        codePoint -= 0x10000;
        out += char16_t(0xD800 + (codePoint >> 10));
        out += char16_t(0xDC00 + (codePoint & 0x3FF));
    } else {
        out += char16_t(codePoint);
    }
}

// The count is the sequence length a UTF-8 lead byte announces: 0xE2 gives 3. A continuation byte
// gives 1, which the decoder refuses as a lead.
int leadingOnes(uint8_t byte)
{
    int n = 0;
    while (n < 8 && (byte & (0x80 >> n)))
        ++n;
    return n;
}

// A '%' and two hex digits at 'i': the byte, or -1.
int32_t percentByte(std::u16string_view in, size_t i)
{
    // The size test comes first, so an index past the end is answered with -1 and the decoder can
    // ask for following bytes without a check of its own.
    if (i + 2 >= in.size() || in[i] != '%')
        return -1;
    return readHex(&in[i + 1], 2);
}

// Returns false for invalid input.
bool decodeURIUnits(std::u16string_view in, bool component, bool allowFourBytes, std::u16string& out)
{
    for (size_t i = 0; i < in.size();) {
        if (in[i] != '%') {
            out += in[i++];
            continue;
        }
        int32_t lead = percentByte(in, i);
        if (lead < 0)
            return false;
        if (lead < 0x80) {
            // decodeURI copies all three units of an escaped reserved character, so "%2F" stays
            // "%2F"; decodeURIComponent turns it into "/".
            if (!component && isIn(kUriReserved, char16_t(lead)))
                out.append(in.substr(i, 3));
            else
                out += char16_t(lead);
            i += 3;
            continue;
        }
        int n = leadingOnes(uint8_t(lead));
        if (n < 2 || n > 4)
            return false;
        char bytes[4] = {char(lead)};
        for (int k = 1; k < n; ++k) {
            int32_t next = percentByte(in, i + 3 * size_t(k));
            // Bytes after the lead must have the form 10xxxxxx.
            if (next < 0 || (next & 0xC0) != 0x80)
                return false;
            bytes[k] = char(next);
        }
        uint32_t codePoint = 0;
        // The decoder has to consume exactly the announced bytes. "%E2%82%AC" gives n = 3 and
        // U+20AC, and the index then moves on by 9 units.
        if (decodeUtf8Char(bytes, n, &codePoint, n == 4 && allowFourBytes) != n || codePoint > 0x10FFFF)
            return false;
        appendCodePoint(out, codePoint);
        i += 3 * size_t(n);
    }
    return true;
}

// Returns false for a surrogate without its partner, as it has no code point to encode; 'out' may
// then hold a partial result, which the caller drops.
bool encodeURIUnits(std::u16string_view in, bool component, std::u16string& out)
{
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t u = in[i];
        if (u < 128 && (isAsciiAlphanumeric(u) || isIn(kUriMarks, u) || (!component && isIn(kUriReserved, u)))) {
            out += u;
            continue;
        }
        uint32_t codePoint = u;
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF)
                return false;
            // The increment also consumes the low half, so the loop goes on after the pair. 0xD83D
            // 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(in[++i]) - 0xDC00);
        }
        char bytes[6];
        int32_t count = encodeUtf8Char(codePoint, bytes);
        for (int32_t k = 0; k < count; ++k) {
            out += u'%';
            // The cast keeps a byte such as 0xC3 from being sign-extended where char is signed.
            // U+00E9 comes out as "%C3%A9".
            appendHex(out, uint8_t(bytes[k]), 2);
        }
    }
    return true;
}

} // namespace

String* Toplevel::uriFunction(String* input, UriFunction which)
{
    // Indexed by UriFunction, so the order must match that enum.
    static constexpr const char* kNames[] = {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"};
    OxmCore* c = core();
    StringUtf16Copy units(input ? input : c->strings().constants().null);
    // A view into 'units', which must stay alive until the conversion is done.
    std::u16string_view in(units.data(), size_t(units.length()));
    std::u16string out;
    bool component = which == UriFunction::DecodeComponent || which == UriFunction::EncodeComponent;
    bool decoding = which == UriFunction::Decode || which == UriFunction::DecodeComponent;
    bool valid = decoding ? decodeURIUnits(in, component, c->currentCompatibilityFlags().has(kFourByteUriSequencesBit), out)
                          : encodeURIUnits(in, component, out);
    if (!valid)
        throwErrorOfClass(BuiltinClassId::URIError, kInvalidURI, c->strings().newStringLatin1(kNames[int(which)]));
    return c->strings().newStringUTF16(out.data(), int32_t(out.size()));
}

String* Toplevel::decodeURI(String* uri) { return uriFunction(uri, UriFunction::Decode); }
String* Toplevel::decodeURIComponent(String* uri) { return uriFunction(uri, UriFunction::DecodeComponent); }
String* Toplevel::encodeURI(String* uri) { return uriFunction(uri, UriFunction::Encode); }
String* Toplevel::encodeURIComponent(String* uri) { return uriFunction(uri, UriFunction::EncodeComponent); }

// Works on single units, so a surrogate pair becomes two "%u" groups and no input is refused. 0xE9
// gives "%E9" and 0x20AC gives "%u20AC".
String* Toplevel::escape(String* text)
{
    StringUtf16Copy units(text ? text : core()->strings().constants().null);
    std::u16string out;
    for (int32_t i = 0; i < units.length(); ++i) {
        char16_t u = units.data()[i];
        if (u < 128 && (isAsciiAlphanumeric(u) || isIn(kEscapeMarks, u))) {
            out += u;
        } else if (u <= 0xFF) {
            out += u'%';
            appendHex(out, u, 2);
        } else {
            out += u"%u";
            appendHex(out, u, 4);
        }
    }
    return core()->strings().newStringUTF16(out.data(), int32_t(out.size()));
}

String* Toplevel::unescape(String* text)
{
    StringUtf16Copy units(text ? text : core()->strings().constants().null);
    const char16_t* in = units.data();
    size_t n = size_t(units.length());
    std::u16string out;
    for (size_t i = 0; i < n; ++i) {
        int32_t value = -1;
        size_t digits = 0;
        if (in[i] == '%') {
            size_t following = n - i - 1;
            // The long form needs 'u' and four digits after the '%'. A shorter tail such as "%u20"
            // falls to the two-digit branch, where 'u' is no hex digit.
            if (following >= 5 && in[i + 1] == 'u') {
                value = readHex(&in[i + 2], 4);
                digits = 5;
            } else if (following >= 2) {
                value = readHex(&in[i + 1], 2);
                digits = 2;
            }
        }
        // A malformed escape is no error: the '%' alone is copied, and the units after it are
        // scanned as ordinary text.
        if (value < 0) {
            out += in[i];
            continue;
        }
        out += char16_t(value);
        // The loop's own increment covers the '%', so "%u20AC" advances by 5 + 1 units.
        i += digits;
    }
    return core()->strings().newStringUTF16(out.data(), int32_t(out.size()));
}

bool Toplevel::isNaN(double value) { return std::isnan(value); }
bool Toplevel::isFinite(double value) { return std::isfinite(value); }

double Toplevel::parseInt(String* text, int32_t radix)
{
    StringUtf16Copy units(text ? text : core()->strings().constants().null);
    return MathUtils::parseIntDigits(MathUtils::Utf16Text(units.data(), size_t(units.length())), radix, false);
}

double Toplevel::parseFloat(String* text)
{
    StringUtf16Copy units(text ? text : core()->strings().constants().null);
    double value = 0;
    // A failed conversion answers NaN whatever was left in 'value', so text without a number is
    // not read as 0.
    if (!MathUtils::convertStringToDouble(MathUtils::Utf16Text(units.data(), size_t(units.length())), value, false))
        return NAN;
    return value;
}

bool Toplevel::isXMLName(Atom value) { return core()->xmlText().isXMLName(value); }

// Maps a fix number to its bit in the running code's compatibility flags, so the answer can differ
// between callers. A number that is not in the table answers false.
bool Toplevel::bugzilla(int32_t n)
{
    struct Fix {
        int32_t number;
        uint32_t bit;
    };
    constexpr Fix kFixes[] = {{504525, 1u << 3}, {574600, 1u << 12}, {661330, 1u << 17}};
    for (const Fix& fix : kFixes) {
        if (fix.number == n)
            return core()->currentCompatibilityFlags().has(fix.bit);
    }
    return false;
}

} // namespace qorex
