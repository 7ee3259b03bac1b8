// NetUnloadRoot connects its NetConnection (its client is the root itself)
// to SERVER/root, where SERVER is the root movie's parameter "server", and
// loads the movie bound to NetChildBytes into a Loader. When the load
// completes it connects the child's connection to SERVER/child; on the
// first frame at which that connection is connected it unloads the child.
// The server's "peerClosed" call on the root's connection (the test
// server sends it when another client closes) is traced and closes the
// root's connection. Console lines: "NetUnload: root CODE LEVEL" and
// "NetUnload: child CODE LEVEL" for each netStatus info, "NetUnload:
// unloaded" and "NetUnload: peerClosed APP".
//
// NetUnloadChild makes the connection (so its own code made it) and
// traces its netStatus infos.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/NetChildBytes.h"
#include "scriptblocks/docclass/classes/NetUnloadChild.h"
#include "scriptblocks/docclass/classes/NetUnloadRoot.h"

#include "examples/movies/ChildLoads.h"
#include "examples/movies/EmbeddedLineCalls.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

using embeddedlines::make;
using embeddedlines::str;

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kClient {"client"};
constinit script::Literal kClose {"close"};
constinit script::Literal kCode {"code"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kConnected {"connected"};
constinit script::Literal kConnection {"connection"};
constinit script::Literal kContent {"content"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kLevel {"level"};
constinit script::Literal kLoaded {"loaded"};
constinit script::Literal kLoader {"loader"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kServer {"server"};
constinit script::Literal kUnload {"unload"};
constinit script::Literal kUnloaded {"unloaded"};

void log(OxmObject* self, const std::string& line)
{
    coreplayer::DisplayObject::cast(self)->playerCore()->consoleWriteLine("NetUnload: " + line);
}

// A NetConnection whose netStatus infos go to 'self''s onStatus.
Atom listenedConnection(script::Env env, OxmObject* self)
{
    coreplayer::PlayerToplevel* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    const Atom connection = make(env, top, "zolvo.net.NetConnection", {});
    script::setProperty(env, self->atom(), kConnection, connection);
    script::callProperty(env, connection, kAddEventListener, {str(env, "netStatus"), script::getProperty(env, self->atom(), kOnStatus)});
    return connection;
}

std::string statusLine(script::Env env, Atom event)
{
    const Atom info = script::getProperty(env, event, kInfo);
    return script::utf8Text(env, script::getProperty(env, info, kCode)) + " " + script::utf8Text(env, script::getProperty(env, info, kLevel));
}

void connectTo(script::Env env, Atom connection, Atom server, const char* app)
{
    script::callProperty(env, connection, kConnect, {str(env, (script::utf8Text(env, server) + "/" + app).c_str())});
}

} // namespace

void NetUnloadRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    coreplayer::PlayerToplevel* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    const Atom me = self->atom();
    const Atom server = script::getProperty(env, script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters), kServer);
    script::setProperty(env, me, kServer, server);
    const Atom connection = listenedConnection(env, self);
    script::setProperty(env, connection, kClient, me);
    connectTo(env, connection, server, "root");

    script::callProperty(env, me, kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, me, kFrame)});
    const Atom bytes = script::construct(env, script::global(env, classes::NetChildBytes::names::self), {});
    childloads::loadChildBytes(env, top, self, bytes, kLoaded);
}

void NetUnloadRootBodies::loaded(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const Atom content = script::getProperty(env, script::getProperty(env, me, kLoader), kContent);
    connectTo(env, script::getProperty(env, content, kConnection), script::getProperty(env, me, kServer), "child");
}

void NetUnloadRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    if (script::getProperty(env, me, kUnloaded) == kTrueAtom)
        return;
    const Atom loader = script::getProperty(env, me, kLoader);
    const Atom content = script::getProperty(env, loader, kContent);
    if (content == kNullObjectAtom || script::getProperty(env, script::getProperty(env, content, kConnection), kConnected) != kTrueAtom)
        return;
    script::setProperty(env, me, kUnloaded, kTrueAtom);
    script::callProperty(env, loader, kUnload, {});
    log(self, "unloaded");
}

void NetUnloadRootBodies::onStatus(script::Env env, OxmObject* self, Atom event) { log(self, "root " + statusLine(env, event)); }

void NetUnloadRootBodies::peerClosed(script::Env env, OxmObject* self, Atom app)
{
    log(self, "peerClosed " + script::utf8Text(env, app));
    script::callProperty(env, script::getProperty(env, self->atom(), kConnection), kClose, {});
}

void NetUnloadChildBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listenedConnection(env, self);
}

void NetUnloadChildBodies::onStatus(script::Env env, OxmObject* self, Atom event) { log(self, "child " + statusLine(env, event)); }

void NetChildBytesBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::docclass
