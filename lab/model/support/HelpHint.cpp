/*
 * Books a delayed help action with the Delayer class after a chain of early returns, and passes a
 * help name on to the document class. The document's static state is read first, then the caller's
 * predicate, and the tag last, so a refused hint leaves nothing waiting.
 */
#include "lab/model/support/HelpHint.h"

#include "scriptblocks/lab/classes/Delayer.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace lab {

namespace called = qorex::scriptblocks::lab::called;

namespace ids = qorex::scriptblocks::lab;

namespace {
}

void scheduleHelpHint(qorex::script::Env env, uint32_t step, const char* tag, int32_t delay, qorex::Atom action,
    const std::function<bool()>& more)
{
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    qorex::Atom given = script::getIndexed(env, qorex::atomOrNull(ids::mainStaticSlots::get_helped(main)), step);
    if (!script::equals(env, given, script::toAtom(env, int32_t(0))))
        return;
    if (!script::equals(env, script::toAtom(env, ids::mainStaticSlots::get_whatHelp(main)), script::textAtom(env, "")))
        return;
    // An empty function, the header's default, counts as yes. It is tested before the call because
    // calling an empty std::function throws.
    if (more && !more())
        return;
    qorex::ClassClosure* delayer = script::blockClass(env, ids::classes::Delayer::names::self);
    qorex::String* name = script::newText(env, tag);
    // A second request under a waiting tag ends here, so the first delay runs on and is not
    // restarted.
    if (ids::DelayerBodies::static_isDelaying(env, delayer, name))
        return;
    ids::DelayerBodies::static_delayedFunctionCall(env, delayer, name, delay, qorex::atomPointer<qorex::OxmObject>(action), true);
}

void showHelp(qorex::script::Env env, const char* name)
{
    qorex::ClassClosure* main = script::blockClass(env, ids::classes::main::names::self);
    script::callProperty(env, main->atom(), called::showHelp, {script::textAtom(env, name)});
}

} // namespace lab
