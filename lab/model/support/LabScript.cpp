/*
 * Wraps VM operations for the lab's compiled bodies: class lookup, text conversion, property
 * access by a run-time key, and definitions found by name. Bracket access passes through one
 * receiver check that raises the script's error before the pointer is used, while named access
 * builds a public multiname and leaves the receiver to the toplevel. The Env passed in supplies
 * the core that makes strings and the toplevel that throws.
 */
#include "lab/model/support/LabScript.h"

#include "player/library/packages/PackageFunctions.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/script/ScriptClasses.h"

namespace lab::script {

namespace called = qorex::scriptblocks::lab::called;

using namespace qorex;

ClassClosure* blockClass(Env env, uint32_t name)
{
    ClassClosure* cls = qorex::script::globalClass(env, name);
    // Callers use the returned class without testing it, so a null has to end here in a throw.
    if (!cls)
        env.toplevel()->throwTypeError(kNullReference);
    return cls;
}

String* newText(Env env, std::string_view utf8)
{
    // The length is passed along, so the view needs no closing zero byte. It must fit in an
    // int32_t.
    return env.core()->strings().newStringUTF8(utf8.data(), int32_t(utf8.size()));
}

Atom textAtom(Env env, std::string_view utf8) { return newText(env, utf8)->toAtom(); }

std::string utf8(String* text)
{
    if (!text)
        return {};
    // The result is built from pointer and length, so a zero character inside the text does not
    // cut it short.
    StringUtf8Copy copy(text);
    return std::string(copy.data(), size_t(copy.length()));
}

namespace {

// The shared gate of the four bracket accessors. Undefined is tested first because it is no object
// atom either, and in the other order it would raise the null error. Every other atom that is not
// an object atom ends in kNullReference.
OxmObject* receiverOf(Env env, Atom object)
{
    if (object == kUndefinedAtom)
        env.toplevel()->throwTypeError(kUndefinedTerm);
    if (!isObjectAtom(object))
        env.toplevel()->throwTypeError(kNullReference);
    return atomPointer<OxmObject>(object);
}
} // namespace

Atom getIndexed(Env env, Atom object, Atom key) { return receiverOf(env, object)->getAtomProperty(key); }

void setIndexed(Env env, Atom object, Atom key, Atom value) { receiverOf(env, object)->setAtomProperty(key, value); }

Atom getIndexed(Env env, Atom object, uint32_t index) { return receiverOf(env, object)->getUintProperty(index); }

void setIndexed(Env env, Atom object, uint32_t index, Atom value) { receiverOf(env, object)->setUintProperty(index, value); }

namespace {
// Interning swaps a name made at run time, such as the fresh string getNamed passes, for the
// core's shared copy before it goes into the multiname.
Multiname publicName(Env env, String* name)
{
    OxmCore* core = env.core();
    return Multiname(core->namespaces().getPublicNamespace(kMaxApiVersion), core->strings().internString(name));
}
} // namespace

void setNamed(Env env, Atom object, String* name, Atom value)
{
    Toplevel* toplevel = env.toplevel();
    // There is no receiverOf check here: a null or undefined object goes on to vtableOf and the
    // toplevel as it is.
    toplevel->setProperty(object, publicName(env, name), value, ExecHelpers::vtableOf(toplevel, object));
}

Atom getNamed(Env env, Atom object, std::string_view name)
{
    Toplevel* toplevel = env.toplevel();
    return toplevel->getProperty(object, publicName(env, newText(env, name)), ExecHelpers::vtableOf(toplevel, object));
}

void push(Env env, Atom array, Atom value) { qorex::script::callProperty(env, array, called::push, {value}); }

uint32_t arrayLength(Env env, Atom array)
{
    return qorex::script::toUint32(env, qorex::script::getProperty(env, array, called::length));
}

qorex::OxmObject* notNull(Env env, qorex::OxmObject* object)
{
    if (!object)
        env.toplevel()->throwTypeError(kNullReference);
    return object;
}

Atom notNull(Env env, Atom value)
{
    // Undefined raises the same error as null here, unlike in receiverOf, which tells the two
    // apart.
    if (isNullOrUndefinedAtom(value))
        env.toplevel()->throwTypeError(kNullReference);
    return value;
}

Atom playerInstance(Env env, uint32_t classId, Args args)
{
    // The cast is unchecked, so this may only run in code whose toplevel is a PlayerToplevel. The
    // two definition lookups below rely on the same thing.
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return qorex::script::construct(env, toplevel->playerClass(classId)->atom(), args);
}

namespace {

// The domain of the running code; null outside any.
DomainEnv* runningDomain(Env env)
{
    CodeContext* context = env.core()->findCodeContext();
    return context ? coreplayer::PlayerCodeContext::from(context)->domainEnv() : nullptr;
}

} // namespace

Atom optionalDefinition(Env env, std::string_view name)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    DomainEnv* domain = runningDomain(env);
    String* text = newText(env, name);
    // The presence test has to come first: getDefinitionFromName raises an error for a missing
    // name, which is what requiredDefinition wants and this function must avoid. Without a running
    // domain the answer is the null atom as well.
    if (!domain || !toplevel->hasDefinition(domain, text))
        return kNullObjectAtom;
    return toplevel->getDefinitionFromName(domain, text);
}

Atom requiredDefinition(Env env, std::string_view name)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return toplevel->getDefinitionFromName(runningDomain(env), newText(env, name));
}

void trace(Env env, OxmObject* caller, std::string_view text)
{
    // The player's trace takes its arguments as one array, so the single text is wrapped in an
    // array of one element.
    Atom line = qorex::script::newArray(env, {textAtom(env, text)});
    coreplayer::ZolvoUtilScript::trace(caller, atomPointer<ArrayObject>(line));
}

} // namespace lab::script
