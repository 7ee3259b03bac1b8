/*
 * Makes function objects from the block's methods and stores them by name on a class or its
 * prototype. Installing walks a table in order, carrying the last function made from row to row.
 * Names stored on a prototype are then hidden from enumeration.
 */
#include "vm/exec/script/ScriptPrototype.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/natives/ObjectNatives.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/aot/AotRuntime.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::script {

Atom newPrototypeFunction(Env env, uint32_t methodId)
{
    return AotRuntime::newFunction(env.methodEnv(), methodId, nullptr, 0, 0, nullptr);
}

Atom newFunctionInOwnScope(Env env, uint32_t methodId)
{
    // The type and the value describe the same single scope entry, so the two arrays must stay the
    // same length as the count passed below.
    Traits* const scopeTypes[1] = {instanceTraits(env, BuiltinClassId::Object)};
    const Atom scope[1] = {newObject(env)};
    return AotRuntime::newFunction(env.methodEnv(), methodId, scopeTypes, 0, 1, scope);
}

void installFunctions(Env env, ClassClosure* cls, std::span<const InstallRow> rows, bool ownScope)
{
    checkNotNull(env, cls ? cls->atom() : kNullObjectAtom);
    Atom function = kUndefinedAtom;
    for (const InstallRow& row : rows) {
        // A row marked sameFunction reuses the function from the row before, so the first row must
        // make its own.
        if (!row.sameFunction)
            function = ownScope ? newFunctionInOwnScope(env, row.methodId) : newPrototypeFunction(env, row.methodId);
        if (row.onClass) {
            setProperty(env, cls->atom(), row.name, function);
            continue;
        }
        OxmObject* prototype = cls->prototype();
        checkNotNull(env, prototype ? prototype->atom() : kNullObjectAtom);
        setProperty(env, prototype->atom(), row.name, function);
        // Hiding follows the assignment, because the flag belongs to a property that must already
        // exist.
        ObjectNatives::setPropertyIsEnumerable(env.toplevel(), prototype->atom(), poolString(env, row.localName), false);
    }
}

void dontEnumPrototype(Env env, Atom prototype)
{
    if (!isObjectAtom(prototype) || isNullOrUndefinedAtom(prototype))
        return;
    OxmObject* object = atomPointer<OxmObject>(prototype);
    // Indexes count enumerable entries: once an entry is hidden, the next
    // one has the index it had.
    for (int32_t i = object->nextNameIndex(0); i > 0;) {
        String* name = coerceString(env, object->nextName(i));
        ObjectNatives::setPropertyIsEnumerable(env.toplevel(), prototype, name, false);
        bool hidden = !ObjectNatives::propertyIsEnumerable(env.toplevel(), prototype, name);
        // If entry 1 is hidden, the old entry 2 becomes 1, so the walk resumes from 0. If it stays
        // enumerable, the walk resumes from 1, which avoids looping on it forever.
        i = object->nextNameIndex(hidden ? i - 1 : i);
    }
}

} // namespace qorex::script
