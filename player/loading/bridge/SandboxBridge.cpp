/*
 * Carries values from one toplevel to another by writing them as AMF3 with the source's classes
 * and reading them back with the target's, so that the target gets copies of its own. Functions
 * cannot go that way and become proxies made by the target's Security class; Errors and RegExps
 * are read back as property bags and rebuilt with the target's classes. Exceptions are translated
 * by copying the value they carry.
 */
#include "player/loading/bridge/SandboxBridge.h"

#include "scriptblocks/player/ids/SecurityIds.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/PlainByteStreams.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <algorithm>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

// The builtin type an object's type derives from among Function, Error and RegExp.
BuiltinType crossingKind(Atom value)
{
    if (!isObjectAtom(value) || isNullOrUndefinedAtom(value))
        return BuiltinType::None;
    // Walking up the base types makes a subclass count as its builtin ancestor, so an instance of
    // a class extending Error crosses as an Error.
    for (const Traits* t = atomPointer<OxmObject>(value)->traits(); t; t = t->base()) {
        switch (t->builtinType()) {
        case BuiltinType::Function:
        case BuiltinType::Error:
        case BuiltinType::RegExp: return t->builtinType();
        default: break;
        }
    }
    return BuiltinType::None;
}

// A new Error or RegExp of 'target' with the enumerable properties of 'copy'.
Atom rebuild(Toplevel* target, BuiltinClassId id, Atom copy)
{
    ClassClosure* cls = target->getBuiltinClass(id);
    Atom argv[1] = {cls->atom()};
    // The class is constructed without arguments; argv[0] is the receiver and is not counted. What
    // the copy holds is then set as public properties, and a null or undefined copy leaves the new
    // object as constructed.
    Atom made = cls->construct(0, argv);
    if (!isObjectAtom(copy) || isNullOrUndefinedAtom(copy))
        return made;
    OxmObject* from = atomPointer<OxmObject>(copy);
    OxmCore* core = target->core();
    // Enumeration starts from index 0, and a result of 0 or less ends it.
    for (int32_t index = from->nextNameIndex(0); index > 0; index = from->nextNameIndex(index)) {
        String* name = core->internAtomString(from->nextName(index));
        target->setPublicProperty(made, name, from->nextValue(index));
    }
    return made;
}

// Null for a toplevel without the player library (the core's builtin one).
ClassClosure* securityClass(Toplevel* toplevel)
{
    auto* player = dynamic_cast<PlayerToplevel*>(toplevel);
    return player ? player->playerClass(scriptblocks::player::classes::Security::id) : nullptr;
}

// An object of the toplevel for Security's bridge natives to tell it by: a
// player class (the builtin classes belong to the core's builtin toplevel).
Atom contextOf(Toplevel* toplevel) { return securityClass(toplevel)->atom(); }

} // namespace

void SandboxBridge::duplicateValues(uint32_t count, const Atom* values, Toplevel* source, Toplevel* target, Atom* out)
{
    OxmCore* core = source->core();
    VectorOutput buffer(core);
    {
        ObjectSerializer writer(source, buffer);
        for (uint32_t i = 0; i < count; ++i) {
            // Functions are left out of the stream, and the loop below must skip the same ones to
            // stay in step: for a number, a function and a string, two atoms are written and two
            // are read.
            if (crossingKind(values[i]) != BuiltinType::Function)
                writer.writeAtom(values[i]);
        }
    }
    // The values stay reachable through 'kept' (scanned) while 'out' is overwritten.
    ArgumentBlock block(source->gc(), int32_t(count));
    Atom* kept = block.argv();
    // From here on 'values' is not read again, so 'out' may be the same array.
    std::copy_n(values, count, kept);
    const std::vector<uint8_t>& bytes = buffer.bytes();
    BytesInput input(core, bytes.data(), bytes.size());
    ObjectDeserializer reader(target, input);
    for (uint32_t i = 0; i < count; ++i) {
        switch (crossingKind(kept[i])) {
        // A function that cannot be given a proxy arrives as null, and the values after it are
        // still copied.
        case BuiltinType::Function: out[i] = makeProxyFunction(kept[i], kNullObjectAtom, source, target); break;
        case BuiltinType::Error: out[i] = rebuild(target, BuiltinClassId::Error, reader.readAtom()); break;
        case BuiltinType::RegExp: out[i] = rebuild(target, BuiltinClassId::RegExp, reader.readAtom()); break;
        default: out[i] = reader.readAtom(); break;
        }
    }
}

Atom SandboxBridge::duplicateValue(Atom value, Toplevel* source, Toplevel* target)
{
    Atom out = kUndefinedAtom;
    duplicateValues(1, &value, source, target, &out);
    return out;
}

// Returns null instead of throwing when the value is no function, when either toplevel lacks the
// player library, when Security has no such method, or when the script call throws.
Atom SandboxBridge::makeProxyFunction(Atom function, Atom receiver, Toplevel* source, Toplevel* target)
{
    if (crossingKind(function) != BuiltinType::Function)
        return kNullObjectAtom;
    OxmCore* core = target->core();
    ExceptionFrame frame(core);
    try {
        ClassClosure* security = securityClass(target);
        // Both toplevels are checked here because contextOf uses the security class without a null
        // check.
        if (!security || !securityClass(source))
            return kNullObjectAtom;
        Namespace* ns = nullptr;
        Binding b = security->traits()->getTraitsBindings()->findBindingByName(
            core->strings().internConstantString("createSandboxBridgeProxyFunction"), &ns);
        if (bindingKind(b) != BindingKind::Method)
            return kNullObjectAtom;
        Atom argv[5] = {security->atom(), function, receiver, contextOf(source), contextOf(target)};
        // The count of 4 leaves out argv[0], the Security class as receiver. The two contexts tell
        // the method which side the function comes from and which side will call it.
        return security->vtable()->methodEnv(bindingIndex(b))->invoke(4, argv);
    } catch (const ScriptException&) {
        frame.beginCatch();
        return kNullObjectAtom;
    }
}

Exception* SandboxBridge::translateException(Exception* exception, Toplevel* from, Toplevel* to)
{
    // An Error stays an Error on the other side, but one built by the target's class. The original
    // exception is left unchanged, and the new one is allocated from the target's collector.
    Atom copy = duplicateValue(exception->atom(), from, to);
    return Exception::create(to->gc(), copy);
}

} // namespace coreplayer
