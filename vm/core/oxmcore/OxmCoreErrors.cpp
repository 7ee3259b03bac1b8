// Error texts and the verbose words.

#include "vm/core/oxmcore/OxmCore.h"

#include "gc/heap/GCHeap.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/oxmcore/VerboseFlags.h"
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
    String* message = formatErrorMessageV(id, a1, a2, a3);
    Exception* e = Exception::create(m_gc, message->toAtom());
    e->recordError(m_gc, errorClass, id, a1, a2, a3);
    throwException(e);
}

void OxmCore::throwAtom(Atom value)
{
    throwException(Exception::create(m_gc, value));
}

void OxmCore::throwException(Exception* e)
{
    m_roots->pendingException = e;
    throw ScriptException();
}

uint32_t OxmCore::parseVerboseFlags(std::string_view text, std::string* unmatched)
{
    VerboseWords words = parseVerboseWords(text);
    if (words.memStats)
        KKgc::GCHeap::instance()->config().memStats = true;
    if (unmatched)
        *unmatched = words.unmatched;
    m_verboseFlags = words.flags;
    return words.flags;
}

} // namespace qorex
