#pragma once
// The environment of a script's initializer. Its global object is made on
// first request, on the script's dispatch table and delegating to Object's
// prototype, and the initializer then runs once with it as receiver.

#include "vm/core/methodenv/MethodEnv.h"

namespace qorex {

class OxmObject;

class ScriptEnv final : public MethodEnv {
public:
    static ScriptEnv* create(KKgc::GC* gc, MethodInfo* initializer, ScopeChain* scope);
    ~ScriptEnv() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Null until makeGlobal or initGlobal has run.
    OxmObject* global() const { return m_global; }
    // The global object, made on the first call without running the initializer.
    OxmObject* makeGlobal();
    // Whether initGlobal has started the initializer.
    bool initialized() const { return m_initialized; }
    // The global object, made if needed, and initialized on the first call;
    // 'result', when given, receives what the initializer returned
    // (undefined on a later call).
    OxmObject* initGlobal(Atom* result = nullptr);

private:
    ScriptEnv() = default;
    OxmObject* m_global = nullptr;   // counted
    bool m_initialized = false;
};

} // namespace qorex
