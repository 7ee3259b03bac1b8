// NetGroupRun's natives: the constructor makes the connection and
// connects it to the parameter "server"; Connect.Success traces the near
// peer ID and joins "net-group" (routing and posting, the parameter "peer"
// as bootstrap peer when there is one); every code becomes one console
// line "NetGroup: CODE", a neighbour's with its peer ID and a post with
// its message; a neighbour that connects gets the parameter "post".

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/NetGroupRun.h"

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

// Two event handlers carry the run on after the constructor has only opened the connection.
// onStatus waits for that connection's success and then builds the group, and onGroupStatus
// answers what the group reports. What they share lives in the script properties "connection" and
// "group" of the object, so each handler reads back what an earlier step stored there. Both
// handlers are listeners for the same event type, "netStatus", but on different targets.
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kServer {"server"};
constinit script::Literal kPeer {"peer"};
constinit script::Literal kPost {"post"};
constinit script::Literal kConnection {"connection"};
constinit script::Literal kGroup {"group"};
constinit script::Literal kClient {"client"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kNetStatus {"netStatus"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kOnGroupStatus {"onGroupStatus"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kCode {"code"};
constinit script::Literal kNearID {"nearID"};
constinit script::Literal kPeerID {"peerID"};
constinit script::Literal kMessage {"message"};
constinit script::Literal kGroupName {"net-group"};
constinit script::Literal kRoutingEnabled {"routingEnabled"};
constinit script::Literal kPostingEnabled {"postingEnabled"};
constinit script::Literal kAddBootstrapPeer {"addBootstrapPeer"};
constinit script::Literal kWithAuthorizations {"groupspecWithAuthorizations"};

coreplayer::DisplayObject* rootOf(OxmObject* self) { return coreplayer::DisplayObject::cast(self); }

// The name is the full dotted one, package included. The search runs in the current domain of the
// toplevel that 'self' belongs to.
ClassClosure* classNamed(script::Env env, OxmObject* self, const char* name)
{
    coreplayer::PlayerToplevel* top = rootOf(self)->playerToplevel();
    return top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
}

void writeLine(OxmObject* self, const std::string& text) { rootOf(self)->playerCore()->consoleWriteLine("NetGroup: " + text); }

// Reads loaderInfo, then its parameters object, then the named value. Callers take kUndefinedAtom
// to mean that an optional parameter was not given.
Atom parameter(script::Env env, OxmObject* self, const script::Literal& name)
{
    return script::getProperty(env, script::getProperty(env, script::getProperty(env, self->atom(), kLoaderInfo), kParameters), name);
}

std::string codeOf(script::Env env, Atom event)
{
    return script::utf8Text(env, script::getProperty(env, script::getProperty(env, event, kInfo), kCode));
}

} // namespace

void NetGroupRunBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base constructor comes first because the lines below already use the object as a display
    // object, beginning with its loaderInfo.
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom server = parameter(env, self, kServer);
    const Atom connection = script::construct(env, classNamed(env, self, "zolvo.net.NetConnection")->atom());
    script::setProperty(env, self->atom(), kConnection, connection);
    // Calls that arrive by name over the connection are looked up on its client. A plain empty
    // object offers no methods to them.
    script::setProperty(env, connection, kClient, script::newObject(env));
    // The listener goes on before connect, so that no status of the attempt can arrive unheard.
    script::callProperty(env, connection, kAddEventListener,
        {script::toAtom(env, script::literal(env, kNetStatus)), script::getProperty(env, self->atom(), kOnStatus)});
    script::callProperty(env, connection, kConnect, {server});
}

void NetGroupRunBodies::onStatus(script::Env env, OxmObject* self, Atom event)
{
    const std::string code = codeOf(env, event);
    // Printed before the test below, so a refused or closed connection leaves its line too,
    // although no group is made.
    writeLine(self, code);
    if (code != "NetConnection.Connect.Success")
        return;
    const Atom connection = script::getProperty(env, self->atom(), kConnection);
    writeLine(self, "nearID " + script::utf8Text(env, script::getProperty(env, connection, kNearID)));
    // The specifier only collects options. They take effect through the string that
    // groupspecWithAuthorizations makes from them, so each option has to be set before that call.
    const Atom spec = script::construct(env, classNamed(env, self, "zolvo.net.GroupSpecifier")->atom(),
        {script::toAtom(env, script::literal(env, kGroupName))});
    script::setProperty(env, spec, kRoutingEnabled, script::toAtom(env, true));
    script::setProperty(env, spec, kPostingEnabled, script::toAtom(env, true));
    const Atom peer = parameter(env, self, kPeer);
    // Without the parameter, the group is joined with no bootstrap peer named.
    if (peer != kUndefinedAtom)
        script::callProperty(env, spec, kAddBootstrapPeer, {peer});
    const Atom group = script::construct(env, classNamed(env, self, "zolvo.net.NetGroup")->atom(),
        {connection, script::callProperty(env, spec, kWithAuthorizations)});
    // Stored for onGroupStatus, which posts through this property when a neighbour connects.
    script::setProperty(env, self->atom(), kGroup, group);
    script::callProperty(env, group, kAddEventListener,
        {script::toAtom(env, script::literal(env, kNetStatus)), script::getProperty(env, self->atom(), kOnGroupStatus)});
}

void NetGroupRunBodies::onGroupStatus(script::Env env, OxmObject* self, Atom event)
{
    const std::string code = codeOf(env, event);
    const Atom info = script::getProperty(env, event, kInfo);
    if (code == "NetGroup.Neighbor.Connect") {
        writeLine(self, code + " " + script::utf8Text(env, script::getProperty(env, info, kPeerID)));
        // kPost serves twice: here as the parameter's name, below as the name of the group's
        // method. The post is repeated for each connecting neighbour, so two neighbours mean two
        // calls with the same message.
        const Atom post = parameter(env, self, kPost);
        if (post != kUndefinedAtom)
            script::callProperty(env, script::getProperty(env, self->atom(), kGroup), kPost, {post});
    } else if (code == "NetGroup.Posting.Notify") {
        writeLine(self, code + " " + script::utf8Text(env, script::getProperty(env, info, kMessage)));
    } else {
        // Codes without a branch of their own print alone. NetGroup.Neighbor.Disconnect, for one,
        // comes out without the peer ID.
        writeLine(self, code);
    }
}

} // namespace qorex::scriptblocks::docclass
