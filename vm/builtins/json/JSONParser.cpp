#include "vm/builtins/json/JSONParser.h"

#include "base/text/strings/CStringUtils.h"
#include "vm/builtins/json/JSONPlainBytes.h"
#include "vm/builtins/json/JSONValues.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/numbers/NumberParsing.h"
#include "vm/core/numbers/PowersOfTen.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cstring>
#include <optional>
#include <string>

namespace qorex {

namespace {

// Up to nine decimal digits fit an int32_t; intToAtom boxes what lies
// beyond the integer atoms' range.
constexpr int kMaxFastDigits = 9;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the blanks from p on; most text has none before a token.
const char* skipBlanksFrom(const char* p, const char* end)
{
    if (p < end && static_cast<unsigned char>(*p) > ' ') [[likely]]
        return p;
    while (p < end && isBlank(*p))
        ++p;
    return p;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }


} // namespace

JSONParser::JSONParser(Toplevel* toplevel, String* source)
    : m_toplevel(toplevel), m_core(toplevel->core()), m_source(source)
{
}

void JSONParser::fail() { m_toplevel->throwErrorOfClass(BuiltinClassId::SyntaxError, kSyntaxError); }

Atom JSONParser::parse()
{
    if (!m_source)
        fail();
    // An 8-bit source is read where it lies; the collector does not move it.
    std::optional<StringUtf8Copy> utf8;
    if (m_source->is8Bit()) {
        m_latin1 = true;
        m_bytes = reinterpret_cast<const char*>(m_source->chars8());
        m_end = m_bytes + m_source->length();
    } else {
        utf8.emplace(m_source);
        m_bytes = utf8->data();
        m_end = m_bytes + utf8->length();
    }
    m_position = m_bytes;
    nextToken();
    Atom result = value();
    if (m_token != kEnd)
        fail();
    return result;
}

void JSONParser::nextToken()
{
    m_position = skipBlanksFrom(m_position, m_end);
    if (m_position == m_end) {
        m_token = kEnd;
        return;
    }
    char c = *m_position;
    switch (c) {
    case '[': case ']': case '{': case '}': case ',': case ':':
        m_token = Token(c);
        ++m_position;
        return;
    case 't':
        return scanLiteral("true", kTrue);
    case 'f':
        return scanLiteral("false", kFalse);
    case 'n':
        return scanLiteral("null", kNull);
    case '"':
        return scanString();
    default:
        if (c == '-' || c == '.' || isDigit(c))
            return scanNumber();
        fail();
    }
}

void JSONParser::scanLiteral(const char* text, Token token)
{
    // The four bytes "true", "null" and "fals" at once where they lie.
    if (m_end - m_position >= 4 && std::memcmp(m_position, text, 4) == 0) {
        m_position += 4;
        text += 4;
    }
    for (const char* t = text; *t; ++t, ++m_position) {
        if (m_position == m_end || *m_position != *t)
            fail();
    }
    m_token = token;
}

String* JSONParser::sourceText()
{
    // One ASCII character is the core's string of it, as a substring of one
    // unit would be.
    if (m_stringEnd - m_stringStart == 1 && static_cast<unsigned char>(*m_stringStart) < 0x80) {
        if (String* c = m_core->strings().oneCharString(char16_t(*m_stringStart)))
            return c;
    }
    int32_t start = int32_t(m_stringStart - m_bytes) - m_stringLagBefore;
    int32_t end = int32_t(m_stringEnd - m_bytes) - m_stringLagAfter;
    return String::makeSubstring(m_core, m_source, start, end);
}

void JSONParser::scanString()
{
    if (m_latin1)
        scanStringOf<true>();
    else
        scanStringOf<false>();
}

template<bool latin1> void JSONParser::scanStringOf()
{
    const char* runStart = ++m_position;
    bool runAscii = true;
    m_units.clear();
    m_bytes8.clear();
    m_narrow = latin1;
    m_narrowAscii = true;
    m_escaped = false;
    m_stringLagBefore = m_unitLag;
    // Appends the bytes since runStart to the units of an escaped string.
    auto flushRun = [&](const char* runEnd) {
        int32_t n = int32_t(runEnd - runStart);
        if (n == 0)
            return;
        if (latin1 && m_narrow) {
            m_narrowAscii &= runAscii;
            m_bytes8.append(runStart, size_t(n));
            return;
        }
        size_t at = m_units.size();
        if (runAscii || latin1) {
            m_units.resize(at + size_t(n));
            for (int32_t i = 0; i < n; ++i)
                m_units[at + size_t(i)] = static_cast<unsigned char>(runStart[i]);
            return;
        }
        m_units.resize(at + size_t(n));   // UTF-8 never has fewer bytes than units
        int32_t written = convertUtf8ToUtf16(runStart, n, m_units.data() + at, n, false);
        m_units.resize(at + size_t(written > 0 ? written : 0));
    };
    for (;;) {
        m_position = skipPlainBytes(m_position, m_end);
        if (m_position == m_end)
            fail();
        unsigned char c = static_cast<unsigned char>(*m_position);
        if (c == '"')
            break;
        if (c < 0x20)
            fail();
        if (c != '\\') {
            runAscii = false;
            // UTF-8: a continuation byte adds no unit; a four-byte sequence makes two.
            if (!latin1) {
                if ((c & 0xC0) == 0x80)
                    ++m_unitLag;
                else if (c >= 0xF0)
                    --m_unitLag;
            }
            ++m_position;
            continue;
        }
        flushRun(m_position);
        m_escaped = true;
        if (++m_position == m_end)
            fail();
        char16_t unit;
        switch (*m_position) {
        case '"': unit = '"'; break;
        case '/': unit = '/'; break;
        case '\\': unit = '\\'; break;
        case 'b': unit = '\b'; break;
        case 'f': unit = '\f'; break;
        case 'n': unit = '\n'; break;
        case 'r': unit = '\r'; break;
        case 't': unit = '\t'; break;
        case 'u': {
            if (m_end - m_position < 5)
                fail();
            uint32_t v = 0;
            for (int i = 1; i <= 4; ++i) {
                int h = base::hexDigitValue(m_position[i]);
                if (h < 0)
                    fail();
                v = v << 4 | uint32_t(h);
            }
            m_position += 4;
            unit = char16_t(v);
            break;
        }
        default:
            fail();
        }
        if (latin1 && m_narrow && unit > 0xFF)
            widenUnits();
        if (latin1 && m_narrow) {
            m_narrowAscii &= unit < 0x80;
            m_bytes8.push_back(char(unit));
        }
        else
            m_units.push_back(unit);
        runStart = ++m_position;
        runAscii = true;
    }
    if (m_escaped)
        flushRun(m_position);
    m_stringStart = runStart;
    m_stringEnd = m_position++;
    m_stringLagAfter = m_unitLag;
    m_token = kString;
}

void JSONParser::widenUnits()
{
    m_units.resize(m_bytes8.size());
    for (size_t i = 0; i < m_bytes8.size(); ++i)
        m_units[i] = static_cast<unsigned char>(m_bytes8[i]);
    m_bytes8.clear();
    m_narrow = false;
}

String* JSONParser::stringValue()
{
    if (m_escaped && m_narrow && m_bytes8.size() >= 2) {
        // The 8-bit String the conversion from units makes of units below 0x100.
        return String::createDynamic(m_core->gc(), m_bytes8.data(), int32_t(m_bytes8.size()), String::kWidth8,
                                     m_narrowAscii);
    }
    if (m_escaped && m_narrow)
        widenUnits();
    if (m_escaped)
        return m_core->strings().newStringUTF16(m_units.data(), int32_t(m_units.size()));
    return sourceText();
}

String* JSONParser::keyValue()
{
    if (m_escaped && m_narrow)
        widenUnits();
    if (m_escaped)
        return m_core->strings().internStringUTF16(m_units.data(), int32_t(m_units.size()));
    return cachedName(m_stringStart, int32_t(m_stringEnd - m_stringStart));
}

inline String* JSONParser::cachedName(const char* bytes, int32_t length)
{
    // Names of up to eight bytes are known by their bytes as one word (read
    // as a word when eight bytes of the text follow them, which they do but
    // at its very end); longer ones by their first eight, compared in full.
    uint64_t word = 0;
    if (m_end - bytes >= 8) {
        std::memcpy(&word, bytes, 8);
        if (length < 8)
            word &= (uint64_t(1) << (8 * length)) - 1;
    } else {
        for (int32_t i = 0; i < length && i < 8; ++i)
            word |= uint64_t(uint8_t(bytes[i])) << (8 * i);
    }
    // Two places a name may take, so that two names met in turn rarely
    // push each other out.
    uint64_t mix = (word ^ uint64_t(length)) * 0x9E3779B97F4A7C15ull;
    NameEntry* places[2] = {&m_names[mix >> (64 - kNameCacheBits)],
                            &m_names[(mix >> (48 - kNameCacheBits)) & (kNameCacheSize - 1)]};
    for (NameEntry* entry : places) {
        if (entry->name && entry->length == length && entry->word == word &&
            (length <= 8 || std::memcmp(entry->bytes + 8, bytes + 8, size_t(length - 8)) == 0)) [[likely]]
            return entry->name;
    }
    return internName(bytes, length, word, places[0]->name && !places[1]->name ? places[1] : places[0]);
}

String* JSONParser::internName(const char* bytes, int32_t length, uint64_t word, NameEntry* place)
{
    String* name = m_latin1 ? m_core->strings().internStringLatin1(bytes, length) : m_core->strings().internStringUTF8(bytes, length);
    *place = {bytes, length, word, name};
    return name;
}

inline String* JSONParser::scanKey(uint32_t depth, uint32_t member)
{
    const char* start = m_position + 1;
    KeyGuess* guess = depth < kGuessDepth && member < kGuessMembers ? &m_guesses[depth][member] : nullptr;
    // The same bytes and closing quote as a short plain name read before: that name.
    if (guess && guess->name && guess->length < 8 && m_end - start >= 8) {
        uint64_t word;
        std::memcpy(&word, start, 8);
        if ((word & guess->mask) == guess->word) [[likely]] {
            m_position = start + guess->length + 1;
            m_keyMayBeIndex = guess->mayBeIndex;
            return guess->name;
        }
    }
    return scanKeyAt(start, guess);
}

String* JSONParser::scanKeyAt(const char* start, KeyGuess* guess)
{
    if (guess && guess->name && guess->length >= 8) {
        int32_t length = guess->length;
        if (m_end - start > length && start[length] == '"' && std::memcmp(start, guess->bytes, size_t(length)) == 0) {
            m_position = start + length + 1;
            m_keyMayBeIndex = guess->mayBeIndex;
            return guess->name;
        }
    }
    // Plain ASCII without escapes is looked up where it lies; anything else
    // through the string scanner.
    const char* p = skipPlainBytes(start, m_end);
    if (p < m_end && *p == '"') {
        m_position = p + 1;
        int32_t length = int32_t(p - start);
        // An index name starts with a digit.
        m_keyMayBeIndex = length > 0 && isDigit(*start);
        String* name = cachedName(start, length);
        if (guess) {
            // Short names with their quote as one word; the text's last eight bytes are not read so.
            if (length >= 8 || m_end - start >= 8) {
                uint64_t mask = length < 7 ? (uint64_t(1) << (8 * (length + 1))) - 1 : length == 7 ? ~uint64_t(0) : 0;
                uint64_t word = 0;
                if (length < 8)
                    std::memcpy(&word, start, 8);
                *guess = {word & mask, mask, start, length, m_keyMayBeIndex, name};
            } else {
                *guess = {};
            }
        }
        return name;
    }
    m_keyMayBeIndex = true;
    scanString();
    return keyValue();
}

void JSONParser::scanNumber()
{
    const char* start = m_position;
    const char* p = m_position;
    // Every digit goes into the mantissa: exact while there are at most 15.
    uint64_t mantissa = 0;
    auto digits = [&] {
        const char* first = p;
        for (; p < m_end; ++p) {
            uint32_t digit = uint32_t(static_cast<unsigned char>(*p)) - '0';
            if (digit > 9)
                break;
            mantissa = mantissa * 10 + digit;
        }
        if (p == first)
            fail();
        return int(p - first);
    };
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const int integerDigits = digits();
    int fractionDigits = 0;
    if (p < m_end && *p == '.') {
        ++p;
        fractionDigits = digits();
    }
    int exponent = 0;
    int exponentDigits = 0;
    bool hasExponent = false;
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        hasExponent = true;
        ++p;
        bool negativeExponent = false;
        if (p < m_end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        for (; p < m_end && isDigit(*p); ++p) {
            if (++exponentDigits <= 4)
                exponent = exponent * 10 + (*p - '0');
        }
        if (exponentDigits == 0)
            fail();
        if (negativeExponent)
            exponent = -exponent;
    }
    m_position = p;
    m_token = kNumber;
    // Short integers need no conversion; "-0" is the double -0.
    if (!fractionDigits && !hasExponent && integerDigits <= kMaxFastDigits && !(negative && mantissa == 0)) {
        m_tokenValue = m_core->intToAtom(negative ? -int32_t(mantissa) : int32_t(mantissa));
        return;
    }
    // At most 15 digits scaled by at most 10^22: both operands are exact,
    // so the one rounding is the correct one, as the string-to-number
    // conversion rounds.
    const int scale = exponent - fractionDigits;
    if (integerDigits + fractionDigits <= 15 && exponentDigits <= 4 && scale >= -kMaxExactPowerOfTen &&
        scale <= kMaxExactPowerOfTen) {
        double value = double(mantissa);
        value = scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
        m_tokenValue = m_core->doubleToAtom(negative ? -value : value);
        return;
    }
    auto* bytes = reinterpret_cast<const uint8_t*>(start);
    double d = MathUtils::convertStringToNumber(MathUtils::Latin1Text(bytes, size_t(m_position - start)));
    m_tokenValue = m_core->doubleToAtom(d);
}

Atom JSONParser::value()
{
    m_core->stackOverflowCheck();
    m_core->pollInterrupts();
    switch (m_token) {
    case kString: {
        Atom v = stringValue()->toAtom();
        nextToken();
        return v;
    }
    case kNumber: {
        Atom v = m_tokenValue;
        nextToken();
        return v;
    }
    case kTrue:
        nextToken();
        return kTrueAtom;
    case kFalse:
        nextToken();
        return kFalseAtom;
    case kNull:
        nextToken();
        return kNullObjectAtom;
    case kBeginArray:
        return array();
    case kBeginObject:
        return object();
    default:
        fail();
    }
}

bool JSONParser::nextMember(Token end)
{
    if (m_token != end && m_token != kComma)
        fail();
    bool more = m_token == kComma;
    nextToken();
    return more;
}

Atom JSONParser::array()
{
    // Elements wait on the stack (where the collector sees them): a short
    // array is made at its length, a longer one at twice the buffer, and
    // takes the rest a bufferful at a time.
    constexpr uint32_t kBufferedElements = 16;
    Atom elements[kBufferedElements];
    uint32_t buffered = 0;
    ArrayObject* result = nullptr;
    nextToken();
    if (m_token != kEndArray) {
        do {
            elements[buffered] = value();
            if (++buffered == kBufferedElements) {
                if (!result)
                    result = newJSONArray(m_toplevel, 2 * kBufferedElements);
                result->push(elements, buffered);
                buffered = 0;
            }
        } while (nextMember(kEndArray));
    } else {
        nextToken();
    }
    if (!result)
        result = newJSONArray(m_toplevel, buffered);
    if (buffered)
        result->push(elements, buffered);
    return result->atom();
}

Atom JSONParser::object()
{
    // Names and values wait here (on the stack, where the collector sees
    // them) until the object is made at its size; a longer object is made
    // when the buffer fills and takes the rest one by one.
    constexpr uint32_t kBufferedMembers = 32;
    Atom members[2 * kBufferedMembers];
    uint32_t buffered = 0;
    uint64_t mayBeIndex = 0;   // the buffered names that may be indexes
    OxmObject* result = nullptr;
    const uint32_t depth = m_objectDepth++;
    uint32_t member = 0;
    auto make = [&](uint32_t expected) {
        result = newJSONObject(m_toplevel);
        result->initDynamicTable(OxmObject::dynamicTableRoomFor(expected));
        // A plain Object's own table takes the names that are no index
        // (those start with a digit) as they are.
        AtomHashtable* table = result->dynamicPropertyTable();
        for (uint32_t i = 0; i < buffered; ++i) {
            if (mayBeIndex & (uint64_t(1) << i))
                result->setAtomProperty(members[2 * i], members[2 * i + 1]);
            else
                table->add(members[2 * i], members[2 * i + 1]);
        }
        buffered = 0;
    };
    // Keys and colons are read here, not as tokens.
    auto skipBlanks = [&] {
        m_position = skipBlanksFrom(m_position, m_end);
        if (m_position == m_end)
            fail();
        return *m_position;
    };
    if (skipBlanks() == '}') {
        ++m_position;
        nextToken();
        make(0);
        m_objectDepth = depth;
        return result->atom();
    }
    for (;;) {
        if (skipBlanks() != '"')
            fail();
        Atom key = scanKey(depth, member++)->toAtom();
        if (skipBlanks() != ':')
            fail();
        ++m_position;
        nextToken();
        if (result) {
            Atom member = value();
            result->setAtomProperty(key, member);
        } else {
            members[2 * buffered] = key;
            if (m_keyMayBeIndex)
                mayBeIndex |= uint64_t(1) << buffered;
            members[2 * buffered + 1] = value();
            if (++buffered == kBufferedMembers)
                make(2 * kBufferedMembers);
        }
        if (m_token == kEndObject) {
            nextToken();
            break;
        }
        if (m_token != kComma)
            fail();
    }
    if (!result)
        make(buffered);
    m_objectDepth = depth;
    return result->atom();
}

} // namespace qorex
