#pragma once
// The legacy engine's value word. Its low three bits are a tag:
//   0 integer (the value shifted left by three),
//   1 boxed double (pointer to a double the heap owns),
//   2 constant: the whole word 2 is undefined, 10 null, 18 false, 50 true,
//   3 movie-clip reference, 4 string, 5 interned name (both pointers to a
//   ScriptString the heap owns), 6 object, 7 indirection box.
// Movie-clip references and indirection boxes belong to the interpreter's
// timeline and register code; nothing makes them yet, and every reader
// treats them as undefined.
//
// An atom does not own what it points to: the ScriptHeap that made the
// double or the string keeps it until the heap goes.

#include <cstdint>
#include <string>
#include <string_view>

namespace legacy {

class ScriptHeap;
class ScriptObject;

// A string or an interned name; eight-byte aligned so its address can be
// tagged.
struct alignas(8) ScriptString {
    std::string text;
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
    static constexpr uintptr_t kUndefinedWord = 2;
    static constexpr uintptr_t kNullWord = 10;
    static constexpr uintptr_t kFalseWord = 18;
    static constexpr uintptr_t kTrueWord = 50;
    // Integers held in the word itself.
    static constexpr int32_t kMinInteger = -(1 << 28);
    static constexpr int32_t kMaxInteger = (1 << 28) - 1;

    ScriptAtom() = default;
    static ScriptAtom undefined() { return ScriptAtom(); }
    static ScriptAtom null() { return fromWord(kNullWord); }
    static ScriptAtom boolean(bool value) { return fromWord(value ? kTrueWord : kFalseWord); }
    static ScriptAtom object(ScriptObject* object);

    uintptr_t word() const { return m_word; }
    Tag tag() const { return Tag(m_word & 7); }
    bool operator==(const ScriptAtom& other) const { return m_word == other.m_word; }

    // ---- Setters ----
    void setUndefined() { m_word = kUndefinedWord; }
    void setNull() { m_word = kNullWord; }
    void setBoolean(bool value) { m_word = value ? kTrueWord : kFalseWord; }
    // An integer outside the word's range is boxed.
    void setInt(ScriptHeap& heap, int32_t value);
    // Integral values in the word's range are stored as integers (-0 is boxed).
    void setNumber(ScriptHeap& heap, double value);
    void setString(ScriptHeap& heap, std::string_view text);
    // The heap's one copy of 'name'.
    void setName(ScriptHeap& heap, std::string_view name);
    // Null for a null pointer.
    void setObject(ScriptObject* object);
    // A new empty array made by 'heap'.
    void setNewArray(ScriptHeap& heap);
    // A new plain object made by 'heap'.
    void setNewObject(ScriptHeap& heap);

    // ---- Readers ----
    bool isUndefined() const;
    bool isNull() const { return m_word == kNullWord; }
    bool isBoolean() const { return m_word == kFalseWord || m_word == kTrueWord; }
    bool isNumber() const { return tag() == kIntegerTag || tag() == kDoubleTag; }
    // A string or an interned name.
    bool isString() const { return tag() == kStringTag || tag() == kNameTag; }
    bool isObject() const { return tag() == kObjectTag; }

    bool booleanValue() const { return m_word == kTrueWord; }
    // Of a number atom; 0 for any other.
    double numberValue() const;
    // Of a string atom; empty for any other.
    std::string_view stringValue() const;
    // Of an object atom; null for any other.
    ScriptObject* objectValue() const;
    // A new 8-bit copy of a string value (empty for any other).
    std::string toCStringCopy() const { return std::string(stringValue()); }
    // The address the word carries (null for integers and constants).
    void* rawPointer() const;

private:
    static ScriptAtom fromWord(uintptr_t word)
    {
        ScriptAtom atom;
        atom.m_word = word;
        return atom;
    }

    uintptr_t m_word = kUndefinedWord;
};

} // namespace legacy
