// NativeApplication's compiled half on the typed layer: the one object of
// the player, made by the first read of nativeApplication; the replay of
// invoke events to late listeners; the network-change delay; the presence
// check behind "userIdle".

#include "services/application/NativeApplicationObject.h"   // before the class header, which names the native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/InvokeReplay.h"
#include "scriptblocks/player/classes/NativeApplication.h"

#include "base/Saturating.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/event/EventObject.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/system/MovieSandbox.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <cstring>

namespace qorex::scriptblocks::player {

namespace {

using App = classes::NativeApplication;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kStart {"start"};
constinit script::Literal kStop {"stop"};
constinit script::Literal kDelay {"delay"};
constinit script::Literal kType {"type"};
constinit script::Literal kPush {"push"};
constinit script::Literal kConcat {"concat"};
constinit script::Literal kLength {"length"};
constinit script::Literal kVisible {"visible"};
constinit script::Literal kOpenedWindows {"openedWindows"};
constinit script::Literal kTimeSinceLastUserInput {"timeSinceLastUserInput"};

constexpr int32_t kMinIdleThreshold = 5;
constexpr int32_t kMaxIdleThreshold = 86400;
constexpr double kNetworkChangeDelayMs = 2000;
constexpr int32_t kPresenceRecheckMs = 500;

bool textIs(String* text, const char* latin1)
{
    return text && String::equalsLatin1(text, latin1, int32_t(std::strlen(latin1)));
}

Atom text(script::Env env, const char* latin1)
{
    return script::toAtom(env, CoreStrings::of(env.core()).internConstantString(latin1));
}

coreplayer::PlayerToplevel* playerTop(script::Env env) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel()); }

// new Timer(delay, repeatCount), whose "timer" events go to 'listener'; started.
Atom startTimer(script::Env env, double delay, int32_t repeatCount, Atom listener)
{
    ClassClosure* cls = playerTop(env)->playerClass(classes::Timer::id);
    Atom timer = script::construct(env, cls->atom(), {script::toAtom(env, delay), script::toAtom(env, repeatCount)});
    script::callProperty(env, timer, kAddEventListener, {text(env, "timer"), listener});
    script::callProperty(env, timer, kStart);
    return timer;
}

// A plain event of 'type' through the object's own dispatchEvent.
void dispatchPlain(script::Env env, NativeApplicationObject* self, const char* type)
{
    ClassClosure* cls = playerTop(env)->playerClass(classes::Event::id);
    Atom event = script::construct(env, cls->atom(), {text(env, type)});
    script::callMethod(env, self, App::dispatchEvent, {event});
}

bool isInvokeType(String* type) { return textIs(type, "invoke") || textIs(type, "browserInvoke"); }

[[noreturn]] void throwInvalidParam(script::Env env)
{
    playerTop(env)->throwArgumentError(coreplayer::kInvalidParameter);
}

} // namespace

void NativeApplicationBodies::classInit(script::Env, NativeApplicationClass* self)
{
    NativeApplicationStaticSlots::set_kInvalidParamError(self, uint32_t(coreplayer::kInvalidParameter));
    NativeApplicationStaticSlots::set__supportsMenu(self, self->initSupportsMenu());
    NativeApplicationStaticSlots::set__supportsDockIcon(self, self->initSupportsDockIcon());
    NativeApplicationStaticSlots::set__supportsSystemTrayIcon(self, self->initSupportsSystemTrayIcon());
    NativeApplicationStaticSlots::set__thisApplicationPath(self, self->initThisApplicationPath());
}

void NativeApplicationBodies::instanceInit(script::Env env, NativeApplicationObject* self)
{
    NativeApplicationSlots::set_timers(self, nullptr);
    NativeApplicationSlots::set_nPresenceIdleThreshold(self, 300);
    NativeApplicationSlots::set_queuedEvents(self, atomPointer<OxmObject>(script::newArray(env)));
    NativeApplicationSlots::set_timers(self, atomPointer<OxmObject>(script::newArray(env)));
    coreplayer::eventbodies::constructBase(env, self, {});
    self->registerClosures(atomPointer<OxmObject>(script::getProperty(env, self->atom(), App::names::onNetworkChange)));
}

