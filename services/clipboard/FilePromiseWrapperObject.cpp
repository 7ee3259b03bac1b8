#include "services/clipboard/FilePromiseWrapperObject.h"

#include "gc/collector/GC.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

FilePromiseWrapperObject::FilePromiseWrapperObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate)
{
    if (const CodeContext* creator = core()->findCodeContext())
        m_creatorContext = coreplayer::PlayerCodeContext::from(creator);
}

bool FilePromiseWrapperObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_creatorContext.get());
    return false;
}

} // namespace qorex
