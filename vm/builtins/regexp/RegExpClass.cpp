/*
 * Creates RegExp instances for new, for calls of the class and for the prototype. Text goes to
 * RegExpPattern::create together with the core's compile cache, while an existing RegExp is copied
 * from its pattern. installRegExpPrototype() has to run before other instances are made, since
 * they take prototype() as their delegate.
 */
#include "vm/builtins/regexp/RegExpClass.h"

#include "vm/builtins/regexp/RegExpCompileCache.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <memory>

namespace qorex {

RegExpClass* RegExpClass::of(Toplevel* toplevel)
{
    return static_cast<RegExpClass*>(toplevel->getBuiltinClass(BuiltinClassId::RegExp));
}

RegExpCompileCache* RegExpClass::compileCache(OxmCore* core)
{
    // The core owns the cache, so all Toplevels on it share compiled patterns. The cast below
    // relies on nothing else being stored in that slot.
    if (!core->regExpCache())
        core->setRegExpCache(std::make_unique<RegExpCompileCache>(core->gc()));
    return static_cast<RegExpCompileCache*>(core->regExpCache());
}

RegExpObject* RegExpClass::newRegExp(String* source, String* flags)
{
    OxmCore* c = core();
    return RegExpObject::create(ivtable(), prototype(), RegExpPattern::create(c, source, flags, compileCache(c)));
}

Atom RegExpClass::construct(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    Atom pattern = argc > 0 ? argv[1] : kUndefinedAtom;
    Atom flags = argc > 1 ? argv[2] : kUndefinedAtom;
    if (RegExpObject* other = RegExpObject::fromAtom(pattern))
        return RegExpObject::create(ivtable(), prototype(), RegExpPattern::createFrom(c, other->pattern(), flags))->atom();
    String* source = pattern == kUndefinedAtom ? c->strings().emptyString() : c->atomToString(pattern);
    // Null and "" differ: with null the source "/a/g" supplies its own g, with "" its slashes
    // bring no flags.
    String* flagText = flags == kUndefinedAtom ? nullptr : c->atomToString(flags);
    return newRegExp(source, flagText)->atom();
}

Atom RegExpClass::call(int32_t argc, Atom* argv)
{
    // With argc 0 this is false, so argv[1] is not read.
    bool alone = argc == 1 || (argc == 2 && argv[2] == kUndefinedAtom);
    if (alone && RegExpObject::fromAtom(argv[1]))
        return argv[1];
    return construct(argc, argv);
}

void RegExpClass::installRegExpPrototype()
{
    OxmCore* c = core();
    // The RegExp prototype cannot delegate to itself, so it is created on Object's prototype.
    OxmObject* objectPrototype = toplevel()->objectClass()->prototype();
    String* source = c->strings().internConstantString("(?:)");
    RegExpPattern* pattern = RegExpPattern::create(c, source, c->strings().emptyString(), compileCache(c));
    setPrototype(RegExpObject::create(ivtable(), objectPrototype, pattern));
    initPrototypeConstructor();
}

} // namespace qorex
