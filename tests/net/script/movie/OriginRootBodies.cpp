// OriginParent and OriginChild: a parent movie and the child movie it loads
// from another origin, each noting what it may reach of the other.
//
// The parent takes the child's origin ("origin") and the domain it allows
// with Security.allowDomain ("allow", none when absent) from its
// LoaderInfo.parameters, which the host fills with its variables and the
// parent's URL query; it logs them first. It then loads, one at a time and
// each into a new Loader, the loads of kChildLoads. Each child takes its
// label, and the domain it allows, from its own LoaderInfo.parameters (its
// URL's query, or the LoaderContext's parameters). At its first frame a
// child notes what reading its parent, the Stage's child (the parent's
// document object), its LoaderInfo's loader and calling the parent's
// greet() give, and its LoaderInfo's three flags. At each "complete" the
// parent logs what reading the Loader's content and calling its greet()
// give, the same flags, and how many children the Loader and the requested
// parent hold; then, once the child has noted its lines, those. Errors are
// logged as their class and id, error events as their id (an asyncError's
// is its error's) and an asyncError with its text.

#include "scriptblocks/urltest/classes/OriginChild.h"
#include "scriptblocks/urltest/classes/OriginParent.h"
#include "scriptblocks/urltest/UrltestScriptBodies.h"

#include "tests/net/script/movie/MovieParameters.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/player/ids/SecurityIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace qorex::scriptblocks::urltest {

using namespace cliptest::support;
namespace ids = scriptblocks::player::classes;

