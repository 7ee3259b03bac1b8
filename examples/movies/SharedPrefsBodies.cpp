// SharedPrefs's constructor: after Sprite's, one console line with what the
// shared object "prefs" held and, when it held no "n", the flush's answer
// after storing 5.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/SharedPrefs.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

// Reads the value through a chain of script calls in which each result feeds the next: class,
// shared object, its data, then n. The value found goes into the console text before anything is
// stored, so a run that stores 5 still reports what was there beforehand. An existing n is left
// untouched and no flush is made.
constinit script::Literal kGetLocal {"getLocal"};
constinit script::Literal kData {"data"};
constinit script::Literal kFlush {"flush"};
constinit script::Literal kN {"n"};
constinit script::Literal kPrefs {"prefs"};

}

void SharedPrefsBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    ClassClosure* sharedObject =
        top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8("zolvo.net.SharedObject"));
    Atom prefs = script::callProperty(env, sharedObject->atom(), kGetLocal, { script::toAtom(env, script::literal(env, kPrefs)) });
    Atom data = script::getProperty(env, prefs, kData);
    Atom n = script::getProperty(env, data, kN);
    std::string line = "SharedPrefs: n=" + script::utf8Text(env, n);
    // Tests for undefined alone, so a stored 0, null or empty text counts as present and is not
    // replaced by 5.
    if (n == kUndefinedAtom) {
        script::setProperty(env, data, kN, script::toAtom(env, int32_t(5)));
        // The store has to come first: flush is called on the shared object itself, not on its
        // data, and its answer is reported for the object with n already set.
        line += " flush=" + script::utf8Text(env, script::callProperty(env, prefs, kFlush));
    }
    root->playerCore()->consoleWriteLine(line);
}

} // namespace qorex::scriptblocks::docclass
