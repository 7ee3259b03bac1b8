#pragma once
// The core's error raising: formatted error texts, the raise operations and
// the exception being unwound, and the search for a catching handler. Every
// raise throws ScriptException and never returns; the thrown value stays in
// root memory of the core's collector (pendingException), never in the C++
// exception object.

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstdint>

namespace KKgc {
class GC;
}

namespace qorex {

class Exception;
class ExceptionHandlerTable;
class MethodInfo;
class OxmCore;
class String;
struct ExceptionHandler;

class CoreErrors {
public:
    explicit CoreErrors(OxmCore& core);
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->errors() is inline.
    static CoreErrors& of(const OxmCore* core);
    ~CoreErrors();
    CoreErrors(const CoreErrors&) = delete;
    CoreErrors& operator=(const CoreErrors&) = delete;

    // OxmCore::getErrorMessage with %1-%3 filled (a null argument writes nothing).
    String* formatErrorMessageV(int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

    // An error of a builtin error class, its message formatted from the id.
    // With a Toplevel (CoreHooks::currentToplevel) the value is an error
    // object of the class; before one exists it is the message text.
    [[noreturn]] void throwErrorV(BuiltinClassId errorClass, int32_t id, String* a1 = nullptr, String* a2 = nullptr,
                                  String* a3 = nullptr);
    // Any value, wrapped in a new Exception.
    [[noreturn]] void throwAtom(Atom value);
    // MemoryError 1000 for a string length above String::kMaxLength: every
    // length a script chooses is checked before anything is allocated.
    void checkStringLength(int64_t length);
    // Tells the debugger and the telemetry sink, then unwinds to the
    // innermost catch with 'e' as the pending exception.
    [[noreturn]] void throwException(Exception* e);
    // The exception being unwound (null before the first throw).
    Exception* pendingException() const { return *m_pendingException; }
    void clearPendingException() { *m_pendingException = nullptr; }
    // Whether some active exception frame will catch 'e'.
    bool isCatchable(Exception* e);
    // The first handler of 'table' (a method's) covering 'codeOffset' whose
    // type accepts e's value, with its index in *index; null and -1 when
    // none does, and always for an exception that is never caught.
    const ExceptionHandler* findExceptionHandler(MethodInfo* method, const ExceptionHandlerTable* table,
                                                 int32_t codeOffset, Exception* e, int32_t* index);
    // findExceptionHandler, or throws 'e' on when no handler takes it.
    const ExceptionHandler* findExceptionHandlerOrRethrow(MethodInfo* method, const ExceptionHandlerTable* table,
                                                          int32_t codeOffset, Exception* e, int32_t* index);
    // The debugger's choice for every exception, not only uncaught ones.
    void setPassAllExceptionsToDebugger(bool pass) { m_passAllExceptionsToDebugger = pass; }
    bool passAllExceptionsToDebugger() const { return m_passAllExceptionsToDebugger; }

private:
    void writeExceptionTelemetry(Exception* e);
    bool callStackCatches(Exception* e) const;

    OxmCore& m_core;
    KKgc::GC* m_gc;
    Exception** m_pendingException;   // root memory
    bool m_passAllExceptionsToDebugger = false;
};

} // namespace qorex
