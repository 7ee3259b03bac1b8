#pragma once
// The reader of JSON text: one pass of a byte scanner and a
// recursive-descent reader over the characters of an 8-bit String, or over
// the UTF-8 form of a 16-bit one. Strings without escapes are substrings of
// the source; the members of an object and the first elements of an array
// are read before it is made, so that it is made at its size. Blanks are tab,
// line feed, carriage return and space only; leading zeros in numbers are
// accepted; every malformed input is SyntaxError 1132. Nesting is bounded
// by the core's native stack check (its stack-overflow error).
//
// Lives on the stack for one parse: the source String and the values being
// built are found by the collector's stack scan.

#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <string>

namespace qorex {

class ArrayObject;
class OxmCore;
class OxmObject;
class String;
class Toplevel;

class JSONParser {
public:
    JSONParser(Toplevel* toplevel, String* source);
    JSONParser(const JSONParser&) = delete;
    JSONParser& operator=(const JSONParser&) = delete;

    // The value of the whole text.
    Atom parse();

private:
    // Token kinds: the character that starts them; 0 is the end of the text.
    enum Token : char {
        kEnd = 0, kString = '"', kNumber = '0', kTrue = 't', kFalse = 'f', kNull = 'n',
        kBeginArray = '[', kEndArray = ']', kBeginObject = '{', kEndObject = '}', kComma = ',', kColon = ':',
    };

    [[noreturn]] void fail();
    void nextToken();
    void scanLiteral(const char* rest, Token token);
    void scanString();
    template<bool latin1> void scanStringOf();
    void scanNumber();
    Atom value();
    // After a member: true past a comma, false past 'end'; anything else fails.
    bool nextMember(Token end);
    Atom array();
    Atom object();
    // The last string token without escapes: a substring of the source.
    String* sourceText();
    // The last string token as a value, and as an interned name.
    String* stringValue();
    // The units kept as bytes into m_units.
    void widenUnits();
    String* keyValue();
    // A member name from its opening quote on (past its closing quote): the
    // name of member 'member' of an object at object nesting 'depth'.
    String* scanKey(uint32_t depth, uint32_t member);
    struct KeyGuess;
    [[gnu::noinline]] String* scanKeyAt(const char* start, KeyGuess* guess);
    // The interned name of 'length' source bytes (no escapes), through the
    // cache of names met recently.
    String* cachedName(const char* bytes, int32_t length);
    struct NameEntry;
    [[gnu::noinline]] String* internName(const char* bytes, int32_t length, uint64_t word, NameEntry* place);

    Toplevel* m_toplevel;
    OxmCore* m_core;
    String* m_source;
    const char* m_bytes = nullptr;
    const char* m_position = nullptr;
    const char* m_end = nullptr;
    // The bytes are the source's own 8-bit characters, not UTF-8.
    bool m_latin1 = false;
    // Bytes of the UTF-8 form before the position minus the source's units
    // there: what maps a byte offset back to a unit index (0 for 8-bit
    // text). Only strings hold bytes above 0x7F, so scanString keeps it.
    int32_t m_unitLag = 0;
    Token m_token = kEnd;
    // The value of the last number token.
    Atom m_tokenValue = kUndefinedAtom;
    // The last string token: its bytes without escapes, else its units.
    const char* m_stringStart = nullptr;
    const char* m_stringEnd = nullptr;
    int32_t m_stringLagBefore = 0;   // m_unitLag at m_stringStart and at m_stringEnd
    int32_t m_stringLagAfter = 0;
    bool m_escaped = false;
    // An escaped string of an 8-bit source keeps its units as bytes while
    // none is above 0xFF.
    bool m_narrow = false;
    bool m_narrowAscii = false;   // and every one of them is below 0x80
    std::string m_bytes8;
    // The last name scanKey read may be an array index (else it is none).
    bool m_keyMayBeIndex = false;
    std::u16string m_units;
    // Names met recently: a repeated name is interned once per parse. The
    // parser lives on the stack, so the collector sees these Strings.
    struct NameEntry {
        const char* bytes = nullptr;
        int32_t length = 0;
        uint64_t word = 0;   // the first eight bytes (fewer: zeros after them)
        String* name = nullptr;
    };
    // The plain name last read as member i of an object at object nesting d
    // (for small d and i): the next object there likely has the same one,
    // which is then known by comparing its bytes (short names with their
    // closing quote, as one word under 'mask').
    struct KeyGuess {
        uint64_t word = 0;
        uint64_t mask = 0;
        const char* bytes = nullptr;
        int32_t length = 0;
        bool mayBeIndex = false;
        String* name = nullptr;
    };
    static constexpr uint32_t kGuessDepth = 8;
    static constexpr uint32_t kGuessMembers = 16;
    uint32_t m_objectDepth = 0;
    KeyGuess m_guesses[kGuessDepth][kGuessMembers];
    static constexpr uint32_t kNameCacheBits = 8;
    static constexpr uint32_t kNameCacheSize = 1u << kNameCacheBits;
    NameEntry m_names[kNameCacheSize];
};

} // namespace qorex
