// The compiled half of Socket: the script time-out and the connect and
// close around the natives. The time-out timer runs from connect until
// "connect", an "ioError" or close; when it fires first, application
// content hears "ioError" and other content the prepared "securityError"
// (unless the connection is up after all).

#include "net/script/sockets/SocketNatives.h"
#include "scriptblocks/player/classes/Socket.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/timers/script/TimerNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "scriptblocks/player/classes/SecurityErrorEvent.h"
#include "scriptblocks/player/classes/Timer.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constexpr uint32_t kDefaultTimeoutMs = 20000;
constexpr uint32_t kMinTimeoutMs = 250;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kReset {"reset"};
constinit script::Literal kStart {"start"};
constinit script::Literal kStop {"stop"};
constinit script::Literal kDelay {"delay"};

using Slots = SocketSlots;
using ids = classes::Socket;

String* interned(script::Env env, const char* s) { return CoreStrings::of(env.core()).internStringLatin1(s); }

Atom timerOf(SocketObject* self)
{
    auto* timer = Slots::get__timeoutTimer(self);
    return timer ? timer->atom() : kNullObjectAtom;
}

} // namespace

void SocketBodies::instanceInit(script::Env env, SocketObject* self, String* host, int32_t port)
{
    eb::constructBase(env, self, {});
    script::callMethod(env, self, ids::_init);
    if (host)
        script::callMethod(env, self, ids::connect, {host->toAtom(), script::toAtom(env, port)});
}

void SocketBodies::_init(script::Env env, SocketObject* self)
{
    if (Slots::get__timeoutTimer(self))
        return;
    Slots::set__timeout(self, kDefaultTimeoutMs);
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom timer = script::construct(env, toplevel->playerClass(classes::Timer::id)->atom(),
                                   {script::toAtom(env, double(kDefaultTimeoutMs)), script::toAtom(env, int32_t(0))});
    Slots::set__timeoutTimer(self, atomPointer<TimerObject>(timer));
    Atom listener = script::getProperty(env, self->atom(), ids::names::onTimeout);
    script::callProperty(env, timer, kAddEventListener,
                         {interned(env, "timer")->toAtom(), listener, kFalseAtom, script::toAtom(env, int32_t(0)), kFalseAtom});
}

void SocketBodies::connect(script::Env env, SocketObject* self, String* host, int32_t port)
{
    script::callMethod(env, self, ids::_init);
    Atom message = script::callMethod(env, self, ids::internalGetSecurityErrorMessage, {host ? host->toAtom() : kNullObjectAtom,
                                                                                       script::toAtom(env, port)});
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom event = script::construct(env, toplevel->playerClass(classes::SecurityErrorEvent::id)->atom(),
                                   {interned(env, "securityError")->toAtom(), kFalseAtom, kFalseAtom, message,
                                    script::toAtom(env, int32_t(0))});
    Slots::set__timeoutEvent(self, atomPointer<OxmObject>(event));
    Atom timer = timerOf(self);
    script::callProperty(env, timer, kReset);
    script::setProperty(env, timer, kDelay, script::toAtom(env, double(Slots::get__timeout(self))));
    script::callProperty(env, timer, kStart);
    script::callMethod(env, self, ids::internalConnect, {host ? host->toAtom() : kNullObjectAtom, script::toAtom(env, port)});
}

uint32_t SocketBodies::get_timeout(script::Env, SocketObject* self) { return Slots::get__timeout(self); }

void SocketBodies::set_timeout(script::Env, SocketObject* self, uint32_t value)
{
    Slots::set__timeout(self, value < kMinTimeoutMs ? kMinTimeoutMs : value);
}

void SocketBodies::onTimeout(script::Env env, SocketObject* self, TimerEventObject*)
{
    script::callProperty(env, timerOf(self), kStop);
    const bool application = script::toBoolean(env, script::callMethod(env, self, ids::wasCalledByAppContent,
                                                                      {interned(env, "qri2.0")->toAtom()}));
    if (application) {
        script::callMethod(env, self, ids::internalOnError);
        return;
    }
    const bool failed = script::toBoolean(env, script::callMethod(env, self, ids::didFailureOccur));
    if (!failed && script::toBoolean(env, script::callMethod(env, self, ids::get_connected)))
        return;
    OxmObject* event = Slots::get__timeoutEvent(self);
    script::callMethod(env, self, classes::EventDispatcher::dispatchEvent, {event ? event->atom() : kNullObjectAtom});
}

void SocketBodies::close(script::Env env, SocketObject* self)
{
    script::callMethod(env, self, ids::_init);
    Atom timer = timerOf(self);
    script::callProperty(env, timer, kStop);
    script::callProperty(env, timer, kReset);
    script::callMethod(env, self, ids::internalClose);
}

} // namespace qorex::scriptblocks::player
