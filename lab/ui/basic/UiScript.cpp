/*
 * Lets native bodies work on script objects by turning C++ values into atoms and then reading,
 * writing, calling or constructing through the script layer. Properties go by name, so the same
 * helpers serve display objects, tweens and events alike. Screen fractions and delayed calls go to
 * the static bodies of Window and Delayer, with the class closure looked up at each call. Nothing
 * is stored here: a caller that wants to stop a tween keeps the returned pointer, and one that
 * wants to remove a listener passes the same target, type, method and capture flag again.
 */
#include "lab/ui/basic/UiScript.h"

#include "scriptblocks/lab/classes/Delayer.h"
#include "scriptblocks/lab/classes/Tween.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/lab/LabCalledNames.h"
#include "scriptblocks/player/ids/EventIds.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <string>

namespace lab::ui {

namespace called = qorex::scriptblocks::lab::called;

namespace ids = qorex::scriptblocks::lab;
using qorex::ClassClosure;

namespace {

ClassClosure* window(Env env) { return script::blockClass(env, ids::classes::Window::names::self); }
ClassClosure* delayer(Env env) { return script::blockClass(env, ids::classes::Delayer::names::self); }
} // namespace

double W(Env env, double percent) { return ids::WindowBodies::static_getWidth(env, window(env), percent); }
double H(Env env, double percent) { return ids::WindowBodies::static_getHeight(env, window(env), percent); }

Atom number(Env env, double value) { return qorex::script::toAtom(env, value); }

// A missing property reads as undefined and so becomes NaN, with which comparisons such as < and >
// are false.
double numberOf(Env env, Atom object, const Literal& name) { return qorex::script::toNumber(env, qorex::script::getProperty(env, object, name)); }

bool flagOf(Env env, Atom object, const Literal& name)
{
    // The object test comes first and short-circuits, so no property is read from null or
    // undefined.
    return qorex::isObjectAtom(object) && qorex::script::toBoolean(env, qorex::script::getProperty(env, object, name));
}

void setNumber(Env env, Atom object, const Literal& name, double value) { qorex::script::setProperty(env, object, name, number(env, value)); }

// The player gives null for an object that is not on the display list. Code that may run after a
// removal, such as the release handlers, tests for this before using the stage.
Atom stageOf(Env env, OxmObject* object) { return qorex::script::getProperty(env, object->atom(), called::stage); }

// Goes through notNull, so it is meant for objects on the stage, such as one being dragged.
double stageMouseX(Env env, OxmObject* object) { return numberOf(env, script::notNull(env, stageOf(env, object)), called::mouseX); }
double stageMouseY(Env env, OxmObject* object) { return numberOf(env, script::notNull(env, stageOf(env, object)), called::mouseY); }

// Reads the method as a property, which yields a closure bound to self. Closures of the same
// method and object compare equal in the player, so unlisten can be given a newly read one.
Atom method(Env env, OxmObject* self, uint32_t name) { return qorex::script::getProperty(env, self->atom(), name); }

void listen(Env env, Atom target, const char* type, Atom listener, bool capture)
{
    qorex::script::callProperty(env, target, called::addEventListener, {script::textAtom(env, type), listener, qorex::script::toAtom(env, capture)});
}

void unlisten(Env env, Atom target, const char* type, Atom listener, bool capture)
{
    // The capture flag must be the one given to listen, because the player keeps capturing and
    // ordinary listeners as separate registrations.
    qorex::script::callProperty(env, target, called::removeEventListener, {script::textAtom(env, type), listener, qorex::script::toAtom(env, capture)});
}

void dispatchPlain(Env env, Atom target, const char* type, bool bubbles)
{
    // The last argument makes the event non-cancelable, so a listener cannot prevent a default
    // action through it.
    Atom event = script::playerInstance(env, qorex::scriptblocks::player::classes::Event::id,
        {script::textAtom(env, type), qorex::script::toAtom(env, bubbles), qorex::kFalseAtom});
    qorex::script::callProperty(env, target, called::dispatchEvent, {event});
}

Atom easing(Env env, uint32_t className, uint32_t function)
{
    return qorex::script::getProperty(env, script::blockClass(env, className)->atom(), function);
}

OxmObject* newTween(Env env, Atom target, const char* prop, Atom ease, double begin, double finish, double duration, bool seconds)
{
    Atom tween = qorex::script::construct(env, script::blockClass(env, ids::classes::Tween::names::self)->atom(),
        {target, script::textAtom(env, prop), ease, number(env, begin), number(env, finish),
            number(env, duration), qorex::script::toAtom(env, seconds)});
    return qorex::atomPointer<OxmObject>(tween);
}

void stopTween(Env env, OxmObject* tween)
{
    // Null is accepted because a slot is still empty before its first tween.
    if (tween)
        qorex::script::callProperty(env, tween->atom(), called::stop);
}

void playAsset(Env env, uint32_t soundClass)
{
    // Each call builds a new sound object and does not keep it, so the caller gets nothing by
    // which to stop the sound.
    Atom sound = qorex::script::construct(env, script::blockClass(env, soundClass)->atom());
    qorex::script::callProperty(env, sound, called::play);
}

void delay(Env env, std::string_view tag, int32_t ms, Atom action)
{
    // The tag is the handle for the pending call: stopDelay and delaying must be given the same
    // text.
    ids::DelayerBodies::static_delayedFunctionCall(env, delayer(env), script::newText(env, tag), ms,
        qorex::atomPointer<OxmObject>(script::notNull(env, action)), true);
}

void stopDelay(Env env, std::string_view tag) { ids::DelayerBodies::static_delayedStop(env, delayer(env), script::newText(env, tag)); }

bool delaying(Env env, std::string_view tag) { return ids::DelayerBodies::static_isDelaying(env, delayer(env), script::newText(env, tag)); }

} // namespace lab::ui
