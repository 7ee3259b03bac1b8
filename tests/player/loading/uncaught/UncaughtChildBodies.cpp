// UncaughtChild: failWith makes a dispatcher of the content's own whose
// listener throws; nest loads the given bytes into a Loader the content
// shows and logs, as "child phase <n> on <currentTarget> error <message>",
// what its listeners on that Loader's uncaughtErrorEvents and those of its
// contentLoaderInfo hear; raiseUnheard dispatches an error event nobody
// hears.

#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/IOErrorEventIds.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/uncaughtchild/classes/UncaughtChild.h"
#include "scriptblocks/uncaughtchild/classes/UncaughtPiece.h"
#include "scriptblocks/uncaughtchild/UncaughtchildScriptBodies.h"

#include "tests/player/loading/uncaught/UncaughtBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::uncaughtchild {

namespace {

constinit script::Literal kUncaughtErrorEvents {"uncaughtErrorEvents"};

using namespace uncaughttest;

}

void UncaughtChildBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

// The error comes out of a listener instead of this method itself: throwIt is registered for "go"
// on a fresh dispatcher, and dispatching "go" runs it. For "report" it throws an Error reading
// "Error: report". The root calls this four times in a row and the expected log shows all four, so
// the throw does not come back through the dispatch to the caller.
void UncaughtChildBodies::failWith(script::Env env, OxmObject* self, String* message)
{
    // Has to come before the dispatch: throwIt is handed only the event and reads its message from
    // this slot.
    UncaughtChildSlots::set_message(self, message);
    const Atom dispatcher = script::construct(env, top(env)->playerClass(ids::EventDispatcher::id)->atom(), {});
    script::callProperty(env, dispatcher, kAddEventListener, {str(env, "go"), script::getProperty(env, self->atom(), script::Literal {"throwIt"})});
    const Atom event = script::construct(env, top(env)->playerClass(ids::Event::id)->atom(), {str(env, "go")});
    script::callProperty(env, dispatcher, script::Literal {"dispatchEvent"}, {event});
}

namespace {

[[noreturn]] void throwError(script::Env env, Atom message)
{
    ClassClosure* error = env.toplevel()->getBuiltinClass(BuiltinClassId::Error);
    // The first element takes the receiver's place and is not counted, which is why two elements
    // go with an argument count of 1.
    Atom argv[2] = {error->atom(), message};
    env.core()->errors().throwAtom(error->construct(1, argv));
}

}

void UncaughtChildBodies::throwIt(script::Env env, OxmObject* self, OxmObject*) { throwError(env, script::toAtom(env, UncaughtChildSlots::get_message(self))); }

// Throws without constructing the base, so the error "piece" arises while the timeline creates the
// sprite, with no call from the root involved.
void UncaughtPieceBodies::instanceInit(script::Env env, OxmObject*) { throwError(env, str(env, "piece")); }

void UncaughtChildBodies::scriptFrame(script::Env env, OxmObject* self)
{
    // addFrameScript counts frames from zero, so 1 means the second of the movie's two frames.
    script::callProperty(env, self->atom(), script::Literal {"addFrameScript"},
                         {script::toAtom(env, 1), script::getProperty(env, self->atom(), script::Literal {"frameFails"})});
}

// A two-frame movie that loops comes back to this frame, so the slot limits the failure to the
// first visit.
void UncaughtChildBodies::frameFails(script::Env env, OxmObject* self)
{
    if (UncaughtChildSlots::get_frameFailed(self))
        return;
    // Set before the throw, since nothing after throwError runs.
    UncaughtChildSlots::set_frameFailed(self, true);
    throwError(env, str(env, "frame script"));
}

void UncaughtChildBodies::raiseUnheard(script::Env env, OxmObject*, String* text)
{
    const Atom dispatcher = script::construct(env, top(env)->playerClass(ids::EventDispatcher::id)->atom(), {});
    // The arguments are type, bubbles, cancelable and text. With "lost" as text, the listeners up
    // the chain get this event itself as their error, where a thrown Error would show as "Error:
    // lost".
    const Atom event = script::construct(env, top(env)->playerClass(ids::IOErrorEvent::id)->atom(),
                                         {str(env, "ioError"), kFalseAtom, kFalseAtom, script::toAtom(env, text)});
    script::callProperty(env, dispatcher, script::Literal {"dispatchEvent"}, {event});
}

// Repeats inside the content what the root did with it, which gives a chain of two Loaders. The
// listeners are in place before the load starts, so they can also hear errors raised while the
// nested content is being set up.
void UncaughtChildBodies::nest(script::Env env, OxmObject* self, Atom bytes)
{
    const Atom loader = script::construct(env, top(env)->playerClass(ids::Loader::id)->atom(), {});
    // The root reaches the nested copy through this slot: nested, then its content, then failWith
    // with "deep".
    UncaughtChildSlots::set_nested(self, loader);
    script::callProperty(env, self->atom(), script::Literal {"addChild"}, {loader});
    const Atom heard = script::getProperty(env, self->atom(), script::Literal {"heard"});
    const Atom info = script::getProperty(env, loader, script::Literal {"contentLoaderInfo"});
    // One function serves both targets; the log lines are told apart by currentTarget, a Loader or
    // a LoaderInfo.
    for (Atom target : {loader, info})
        script::callProperty(env, script::getProperty(env, target, kUncaughtErrorEvents), kAddEventListener, {str(env, "uncaughtError"), heard});
    // A domain of its own keeps the second copy's classes apart from the first copy's, which bear
    // the same names.
    const Atom domain = script::construct(env, top(env)->playerClass(ids::ApplicationDomain::id)->atom(), {});
    const Atom context = script::construct(env, top(env)->playerClass(ids::LoaderContext::id)->atom(), {kFalseAtom, domain});
    // The permission travels in the context, so it must be set before loadBytes is given it.
    script::setProperty(env, context, script::Literal {"allowCodeImport"}, kTrueAtom);
    script::callProperty(env, loader, script::Literal {"loadBytes"}, {bytes, context});
}

void UncaughtChildBodies::heard(script::Env env, OxmObject*, OxmObject* event)
{
    const Atom e = event->atom();
    static_cast<coreplayer::PlayerOxmCore*>(env.core())
        ->consoleWriteLine("child phase " + text(env, script::getProperty(env, e, script::Literal {"eventPhase"})) + " on " +
                           text(env, script::getProperty(env, e, script::Literal {"currentTarget"})) + " error " +
                           text(env, script::getProperty(env, e, script::Literal {"error"})));
}

// KeepRoot reads this as a property, which yields a closure bound to the content. The null
// receiver it later passes therefore does not matter: self is still the unloaded content. The
// addEventListener call then ends in the SecurityError that KeepRoot logs.
void UncaughtChildBodies::listenAgain(script::Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), script::Literal {"heard"})});
}

} // namespace qorex::scriptblocks::uncaughtchild
