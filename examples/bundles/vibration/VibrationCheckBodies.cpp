// VibrationCheck: after Sprite's constructor, first whether the class the
// greeter package's script library defines is there for the root content's
// first code ("qx.test.LibraryGreeter: <its greet("root")>", else
// "qx.test.LibraryGreeter undefined"), then one console line per listed
// extension, "<id> context" or "<id> null", and for the vibration extension
// "isSupported <answer>", "vibrateDevice <answer>" and "disposed" (the
// greeter package's context, which has no functions, is only disposed).

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/vibration/VibrationScriptBodies.h"
#include "scriptblocks/vibration/classes/VibrationCheck.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ExtensionContextIds.h"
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
constinit script::Literal kGreet {"greet"};

Atom textAtom(script::Env env, const char* utf8) { return script::toAtom(env, env.core()->strings().newStringUTF8(utf8)); }

} // namespace

void VibrationCheckBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* display = coreplayer::DisplayObject::cast(self);
    auto line = [&](const std::string& text) { display->playerCore()->consoleWriteLine(text); };
    coreplayer::PlayerToplevel* top = display->playerToplevel();
    String* greeterName = env.core()->strings().newStringUTF8("qx.test.LibraryGreeter");
    if (top->hasDefinition(top->currentDomainEnvironment(), greeterName)) {
        ClassClosure* greeterClass = top->getClassByName(greeterName);
        Atom argv[1] = { greeterClass->atom() };
        Atom greeter = greeterClass->construct(0, argv);
        line("qx.test.LibraryGreeter: " + script::utf8Text(env, script::callProperty(env, greeter, kGreet, { textAtom(env, "root") })));
    } else {
        line("qx.test.LibraryGreeter undefined");
    }
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::ExtensionContext::id);
    for (const char* id : { "com.mirel.Vibration", "missing.package", "no.library", "qx.test.Library" }) {
        Atom context = script::callProperty(env, cls->atom(), kCreate, { textAtom(env, id), kNullStringAtom });
        line(std::string(id) + (isObjectAtom(context) ? " context" : " null"));
        if (!isObjectAtom(context))
            continue;
        // The greeter package has no native code: its context has no functions.
        if (std::string(id) != "com.mirel.Vibration") {
            script::callProperty(env, context, kDispose);
            continue;
        }
        line("isSupported " + script::utf8Text(env, script::callProperty(env, context, kCall, { textAtom(env, "isSupported") })));
        line("vibrateDevice " + script::utf8Text(env, script::callProperty(env, context, kCall,
                                                               { textAtom(env, "vibrateDevice"), script::toAtom(env, 500.0) })));
        script::callProperty(env, context, kDispose);
        line("disposed");
    }
}

} // namespace qorex::scriptblocks::vibration
