#pragma once
// The reader of JSON text: one pass of a byte scanner and a
// recursive-descent reader over the UTF-8 form of a String. Blanks are tab,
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
    void scanNumber();
    Atom value();
    // After a member: true past a comma, false past 'end'; anything else fails.
    bool nextMember(Token end);
    Atom array();
    Atom object();
    // A run of source bytes [start, end) as a String (a substring of the
    // source while everything read so far is ASCII).
    String* textOf(const char* start, const char* end);
    // The last string token as a value, and as an interned name.
    String* stringValue();
    String* keyValue();

    Toplevel* m_toplevel;
    OxmCore* m_core;
    String* m_source;
    const char* m_bytes = nullptr;
    const char* m_position = nullptr;
    const char* m_end = nullptr;
    bool m_ascii = true;
    Token m_token = kEnd;
    // The value of the last number token.
    Atom m_tokenValue = kUndefinedAtom;
    // The last string token: its bytes without escapes, else its units.
    const char* m_stringStart = nullptr;
    const char* m_stringEnd = nullptr;
    bool m_escaped = false;
    std::u16string m_units;
};

} // namespace qorex
