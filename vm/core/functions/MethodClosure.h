#pragma once
// A method bound to one receiver, made when a method is read as a value.
// Reading the same method of the same receiver again answers the same
// closure while it lives: the environment's closure cache holds receiver
// and closure weakly, so neither is kept alive by it.

#include "vm/core/functions/FunctionObject.h"

namespace qorex {

class MethodClosure : public FunctionObject {
public:
    // The cached closure of (env, receiver), or a new one on the
    // MethodClosure class's instance table.
    static MethodClosure* create(ClassClosure* methodClosureClass, MethodEnv* env, Atom receiver);
    MethodClosure(DispatchTable* vtable, MethodEnv* env, Atom receiver);
    ~MethodClosure() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Atom receiverAtom() const { return m_receiver; }
    // An explicit receiver never replaces the bound one.
    Atom coerceReceiver(Atom) override { return m_receiver; }
    // TypeError 1064 naming the method.
    Atom construct(int32_t argc, Atom* argv) override;
    OxmObject* isMethodClosure() override { return this; }

    bool equals(const MethodClosure* other) const;
    uintptr_t hashCode() const;

private:
    static Atom closureCall(FunctionObject* self, int32_t argc, Atom* argv);

    Atom m_receiver = kNullObjectAtom;   // counted
};

} // namespace qorex
