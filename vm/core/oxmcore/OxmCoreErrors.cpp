// Error texts, raising and the handler search.

#include "vm/core/oxmcore/OxmCore.h"

#include "base/FatalStop.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace qorex {

String* OxmCore::getErrorMessage(int32_t id)
{
    std::string text = errorMessageText(id, isDebuggerAttached(), errorMessageTables());
    return newStringUTF8(text.data(), int32_t(text.size()));
}

String* OxmCore::formatErrorMessageV(int32_t id, String* a1, String* a2, String* a3)
{
    StringUtf8Copy message(getErrorMessage(id));
    StringUtf8Copy c1(a1), c2(a2), c3(a3);
    std::string out;
    formatErrorTemplate(out, { message.data(), size_t(message.length()) }, { c1.data(), size_t(c1.length()) },
                        { c2.data(), size_t(c2.length()) }, { c3.data(), size_t(c3.length()) });
    return newStringUTF8(out.data(), int32_t(out.size()));
}

void OxmCore::throwErrorV(BuiltinClassId errorClass, int32_t id, String* a1, String* a2, String* a3)
{
    if (m_hooks) {
        if (Toplevel* toplevel = m_hooks->currentToplevel())
            toplevel->throwErrorOfClass(errorClass, id, a1, a2, a3);
    }
    String* message = formatErrorMessageV(id, a1, a2, a3);
    Exception* e = Exception::create(m_gc, message->toAtom(), newStackTrace());
    e->recordError(m_gc, errorClass, id, a1, a2, a3);
    throwException(e);
}

void OxmCore::checkStringLength(int64_t length)
{
    constexpr int32_t kOutOfMemoryError = 1000;
    if (length > String::kMaxLength) [[unlikely]]
        throwErrorV(BuiltinClassId::MemoryError, kOutOfMemoryError);
}

void OxmCore::throwAtom(Atom value)
{
    StackTrace* trace = nullptr;
    if (!(isObjectAtom(value) && m_hooks && m_hooks->errorStackTrace(value, &trace)))
        trace = newStackTrace();
    throwException(Exception::create(m_gc, value, trace));
}

void OxmCore::throwException(Exception* e)
{
    // The debugger sees what nothing will catch, or everything when it asked to.
    if (isDebuggerAttached() && !e->hasFlag(Exception::kDebuggerNotified)) {
        e->setFlags(e->flags() | Exception::kDebuggerNotified);
        bool willBeCaught = isCatchable(e);
        bool keep = (m_passAllExceptionsToDebugger || !willBeCaught) && debuggerExceptionFilter(e, willBeCaught);
        if (!keep)
            e->setFlags(e->flags() & ~Exception::kDebuggerNotified);
    }
    // The telemetry record.
    if (!e->hasFlag(Exception::kNoTelemetry) && m_telemetry && m_telemetry->isActive())
        writeExceptionTelemetry(e);
    // Unwind.
    m_roots->pendingException = e;
    throw ScriptException();
}

void OxmCore::writeExceptionTelemetry(Exception* e)
{
    StringBuffer text(this);
    Atom value = e->atom();
    if (isObjectAtom(value) && value != kNullObjectAtom)
        text.writeString(hooks().objectTypeName(value));
    else
        text.writeString(atomToString(value));
    text.writeChar('\n');
    dumpMethodFrames(text);
    m_telemetry->writeText(".as.exception", text.c_str(), text.length());
}

bool OxmCore::debuggerExceptionFilter(Exception* e, bool willBeCaught)
{
    return m_roots->debugger && m_roots->debugger->filterException(e, willBeCaught);
}

bool OxmCore::isCatchable(Exception* e)
{
    for (ExceptionFrame* frame = m_running.exceptionFrame; frame; frame = frame->previous()) {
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

bool OxmCore::callStackCatches(Exception* e) const
{
    for (const CallStackEntry* entry = m_running.callStack; entry; entry = entry->caller()) {
        if (entry->method() && hooks().entryCatches(*entry, e))
            return true;
    }
    return false;
}

const ExceptionHandler* OxmCore::findExceptionHandler(MethodInfo* method, const ExceptionHandlerTable* table,
                                                      int32_t codeOffset, Exception* e, int32_t* index)
{
    *index = -1;
    if (e->hasFlag(Exception::kNeverCaught) || !table)
        return nullptr;
    for (int32_t i = 0; i < table->count(); ++i) {
        const ExceptionHandler& handler = table->handler(i);
        if (!handler.covers(codeOffset) || (handler.type && !hooks().isType(e->atom(), handler.type)))
            continue;
        *index = i;
        if (m_verboseFlags) {
            m_console.writeCString("enter ").writeString(frameMethodName(method)).writeCString(" catch ");
            if (handler.type)
                m_console.writeString(hooks().typeName(handler.type));
            else
                m_console.writeChar('*');
            m_console.writeChar('\n');
        }
        return &handler;
    }
    return nullptr;
}

const ExceptionHandler* OxmCore::findExceptionHandlerOrRethrow(MethodInfo* method, const ExceptionHandlerTable* table,
                                                               int32_t codeOffset, Exception* e, int32_t* index)
{
    const ExceptionHandler* handler = findExceptionHandler(method, table, codeOffset, e, index);
    if (!handler)
        throwException(e);
    return handler;
}

void OxmCore::stackOverflow(Toplevel*)
{
    throwErrorV(BuiltinClassId::Error, 1023);
}

int32_t OxmCore::determineLanguage()
{
    if (m_language < 0)
        m_language = 0;
    return m_language;
}

const CoreHooks& OxmCore::hooks() const
{
    // Entries that need the hooks are made only by the components that install them.
    if (!m_hooks)
        base::fatalStopWithMessage("OxmCore: running-code hooks are not installed");
    return *m_hooks;
}

} // namespace qorex
