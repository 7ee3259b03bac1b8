// What a clip's construction runs on its timeline through the legacy
// runtime: the construct onClipEvent blocks, at once on a context of their
// own, and the variables a loader kept for the clip before its clip object
// existed. (ScriptThread's members, kept beside the runtime they use.)

#include "player/display/runner/ScriptThread.h"

#include "legacy/objects/ScriptObject.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/LifeGuard.h"
#include "player/display/timeline/ClipEvents.h"

namespace coreplayer {

bool ScriptThread::runConstructActions()
{
    LifeGuard guard(this);
    auto list = std::make_unique<ActionList>();
    const bool queued = deliverClipEvent(clipevents::kConstruct, 0, false, list.get());
    if (guard.dead())
        return false;
    LegacyActions* runtime = m_player ? LegacyActions::of(*m_player) : nullptr;
    if (!queued || !runtime)
        return true;
    auto context = std::make_unique<ActionContext>(*runtime, 0);
    context->setMakeLocals(false);
    context->setActionList(std::move(list));
    runtime->pushActionContext(std::move(context));
    runtime->doActions(1);
    runtime->popActionContext();
    return !guard.dead();
}

void ScriptThread::copyPendingVariables()
{
    legacy::ScriptObjectRoot pending = m_pendingVariables;
    m_pendingVariables.reset();
    LegacyClips* clips = m_player ? LegacyClips::of(*m_player) : nullptr;
    if (!pending || !clips)
        return;
    legacy::ClipScriptObject* clip = ensureClipObject(clips->heap());
    legacy::ScriptVariableIterator members(*pending);
    while (const legacy::ScriptVariable* member = members.next()) {
        if (member->attributes & legacy::ScriptObject::kDontEnum)
            continue;
        const legacy::ScriptAtom value = member->value.plain();
        const int32_t property = LegacyClips::clipPropertyIndex(member->name->text);
        if (property >= 0)
            clips->setClipProperty(*this, property, value);
        else
            clip->setVariable(legacy::ScriptAtom::interned(member->name), value, 0);
    }
}

} // namespace coreplayer
