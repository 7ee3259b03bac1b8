// VibrationCheck: after Sprite's constructor, one console line per listed
// extension, "<id> context" or "<id> null", and for the vibration extension
// "isSupported <answer>", "vibrateDevice <answer>" and "disposed".

#include "player/display/objects/DisplayObjectNatives.h"
#include "scriptblocks/vibration/VibrationScriptBodies.h"
#include "scriptblocks/vibration/classes/VibrationCheck.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::vibration {

namespace {

constinit script::Literal kCreate {"createExtensionContext"};
constinit script::Literal kCall {"call"};
constinit script::Literal kDispose {"dispose"};

Atom textAtom(script::Env env, const char* utf8) { return script::toAtom(env, env.core()->strings().newStringUTF8(utf8)); }

} // namespace

void VibrationCheckBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* display = coreplayer::DisplayObject::cast(self);
    auto line = [&](const std::string& text) { display->playerCore()->consoleWriteLine(text); };
    ClassClosure* cls = display->playerToplevel()->playerClass(scriptblocks::player::classes::ExtensionContext::id);
    for (const char* id : { "com.mirel.Vibration", "missing.package", "no.library" }) {
        Atom context = script::callProperty(env, cls->atom(), kCreate, { textAtom(env, id), kNullStringAtom });
        line(std::string(id) + (isObjectAtom(context) ? " context" : " null"));
        if (!isObjectAtom(context))
            continue;
        line("isSupported " + script::utf8Text(env, script::callProperty(env, context, kCall, { textAtom(env, "isSupported") })));
        line("vibrateDevice " + script::utf8Text(env, script::callProperty(env, context, kCall,
                                                               { textAtom(env, "vibrateDevice"), script::toAtom(env, 500.0) })));
        script::callProperty(env, context, kDispose);
        line("disposed");
    }
}

} // namespace qorex::scriptblocks::vibration
