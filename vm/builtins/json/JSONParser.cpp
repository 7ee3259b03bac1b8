#include "vm/builtins/json/JSONParser.h"

#include "vm/builtins/json/JSONPlainBytes.h"
#include "vm/builtins/json/JSONValues.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/numbers/NumberParsing.h"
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

constexpr int32_t kSyntaxError = 1132;
// Up to nine decimal digits fit an int32_t; intToAtom boxes what lies
// beyond the integer atoms' range.
constexpr int kMaxFastDigits = 9;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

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
    while (m_position < m_end && isBlank(*m_position))
        ++m_position;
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
    for (const char* t = text; *t; ++t, ++m_position) {
        if (m_position == m_end || *m_position != *t)
            fail();
    }
    m_token = token;
}

String* JSONParser::sourceText()
{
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
    m_escaped = false;
    m_stringLagBefore = m_unitLag;
    // Appends the bytes since runStart to the units of an escaped string.
    auto flushRun = [&](const char* runEnd) {
        int32_t n = int32_t(runEnd - runStart);
        if (n == 0)
            return;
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
                int h = hexValue(m_position[i]);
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

String* JSONParser::stringValue()
{
    if (m_escaped)
        return m_core->strings().newStringUTF16(m_units.data(), int32_t(m_units.size()));
    return sourceText();
}

String* JSONParser::keyValue()
{
    if (m_escaped)
        return m_core->strings().internStringUTF16(m_units.data(), int32_t(m_units.size()));
    const char* bytes = m_stringStart;
    int32_t length = int32_t(m_stringEnd - m_stringStart);
    uint32_t hash = uint32_t(length) * 0x9E3779B1u;
    for (int32_t i = 0; i < length && i < 8; ++i)
        hash = (hash ^ uint8_t(bytes[i])) * 0x01000193u;
    NameEntry& entry = m_names[(hash >> 16) % kNameCacheSize];
    if (entry.name && entry.length == length && std::memcmp(entry.bytes, bytes, size_t(length)) == 0)
        return entry.name;
    String* name = m_latin1 ? m_core->strings().internStringLatin1(bytes, length) : m_core->strings().internStringUTF8(bytes, length);
    entry = { bytes, length, name };
    return name;
}

void JSONParser::scanNumber()
{
    const char* start = m_position;
    auto digits = [&] {
        const char* first = m_position;
        while (m_position < m_end && isDigit(*m_position))
            ++m_position;
        if (m_position == first)
            fail();
        return int(m_position - first);
    };
    bool negative = *m_position == '-';
    if (negative)
        ++m_position;
    int integerDigits = digits();
    bool integral = true;
    if (m_position < m_end && *m_position == '.') {
        ++m_position;
        digits();
        integral = false;
    }
    if (m_position < m_end && (*m_position == 'e' || *m_position == 'E')) {
        ++m_position;
        if (m_position < m_end && (*m_position == '+' || *m_position == '-'))
            ++m_position;
        digits();
        integral = false;
    }
    m_token = kNumber;
    // Short integers need no conversion; "-0" is the double -0.
    if (integral && integerDigits <= kMaxFastDigits) {
        int32_t v = 0;
        for (const char* p = start + (negative ? 1 : 0); p < m_position; ++p)
            v = v * 10 + (*p - '0');
        if (!(negative && v == 0)) {
            m_tokenValue = m_core->intToAtom(negative ? -v : v);
            return;
        }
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
    // The first elements wait on the stack (where the collector sees them):
    // a short array is made at its length, a longer one at twice the buffer.
    constexpr uint32_t kBufferedElements = 16;
    Atom elements[kBufferedElements];
    uint32_t buffered = 0;
    ArrayObject* result = nullptr;
    nextToken();
    if (m_token != kEndArray) {
        do {
            if (result) {
                Atom element = value();
                result->push(&element, 1);
                continue;
            }
            elements[buffered] = value();
            if (++buffered == kBufferedElements) {
                result = newJSONArray(m_toplevel, 2 * kBufferedElements);
                result->push(elements, buffered);
            }
        } while (nextMember(kEndArray));
    } else {
        nextToken();
    }
    if (!result) {
        result = newJSONArray(m_toplevel, buffered);
        if (buffered)
            result->push(elements, buffered);
    }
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
    OxmObject* result = nullptr;
    auto make = [&](uint32_t expected) {
        result = newJSONObject(m_toplevel);
        result->initDynamicTable(expected + expected / 4 + 1);
        for (uint32_t i = 0; i < buffered; ++i)
            result->setAtomProperty(members[2 * i], members[2 * i + 1]);
        buffered = 0;
    };
    nextToken();
    if (m_token == kEndObject) {
        nextToken();
        make(0);
        return result->atom();
    }
    for (;;) {
        if (m_token != kString)
            fail();
        Atom key = keyValue()->toAtom();
        nextToken();
        if (m_token != kColon)
            fail();
        nextToken();
        if (result) {
            Atom member = value();
            result->setAtomProperty(key, member);
        } else {
            members[2 * buffered] = key;
            members[2 * buffered + 1] = value();
            if (++buffered == kBufferedMembers)
                make(2 * kBufferedMembers);
        }
        if (!nextMember(kEndObject))
            break;
    }
    if (!result)
        make(buffered);
    return result->atom();
}

} // namespace qorex
