// NativeDragOptions' compiled half: its text form, the three flags in
// declaration order.

#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/NativeDragOptions.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <string>

namespace qorex::scriptblocks::player {

// Reads the three flags from the object's slots and spells them as words. With copy and link
// allowed but not move, the result is "[NativeDragOptions
// allowCopy=true,allowMove=false,allowLink=true]".
String* NativeDragOptionsBodies::toString(script::Env env, OxmObject* self)
{
    auto word = [](bool flag) { return flag ? "true" : "false"; };
    std::string text = "[NativeDragOptions allowCopy=";
    text += word(NativeDragOptionsSlots::get_allowCopy(self));
    text += ",allowMove=";
    text += word(NativeDragOptionsSlots::get_allowMove(self));
    text += ",allowLink=";
    text += word(NativeDragOptionsSlots::get_allowLink(self));
    text += "]";
    // The length is passed along, so the text need not be scanned for its end.
    return CoreStrings::of(env.core()).newStringUTF8(text.data(), int32_t(text.size()));
}

} // namespace qorex::scriptblocks::player
