// Choosing the framebuffer a clear or a draw renders into: the back
// buffer's, or one of up to 16 cached framebuffers for texture targets,
// with the state's textures attached. A present marks the cache for a purge
// at the next binding, which deletes entries no binding used since.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"

namespace render {

RenderTarget3D* RenderContext3D::bindRenderTarget(bool& targetChanged)
{
    Context3DState& state = m_embedded;
    const int32_t outputs = m_profile >= 3 ? Context3DState::kTargets : 1;
    targetChanged = true;
    bool anyBound = false;
    for (int32_t k = 0; k < outputs; ++k)
        anyBound = anyBound || m_boundTargets[k].texture;

    if (!state.targets[0].texture) {
        if (anyBound)
            detachBoundTargets(outputs);
        purgeTargetCache();
        return bindBackBuffer(anyBound, targetChanged);
    }
    if (outputs == Context3DState::kTargets) {
        bool several = false;
        for (int32_t k = 1; k < outputs; ++k)
            several = several || state.targets[k].texture;
        if (several)
            for (RenderTargetSlot& slot : state.targets)
                if (slot.texture)
                    slot.description.antiAlias = 0;
    }
    if (anyBound && boundTargetsMatch(state, outputs) && m_currentTargetEntry >= 0) {
        purgeTargetCache();
        CachedTarget& entry = m_targetCache[size_t(m_currentTargetEntry)];
        entry.used = true;
        targetChanged = false;
        return entry.target.get();
    }
    if (anyBound)
        detachBoundTargets(outputs);
    purgeTargetCache();
    return attachTargets(state, outputs);
}

bool RenderContext3D::boundTargetsMatch(const Context3DState& state, int32_t outputs) const
{
    for (int32_t k = 0; k < outputs; ++k) {
        const BoundTarget& bound = m_boundTargets[k];
        const RenderTargetSlot& slot = state.targets[k];
        // A texture the bound framebuffer lacks is a change as much as one it has in excess.
        if (!bound.texture) {
            if (slot.texture)
                return false;
            continue;
        }
        if (!slot.texture || slot.texture->id() != bound.id
            || slot.description.enableDepthAndStencil != bound.enableDepthAndStencil
            || slot.description.antiAlias != bound.antiAlias || slot.surfaceSelector != bound.surfaceSelector)
            return false;
    }
    return true;
}

void RenderContext3D::detachBoundTargets(int32_t outputs)
{
    RenderTarget3D* current = m_currentTargetEntry >= 0 ? m_targetCache[size_t(m_currentTargetEntry)].target.get() : nullptr;
    for (int32_t k = 0; k < outputs; ++k) {
        BoundTarget& bound = m_boundTargets[k];
        if (!bound.texture)
            continue;
        bound.texture->noteRenderedInto(bound.surfaceSelector);
        if (current) {
            if (k == 0)
                current->detachColor();
            else
                current->detachColorAt(k);
        }
        bound.texture->detachFromTarget();
        bound = {};
    }
    m_currentTargetEntry = -1;
}

void RenderContext3D::purgeTargetCache()
{
    if (!m_purgeTargets)
        return;
    for (int32_t i = int32_t(m_targetCache.size()) - 1; i >= 0; --i) {
        CachedTarget& entry = m_targetCache[size_t(i)];
        if (entry.used) {
            entry.used = false;
            continue;
        }
        if (i == m_currentTargetEntry)
            continue;
        const int32_t last = int32_t(m_targetCache.size()) - 1;
        if (i != last) {
            entry = std::move(m_targetCache.back());
            if (m_currentTargetEntry == last)
                m_currentTargetEntry = i;
        }
        m_targetCache.pop_back();
    }
    m_purgeTargets = false;
}

RenderTarget3D* RenderContext3D::attachTargets(Context3DState& state, int32_t outputs)
{
    const RenderTargetSlot& first = state.targets[0];
    auto* firstTexture = static_cast<TextureCore3D*>(first.texture.get());
    const TargetDescription& d = first.description;
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(m_targetCache.size()) && found < 0; ++i)
        if (m_targetCache[size_t(i)].target->matches(d.width, d.height, d.antiAlias, d.enableDepthAndStencil,
                                                      firstTexture->format(), firstTexture->renderTarget()))
            found = i;
    if (found < 0) {
        if (int32_t(m_targetCache.size()) < kTargetCacheSize) {
            std::unique_ptr<RenderTarget3D> made(createRenderTarget(false));
            if (!made)
                return nullptr;
            m_targetCache.push_back({ std::move(made), false });
            found = int32_t(m_targetCache.size()) - 1;
        } else {
            found = kTargetCacheSize - 1;
        }
    }
    CachedTarget& entry = m_targetCache[size_t(found)];
    if (!entry.target->configure(d.width, d.height, d.antiAlias, d.enableDepthAndStencil, firstTexture->format(),
                                 firstTexture->renderTarget()))
        return nullptr;
    entry.used = true;
    m_currentTargetEntry = found;
    for (int32_t k = 0; k < outputs; ++k) {
        const RenderTargetSlot& slot = state.targets[k];
        auto* texture = static_cast<TextureCore3D*>(slot.texture.get());
        if (!texture)
            continue;
        texture->attachToTarget();
        m_boundTargets[k] = { texture, texture->id(), slot.surfaceSelector, slot.description.enableDepthAndStencil,
                              slot.description.antiAlias };
        if (k == 0)
            entry.target->attachColor(texture, slot.surfaceSelector, outputs);
        else
            entry.target->attachColorAt(k, texture, slot.surfaceSelector);
    }
    return entry.target.get();
}

RenderTarget3D* RenderContext3D::bindBackBuffer(bool detached, bool& targetChanged)
{
    if (!m_backBufferTarget)
        m_backBufferTarget.reset(createRenderTarget(true));
    if (!m_backBufferTarget)
        return nullptr;
    const TargetDescription& back = m_embedded.backBuffer;
    if (m_backBufferTarget->matches(back.width, back.height, back.antiAlias, back.enableDepthAndStencil, 1, false)) {
        if (!detached)
            targetChanged = false;
        return m_backBufferTarget.get();
    }
    if (!m_backBufferTarget->configure(back.width, back.height, back.antiAlias, back.enableDepthAndStencil, 1, false))
        return nullptr;
    return m_backBufferTarget.get();
}

} // namespace render
