// The vibration service on the typed layer. Every call goes through the
// extension's context, made once for "com.mirel.Vibration" with no context
// type; when the program has no such extension there is no context, and
// the first call through it raises 1009, as a property read on null does.

#include "scriptblocks/lab/classes/Vibration.h"
#include "scriptblocks/lab/classes/Viber.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "lab/ui/basic/UiScript.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using ::lab::script::notNull;
using script::Env;
using script::Literal;

constexpr const char* kExtensionId = "com.mirel.Vibration";

ClassClosure* vibration(Env env) { return blockClass(env, classes::Vibration::names::self); }

// The context sits in a static slot of the Vibration class, so every instance shares it, and it is
// read afresh on each call.
Atom context(Env env) { return VibrationStaticSlots::get_extContext(vibration(env)); }

// context.call(name) and context.call(name, argument): 1009 without a context.
Atom callNative(Env env, const char* name)
{
    return script::callProperty(env, notNull(env, context(env)), called::call, {::lab::script::textAtom(env, name)});
}

Atom callNative(Env env, const char* name, Atom argument)
{
    return script::callProperty(env, notNull(env, context(env)), called::call, {::lab::script::textAtom(env, name), argument});
}

} // namespace

void VibrationBodies::instanceInit(Env env, OxmObject* self)
{
    ::lab::script::trace(env, self, "Vibration Constructor");
    // The first instance makes the context and later ones reuse it. A failed creation leaves null
    // in the slot, so the next constructor tries again.
    if (isNullOrUndefinedAtom(context(env)))
        static_initExtension(env, vibration(env));
}

bool VibrationBodies::static_get_isSupported(Env env, ClassClosure* self)
{
    ::lab::script::trace(env, self, "Vibration isSupported()");
    // This getter can be read before any instance exists, so it makes the context itself when
    // there is none.
    if (isNullOrUndefinedAtom(context(env)))
        static_initExtension(env, self);
    Atom answer = callNative(env, "isSupported");
    // The answer is not converted: anything other than the boolean true, such as null or a number,
    // counts as unsupported.
    return isBooleanAtom(answer) && answer == kTrueAtom;
}

void VibrationBodies::vibrate(Env env, OxmObject* self, double duration)
{
    ::lab::script::trace(env, self, "Vibration vibrate()");
    // No context is made here; the call relies on the one set up by the constructor or by the
    // isSupported getter.
    callNative(env, "vibrateDevice", script::toAtom(env, duration));
}

void VibrationBodies::static_initExtension(Env env, ClassClosure* self)
{
    ::lab::script::trace(env, self, "Vibration Constructor: Create an extension context");
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // The context class is looked up by name at run time, and a null result raises here, before
    // anything is called on it.
    Atom contextClass = notNull(env, toplevel->getDefinitionInCurrentDomain(::lab::script::newText(env, called::classes::ExtensionContext)));
    Atom made = script::callProperty(env, contextClass, called::createExtensionContext, {::lab::script::textAtom(env, kExtensionId), kNullObjectAtom});
    // Must be stored before the next call, because callNative reads the context back from this
    // slot. 'self' therefore has to be the Vibration class. A result that is not an object is
    // stored as null, and the next line then raises 1009.
    VibrationStaticSlots::set_extContext(self, isObjectAtom(made) ? made : kNullObjectAtom);
    callNative(env, "initNativeCode");
}

void ViberBodies::classInit(Env env, ClassClosure* self)
{
    // Constructing the shared instance runs the Vibration constructor, so the extension is first
    // set up while the Viber class initialises, and an error from that setup surfaces here.
    ViberStaticSlots::set_vibe(self, atomPointer<OxmObject>(script::construct(env, vibration(env)->atom())));
}

void ViberBodies::static_Vib(Env env, ClassClosure* self, double duration)
{
    // Asking first means that on a device without vibration the call does nothing.
    if (VibrationBodies::static_get_isSupported(env, vibration(env)))
        VibrationBodies::vibrate(env, notNull(env, ViberStaticSlots::get_vibe(self)), duration);
}

} // namespace qorex::scriptblocks::lab
