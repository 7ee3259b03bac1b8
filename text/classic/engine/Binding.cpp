// Fields bound to legacy variables by name, the scroll notification and the
// auto-size setter.

#include "text/classic/engine/RichEdit.h"

#include "player/display/character/SCharacter.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "text/classic/engine/BoundVariables.h"
#include "text/classic/fonts/FieldVersions.h"

namespace coreplayer::text {

namespace {

constexpr uint32_t kScrollChange = 0x100000;

// The timeline a field's variable lives on: the node's timeline, else the
// one that placed it.
ScriptThread* actionTimeline(SObject* node)
{
    if (!node)
        return nullptr;
    if (auto* t = dynamic_cast<ScriptThread*>(node->timeline()))
        return t;
    SCharacter* c = node->character();
    return c ? dynamic_cast<ScriptThread*>(c->owner) : nullptr;
}

}

void RichEdit::setVariableName(const std::string& name)
{
    variableName = name;
    rebindVariable();
}

void RichEdit::rebindVariable()
{
    // 1. Leave the registry.
    const bool wasRegistered = m_boundIn != nullptr;
    if (m_boundIn) {
        m_boundIn->remove(m_variablePath, this);
        m_boundIn.reset();
    }
    m_variablePath.clear();
    // 2. No path for script-VM content and without a name or timeline.
    ScriptThread* timeline = actionTimeline(m_owner);
    const std::shared_ptr<BoundVariables> registry = m_services ? m_services->variables : nullptr;
    const bool vmContent = timeline && timeline->movie() && timeline->movie()->runsVmCode();
    // 3. Registered under the variable's canonical path (as the player's
    // legacy clips resolve it), at the head of its chain.
    LegacyClips* clips = m_player ? LegacyClips::of(*m_player) : nullptr;
    if (clips && !variableName.empty() && timeline && registry && !vmContent) {
        if (std::optional<std::string> path = LegacyPaths(*clips).canonicalVariablePath(*timeline, variableName)) {
            m_variablePath = std::move(*path);
            registry->add(m_variablePath, this);
            m_boundIn = registry;
        }
    }
    // 4.
    if (wasRegistered) {
        variablePending = true;
        syncFromVariable();
    }
}

int32_t RichEdit::syncFromVariable()
{
    // 1.
    if (syncingVariable)
        return 0;
    syncingVariable = true;
    if (m_player && actionTimeline(m_owner)) {
        bool hadValue = false;
        // 2. The variable's value, taken once after a (re)binding.
        if (m_boundIn && !m_variablePath.empty()) {
            if (const std::optional<std::string> value = m_boundIn->read(m_variablePath)) {
                hadValue = true;
                if (variablePending) {
                    variablePending = false;
                    if (importHtml(*value, true))
                        m_owner->modify(SObject::kChanged);
                }
            }
        }
        // 3. Else the initial text, which also creates the variable.
        if (!hadValue && hasInitialText) {
            if (importHtml(initialText, true))
                m_owner->modify(SObject::kChanged);
            if (m_boundIn && !m_variablePath.empty())
                m_boundIn->write(m_variablePath, initialText, this);
        }
    }
    // 5.
    syncingVariable = false;
    return 0;
}

void RichEdit::writeVariable()
{
    if (m_player && m_boundIn && !m_variablePath.empty())
        m_boundIn->write(m_variablePath, getHtmlText(), this);
}

void RichEdit::notifyScroll(uint32_t changeFlags, bool* reported)
{
    // 1.
    if (reported)
        *reported = false;
    if (!m_owner || !versions::usesUnicodeText(getMovieVersion()))
        return;
    // 2. Script fields need a "scroll" listener for a plain scroll change.
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    const bool scriptField = script && script->hasDisplayObject(*this);
    ScriptThread* timeline = actionTimeline(m_owner);
    const bool legacyField = !scriptField && timeline && timeline->movie() && !timeline->movie()->runsVmCode();
    if (!scriptField && !legacyField)
        return;
    if (scriptField && changeFlags == kScrollChange && !reported && m_imageTags.empty() && !script->willTriggerScroll(*this))
        return;
    // 3. Only a move counts.
    const int32_t v = scrollV, maxV = maxScrollV(), h = scrollH, maxH = maxScrollH();
    if (v == reportedScrollV && maxV == reportedMaxScrollV && h == reportedScrollH && maxH == reportedMaxScrollH)
        return;
    reportedScrollV = v;
    reportedMaxScrollV = maxV;
    reportedScrollH = h;
    reportedMaxScrollH = maxH;
    // 4. The event, or the legacy scroll action (recorded until the legacy
    // engine runs actions).
    if (scriptField) {
        script->dispatchScroll(*this);
    } else if (!scrollEventQueued && m_services && m_services->variables) {
        scrollEventQueued = true;
        m_services->variables->record(m_variablePath, BoundVariables::kScrollEvent);
    }
    // 5. Image records follow the scroll when they are placed (not yet).
    if (reported)
        *reported = true;
}

void RichEdit::setAutoSize(AutoSize mode)
{
    autoSize = mode;
    textBoundsValid = false;
    cachedTextWidth = cachedMaxLineHeight = -1;
    invalidateAllMetrics();
}

} // namespace coreplayer::text
