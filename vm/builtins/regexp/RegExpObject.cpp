/*
 * Implements the RegExp instance: its properties, exec, and the matching, searching, splitting and
 * replacing of Strings. The operations wrap their String in a RegExpSubject, let the RegExpPattern
 * do the matching and turn the result into script values. The pattern also holds lastIndex, so
 * repeated exec() calls on a global RegExp continue where the previous one ended. A RegExpMatch
 * refers to its RegExpSubject, so the subject has to be declared first and live longer.
 */
#include "vm/builtins/regexp/RegExpObject.h"

#include "vm/builtins/regexp/RegExpClass.h"
#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/arrays/ArraySplitSink.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"

#include <vector>

namespace qorex {

namespace {

ArrayObject* newArray(Toplevel* toplevel) { return static_cast<ArrayObject*>(toplevel->newArray(nullptr, 0)); }

} // namespace

RegExpObject::RegExpObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate) { }

// m_pattern is a counted slot: setPattern() stores it through the reference-counting write
// barrier, and the reference is given back here.
RegExpObject::~RegExpObject() { releaseCountedSlot(&m_pattern); }

bool RegExpObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_pattern);
    return false;
}

RegExpObject* RegExpObject::create(DispatchTable* vtable, OxmObject* delegate, RegExpPattern* pattern)
{
    // With no instance yet to ask, the collector is found from the page that holds vtable. The
    // pattern is stored after construction because setPattern() works on the finished object.
    KKgc::GC* gc = KKgc::pageHeaderOf(vtable)->gc;
    auto* object = new (allocate(gc, vtable, sizeof(RegExpObject))) RegExpObject(vtable, delegate);
    object->setPattern(pattern);
    return object;
}

RegExpObject* RegExpObject::fromAtom(Atom value)
{
    return OxmCore::isObjectOfBuiltinType(value, BuiltinType::RegExp) ? atomPointer<RegExpObject>(value) : nullptr;
}

void RegExpObject::setPattern(RegExpPattern* pattern) { KKgc::GC::writeBarrierRC(gc(), this, &m_pattern, pattern); }

// m_pattern can still be null here; the first use then installs a pattern of the empty source.
// Other methods must come through this one and not use m_pattern directly.
RegExpPattern* RegExpObject::pattern()
{
    if (!m_pattern) {
        OxmCore* c = core();
        setPattern(RegExpPattern::create(c, c->strings().emptyString(), nullptr, RegExpClass::compileCache(c)));
    }
    return m_pattern;
}

String* RegExpObject::get_source() { return pattern()->source(); }
bool RegExpObject::get_global() { return pattern()->global(); }
bool RegExpObject::get_ignoreCase() { return pattern()->ignoreCase(); }
bool RegExpObject::get_multiline() { return pattern()->multiline(); }
bool RegExpObject::get_dotall() { return pattern()->dotall(); }
bool RegExpObject::get_extended() { return pattern()->extended(); }
int32_t RegExpObject::get_lastIndex() { return pattern()->lastIndex(); }
void RegExpObject::set_lastIndex(int32_t index) { pattern()->setLastIndex(index); }

Atom RegExpObject::exec(String* subject)
{
    RegExpSubject text(core(), subject);
    RegExpMatch match;
    if (!pattern()->exec(text, match))
        return kNullObjectAtom;
    return matchArray(match);
}

Atom RegExpObject::call(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    return exec(argc > 0 ? c->atomToString(argv[1]) : c->strings().emptyString());
}

// For /(a)|(b)/ on "xb" the result is ["b", undefined, "b"] with index 1 and input "xb".
Atom RegExpObject::matchArray(const RegExpMatch& match)
{
    OxmCore* c = core();
    ArrayObject* array = newArray(toplevel());
    for (int32_t g = 0; g <= match.groupCount(); ++g)
        array->setUintProperty(uint32_t(g), match.groupAtom(g));
    array->setAtomProperty(c->strings().internConstantString("index")->toAtom(), c->intToAtom(match.index()));
    array->setAtomProperty(c->strings().internConstantString("input")->toAtom(), match.subject().string()->toAtom());
    for (int32_t k = 0; k < match.namedGroupCount(); ++k) {
        // Unlike the numbered elements, an unset named group reads as "": for (?P<n>a)|b on "b",
        // element 1 is undefined but property n is "".
        String* name = c->strings().internStringUTF8(match.namedGroupName(k));
        if (name)
            array->setAtomProperty(name->toAtom(), match.groupTextOrEmpty(match.namedGroupNumber(k))->toAtom());
    }
    return array->atom();
}

// Without the global flag the search starts at 0 whatever lastIndex is, and null means no match.
// With the flag the result is an Array even when no text was collected.
Atom RegExpObject::match(String* subject)
{
    RegExpSubject text(core(), subject);
    RegExpPattern* p = pattern();
    if (!p->global()) {
        RegExpMatch match;
        return p->execAt(text, 0, match) ? matchArray(match) : kNullObjectAtom;
    }
    ArrayObject* array = newArray(toplevel());
    ArraySplitSink sink(array);
    p->matchAll(text, sink);
    return array->atom();
}

int32_t RegExpObject::search(String* subject)
{
    RegExpSubject text(core(), subject);
    return pattern()->search(text);
}

ArrayObject* RegExpObject::split(String* subject, uint32_t limit)
{
    RegExpSubject text(core(), subject);
    ArrayObject* array = newArray(toplevel());
    ArraySplitSink sink(array);
    pattern()->split(text, limit, sink);
    return array;
}

String* RegExpObject::replace(String* subject, Atom replacement)
{
    OxmCore* c = core();
    Toplevel* t = toplevel();
    RegExpSubject text(c, subject);
    if (!t->getBuiltinClass(BuiltinClassId::Function)->isType(replacement))
        return pattern()->replaceWithString(text, c->atomToString(replacement));
    OxmObject* function = atomPointer<OxmObject>(replacement);
    return pattern()->replaceWithFunction(text, [&](const RegExpMatch& match) {
        // this, the match, its groups, its UTF-16 index and the subject. The
        // Array keeps the arguments reachable while the plain vector passes them.
        int32_t groups = match.groupCount();
        ArrayObject* kept = newArray(t);
        // One slot for this, one for the whole match, one per group, then the index and the
        // subject: 2 groups give 6 slots. The call below passes groups + 3, here 5, because the
        // count leaves out this.
        std::vector<Atom> argv(size_t(groups) + 4);
        auto pass = [&](size_t i, Atom value) {
            // Slot 0 holds only undefined and needs no keeping alive, so the Array's elements sit
            // one lower than the slots.
            kept->setUintProperty(uint32_t(i - 1), value);
            argv[i] = value;
        };
        argv[0] = kUndefinedAtom;
        // Unset groups reach the function as "", where matchArray() gives undefined for them.
        for (int32_t g = 0; g <= groups; ++g)
            pass(size_t(g) + 1, match.groupTextOrEmpty(g)->toAtom());
        pass(size_t(groups) + 2, c->uintToAtom(uint32_t(match.index())));
        pass(size_t(groups) + 3, match.subject().string()->toAtom());
        return c->atomToString(function->call(groups + 3, argv.data()));
    });
}

} // namespace qorex
