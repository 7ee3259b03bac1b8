// NetStatus's natives: the constructor makes the connection (a client
// Object without "close", a netStatus listener) and connects it to the
// parameter "server"; every netStatus info becomes one console line
// "NetStatus: CODE LEVEL", and Connect.Success starts call("echo",
// Responder(onResult), "hello"), whose result is one line too.

#include "examples/movies/DocClassLookups.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/NetStatus.h"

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

// Opens a connection and tries it out with a single remote call. The constructor, onStatus and
// onResult run in that order, each set off by the outcome of the one before, and the "connection"
// property hands the connection from the first to the second. If success is never reported, the
// output ends with the status lines.
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kServer {"server"};
constinit script::Literal kConnection {"connection"};
constinit script::Literal kClient {"client"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kNetStatus {"netStatus"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kOnResult {"onResult"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kCall {"call"};
constinit script::Literal kEcho {"echo"};
constinit script::Literal kHello {"hello"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kCode {"code"};
constinit script::Literal kLevel {"level"};

void writeLine(OxmObject* self, const std::string& text) { rootOf(self)->playerCore()->consoleWriteLine("NetStatus: " + text); }

} // namespace

void NetStatusBodies::instanceInit(script::Env env, OxmObject* self)
{
    // Must run before loaderInfo is read from the object below.
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom parameters = script::getProperty(env, script::getProperty(env, self->atom(), kLoaderInfo), kParameters);
    const Atom server = script::getProperty(env, parameters, kServer);
    const Atom connection = script::construct(env, classNamed(env, self, "zolvo.net.NetConnection")->atom());
    script::setProperty(env, self->atom(), kConnection, connection);
    script::setProperty(env, connection, kClient, script::newObject(env));
    // Added before connect, so that the first status already finds its listener.
    script::callProperty(env, connection, kAddEventListener,
        {script::toAtom(env, script::literal(env, kNetStatus)), script::getProperty(env, self->atom(), kOnStatus)});
    // Written ahead of the attempt, so the address stands above any status line it causes.
    writeLine(self, "connect " + script::utf8Text(env, server));
    script::callProperty(env, connection, kConnect, {server});
}

void NetStatusBodies::onStatus(script::Env env, OxmObject* self, Atom event)
{
    const Atom info = script::getProperty(env, event, kInfo);
    const std::string code = script::utf8Text(env, script::getProperty(env, info, kCode));
    // Failures are printed as well, since the success test comes only afterwards.
    writeLine(self, code + " " + script::utf8Text(env, script::getProperty(env, info, kLevel)));
    if (code != "NetConnection.Connect.Success")
        return;
    // The responder is given a result handler only, so an error answer to the call does not reach
    // onResult.
    const Atom responder = script::construct(env, classNamed(env, self, "zolvo.net.Responder")->atom(),
        {script::getProperty(env, self->atom(), kOnResult)});
    // The first argument names the remote method, the responder receives its answer, and what
    // follows is passed to that method. This runs on each success code, so a second successful
    // connect would call again.
    script::callProperty(env, script::getProperty(env, self->atom(), kConnection), kCall,
        {script::toAtom(env, script::literal(env, kEcho)), responder, script::toAtom(env, script::literal(env, kHello))});
}

// The value is turned into text whatever its type. A server that returns its argument unchanged
// gives "NetStatus: onResult hello".
void NetStatusBodies::onResult(script::Env env, OxmObject* self, Atom value)
{
    writeLine(self, "onResult " + script::utf8Text(env, value));
}

} // namespace qorex::scriptblocks::docclass
