#pragma once
// The record of a thrown script value: a collected object without virtual
// table, scanned conservatively, alive while the core's pending-exception
// slot or catching code refers to it.

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class String;
class StackTrace;

class Exception {
public:
    static constexpr uint32_t kNeverCaught = 1;        // no handler matches it
    static constexpr uint32_t kDebuggerNotified = 2;   // the debugger was told and keeps the mark
    static constexpr uint32_t kNoTelemetry = 4;        // no ".as.exception" record

    static constexpr int32_t kNoErrorClass = -1;

    // Allocated on 'gc'; the value is held counted. 'trace' is the call
    // stack it was thrown from (the value's own when it is an Error).
    static Exception* create(KKgc::GC* gc, Atom value, StackTrace* trace = nullptr);

    Atom atom() const { return m_atom; }
    StackTrace* stackTrace() const { return m_stackTrace; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    bool hasFlag(uint32_t flag) const { return m_flags & flag; }

    // The builtin error class and id it was raised with (kNoErrorClass and 0
    // for a value thrown as it is), and the message arguments.
    int32_t errorClassId() const { return m_errorClassId; }
    int32_t errorId() const { return m_errorId; }
    String* errorArgument(int index) const { return index >= 0 && index < 3 ? m_errorArguments[index] : nullptr; }
    void recordError(KKgc::GC* gc, BuiltinClassId errorClass, int32_t id, String* a1, String* a2, String* a3);

private:
    Exception() = default;

    Atom m_atom = kNullObjectAtom;
    StackTrace* m_stackTrace = nullptr;
    uint32_t m_flags = 0;
    int32_t m_errorClassId = kNoErrorClass;
    int32_t m_errorId = 0;
    String* m_errorArguments[3] = { };
};

} // namespace qorex
