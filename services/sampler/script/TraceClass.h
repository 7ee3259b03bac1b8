#pragma once
// zolvo.trace::Trace: the method trace settings of the core's debugger
// object, a level for the trace output ("file") and one with a function
// for the listener. A core without a debugger object reads 0 and null and
// ignores the setters.

#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class TraceClass final : public ClassClosure {
public:
    static constexpr int32_t kListenerTarget = 2;

    explicit TraceClass(DispatchTable* cvtable);
    TraceClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~TraceClass() override;

    // ---- Natives ----
    Atom setLevel(int32_t level, int32_t target);
    int32_t getLevel(int32_t target);
    // Null or undefined clears the listener, a Function sets it; anything
    // else is ArgumentError 1508 naming "Function".
    Atom setListener(Atom function);
    // Null when none is set.
    OxmObject* getListener();
};

} // namespace qorex