namespace {

constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kContentLoaderInfo {"contentLoaderInfo"};
constinit script::Literal kContent {"content"};
constinit script::Literal kLoader {"loader"};
constinit script::Literal kLoad {"load"};
constinit script::Literal kParent {"parent"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kGetChildAt {"getChildAt"};
constinit script::Literal kNumChildren {"numChildren"};
constinit script::Literal kGreet {"greet"};
constinit script::Literal kHeard {"heard"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kType {"type"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kError {"error"};
constinit script::Literal kText {"text"};
constinit script::Literal kAllowDomain {"allowDomain"};
constinit script::Literal kSameDomain {"sameDomain"};
constinit script::Literal kParentAllowsChild {"parentAllowsChild"};
constinit script::Literal kChildAllowsParent {"childAllowsParent"};
constinit script::Literal kRequestedContentParent {"requestedContentParent"};

// The parent's loads: the child movie with a query, or with the
// LoaderContext's parameters in its place; the legacy movie (no code of
// its own, so it notes nothing).
struct ChildLoad {
    const char* label;
    const char* path;
    bool holder = false;              // a Sprite of the parent's is the requested parent
    bool contextParameters = false;   // label "given" and the parent's origin allowed, as LoaderContext.parameters
};
constexpr ChildLoad kChildLoads[] = {
    {"closed", "/child.qvx?label=closed"},
    {"opened", "/child.qvx?label=opened&allow=127.0.0.1"},
    {"placed", "/child.qvx?label=placed&allow=127.0.0.1", true},
    {"kept", "/child.qvx?label=kept", true},
    {"given", "/child.qvx?label=url", false, true},
    {"legacy", "/legacy.qvx", true},
};
constexpr int kLoadCount = int(std::size(kChildLoads));

bool hasCode(const ChildLoad& load) { return std::string(load.label) != "legacy"; }

// What the child noted for the parent to log after its own lines.
struct ChildNotes {
    std::vector<std::string> lines;
    bool reported = false;
};

ChildNotes& childNotes()
{
    static ChildNotes notes;
    return notes;
}

std::string read(script::Env e, Atom object, const script::Literal& name) { return text(e, script::getProperty(e, object, name)); }

Atom property(script::Env e, Atom object, const char* name)
{
    return e.toplevel()->getPublicProperty(object, e.core()->strings().internStringLatin1(name));
}

// A value of the movie's LoaderInfo.parameters (undefined when absent).
Atom parameter(script::Env e, Atom self, const char* name)
{
    return property(e, script::getProperty(e, script::getProperty(e, self, kLoaderInfo), kParameters), name);
}

// The class of 'value', or "null".
std::string className(script::Env e, Atom value)
{
    if (isNullOrUndefinedAtom(value))
        return "null";
    String* name = e.toplevel()->toTraits(value)->name();
    return name ? text(e, name->toAtom()) : std::string("?");
}

// What 'get' gave: its class, or the error it raised.
std::string reached(script::Env e, const std::function<Atom()>& get)
{
    Atom got = kNullObjectAtom;
    const std::string refused = attempt(e, [&] { got = get(); });
    return refused.empty() ? className(e, got) : refused;
}

// greet() of what 'get' gives, or "-" when it cannot be reached.
std::string greeting(script::Env e, const std::function<Atom()>& get)
{
    Atom got = kNullObjectAtom;
    if (!attempt(e, [&] { got = get(); }).empty() || isNullOrUndefinedAtom(got))
        return "-";
    std::string said;
    const std::string refused = attempt(e, [&] { said = text(e, script::callProperty(e, got, kGreet, {})); });
    return refused.empty() ? said : refused;
}

std::string flags(script::Env e, Atom info)
{
    return " sameDomain=" + read(e, info, kSameDomain) + " parentAllowsChild=" + read(e, info, kParentAllowsChild)
        + " childAllowsParent=" + read(e, info, kChildAllowsParent);
}

// The movie's LoaderInfo.parameters, the child's origin written ORIGIN.
std::string parametersLine(script::Env e, Atom self)
{
    return parametersOf(e, self, [](const std::string& name, const std::string& value) {
        return name == "origin" ? std::string("ORIGIN") : value;
    });
}

// Security.allowDomain of the movie's "allow" parameter, when it has one.
void allowAsAsked(script::Env e, Atom self)
{
    const Atom domain = parameter(e, self, "allow");
    if (isNullOrUndefinedAtom(domain))
        return;
    auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
    script::callProperty(e, top->playerClass(ids::Security::id)->atom(), kAllowDomain, {domain});
}

void startLoad(script::Env e, Atom self, int index)
{
    const ChildLoad& load = kChildLoads[index];
    childNotes() = ChildNotes();
    const Atom loader = newOf(e, ids::Loader::id);
    script::callProperty(e, self, kAddChild, {loader});
    const Atom info = script::getProperty(e, loader, kContentLoaderInfo);
    const Atom heard = script::getProperty(e, self, kHeard);
    for (const char* type : {"complete", "ioError", "securityError", "asyncError"})
        listen(e, info, type, heard);
    OriginParentSlots::set_loads(atomPointer<OxmObject>(self), index);
    OriginParentSlots::set_current(atomPointer<OxmObject>(self), loader);
    OriginParentSlots::set_completed(atomPointer<OxmObject>(self), false);
    const Atom context = newOf(e, ids::LoaderContext::id);
    Atom holder = kNullObjectAtom;
    if (load.holder) {
        holder = newOf(e, ids::Sprite::id);
        script::callProperty(e, self, kAddChild, {holder});
        script::setProperty(e, context, kRequestedContentParent, holder);
    }
    OriginParentSlots::set_holder(atomPointer<OxmObject>(self), holder);
    const std::string origin = text(e, parameter(e, self, "origin"));
    const Atom request = newOf(e, ids::URLRequest::id, {str(e, (origin + load.path).c_str())});
    if (load.contextParameters) {
        // Every value must be a String; the refused try loads nothing.
        script::setProperty(e, context, kParameters, script::newObject(e, {str(e, "label"), num(e, 1)}));
        log(e, std::string(load.label) + " with a number: " + attempt(e, [&] { script::callProperty(e, loader, kLoad, {request, context}); }));
        script::setProperty(e, context, kParameters,
                            script::newObject(e, {str(e, "label"), str(e, "given"), str(e, "allow"), str(e, "127.0.0.1")}));
    }
    script::callProperty(e, loader, kLoad, {request, context});
}

// The parent's line at a load's "complete".
std::string completeRead(script::Env e, Atom self)
{
    const Atom loader = OriginParentSlots::get_current(atomPointer<OxmObject>(self));
    const auto content = [&] { return script::getProperty(e, loader, kContent); };
    std::string line = " content=" + reached(e, content);
    line += flags(e, script::getProperty(e, loader, kContentLoaderInfo));
    line += " greet=" + greeting(e, content);
    line += " loader holds " + read(e, loader, kNumChildren);
    const Atom holder = OriginParentSlots::get_holder(atomPointer<OxmObject>(self));
    if (!isNullOrUndefinedAtom(holder))
        line += ", holder " + read(e, holder, kNumChildren);
    return line;
}

} // namespace

void OriginParentBodies::instanceInit(script::Env e, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(e, self, {});
    const Atom me = self->atom();
    log(e, "parent parameters=" + parametersLine(e, me));
    allowAsAsked(e, me);
    listen(e, me, "enterFrame", script::getProperty(e, me, kFrame));
    startLoad(e, me, 0);
}

String* OriginParentBodies::greet(script::Env e, OxmObject*) { return e.core()->strings().newStringUTF8("parent"); }

void OriginParentBodies::heard(script::Env e, OxmObject* self, OxmObject* event)
{
    const Atom ev = event->atom();
    const std::string type = read(e, ev, kType);
    const ChildLoad& load = kChildLoads[OriginParentSlots::get_loads(self)];
    std::string line = std::string(load.label) + " " + type;
    if (type != "complete")
        line += " " + read(e, ev, kErrorID);
    if (type == "asyncError") {
        const Atom error = script::getProperty(e, ev, kError);
        line += " text=" + read(e, ev, kText) + " error=" + className(e, error) + " #" + read(e, error, kErrorID);
    }
    if (type == "complete")
        line += completeRead(e, self->atom());
    log(e, line);
    if (type == "complete" || type == "ioError")
        OriginParentSlots::set_completed(self, true);
}

void OriginParentBodies::frame(script::Env e, OxmObject* self, OxmObject*)
{
    if (OriginParentSlots::get_done(self))
        return;
    // The load's messages come from the loader thread: a frame waits briefly.
    coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerOxmCore*>(e.core())->corePlayer();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (player && !player->hasQueuedAsyncMessages() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int index = OriginParentSlots::get_loads(self);
    if (!OriginParentSlots::get_completed(self) || (hasCode(kChildLoads[index]) && !childNotes().reported))
        return;
    for (const std::string& line : childNotes().lines)
        log(e, line);
    if (index + 1 < kLoadCount) {
        startLoad(e, self->atom(), index + 1);
        return;
    }
    OriginParentSlots::set_done(self, true);
    log(e, "done");
}

void OriginChildBodies::instanceInit(script::Env e, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(e, self, {});
    const Atom me = self->atom();
    const Atom label = parameter(e, me, "label");
    OriginChildSlots::set_label(self, script::toString(e, label));
    childNotes().lines.push_back("child " + text(e, label) + " parameters=" + parametersLine(e, me));
    allowAsAsked(e, me);
    listen(e, me, "enterFrame", script::getProperty(e, me, kFrame));
}

String* OriginChildBodies::greet(script::Env e, OxmObject* self)
{
    return e.core()->strings().newStringUTF8(("child " + text(e, OriginChildSlots::get_label(self)->toAtom())).c_str());
}

void OriginChildBodies::frame(script::Env e, OxmObject* self, OxmObject*)
{
    if (OriginChildSlots::get_reported(self))
        return;
    OriginChildSlots::set_reported(self, true);
    const Atom me = self->atom();
    const auto document = [&] { return script::callProperty(e, script::getProperty(e, me, kStage), kGetChildAt, {num(e, 0)}); };
    const Atom info = script::getProperty(e, me, kLoaderInfo);
    std::string line = "child " + text(e, OriginChildSlots::get_label(self)->toAtom());
    line += " parent=" + reached(e, [&] { return script::getProperty(e, me, kParent); });
    line += " stage's child=" + reached(e, document);
    line += " loader=" + reached(e, [&] { return script::getProperty(e, info, kLoader); });
    line += " greet=" + greeting(e, document);
    childNotes().lines.push_back(line + flags(e, info));
    childNotes().reported = true;
}

} // namespace qorex::scriptblocks::urltest
