#pragma once
// A function value: a class-shaped object (it has a prototype, so it can
// construct) that runs one method environment. Its dispatch table is the
// Function class's instance table, whose own instance table is Object's,
// so constructing it makes plain objects delegating to its prototype.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ArrayObject;
class MethodEnv;

class FunctionObject : public ClassClosure {
public:
    using CallProc = Atom (*)(FunctionObject* self, int32_t argc, Atom* argv);

    // A function of the Toplevel's Function class running 'env': Function's
    // prototype is its delegate, a new plain Object its prototype (whose
    // "constructor" is the function); the Function instance table makes
    // Object instances. A function environment is told its function.
    static FunctionObject* create(Toplevel* toplevel, MethodEnv* env);
    // The Function instance table 'vtable'; 'env' runs the calls.
    FunctionObject(DispatchTable* vtable, MethodEnv* env);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Null for a weak closure (getCallEnv reaches its environment).
    MethodEnv* callEnv() const { return m_callEnv; }

    // argv[0] is the receiver; argv has argc + 1 entries.
    Atom call(int32_t argc, Atom* argv) override { return m_callProc(this, argc, argv); }
    // The result when it is null or an object, else the new object.
    Atom construct(int32_t argc, Atom* argv) override;
    String* toString() override;
    MethodEnv* getFunctionCallEnv() const override { return getCallEnv(); }
    CodeContext* getFunctionCodeContext() const override;

    // Null and undefined become the global object of the scope chain.
    virtual Atom coerceReceiver(Atom receiver);
    virtual MethodEnv* getCallEnv() const { return m_callEnv; }

    // Function.prototype.call: 'args' has argc entries.
    Atom callWith(Atom thisArg, int32_t argc, const Atom* args);
    // ---- Natives of Function. ----
    // The declared parameter count of the function's method (0 once a weak
    // closure's environment is gone).
    int32_t get_length();
    // Function's TV3 call: 'args' (the rest Array) are the arguments.
    Atom callWithRest(Atom thisArg, ArrayObject* args);

    // Function.prototype.apply: null or undefined is no arguments; anything
    // but an array raises TypeError 1116.
    Atom apply(Atom thisArg, Atom array);

protected:
    void setCallProc(CallProc proc) { m_callProc = proc; }
    // For a variant that reaches its environment another way.
    void clearCallEnv();

private:
    static Atom standardCall(FunctionObject* self, int32_t argc, Atom* argv);

    CallProc m_callProc;
    MethodEnv* m_callEnv = nullptr;
};

} // namespace qorex
