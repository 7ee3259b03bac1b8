// Error texts, raising and the handler search.

#include "vm/core/coreservices/CoreErrors.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/core/toplevel/Toplevel.h"

#include <new>
#include <string>

namespace qorex {

// The slot starts as null, so pendingException() can be read before anything was thrown.
CoreErrors::CoreErrors(OxmCore& core)
    : m_core(core)
    , m_gc(core.gc())
    , m_pendingException(new (m_gc->allocRootMemory(sizeof(Exception*))) Exception*(nullptr))
{
}

CoreErrors::~CoreErrors() { m_gc->freeRootMemory(m_pendingException); }

// Works in UTF-8: the template and the arguments are copied out of their String objects, merged in
// a std::string and turned into a new String. Lengths are passed explicitly, so the merge does not
// depend on terminators.
String* CoreErrors::formatErrorMessageV(int32_t id, String* a1, String* a2, String* a3)
{
    StringUtf8Copy message(m_core.getErrorMessage(id));
    StringUtf8Copy c1(a1), c2(a2), c3(a3);
    std::string out;
    formatErrorTemplate(out, { message.data(), size_t(message.length()) }, { c1.data(), size_t(c1.length()) },
                        { c2.data(), size_t(c2.length()) }, { c3.data(), size_t(c3.length()) });
    return m_core.strings().newStringUTF8(out.data(), int32_t(out.size()));
}

void CoreErrors::throwErrorV(BuiltinClassId errorClass, int32_t id, String* a1, String* a2, String* a3)
{
    if (m_core.hasHooks()) {
        // Hooks can be present while no Toplevel is current. Both cases without one fall through
        // to the plain message text below.
        if (Toplevel* toplevel = m_core.hooks().currentToplevel())
            toplevel->throwErrorOfClass(errorClass, id, a1, a2, a3);
    }
    String* message = formatErrorMessageV(id, a1, a2, a3);
    Exception* e = Exception::create(m_gc, message->toAtom(), m_core.newStackTrace());
    // The thrown value is just a string here, so the class, id and arguments are recorded on the
    // exception itself.
    e->recordError(m_gc, errorClass, id, a1, a2, a3);
    throwException(e);
}

// A length equal to the maximum passes. The 64-bit parameter lets a caller hand in a sum of two
// 32-bit lengths that would overflow int32_t.
void CoreErrors::checkStringLength(int64_t length)
{
    if (length > String::kMaxLength) [[unlikely]]
        throwErrorV(BuiltinClassId::MemoryError, kOutOfMemory);
}

void CoreErrors::throwAtom(Atom value)
{
    StackTrace* trace = nullptr;
    // An error object that already has a stack trace keeps it. Other values, and objects for which
    // the hook answers false, get a trace of the current stack.
    if (!(isObjectAtom(value) && m_core.hasHooks() && m_core.hooks().errorStackTrace(value, &trace)))
        trace = m_core.newStackTrace();
    throwException(Exception::create(m_gc, value, trace));
}

void CoreErrors::throwException(Exception* e)
{
    // The debugger sees what nothing will catch, or everything when it asked to.
    if (m_core.isDebuggerAttached() && !e->hasFlag(Exception::kDebuggerNotified)) {
        // Set before the filter is called, so that throwing the same exception again from inside
        // it does not notify a second time. It stays set only if the filter ran and answered true;
        // otherwise it is cleared below and a later rethrow asks again.
        e->setFlags(e->flags() | Exception::kDebuggerNotified);
        bool willBeCaught = isCatchable(e);
        // The filter runs only when the left side holds. With pass-all off and a catchable
        // exception it is skipped, and keep is false.
        bool keep = (m_passAllExceptionsToDebugger || !willBeCaught) && m_core.debuggerExceptionFilter(e, willBeCaught);
        if (!keep)
            e->setFlags(e->flags() & ~Exception::kDebuggerNotified);
    }
    // The telemetry record.
    if (!e->hasFlag(Exception::kNoTelemetry) && m_core.telemetry() && m_core.telemetry()->isActive())
        writeExceptionTelemetry(e);
    // Unwind.
    *m_pendingException = e;
    // ScriptException carries no value, so the pending slot has to be filled before this throw for
    // the catching code to find the exception.
    throw ScriptException();
}

void CoreErrors::writeExceptionTelemetry(Exception* e)
{
    StringBuffer text(&m_core);
    Atom value = e->atom();
    // Objects are written as their type name instead of being converted to text. The null object
    // atom has no object to ask and takes the other branch.
    if (isObjectAtom(value) && value != kNullObjectAtom)
        text.writeString(m_core.hooks().objectTypeName(value));
    else
        text.writeString(m_core.atomToString(value));
    text.writeChar('\n');
    m_core.dumpMethodFrames(text);
    m_core.telemetry()->writeText(".as.exception", text.c_str(), text.length());
}

// Predicts the outcome without unwinding, going from the innermost frame outward. The first frame
// that catches everything, or a boundary, settles it; a script-handler frame settles it only on a
// match. For example, script handlers that do not match inside a boundary give false, even if a
// frame beyond the boundary catches all.
bool CoreErrors::isCatchable(Exception* e)
{
    for (ExceptionFrame* frame = m_core.exceptionFrameTop(); frame; frame = frame->previous()) {
        switch (frame->catchAction()) {
        case ExceptionFrame::kCatchesAll:
        case ExceptionFrame::kCatchesAllToo:
            return true;
        case ExceptionFrame::kBoundary:
            return false;
        case ExceptionFrame::kScriptHandlers:
            if (callStackCatches(e))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool CoreErrors::callStackCatches(Exception* e) const
{
    for (const CallStackEntry* entry = m_core.callStackTop(); entry; entry = entry->caller()) {
        // Entries without a method have no handlers to ask about and are passed over.
        if (entry->method() && m_core.hooks().entryCatches(*entry, e))
            return true;
    }
    return false;
}

const ExceptionHandler* CoreErrors::findExceptionHandler(MethodInfo* method, const ExceptionHandlerTable* table,
                                                         int32_t codeOffset, Exception* e, int32_t* index)
{
    *index = -1;
    // *index is already -1 here, so this early return reports "no handler" just as a fruitless
    // search does.
    if (e->hasFlag(Exception::kNeverCaught) || !table)
        return nullptr;
    for (int32_t i = 0; i < table->count(); ++i) {
        const ExceptionHandler& handler = table->handler(i);
        // Table order decides between overlapping handlers, and a null type accepts any value. If
        // handler 0 covers the offset but rejects the type, and handler 1 covers it with a null
        // type, handler 1 is returned and *index is 1.
        if (!handler.covers(codeOffset) || (handler.type && !m_core.hooks().isType(e->atom(), handler.type)))
            continue;
        *index = i;
        if (m_core.verboseFlags()) {
            ValuePrinter& console = m_core.console();
            console.writeCString("enter ").writeString(m_core.frameMethodName(method)).writeCString(" catch ");
            if (handler.type)
                console.writeString(m_core.hooks().typeName(handler.type));
            else
                console.writeChar('*');
            console.writeChar('\n');
        }
        return &handler;
    }
    return nullptr;
}

const ExceptionHandler* CoreErrors::findExceptionHandlerOrRethrow(MethodInfo* method,
                                                                  const ExceptionHandlerTable* table, int32_t codeOffset, Exception* e, int32_t* index)
{
    const ExceptionHandler* handler = findExceptionHandler(method, table, codeOffset, e, index);
    // Throws the same Exception object on, so its flags persist and a debugger that has already
    // accepted it is not notified again.
    if (!handler)
        throwException(e);
    return handler;
}

} // namespace qorex
