#pragma once
// A method bound to one receiver, made when a method is read as a value.
// Reading the same method of the same receiver again answers the same
// closure while it lives: the environment's closure cache holds receiver
// and closure weakly, so neither is kept alive by it.

#include "vm/core/functions/FunctionObject.h"
#include "vm/core/objects/InstanceNativeBytes.h"

namespace KKgc { class GCWeakRef; }

namespace qorex {

class MethodClosure : public FunctionObject {
public:
    // The cached closure of (env, receiver), or a new one on the
    // MethodClosure class's instance table.
    static MethodClosure* create(ClassClosure* methodClosureClass, MethodEnv* env, Atom receiver);
    MethodClosure(DispatchTable* vtable, MethodEnv* env, Atom receiver);
    ~MethodClosure() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // An explicit receiver never replaces the bound one.
    Atom coerceReceiver(Atom) override { return m_receiver; }
    // Whether the receiver still exists (always for a strong closure).
    virtual bool isLive() const { return true; }
    // A weak variant of this closure (not cached); this closure itself when
    // it is weak already or its receiver is not an object.
    virtual MethodClosure* weaken();
    // The receiver; null for a weak closure whose receiver was collected.
    virtual Atom receiverAtom() const { return m_receiver; }
    Atom receiverForPrint() const { return receiverAtom(); }
    // TypeError 1064 naming the method.
    Atom construct(int32_t argc, Atom* argv) override;
    OxmObject* isMethodClosure() override { return this; }

    bool equals(const MethodClosure* other) const;
    uintptr_t hashCode() const;

private:
    static Atom closureCall(FunctionObject* self, int32_t argc, Atom* argv);

    Atom m_receiver = kNullObjectAtom;   // counted
};

// A closure that keeps neither its receiver nor its environment alive
// (listeners that must not hold their receiver). Once either has been
// collected a call runs nothing and answers undefined.
class WeakMethodClosure final : public MethodClosure {
public:
    static WeakMethodClosure* create(const MethodClosure* strong);
    WeakMethodClosure(DispatchTable* vtable, MethodEnv* env, OxmObject* receiver);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    Atom coerceReceiver(Atom) override { return receiverAtom(); }
    MethodEnv* getCallEnv() const override;
    bool isLive() const override;
    MethodClosure* weaken() override { return this; }
    Atom receiverAtom() const override;

private:
    KKgc::GCWeakRef* m_env = nullptr;
    KKgc::GCWeakRef* m_receiverRef = nullptr;
};

// The MethodClosure type's instances include the weak variant.
template<> struct InstanceNativeBytes<MethodClosure> {
    static constexpr size_t value = sizeof(WeakMethodClosure) > sizeof(MethodClosure) ? sizeof(WeakMethodClosure) : sizeof(MethodClosure);
};

} // namespace qorex
