#pragma once
// The legacy engine's value word. Its low three bits are a tag:
//   0 integer (the value shifted left by three; 29 bits, kMinInteger to
//     kMaxInteger),
//   1 number (pointer to a collected eight-byte block holding the double),
//   2 constant: the whole word 2 is undefined, 10 null, 18 false, 50 true,
//   3 movie-clip reference, 4 string, 5 interned name (both pointers to a
//   ScriptString the heap owns), 6 object, 7 bound value (pointer to a
//   BoundValue box: the value and the variable path it is bound under).
//
// Operations never switch on the raw tag: they look through a box first
// and then take the type code (typeCode()): the tag, except for tag 2,
// where it is the word AND 0x1F (so both Booleans give kBooleanType). A
// word of 7 or less never carries a pointer.
//
// A movie-clip reference points at the handle of a timeline's clip object
// (ClipScriptObject.h); it outlives the object and then resolves to null.
//
// This plain form does not own what it points to: it is for words on the
// stack, which the collector scans conservatively (a value held on the
// stack for the length of a call needs nothing more). Words kept in
// collected memory (member slots, property records, bound-value boxes) are
// RCScriptAtom, the owning form: objects (tag 6) and boxes (tag 7) are
// counted collected objects, number blocks (tag 1) eight bytes of collected
// plain data traced by their holder; strings and names stay with their
// ScriptHeap until it goes.

#include <cstdint>
#include <string>
#include <string_view>

namespace legacy {

class ScriptHeap;
class ScriptObject;
class ScriptTimeline;
class BoundValue;
struct ScriptObjectHandle;

// A string or an interned name; eight-byte aligned so its address can be
// tagged. 'codePage' marks text of content of version 5 or below, whose
// bytes are in the system encoding rather than UTF-8.
//
// An interned name also carries its case-insensitive identity ('caseless':
// the interned lower-case twin, the name itself when it has no upper-case
// ASCII letter; two names are equal ignoring case exactly when these are
// the same) and, when its text reads strictly as a decimal integer (blanks
// and a sign before the digits, 32-bit wrap-around), that integer.
struct alignas(8) ScriptString {
    std::string text;
    bool codePage = false;
    bool hasInteger = false;
    int32_t integer = 0;
    const ScriptString* caseless = nullptr;
};

class ScriptAtom {
public:
    enum Tag : uint8_t {
        kIntegerTag = 0,
        kDoubleTag = 1,
        kConstantTag = 2,
        kMovieClipTag = 3,
        kStringTag = 4,
        kNameTag = 5,
        kObjectTag = 6,
        kBoxTag = 7,
    };
    // Type codes: the tags 0, 1, 3, 4, 5 and 6, and the constants' low bits.
    enum Type : uint8_t {
        kIntegerType = 0,
        kNumberType = 1,
        kUndefinedType = 2,
        kMovieClipType = 3,
        kStringType = 4,
        kNameType = 5,
        kObjectType = 6,
        kNullType = 10,
        kBooleanType = 18,
    };
    static constexpr uintptr_t kUndefinedWord = 2;
    static constexpr uintptr_t kNullWord = 10;
    static constexpr uintptr_t kFalseWord = 18;
    static constexpr uintptr_t kTrueWord = 50;
    // A Boolean word is true from this value on.
    static constexpr uintptr_t kTrueThreshold = 32;
    // Integers held in the word itself.
    static constexpr int32_t kMinInteger = -(1 << 28);
    static constexpr int32_t kMaxInteger = (1 << 28) - 1;

    ScriptAtom() = default;
    static ScriptAtom undefined() { return ScriptAtom(); }
    static ScriptAtom null() { return fromWord(kNullWord); }
    static ScriptAtom boolean(bool value) { return fromWord(value ? kTrueWord : kFalseWord); }
    static ScriptAtom object(ScriptObject* object);
    // The name value of an interned name.
    static ScriptAtom interned(const ScriptString* name)
    {
        return fromWord(reinterpret_cast<uintptr_t>(name) | kNameTag);
    }
    static ScriptAtom fromWord(uintptr_t word)
    {
        ScriptAtom atom;
        atom.m_word = word;
        return atom;
    }

    // Whether v is its own 29-bit sign extension.
    static constexpr bool fitsInWord(int32_t v) { return v >= kMinInteger && v <= kMaxInteger; }