NativeApplicationObject* NativeApplicationBodies::static_get_nativeApplication(script::Env env, NativeApplicationClass* self)
{
    coreplayer::PlayerToplevel* top = playerTop(env);
    if (coreplayer::ScriptMovie* movie = top->currentScriptPlayer()) {
        const coreplayer::MovieSandbox sandbox = coreplayer::movieSandbox(*top->playerCore(), *movie);
        if (!sandbox.application && std::strcmp(sandbox.name, "runtime") != 0) {
            ClassClosure* error = top->getBuiltinClass(BuiltinClassId::Error);
            const char* message = "Only Application content can access the NativeApplication object.";
            script::throwValue(env, script::construct(env, error->atom(), {text(env, message)}));
        }
    }
    if (NativeApplicationObject* made = NativeApplicationStaticSlots::get_s_application(self))
        return made;
    auto* made = static_cast<NativeApplicationObject*>(atomPointer<OxmObject>(script::construct(env, self->atom())));
    NativeApplicationStaticSlots::set_s_application(self, made);
    return made;
}

bool NativeApplicationBodies::static_get_supportsMenu(script::Env, NativeApplicationClass* self)
{
    return NativeApplicationStaticSlots::get__supportsMenu(self);
}

bool NativeApplicationBodies::static_get_supportsDockIcon(script::Env, NativeApplicationClass* self)
{
    return NativeApplicationStaticSlots::get__supportsDockIcon(self);
}

bool NativeApplicationBodies::static_get_supportsSystemTrayIcon(script::Env, NativeApplicationClass* self)
{
    return NativeApplicationStaticSlots::get__supportsSystemTrayIcon(self);
}

// A missing identifier is reported on the console and answered as it is.
String* NativeApplicationBodies::get_applicationID(script::Env env, NativeApplicationObject* self)
{
    String* id = NativeApplicationSlots::get_m_applicationID(self);
    if (!id || id->length() == 0) {
        coreplayer::PlayerOxmCore* core = self->playerCore();
        String* argument = CoreStrings::of(env.core()).newStringLatin1("missing appId");
        String* message = core->formatPlayerErrorMessage(coreplayer::kUnhandledErrorId, &argument, 1);
        core->consoleWriteLine(std::string("Error #") + std::to_string(coreplayer::kUnhandledErrorId) + ": " +
                               StringUtf8Copy(message).data());
    }
    return id;
}

// ---- Presence ----

int32_t NativeApplicationBodies::get_idleThreshold(script::Env, NativeApplicationObject* self)
{
    return NativeApplicationSlots::get_nPresenceIdleThreshold(self);
}

void NativeApplicationBodies::set_idleThreshold(script::Env env, NativeApplicationObject* self, int32_t value)
{
    if (!self->isRootPlayer())
        return;
    if (value < kMinIdleThreshold || value > kMaxIdleThreshold)
        throwInvalidParam(env);
    NativeApplicationSlots::set_nPresenceIdleThreshold(self, value);
}

