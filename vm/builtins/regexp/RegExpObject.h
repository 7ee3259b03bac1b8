#pragma once
// A RegExp instance: a script object over one RegExpPattern (source,
// compiled pattern, flags and lastIndex). Its natives are the accessors and
// exec; the match, search, split and replace operations serve String.
// Every result is made after the pattern library has returned, so script
// code (conversions, a replacement function) never runs inside it.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

class ArrayObject;
class RegExpMatch;
class RegExpPattern;
class RegExpSubject;
class String;

class RegExpObject final : public OxmObject {
public:
    // The instance factory's form: the empty pattern until one is set.
    RegExpObject(DispatchTable* vtable, OxmObject* delegate);
    ~RegExpObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    static RegExpObject* create(DispatchTable* vtable, OxmObject* delegate, RegExpPattern* pattern);
    // The RegExp object of 'value', else null.
    static RegExpObject* fromAtom(Atom value);

    RegExpPattern* pattern();

    // ---- Natives. ----
    String* get_source();
    bool get_global();
    bool get_ignoreCase();
    bool get_multiline();
    bool get_dotall();
    bool get_extended();
    int32_t get_lastIndex();
    // Any int, unchecked: an index outside the subject finds nothing.
    void set_lastIndex(int32_t index);
    // The match Array or null; a global RegExp starts at lastIndex and moves it.
    Atom exec(String* subject);
    // Calling the object runs exec on ToString of the first argument ("" without one).
    Atom call(int32_t argc, Atom* argv) override;

    // ---- What String's natives use; a null subject is the text "null". ----
    // Non-global: the match Array from index 0 or null, lastIndex untouched.
    // Global: an Array of every matched text.
    Atom match(String* subject);
    // UTF-16 index of the first match from the start, or -1.
    int32_t search(String* subject);
    ArrayObject* split(String* subject, uint32_t limit);
    // A Function replacement is called with the match, its groups, the
    // match's UTF-16 index and the subject; any other value is a text with
    // "$" tokens.
    String* replace(String* subject, Atom replacement);

private:
    void setPattern(RegExpPattern* pattern);
    // The Array of one match: its groups, "index", "input" and the named groups.
    Atom matchArray(const RegExpMatch& match);

    RegExpPattern* m_pattern = nullptr;   // counted
};

} // namespace qorex