    uintptr_t word() const { return m_word; }
    Tag tag() const { return Tag(m_word & 7); }
    // Word equality (no look through a box).
    bool operator==(const ScriptAtom& other) const { return m_word == other.m_word; }

    // ---- Setters ----
    void setUndefined() { m_word = kUndefinedWord; }
    void setNull() { m_word = kNullWord; }
    void setBoolean(bool value) { m_word = value ? kTrueWord : kFalseWord; }
    // In the word when it fits, else a number block holding the value.
    void setInt(ScriptHeap& heap, int32_t value);
    // In the word when the double, truncated to 32 bits (saturating) and
    // narrowed to 29, converts back to exactly itself (-0 becomes 0); else
    // a number block. NaN, infinities and fractions are blocks.
    void setNumber(ScriptHeap& heap, double value);
    // A new string (code-page text for version 5 and below). A null or
    // empty text gives the heap's shared empty string, except that a null
    // text leaves the word unchanged for version 5 and below.
    void setString(ScriptHeap& heap, const char* text, int32_t version);
    // A new string of UTF-8 text (empty: the shared empty string).
    void setString(ScriptHeap& heap, std::string_view text);
    // An existing string with tag 4.
    void setStringRep(const ScriptString* string);
    // The heap's one copy of 'name'.
    void setName(ScriptHeap& heap, std::string_view name);
    // Undefined for a null pointer; a clip object (one with a timeline) as
    // the movie-clip reference of its handle.
    void setObject(ScriptObject* object);
    // The movie-clip reference of the timeline's clip object, made on
    // first use.
    void setMovieClip(ScriptHeap& heap, ScriptTimeline& timeline);
    // A new empty array made by 'heap'.
    void setNewArray(ScriptHeap& heap);
    // A new plain object made by 'heap'.
    void setNewObject(ScriptHeap& heap);
    // When 'path' (looked through) is a name: the word becomes a new box of
    // the old value (unwrapped) bound under that name. Otherwise a box is
    // replaced by its value, and any other word is left alone.
    void setBinding(ScriptHeap& heap, const ScriptAtom& path);

    // ---- Readers (all look through a box) ----
    // The value itself: a box's value, else this word.
    ScriptAtom value() const;
    Type typeCode() const;
    bool isUndefined() const { return typeCode() == kUndefinedType; }
    bool isNull() const { return typeCode() == kNullType; }
    bool isBoolean() const { return typeCode() == kBooleanType; }
    bool isNumber() const { Type t = typeCode(); return t == kIntegerType || t == kNumberType; }
    // A string or an interned name.
    bool isString() const { Type t = typeCode(); return t == kStringType || t == kNameType; }
    bool isObject() const { return typeCode() == kObjectType; }
    bool isMovieClip() const { return typeCode() == kMovieClipType; }
    bool isBox() const { return tag() == kBoxTag && m_word > 7; }
    // A name of at least one character.
    bool isNonEmptyName() const;

    bool booleanValue() const { return value().m_word >= kTrueThreshold; }
    // Of a number; 0 for any other value.
    double numberValue() const;
    // Of a string; empty for any other value.
    std::string_view stringValue() const;
    // Of a string: its ScriptString; null for any other value.
    const ScriptString* stringRep() const;
    // Of an object; null for any other value (clip references included).
    ScriptObject* objectValue() const;
    // Of a movie-clip reference; null for any other value.
    ScriptObjectHandle* clipHandle() const;
    // The timeline of a clip reference (its handle resolved) or of an
    // object; null for any other value.
    ScriptTimeline* toScriptThread() const;
    // A box's binding name, undefined for any other word.
    ScriptAtom bindingName() const;
    // The 8-bit copy of a string or name (its bytes: UTF-8, or code-page
    // text when marked); an empty copy for a word whose payload is zero
    // (undefined, integer 0) and for every other value.
    std::string toCStringCopy() const;
    // The same with a string's UTF-8 form (text of the system code page
    // decoded).
    std::string toUTF8Dup() const;
    // The payload through a box (null for a word of 7 or less, integers and
    // constants).
    void* rawPointer() const;

private:
    friend class RCScriptAtom;
    uintptr_t m_word = kUndefinedWord;
};

} // namespace legacy
