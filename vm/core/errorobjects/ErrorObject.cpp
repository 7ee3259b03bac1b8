#include "vm/core/errorobjects/ErrorObject.h"

#include "gc/collector/GC.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"

namespace qorex {

using KKgc::GC;

ErrorObject::ErrorObject(DispatchTable* vtable, OxmObject* prototype)
    : OxmObject(vtable, prototype)
{
    if (tracesWanted())
        GC::writeBarrier(gc(), this, &m_stackTrace, core()->newStackTrace());
}

bool ErrorObject::gcTrace(GC* gc, size_t cursor)
{
    bool more = OxmObject::gcTrace(gc, cursor);
    if (cursor == 0)
        gc->markPointer(m_stackTrace);
    return more;
}

bool ErrorObject::tracesWanted() const
{
    return core()->isDebuggerAttached() || core()->currentCompatibilityFlags().has(kStackTraceCompatibilityBit);
}

String* ErrorObject::getStackTrace()
{
    if (!tracesWanted())
        return nullptr;
    StringBuffer text(core());
    text.writeString(toString()).writeChar('\n');
    if (m_stackTrace)
        text.writeString(m_stackTrace->format(core()));
    return text.toString();
}

OxmObject* ErrorObject::createErrorInstance(ClassClosure* cls)
{
    DispatchTable* iv = cls->ivtable();
    return new (OxmObject::allocate(cls->gc(), iv, sizeof(ErrorObject))) ErrorObject(iv, cls->prototype());
}

} // namespace qorex
