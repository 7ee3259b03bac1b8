#pragma once
// The instance class of Error and of every error class. The call stack is
// captured at construction when the running code's compatibility bit 19 is
// set or a debugger is attached; otherwise the error carries no trace.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

class StackTrace;

class ErrorObject : public OxmObject {
public:
    static constexpr uint32_t kStackTraceCompatibilityBit = uint32_t(1) << 19;

    ErrorObject(DispatchTable* vtable, OxmObject* prototype);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    StackTrace* stackTrace() const { return m_stackTrace; }
    // Null without bit 19 or a debugger; else the error's text, a line
    // feed and the formatted trace when one was captured.
    String* getStackTrace();

    // The creation procedure of the error classes.
    static OxmObject* createErrorInstance(ClassClosure* cls);

private:
    bool tracesWanted() const;

    StackTrace* m_stackTrace = nullptr;
};

} // namespace qorex
