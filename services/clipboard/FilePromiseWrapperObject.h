#pragma once
// The native half of a FilePromiseWrapper: the code context of the script
// that made it (null when no movie code ran), kept for a native side that
// pulls the promise's data. This platform's native side takes nothing.

#include "gc/barriers/GCMember.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer { class PlayerCodeContext; }

namespace qorex {

class FilePromiseWrapperObject final : public OxmObject {
public:
    FilePromiseWrapperObject(DispatchTable* vtable, OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    coreplayer::PlayerCodeContext* creatorContext() const { return m_creatorContext.get(); }

private:
    KKgc::GCMember<coreplayer::PlayerCodeContext> m_creatorContext;
};

} // namespace qorex
