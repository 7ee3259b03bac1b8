#pragma once
// What the compiled bodies of the zolvo.filters classes share: the
// BitmapFilter constructor on the receiver, late-bound assignments through
// the property setters and reads through the getters, and the construction
// of a clone by its declaring class.

#include "player/filters/script/FilterObjects.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player::filterbodies {

// BitmapFilter's constructor on 'self' (the base of the running constructor).
inline void constructBase(script::Env env, OxmObject* self)
{
    Atom argv[1] = {self->atom()};
    env.methodEnv()->vtable()->base()->init()->invoke(0, argv);
}

// Assigns through the setter, late-bound, as a script assignment would.
class Assign {
public:
    Assign(script::Env env, OxmObject* self) : m_env(env), m_self(self->atom()) { }
    template<typename Value>
    void operator()(uint32_t name, Value value) const
    {
        script::setProperty(m_env, m_self, name, script::toAtom(m_env, value));
    }
    void operator()(uint32_t name, OxmObject* value) const
    {
        script::setProperty(m_env, m_self, name, value ? value->atom() : kNullObjectAtom);
    }
    // Only a non-null object is assigned.
    void ifSet(uint32_t name, OxmObject* value) const
    {
        if (value)
            (*this)(name, value);
    }
    // An untyped value, assigned only when it converts to true.
    void ifTrue(uint32_t name, Atom value) const
    {
        if (script::toBoolean(m_env, value))
            script::setProperty(m_env, m_self, name, value);
    }

private:
    script::Env m_env;
    Atom m_self;
};

// Reads through the getter.
class Read {
public:
    Read(script::Env env, OxmObject* self) : m_env(env), m_self(self->atom()) { }
    Atom operator()(uint32_t name) const { return script::getProperty(m_env, m_self, name); }

private:
    script::Env m_env;
    Atom m_self;
};

// new C(args) of the player class named 'cls'.
inline BitmapFilterObject* construct(script::Env env, uint32_t cls, script::Args args)
{
    Atom made = script::construct(env, script::global(env, cls), args);
    return static_cast<BitmapFilterObject*>(atomPointer<OxmObject>(made));
}

} // namespace qorex::scriptblocks::player::filterbodies
