/*
 * Finds a class in steps, each run only when the one before gives no answer: the class kept in the
 * block, then a read of the global definition, whose binding decides whether the result may be
 * kept.
 */
#include "vm/exec/script/ScriptClasses.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Binding.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::script {

ClassClosure* globalClass(Env env, uint32_t name)
{
    BytecodeEnv* block = env.methodEnv()->bytecodeEnv();
    if (void* kept = block ? block->globalClass(name) : nullptr)
        return static_cast<ClassClosure*>(kept);
    // finddef checks the name against the block.
    OxmObject* definition = finddef(env, name);
    const Atom value = getProperty(env, definition->atom(), name);
    // A value that is not a class gives null and is not kept, so a call made too early does not
    // stop a later one from finding the class.
    ClassClosure* cls = isObjectAtom(value) ? atomPointer<OxmObject>(value)->asClassClosure() : nullptr;
    if (!cls || !block)
        return cls;
    // Only a constant keeps its value: a variable may be given another class later.
    Multiname multiname;
    block->pool()->parseMultiname(name, multiname);
    if (bindingKind(env.toplevel()->getBindingChecked(definition->vtable()->traits(), multiname)) == BindingKind::Const)
        block->setGlobalClass(name, cls);
    return cls;
}

} // namespace qorex::script