void NativeApplicationBodies::onCheckForPresenceChange(script::Env env, NativeApplicationObject* self, TimerEventObject*)
{
    const double idle = script::toNumber(env, script::getProperty(env, self->atom(), kTimeSinceLastUserInput));
    const int32_t limit = NativeApplicationSlots::get_nPresenceIdleThreshold(self);
    int32_t delay = base::saturatingCast<int32_t>((limit - idle) * 1000);
    const bool wasIdle = NativeApplicationSlots::get_bPresenceUserIsIdle(self);
    if (wasIdle && idle < limit) {
        NativeApplicationSlots::set_bPresenceUserIsIdle(self, false);
        dispatchPlain(env, self, "userPresent");
    } else if (wasIdle) {
        delay = kPresenceRecheckMs;
    } else if (idle >= limit) {
        NativeApplicationSlots::set_bPresenceUserIsIdle(self, true);
        dispatchPlain(env, self, "userIdle");
        delay = kPresenceRecheckMs;
    }
    if (TimerObject* timer = NativeApplicationSlots::get_presenceChangeTimer(self)) {
        if (delay < 0)
            delay = limit * 1000;
        script::setProperty(env, timer->atom(), kDelay, script::toAtom(env, delay));
    }
}

// ---- Listener overrides ----

void NativeApplicationBodies::addEventListener(script::Env env, NativeApplicationObject* self, String* type, OxmObject* listener,
                                               bool useCapture, int32_t priority, bool useWeakReference)
{
    if (textIs(type, "userIdle")) {
        const int32_t listeners = NativeApplicationSlots::get_nPresenceListeners(self);
        if (listeners == 0) {
            const double delay = double(NativeApplicationSlots::get_nPresenceIdleThreshold(self)) * 1000;
            Atom check = script::getProperty(env, self->atom(), App::names::onCheckForPresenceChange);
            NativeApplicationSlots::set_presenceChangeTimer(self, atomPointer<TimerObject>(startTimer(env, delay, 0, check)));
        }
        NativeApplicationSlots::set_nPresenceListeners(self, listeners + 1);
    }
    if (isInvokeType(type) && listener) {
        // The events so far, to this listener alone, once the timer fires.
        Atom queued = NativeApplicationSlots::get_queuedEvents(self)->atom();
        Atom copy = script::callProperty(env, queued, kConcat);
        ClassClosure* replayClass = playerTop(env)->playerClass(classes::InvokeReplay::id);
        Atom replay = script::construct(env, replayClass->atom(),
            {self->atom(), copy, script::toAtom(env, type), listener->atom(), script::toAtom(env, useCapture), script::toAtom(env, priority),
             script::toAtom(env, useWeakReference)});
        script::callProperty(env, NativeApplicationSlots::get_timers(self)->atom(), kPush, {replay});
        Atom timer = startTimer(env, 0, 1, script::getProperty(env, replay, classes::InvokeReplay::names::run));
        InvokeReplaySlots::set_m_timer(atomPointer<OxmObject>(replay), atomPointer<TimerObject>(timer));
    }
    self->EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void NativeApplicationBodies::removeEventListener(script::Env env, NativeApplicationObject* self, String* type, OxmObject* listener,
                                                  bool useCapture)
{
    if (textIs(type, "userIdle")) {
        const int32_t listeners = NativeApplicationSlots::get_nPresenceListeners(self);
        if (listeners == 1) {
            if (TimerObject* timer = NativeApplicationSlots::get_presenceChangeTimer(self))
                script::callProperty(env, timer->atom(), kStop);
            NativeApplicationSlots::set_presenceChangeTimer(self, nullptr);
        }
        NativeApplicationSlots::set_nPresenceListeners(self, listeners > 1 ? listeners - 1 : 0);
    }
    self->EventDispatcherObject::removeEventListener(type, listener, useCapture);
}

bool NativeApplicationBodies::dispatchEvent(script::Env env, NativeApplicationObject* self, EventObject* event)
{
    if (event && !NativeApplicationSlots::get_inDispatchInvokeEvent(self) &&
        isInvokeType(script::coerceString(env, script::getProperty(env, event->atom(), kType))))
        script::callProperty(env, NativeApplicationSlots::get_queuedEvents(self)->atom(), kPush, {event->atom()});
    return EventDispatcherBodies::dispatchEvent(env, self, event);
}

// ---- Network change ----

void NativeApplicationBodies::onNetworkChange(script::Env env, NativeApplicationObject* self)
{
    if (TimerObject* pending = NativeApplicationSlots::get_networkChangeTimer(self)) {
        script::setProperty(env, pending->atom(), kDelay, script::toAtom(env, kNetworkChangeDelayMs));
        return;
    }
    Atom fired = script::getProperty(env, self->atom(), App::names::onNetworkChangeTimer);
    NativeApplicationSlots::set_networkChangeTimer(self, atomPointer<TimerObject>(startTimer(env, kNetworkChangeDelayMs, 1, fired)));
}

void NativeApplicationBodies::onNetworkChangeTimer(script::Env env, NativeApplicationObject* self, TimerEventObject*)
{
    NativeApplicationSlots::set_networkChangeTimer(self, nullptr);
    dispatchPlain(env, self, "networkChange");
}

// ---- Windows and default applications (none on this platform) ----

void NativeApplicationBodies::activate(script::Env env, NativeApplicationObject* self, NativeWindowObject* window)
{
    if (!self->isRootPlayer())
        return;
    Atom windows = script::getProperty(env, self->atom(), kOpenedWindows);
    const uint32_t count = script::toUint32(env, script::getProperty(env, windows, kLength));
    NativeWindowObject* last = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        Atom each = atomPointer<OxmObject>(windows)->getUintProperty(i);
        if (isObjectAtom(each) && script::toBoolean(env, script::getProperty(env, each, kVisible)))
            last = static_cast<NativeWindowObject*>(atomPointer<OxmObject>(each));
    }
    self->_activate(window ? window : last);
}

