#pragma once
// The owning form of the value word, for words kept in collected memory: a
// member slot, a watch or getter/setter record, a bound-value box. Every
// store goes through set(), the one barrier store: the new value's count is
// raised (objects, tag 6, and boxes, tag 7), the old one's released, and
// while a mark runs the holder (the collected object the word lives in) is
// queued to be traced again, so that nothing stored into an object already
// traced is missed. Number blocks (tag 1) are not counted: the holder's
// tracer marks them. Storing the word a slot already holds changes nothing.
//
// A copy is the raw word: it moves one reference within its holder (slot
// arrays compacted, an element moved), never adds one. The plain setters of
// ScriptAtom are hidden; assigning a plain word is not allowed.

#include "legacy/objects/ScriptAtom.h"

namespace KKgc { class GC; class RCObject; }

namespace legacy {

class ScriptHeap;
class ScriptObject;

class RCScriptAtom : public ScriptAtom {
public:
    RCScriptAtom() = default;
    RCScriptAtom(const RCScriptAtom&) = default;
    RCScriptAtom& operator=(const RCScriptAtom&) = default;
    RCScriptAtom& operator=(const ScriptAtom&) = delete;

    // The word as a plain value (to copy it out).
    const ScriptAtom& plain() const { return *this; }

    // The barrier store of 'value' into this word of 'holder'.
    void set(KKgc::RCObject* holder, const ScriptAtom& value);
    void setUndefined(KKgc::RCObject* holder) { set(holder, ScriptAtom()); }
    void setNull(KKgc::RCObject* holder) { set(holder, ScriptAtom::null()); }
    void setBoolean(KKgc::RCObject* holder, bool value) { set(holder, ScriptAtom::boolean(value)); }
    void setNumber(KKgc::RCObject* holder, ScriptHeap& heap, double value);
    void setObject(KKgc::RCObject* holder, ScriptObject* object) { set(holder, ScriptAtom::object(object)); }
    // Gives up the word's count and leaves it undefined; no barrier (the
    // slot is being emptied or its holder destroyed). A referent dying in
    // the same sweep is only forgotten.
    void release();
    // Leaves the word undefined without touching any count (its one
    // reference moved elsewhere, or the heap is going).
    void forget() { m_word = kUndefinedWord; }

    // The counted object a word names (tags 6 and 7), or null.
    static KKgc::RCObject* countedOf(uintptr_t word);
    // Marks what the word points to in collected memory: the object, the
    // box or the number block (strings and clip handles are the heap's).
    static void trace(KKgc::GC* gc, const ScriptAtom& atom);

private:
    using ScriptAtom::setUndefined;
    using ScriptAtom::setNull;
    using ScriptAtom::setBoolean;
    using ScriptAtom::setInt;
    using ScriptAtom::setNumber;
    using ScriptAtom::setString;
    using ScriptAtom::setStringRep;
    using ScriptAtom::setName;
    using ScriptAtom::setObject;
    using ScriptAtom::setMovieClip;
    using ScriptAtom::setNewArray;
    using ScriptAtom::setNewObject;
    using ScriptAtom::setBinding;
};

} // namespace legacy
