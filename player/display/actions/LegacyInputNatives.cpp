#include "player/display/actions/LegacyInputNatives.h"

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"

namespace coreplayer {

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