// This platform has no default applications (supportsDefaultApplication
// is false): each answers before looking at the extension.
String* NativeApplicationBodies::getDefaultApplication(script::Env, NativeApplicationObject*, String*) { return nullptr; }

bool NativeApplicationBodies::isSetAsDefaultApplication(script::Env, NativeApplicationObject*, String*) { return false; }

void NativeApplicationBodies::setAsDefaultApplication(script::Env, NativeApplicationObject*, String*) { }

void NativeApplicationBodies::removeAsDefaultApplication(script::Env, NativeApplicationObject*, String*) { }

// ---- InvokeReplay ----

void InvokeReplayBodies::instanceInit(script::Env, OxmObject* self, NativeApplicationObject* application, OxmObject* events,
                                      String* type, OxmObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    InvokeReplaySlots::set_m_type(self, type);
    InvokeReplaySlots::set_m_application(self, application);
    InvokeReplaySlots::set_m_events(self, events);
    InvokeReplaySlots::set_m_listener(self, listener);
    InvokeReplaySlots::set_m_useCapture(self, useCapture);
    InvokeReplaySlots::set_m_priority(self, priority);
    InvokeReplaySlots::set_m_useWeakReference(self, useWeakReference);
}

// Each kept event reaches the listener once, through a dispatcher of its
// own whose target is the application; the listener's error ends the
// replay and is reported as uncaught.
void InvokeReplayBodies::run(script::Env, OxmObject* self, TimerEventObject*)
{
    NativeApplicationObject* app = InvokeReplaySlots::get_m_application(self);
    app->replayInvokes(InvokeReplaySlots::get_m_events(self), InvokeReplaySlots::get_m_type(self), InvokeReplaySlots::get_m_listener(self),
                       InvokeReplaySlots::get_m_useCapture(self), InvokeReplaySlots::get_m_priority(self),
                       InvokeReplaySlots::get_m_useWeakReference(self),
                       [app](bool replaying) { NativeApplicationSlots::set_inDispatchInvokeEvent(app, replaying); });
    OxmObject* timers = NativeApplicationSlots::get_timers(app);
    const uint32_t pending = timers->getLengthProperty();
    for (uint32_t i = 0; i < pending; ++i) {
        if (timers->getUintProperty(i) == self->atom())
            timers->setUintProperty(i, kNullObjectAtom);
    }
}

} // namespace qorex::scriptblocks::player
