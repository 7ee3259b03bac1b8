// The legacy world as the session's debugger reads and writes it: variable
// paths from the root movie, the action contexts' activation objects, a
// clip's child and parent clips, and the security contexts' globals.

#include "player/session/SessionDebugger.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

namespace {

// The clip object a node's timeline has made already (none is made here:
// a debugger's read runs no constructor).
legacy::ScriptObject* madeClipOf(const SObject* node)
{
    ScriptThread* timeline = node ? LegacyClips::timelineOf(node) : nullptr;
    return timeline ? timeline->clipObject() : nullptr;
}

} // namespace

bool SessionDebugger::legacyVariable(std::string_view path, legacy::ScriptAtom& out)
{
    if (!m_links.clips)
        return false;
    SecurityContextScope scope(m_player.security(), m_player.security().rootSecurityContext());
    return LegacyPaths(*m_links.clips).getVariable(nullptr, path, out);
}

void SessionDebugger::setLegacyVariable(std::string_view path, const legacy::ScriptAtom& value)
{
    if (!m_links.clips)
        return;
    SecurityContextScope scope(m_player.security(), m_player.security().rootSecurityContext());
    LegacyPaths(*m_links.clips).setVariableByPath(nullptr, path, value);
}

std::vector<legacy::ScriptObject*> SessionDebugger::legacyContextGlobals()
{
    std::vector<legacy::ScriptObject*> others;
    if (!m_links.core)
        return others;
    for (legacy::ScriptObject* global : m_links.core->legacyGlobals().globals())
        if (global && global != m_player.legacyHeap().global())
            others.push_back(global);
    return others;
}

legacy::ScriptObject* SessionDebugger::legacyActivation(int32_t depth)
{
    ActionContext* context = m_links.actions ? m_links.actions->currentContext() : nullptr;
    for (int32_t up = 0; context && up < depth; ++up)
        context = context->previous();
    return context ? context->locals() : nullptr;
}

SessionDebugger::NamedClips SessionDebugger::legacyChildClips(legacy::ScriptObject& clip)
{
    NamedClips children;
    const SObject* node = LegacyClips::nodeOf(&clip);
    for (SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling())
        if (legacy::ScriptObject* object = madeClipOf(child))
            children.emplace_back(child->name(), object);
    return children;
}

legacy::ScriptObject* SessionDebugger::legacyParentClip(legacy::ScriptObject& clip)
{
    SObject* node = LegacyClips::nodeOf(&clip);
    return node && m_links.clips ? madeClipOf(m_links.clips->parentClipNode(node)) : nullptr;
}

} // namespace coreplayer
