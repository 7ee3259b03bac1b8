/*
 * Converts between the tagged value word and what it names. Setters obtain a payload, from the
 * heap where a block, string or box is needed, and put a tag in its low three bits. Readers go the
 * other way: value() opens a box, typeCode() classifies the result, and the payload is masked out.
 * The type tests look through a box as well, so a reader must mask value().m_word rather than
 * m_word, or it would return the box's address as a string or object.
 */
#include "legacy/objects/ScriptAtom.h"

#include "base/Saturating.h"
#include "base/text/charsets/CodePageConversion.h"
#include "legacy/objects/BoundValue.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ConversionRules.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <cstring>

namespace legacy {

namespace {

// The pointer must be eight-byte aligned; a set low bit would mix with the tag and be lost when
// payloadOf() masks it.
uintptr_t tagged(const void* pointer, ScriptAtom::Tag tag)
{
    return reinterpret_cast<uintptr_t>(pointer) | tag;
}

const void* payloadOf(uintptr_t word)
{
    return reinterpret_cast<const void*>(word & ~uintptr_t(7));
}

// The low 29 bits of v, sign-extended.
constexpr int32_t narrowTo29Bits(int32_t v)
{
    // 268435456 (1 << 28) becomes 0x80000000 after the left shift and comes back as -268435456, so
    // a caller sees the misfit by comparing with the input.
    return int32_t(uint32_t(v) << 3) >> 3;
}

} // namespace

ScriptAtom ScriptAtom::object(ScriptObject* object)
{
    ScriptAtom atom;
    atom.setObject(object);
    return atom;
}

void ScriptAtom::setInt(ScriptHeap& heap, int32_t value)
{
    if (!fitsInWord(value)) {
        m_word = tagged(heap.boxDouble(value), kDoubleTag);
        return;
    }
    // Multiplying keeps the sign and leaves the low three bits zero, which is the integer tag: 5
    // becomes 40 and -1 becomes -8.
    m_word = uintptr_t(intptr_t(value) * 8);
}

void ScriptAtom::setNumber(ScriptHeap& heap, double value)
{
    const int32_t narrowed = narrowTo29Bits(base::saturatingToInt32(value));
    // 5.0 narrows to 5 and matches; 2.5 gives 2 and does not. NaN equals nothing, so it goes to a
    // block too.
    if (double(narrowed) == value) {
        setInt(heap, narrowed);
        return;
    }
    m_word = tagged(heap.boxDouble(value), kDoubleTag);
}

void ScriptAtom::setString(ScriptHeap& heap, const char* text, int32_t version)
{
    if (!text) {
        if (textIsUTF8(version))
            setStringRep(heap.emptyString());
        return;
    }
    setStringRep(heap.newString(text, !textIsUTF8(version)));
}

void ScriptAtom::setString(ScriptHeap& heap, std::string_view text)
{
    setStringRep(heap.newString(text, false));
}

void ScriptAtom::setStringRep(const ScriptString* string)
{
    m_word = tagged(string, kStringTag);
}

void ScriptAtom::setName(ScriptHeap& heap, std::string_view name)
{
    m_word = tagged(heap.intern(name), kNameTag);
}

void ScriptAtom::setObject(ScriptObject* object)
{
    if (!object) {
        m_word = kUndefinedWord;
        return;
    }
    // A clip is stored by handle, so objectValue() later gives null for it; use clipHandle() or
    // toScriptThread() to reach it.
    m_word = object->scriptThread() ? tagged(object->getHandle(), kMovieClipTag) : tagged(object, kObjectTag);
}

void ScriptAtom::setMovieClip(ScriptHeap& heap, ScriptTimeline& timeline)
{
    m_word = tagged(timeline.ensureClipObject(heap)->getHandle(), kMovieClipTag);
}

void ScriptAtom::setNewArray(ScriptHeap& heap)
{
    setObject(heap.makeArray());
}

void ScriptAtom::setNewObject(ScriptHeap& heap)
{
    setObject(heap.makeObject());
}

void ScriptAtom::setBinding(ScriptHeap& heap, const ScriptAtom& path)
{
    const ScriptAtom name = path.value();
    if (name.typeCode() == kNameType) {
        // Boxing value() rather than the word itself means that rebinding a bound value replaces
        // its name instead of nesting boxes.
        m_word = tagged(heap.newBox(name, value()), kBoxTag);
        return;
    }
    if (isBox())
        *this = value();
}

ScriptAtom ScriptAtom::value() const
{
    return isBox() ? static_cast<const BoundValue*>(payloadOf(m_word))->value : *this;
}

ScriptAtom::Type ScriptAtom::typeCode() const
{
    const uintptr_t word = value().m_word;
    const uintptr_t tag = word & 7;
    // True is 50 (0x32) and false 18 (0x12); both give 18 under the mask, while undefined stays 2
    // and null 10.
    return Type(tag == kConstantTag ? (word & 0x1F) : tag);
}

bool ScriptAtom::isNonEmptyName() const
{
    return typeCode() == kNameType && !stringValue().empty();
}

double ScriptAtom::numberValue() const
{
    const ScriptAtom self = value();
    // The shift is done on the signed form so that negatives survive: the word for -1 is -8, and
    // -8 >> 3 is -1 again.
    if (self.tag() == kIntegerTag)
        return double(intptr_t(self.m_word) >> 3);
    // The word 1 has the number tag but no block behind it; it reads as 0 instead of being
    // dereferenced.
    if (self.tag() == kDoubleTag && self.m_word > 7)
        return *static_cast<const double*>(payloadOf(self.m_word));
    return 0;
}

const ScriptString* ScriptAtom::stringRep() const
{
    return isString() ? static_cast<const ScriptString*>(payloadOf(value().m_word)) : nullptr;
}

std::string_view ScriptAtom::stringValue() const
{
    const ScriptString* string = stringRep();
    // The view points into the ScriptString's own text, so it must not outlive the heap that owns
    // the string.
    return string ? std::string_view(string->text) : std::string_view();
}

ScriptObject* ScriptAtom::objectValue() const
{
    return isObject() ? static_cast<ScriptObject*>(const_cast<void*>(payloadOf(value().m_word))) : nullptr;
}

ScriptObjectHandle* ScriptAtom::clipHandle() const
{
    return isMovieClip() ? static_cast<ScriptObjectHandle*>(const_cast<void*>(payloadOf(value().m_word))) : nullptr;
}

ScriptTimeline* ScriptAtom::toScriptThread() const
{
    // The handle can outlast its clip object, hence the test of resolve() before asking for the
    // timeline.
    if (ScriptObjectHandle* handle = clipHandle())
        return handle->resolve() ? handle->resolve()->scriptThread() : nullptr;
    ScriptObject* object = objectValue();
    return object ? object->scriptThread() : nullptr;
}

ScriptAtom ScriptAtom::bindingName() const
{
    return isBox() ? static_cast<const BoundValue*>(payloadOf(m_word))->binding.plain() : ScriptAtom();
}

std::string ScriptAtom::toCStringCopy() const
{
    const ScriptString* string = stringRep();
    return string ? string->text : std::string();
}

std::string ScriptAtom::toUTF8Dup() const
{
    const ScriptString* string = stringRep();
    if (!string)
        return std::string();
    if (!string->codePage)
        return string->text;
    return base::legacyTextToUTF8(string->text, base::systemCodePage());
}

void* ScriptAtom::rawPointer() const
{
    const uintptr_t word = value().m_word;
    if (word <= 7 || (word & 7) == kIntegerTag || (word & 7) == kConstantTag)
        return nullptr;
    return const_cast<void*>(payloadOf(word));
}

} // namespace legacy
