// WorkerHostRoot logs whether workers are supported and stops there when
// they are not. Otherwise it makes a worker from GuestMovieBytes, gives it
// the shared property "greeting" and a channel each way (shared properties
// "in" and "out"), starts it, sends "ping" and waits for the reply; it logs
// the reply, the guest's shared property "seen", the worker's states and
// the workers listed. A second worker over bytes that are no movie is
// started and left running. At the first "enterFrame" it hears, the host
// terminates the guest and logs the answer.
//
// WorkerGuestRoot logs what its worker is and what its player was given
// (its platform objects, its display list's window options), waits for the host's message,
// sets "seen" and replies "<greeting> <message>"; at the first
// "enterFrame" it hears it sets its worker's shared property "frame" to
// its current frame.
//
// EventHostRoot makes a worker from GuestMovieBytes (the EventGuestRoot
// movie) with the channels "out" and "ready" to it, hears its
// "workerState" ("workerState <state>"), starts it and waits for "ready";
// only then it hears "channelMessage" on "out", so the three messages
// waiting there are reported at once ("channelMessage <received>"), the
// last of which closes the channel the guest closed. It hears
// "channelState" on "out" ("channelState <state>") and terminates the
// worker once the channel is closed ("terminate=<answer>"). Before the
// start it adds a "channelMessage" listener to "out" and removes it with
// the capture flag set, which a channel ignores: that listener, which
// would log "decoy", is gone.
//
// PrivilegeHostRoot makes a worker from GuestMovieBytes (the
// PrivilegeGuestRoot movie) without and then with the application's
// privileges, starts each and logs "privileged=<flag> <report>" with the
// report the worker sends back: its content's sandbox, whether its core
// has application services, what File's nativePath of "app:/b.txt" gives
// it, whether the "camera" permission passes, and how the player resolves
// "dir/../b c.png" for its content.

#include "scriptblocks/workertest/WorkertestScriptBodies.h"
#include "scriptblocks/workertest/classes/EventGuestRoot.h"
#include "scriptblocks/workertest/classes/EventHostRoot.h"
#include "scriptblocks/workertest/classes/GuestMovieBytes.h"
#include "scriptblocks/workertest/classes/PrivilegeGuestRoot.h"
#include "scriptblocks/workertest/classes/PrivilegeHostRoot.h"
#include "scriptblocks/workertest/classes/WorkerGuestRoot.h"
#include "scriptblocks/workertest/classes/WorkerHostRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/runner/ContentAccess.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/system/script/MovieSandbox.h"
#include "scriptblocks/player/classes/File.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/platformobjects/PlatformObjects.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::workertest {

using namespace cliptest::support;

namespace {

constinit script::Literal kIsSupported {"isSupported"};
constinit script::Literal kCurrent {"current"};
constinit script::Literal kIsPrimordial {"isPrimordial"};
constinit script::Literal kState {"state"};
constinit script::Literal kCreateWorker {"createWorker"};
constinit script::Literal kListWorkers {"listWorkers"};
constinit script::Literal kLength {"length"};
constinit script::Literal kCreateMessageChannel {"createMessageChannel"};
constinit script::Literal kSetSharedProperty {"setSharedProperty"};
constinit script::Literal kGetSharedProperty {"getSharedProperty"};
constinit script::Literal kStart {"start"};
constinit script::Literal kTerminate {"terminate"};
constinit script::Literal kSend {"send"};
constinit script::Literal kReceive {"receive"};
constinit script::Literal kWriteUTFBytes {"writeUTFBytes"};
constinit script::Literal kWorker {"worker"};
constinit script::Literal kHeard {"heard"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kCurrentFrame {"currentFrame"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};
constinit script::Literal kNativePath {"nativePath"};
constinit script::Literal kOut {"out"};
constinit script::Literal kStateHeard {"stateHeard"};
constinit script::Literal kMessageHeard {"messageHeard"};
constinit script::Literal kChannelHeard {"channelHeard"};
constinit script::Literal kDecoyHeard {"decoyHeard"};
constinit script::Literal kClose {"close"};

// What the player running this code was given when it was set up: its
// platform objects and its main display list's window options record.
std::string companionOf(script::Env env)
{
    coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerCore()->corePlayer();
    if (!player)
        return "no player";
    coreplayer::PlatformObjectFactory* companion = player->platformObjectFactory();
    const bool worker = dynamic_cast<coreplayer::WorkerPlatformObjectFactory*>(companion) != nullptr;
    std::string out = std::string("companion=") + (worker ? "worker" : "none");
    const coreplayer::DisplayList* list = player->displayTree().rootList;
    const coreplayer::WindowOptions* options = list && companion ? companion->windowOptionsOf(*list) : nullptr;
    if (!options)
        return out + " window=none";
    return out + " window=" + std::to_string(options->type) + "," + std::to_string(options->systemChrome) + ","
        + std::to_string(options->renderMode) + "," + std::to_string(int(options->transparent)) + std::to_string(int(options->minimizable))
        + std::to_string(int(options->maximizable)) + std::to_string(int(options->resizable));
}

Atom workerClass(script::Env env) { return env.toplevel()->workerClass()->atom(); }
Atom currentWorker(script::Env env) { return script::getProperty(env, workerClass(env), kCurrent); }
Atom shared(script::Env env, Atom worker, const char* key) { return script::callProperty(env, worker, kGetSharedProperty, {str(env, key)}); }
void share(script::Env env, Atom worker, const char* key, Atom value) { script::callProperty(env, worker, kSetSharedProperty, {str(env, key), value}); }
Atom receive(script::Env env, Atom channel) { return script::callProperty(env, channel, kReceive, {kTrueAtom}); }

void stopHearing(script::Env env, OxmObject* self)
{
    script::callProperty(env, self->atom(), kRemoveEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kHeard)});
}

} // namespace

void WorkerHostRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const bool supported = script::toBoolean(env, script::getProperty(env, workerClass(env), kIsSupported));
    log(env, std::string("supported=") + (supported ? "true" : "false"));
    if (!supported)
        return;
    const Atom primordial = currentWorker(env);
    log(env, "primordial=" + text(env, script::getProperty(env, primordial, kIsPrimordial)));
    const Atom domain = script::getProperty(env, env.toplevel()->workerDomainClass()->atom(), kCurrent);
    const Atom bytes = script::construct(env, script::global(env, classes::GuestMovieBytes::names::self), {});
    const Atom worker = script::callProperty(env, domain, kCreateWorker, {bytes});
    script::setProperty(env, me, kWorker, worker);
    log(env, "state=" + text(env, script::getProperty(env, worker, kState)));
    share(env, worker, "greeting", str(env, "hello"));
    const Atom toWorker = script::callProperty(env, primordial, kCreateMessageChannel, {worker});
    const Atom fromWorker = script::callProperty(env, worker, kCreateMessageChannel, {primordial});
    share(env, worker, "in", toWorker);
    share(env, worker, "out", fromWorker);
    script::callProperty(env, worker, kStart);
    script::callProperty(env, toWorker, kSend, {str(env, "ping")});
    log(env, "reply=" + text(env, receive(env, fromWorker)));
    log(env, "seen=" + text(env, shared(env, worker, "seen")));
    log(env, "state=" + text(env, script::getProperty(env, worker, kState)));

    // A worker over bytes that are no movie plays nothing and is left running.
    const Atom junk = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)->atom(), {});
    script::callProperty(env, junk, kWriteUTFBytes, {str(env, "no movie")});
    script::callProperty(env, script::callProperty(env, domain, kCreateWorker, {junk}), kStart);
    log(env, "listed=" + text(env, script::getProperty(env, script::callProperty(env, domain, kListWorkers), kLength)));
    listen(env, me, "enterFrame", script::getProperty(env, me, kHeard));
}

void WorkerHostRootBodies::heard(script::Env env, OxmObject* self, OxmObject*)
{
    stopHearing(env, self);
    log(env, "terminate=" + text(env, script::callProperty(env, script::getProperty(env, self->atom(), kWorker), kTerminate)));
}

void WorkerGuestRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom worker = currentWorker(env);
    const bool staged = !isNullOrUndefinedAtom(script::getProperty(env, me, kStage));
    log(env, "guest primordial=" + text(env, script::getProperty(env, worker, kIsPrimordial)) + " stage=" + (staged ? "yes" : "no"));
    log(env, "guest " + companionOf(env));
    const Atom out = shared(env, worker, "out");
    const std::string message = text(env, receive(env, shared(env, worker, "in")));
    log(env, "guest got " + message);
    share(env, worker, "seen", str(env, (message + " on " + text(env, script::getProperty(env, worker, kState))).c_str()));
    script::callProperty(env, out, kSend, {str(env, (text(env, shared(env, worker, "greeting")) + " " + message).c_str())});
    listen(env, me, "enterFrame", script::getProperty(env, me, kHeard));
}

void WorkerGuestRootBodies::heard(script::Env env, OxmObject* self, OxmObject*)
{
    stopHearing(env, self);
    share(env, currentWorker(env), "frame", script::getProperty(env, self->atom(), kCurrentFrame));
}

void PrivilegeHostRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom primordial = currentWorker(env);
    const Atom domain = script::getProperty(env, env.toplevel()->workerDomainClass()->atom(), kCurrent);
    for (const bool privileged : {false, true}) {
        const Atom bytes = script::construct(env, script::global(env, classes::GuestMovieBytes::names::self), {});
        const Atom worker = script::callProperty(env, domain, kCreateWorker, {bytes, privileged ? kTrueAtom : kFalseAtom});
        const Atom fromWorker = script::callProperty(env, worker, kCreateMessageChannel, {primordial});
        share(env, worker, "out", fromWorker);
        script::callProperty(env, worker, kStart);
        log(env, std::string("privileged=") + (privileged ? "true " : "false ") + text(env, receive(env, fromWorker)));
    }
}

void PrivilegeGuestRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    coreplayer::PlayerOxmCore& core = *top->playerCore();
    coreplayer::ScriptMovie* movie = top->currentScriptPlayer();
    coreplayer::SecurityContext* context = movie ? coreplayer::movieSecurityContext(core, *movie) : nullptr;
    std::string report = std::string("sandbox=") + (movie ? coreplayer::movieSandbox(core, *movie).name : "none");
    report += std::string(" services=") + (coreplayer::appServices(core) ? "yes" : "no");
    const std::string path = attempt(env, [&] {
        const Atom file = script::construct(env, top->playerClass(qorex::scriptblocks::player::classes::File::id)->atom(), {str(env, "app:/b.txt")});
        (void)script::getProperty(env, file, kNativePath);
    });
    report += " path=" + (path.empty() ? std::string("ok") : path);
    const std::optional<OxmObject*> camera = coreplayer::askAppServices(*top, context, "camera");
    report += std::string(" camera=") + (!camera ? "unasked" : *camera ? "refused" : "allowed");
    coreplayer::UrlResolution resolved;
    core.corePlayer()->resolveURL(resolved, "dir/../b c.png", context);
    report += " resolved=" + resolved.url();
    script::callProperty(env, shared(env, currentWorker(env), "out"), kSend, {str(env, report.c_str())});
}

void EventHostRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom primordial = currentWorker(env);
    const Atom domain = script::getProperty(env, env.toplevel()->workerDomainClass()->atom(), kCurrent);
    const Atom bytes = script::construct(env, script::global(env, classes::GuestMovieBytes::names::self), {});
    const Atom worker = script::callProperty(env, domain, kCreateWorker, {bytes});
    script::setProperty(env, me, kWorker, worker);
    const Atom out = script::callProperty(env, worker, kCreateMessageChannel, {primordial});
    const Atom ready = script::callProperty(env, worker, kCreateMessageChannel, {primordial});
    script::setProperty(env, me, kOut, out);
    share(env, worker, "out", out);
    share(env, worker, "ready", ready);
    listen(env, worker, "workerState", script::getProperty(env, me, kStateHeard));
    listen(env, out, "channelMessage", script::getProperty(env, me, kDecoyHeard));
    script::callProperty(env, out, kRemoveEventListener, {str(env, "channelMessage"), script::getProperty(env, me, kDecoyHeard), kTrueAtom});
    script::callProperty(env, worker, kStart);
    log(env, "ready " + text(env, receive(env, ready)));
    listen(env, out, "channelMessage", script::getProperty(env, me, kMessageHeard));
    listen(env, out, "channelState", script::getProperty(env, me, kChannelHeard));
}

void EventHostRootBodies::stateHeard(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "workerState " + text(env, script::getProperty(env, script::getProperty(env, self->atom(), kWorker), kState)));
}

void EventHostRootBodies::messageHeard(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom out = script::getProperty(env, self->atom(), kOut);
    log(env, "channelMessage " + text(env, script::callProperty(env, out, kReceive, {kFalseAtom})));
}

void EventHostRootBodies::channelHeard(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom out = script::getProperty(env, self->atom(), kOut);
    const std::string state = text(env, script::getProperty(env, out, kState));
    log(env, "channelState " + state);
    if (state == "closed")
        log(env, "terminate=" + text(env, script::callProperty(env, script::getProperty(env, self->atom(), kWorker), kTerminate)));
}

void EventHostRootBodies::decoyHeard(script::Env env, OxmObject*, OxmObject*) { log(env, "decoy"); }

void EventGuestRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom worker = currentWorker(env);
    const Atom out = shared(env, worker, "out");
    for (const char* message : {"1", "2", "3"})
        script::callProperty(env, out, kSend, {str(env, message)});
    script::callProperty(env, out, kClose);
    script::callProperty(env, shared(env, worker, "ready"), kSend, {str(env, "sent")});
}

void GuestMovieBytesBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::workertest
