#include "player/display/script/graphicsdata/GraphicsScript.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer::graphicsscript {

using namespace qorex;

namespace {
}

void checkAccepted(script::Env env, String* value, std::initializer_list<const char*> accepted, const char* property)
{
    OxmCore* core = env.core();
    if (value) {
        String* interned = CoreStrings::of(core).internString(value);
        for (const char* name : accepted) {
            if (interned == CoreStrings::of(core).internConstantString(name))
                return;
        }
    }
    env.toplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(core).newStringUTF8(property));
}

OxmObject* asInstance(script::Env env, Atom value, uint32_t classId)
{
    if (!isObjectAtom(value))
        return nullptr;
    auto* object = atomPointer<OxmObject>(value);
    Traits* type = static_cast<PlayerToplevel*>(env.toplevel())->playerClassTraits(classId);
    return type && object->traits()->isSubtypeOf(type) ? object : nullptr;
}

IntVectorObject* newIntVector(script::Env env)
{
    return static_cast<IntVectorClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::VectorInt))->newVector(0);
}

DoubleVectorObject* newDoubleVector(script::Env env)
{
    return static_cast<DoubleVectorClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::VectorDouble))->newVector(0);
}

} // namespace coreplayer::graphicsscript
