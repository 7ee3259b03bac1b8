/*
 * Records what a script asks of the product manager without acting on it.
 */
#include "player/system/script/ProductManagerNatives.h"

namespace coreplayer {

ProductManagerObject::~ProductManagerObject() { m_requestedPath.clear(); }

bool ProductManagerObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The base class traces its own fields first; this marks the one reference added here.
    gc->markPointer(m_requestedPath.get());
    return false;
}

void ProductManagerObject::ctor(qorex::String*, bool shared) { m_shared = shared; }

bool ProductManagerObject::doDownload(qorex::String*, qorex::String* path)
{
    // A new request replaces the former path, even with null.
    m_requestedPath = path;
    return false;
}

} // namespace coreplayer
