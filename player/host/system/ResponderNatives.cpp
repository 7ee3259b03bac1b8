/*
 * Ties a responder to the domain environment of the code running when it is made, stores its two
 * callbacks and marks all three for the collector.
 */
#include "player/host/system/ResponderNatives.h"

#include "player/host/realm/PlayerCodeContext.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

ResponderObject::ResponderObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate)
{
    CodeContext* context = core()->findCodeContext();
    m_domainEnv = context ? coreplayer::PlayerCodeContext::from(context)->domainEnv() : nullptr;
}

ResponderObject::~ResponderObject()
{
    m_result.clear();
    m_status.clear();
    m_domainEnv = nullptr;
}

bool ResponderObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // Each pointer field needs its own mark; a new one must be added here.
    gc->markPointer(m_result.get());
    gc->markPointer(m_status.get());
    gc->markPointer(m_domainEnv);
    return false;
}

void ResponderObject::ctor(OxmObject* result, OxmObject* status)
{
    m_result = result;
    m_status = status;
}

} // namespace qorex
