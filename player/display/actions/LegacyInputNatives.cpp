#include "player/display/actions/LegacyInputNatives.h"

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"

namespace coreplayer {

namespace {

// The context of the legacy movie whose node holds the keyboard focus (the
// text focus, else the tab focus): the timeline of the node or of the
// nearest node above it. None without a focus or for a movie running VM
// code (its context word is a key of the VM's own).
SecurityContext* keyFocusContext(CorePlayer& player)
{
    DisplayList* list = rootDisplayListOf(player);
    SObject* node = list ? list->textFocus() : nullptr;
    if (!node && list)
        node = list->tabFocus();
    for (; node; node = node->parent()) {
        if (auto* timeline = dynamic_cast<ScriptThread*>(node->timeline())) {
            const ScriptPlayer* movie = timeline->movie();
            if (!movie || movie->securityContextRunsVm())
                return nullptr;
            return static_cast<SecurityContext*>(const_cast<void*>(movie->movieSecurityContext()));
        }
    }
    return nullptr;
}

} // namespace

int32_t LegacyInputNatives::characterCodeOf(const ZolvoKey& key)
{
    if (!key.special())
        return key.key();
    switch (key.key()) {
    case ZolvoKey::kSpace: return 32;
    case ZolvoKey::kDelete: return 127;
    case ZolvoKey::kBackspace: return 8;
    case ZolvoKey::kEnter: return 13;
    case ZolvoKey::kTab: return 9;
    case ZolvoKey::kEscape: return 27;
    default: return 0;
    }
}

void LegacyInputNatives::call(legacy::NativeCall& call)
{
    legacy::ScriptAtom& out = call.result;
    if (m_classId == kMouseClass) {
        if (call.id == 0 || call.id == 1)
            out.setNumber(call.heap, m_player.setCursorVisible(call.id == 0) ? 1 : 0);
        return;
    }
    // Code that may not reach the keyboard focus's context reads no key.
    if (call.id >= 0 && call.id <= 4) {
        if (SecurityContext* owner = keyFocusContext(m_player)) {
            SecurityContext* running = securityOf(m_player).currentSecurityContext();
            if (!running || (running != owner && !running->allowsAccess(owner, false))) {
                if (call.id <= 1)
                    out.setNumber(call.heap, 0);
                else
                    out = legacy::ScriptAtom::boolean(false);
                return;
            }
        }
    }
    const ZolvoKey& key = m_player.focusState().currentKey;
    switch (call.id) {
    case 0: out.setNumber(call.heap, characterCodeOf(key)); return;
    case 1: out.setNumber(call.heap, key.keyCode()); return;
    case 2:
    case 3: out = legacy::ScriptAtom::boolean(false); return;
    case 4: out = legacy::ScriptAtom::boolean(true); return;
    default: return;
    }
}

} // namespace coreplayer
