#include "render/3d/gl/GLContextScope.h"

#include "render/3d/core/Context3DEnvironment.h"

namespace render {

GLContextScope::GLContextScope(GLContextHost& host, int32_t kind, const void* owner, int32_t partnerKind,
                               const void* partnerOwner, bool cleanValue, bool mayRaise)
    : m_host(host)
{
    if (const ApplicationActivity* activity = host.activity(); activity && !activity->playerActive()) {
        Context3DEnvironment* environment = mayRaise ? activity->currentScriptEnvironment() : nullptr;
        if (environment)
            environment->raise(Context3DErrorClass::Error, kBackgroundUseError);
        return;
    }
    m_locked = host.lock();
    GLOwnershipRecord& record = host.ownershipRecord();
    m_record = std::unique_lock(record.section);
    const int32_t previousKind = record.kind;
    const void* previousOwner = record.owner;
    // Resource work that follows the context's own drawing leaves the
    // record as drawing, so the next draw finds its caches valid. A draw
    // always records itself: left as its partner's, the record would make
    // every later draw dirty until someone else used the context.
    const bool partnerWasLast = partnerKind != GLScopeKind::kNoPartner && previousKind == partnerKind
        && previousOwner == partnerOwner && kind != GLScopeKind::kDrawing;
    if (!partnerWasLast && kind != GLScopeKind::kKeepOwner) {
        record.kind = kind;
        record.owner = owner;
    }
    m_dirty = previousOwner != owner || previousKind != kind ? true : cleanValue;
    if (!m_locked)
        return;
    m_current = host.makeCurrent(m_dirty);
    m_entered = m_current;
}

GLContextScope::~GLContextScope()
{
    if (m_current)
        m_host.releaseCurrent();
    if (m_record.owns_lock())
        m_record.unlock();
    if (m_locked)
        m_host.unlock();
}

} // namespace render
