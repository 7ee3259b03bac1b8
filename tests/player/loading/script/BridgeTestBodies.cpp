// BridgeRoot: publishes {greet} as the parentSandboxBridge of a Loader's
// contentLoaderInfo, then loads BridgeChild's movie into a new domain. At
// "init" it uses the content's childSandboxBridge: a call with an Array, a
// call that throws, a function read and called, a write, and the names the
// bridge enumerates; at frame 2 a new load clears the child's bridge and
// keeps its own.

#include "scriptblocks/bridgetest/BridgetestScriptBodies.h"
#include "scriptblocks/bridgetest/classes/BridgeRoot.h"

#include "scriptblocks/bridgechild/BridgechildBlockIds.h"
#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"

#include "player/events/bodies/EventBodySupport.h"
#include "tests/player/loading/script/BridgeBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qorex::scriptblocks::bridgetest {

namespace {

using namespace bridgesupport;

namespace ids = scriptblocks::player::classes;

constinit script::Literal kContentLoaderInfo {"contentLoaderInfo"};
constinit script::Literal kChildBridge {"childSandboxBridge"};
constinit script::Literal kParentBridge {"parentSandboxBridge"};
constinit script::Literal kContent {"content"};

// Wraps the bytes in a script ByteArray, the form in which loadBytes takes a movie. An empty
// vector gives an array of length 0.
Atom byteArray(script::Env env, const std::vector<uint8_t>& bytes)
{
    auto* array = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    // The length is set first so that the buffer has room: std::copy writes bytes.size() bytes
    // through the raw pointer and checks no bound.
    array->array()->setLength(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->array()->buffer().getWritableData());
    return array->atom();
}

// Two frames whose code is the bridgechild block, BridgeChild its document class.
std::vector<uint8_t> childMovie()
{
    // The movie names its code by the block's identifier and does not hold the code itself. The
    // descriptor therefore has to be registered for the run, which runBridgeMovie does through
    // loadedCode. copy_n reads block.size() elements, so the identifier must be at least that
    // long.
    qvx::CompiledBlockId block;
    std::copy_n(scriptblocks::bridgechild::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    // Entry 0 ties the movie itself to its document class.
    w.symbolClass({{0, "BridgeChild"}});
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// One frame without code.
std::vector<uint8_t> plainMovie()
{
    // With neither a block reference nor a symbol class, this content has no "door", so its "init"
    // takes the early return in heard.
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    w.showFrame();
    w.end();
    return w.finish();
}

Atom playerClass(script::Env env, uint32_t id)
{
    // The cast is unchecked: these bodies have to run under a PlayerToplevel.
    return static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(id)->atom();
}

// new LoaderContext(false, new ApplicationDomain()) that lets code in.
Atom childDomainContext(script::Env env)
{
    // The new domain keeps the content's classes apart from those of the loading movie.
    Atom domain = script::construct(env, playerClass(env, ids::ApplicationDomain::id), {});
    Atom context = script::construct(env, playerClass(env, ids::LoaderContext::id), {kFalseAtom, domain});
    // loadBytes refuses movie bytes under a default context with a SecurityError, so without this
    // property neither load would reach "init".
    script::setProperty(env, context, script::Literal {"allowCodeImport"}, kTrueAtom);
    return context;
}

} // namespace

// Sets up everything the content may touch before the load starts: the listeners, the door object
// and the parent's bridge. The loadBytes call stays last because BridgeChild reads the parent's
// bridge and calls greet through it.
void BridgeRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom loader = script::construct(env, playerClass(env, ids::Loader::id), {});
    BridgeRootSlots::set_loader(self, loader);
    script::callProperty(env, self->atom(), script::Literal {"addChild"}, {loader});
    const Atom info = script::getProperty(env, loader, kContentLoaderInfo);
    // The listener sits on the Loader's info, which serves both loads, so heard runs once for
    // BridgeChild and again for the plain movie of frame 2.
    script::callProperty(env, info, script::Literal {"addEventListener"},
                         {str(env, "init"), script::getProperty(env, self->atom(), script::Literal {"heard"})});
    script::callProperty(env, self->atom(), script::Literal {"addEventListener"},
                         {str(env, "enterFrame"), script::getProperty(env, self->atom(), script::Literal {"frame"})});
    // The list alternates names and values: "greet" is the name, the bound method its value. The
    // object is also kept in the door slot, so that frame can compare it by identity later.
    const Atom door = script::newObject(env, {str(env, "greet"), script::getProperty(env, self->atom(), script::Literal {"greet"})});
    BridgeRootSlots::set_door(self, door);
    // A Loader's info takes the parent's object at once, the child's only once content exists.
    log(env, "parent bridge before any content: " + attempt(env, [&] {
        // attempt turns the outcome into text, so a setter that raises gives a log line and does
        // not end the constructor. The undefined returned here is what the expected "undefined"
        // shows; the child's bridge below gives SecurityError #3206 instead.
        script::setProperty(env, info, kParentBridge, door);
        return kUndefinedAtom;
    }));
    log(env, "child bridge before any content: " + attempt(env, [&] {
        script::setProperty(env, info, kChildBridge, script::newObject(env));
        return kUndefinedAtom;
    }));
    // The side that published the object gets the object itself back, not a bridge, hence the
    // plain atom comparison.
    log(env, "parent reads its own object back: " + yes(env, script::getProperty(env, info, kParentBridge) == door));
    script::callProperty(env, loader, script::Literal {"loadBytes"}, {byteArray(env, childMovie()), childDomainContext(env)});
}

// Called by the content through its bridge: "child" comes in and "hello child" goes back.
Atom BridgeRootBodies::greet(script::Env env, OxmObject*, Atom who)
{
    return str(env, ("hello " + text(env, who)).c_str());
}

// Compares two views of one object: 'published', read straight from the content's door, and
// 'bridge', read through the LoaderInfo. The direct view is possible because both movies share a
// toplevel, and it shows what really reached the other side.
void BridgeRootBodies::heard(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom info = script::getProperty(env, BridgeRootSlots::get_loader(self), kContentLoaderInfo);
    const Atom content = script::getProperty(env, info, kContent);
    // The second load's content is a legacy movie (no script VM code): an
    // OXM1Movie, which has no "door".
    const Atom door = env.core()->strings().internStringLatin1("door")->toAtom();
    const bool publishes = !isNullOrUndefinedAtom(content) && script::hasProperty(env, content, door);
    const Atom published = publishes ? script::getProperty(env, content, script::Literal {"door"}) : kUndefinedAtom;
    // A door that exists but is still undefined ends here too, as does null content.
    if (published == kUndefinedAtom) {
        log(env, "init of content that published nothing");
        return;
    }
    const Atom bridge = script::getProperty(env, info, kChildBridge);
    log(env, "bridge is the published object: " + yes(env, bridge == published));
    // Two reads give two bridge objects, so code must not rely on the identity of a bridge.
    log(env, "a new bridge on each read: " + yes(env, bridge != script::getProperty(env, info, kChildBridge)));
    log(env, "label: " + text(env, script::getProperty(env, bridge, script::Literal {"label"})));

    // Three separate Arrays come out of this call: 'sent' stays here, 'received' is the copy the
    // callee got, and 'answer' is a copy of the callee's result. All three read 1,2,3, so identity
    // alone tells them apart.
    const Atom sent = script::newArray(env, {script::toAtom(env, 1), script::toAtom(env, 2), script::toAtom(env, 3)});
    const Atom answer = script::callProperty(env, bridge, script::Literal {"echo"}, {sent});
    const Atom received = script::getProperty(env, content, script::Literal {"received"});
    log(env, "the callee got the sent Array: " + yes(env, received == sent));
    log(env, "the answer is the callee's Array: " + yes(env, answer == received) + ", the sent one: " + yes(env, answer == sent) +
                 ", an Array: " + yes(env, script::isType(env, answer, BuiltinClassId::Array)) + " [" + text(env, answer) + "]");

    // The frame is in place before the try, so the script error raised by fail is handled here and
    // the rest of the listener still runs.
    ExceptionFrame frame(env.core());
    try {
        script::callProperty(env, bridge, script::Literal {"fail"});
        log(env, "fail returned");
    } catch (const ScriptException&) {
        frame.beginCatch();
        // What arrives is a new plain Error, not the object the child threw. Its name and message
        // are carried over, so the line reads "RangeError: child failed" although the test for the
        // RangeError type is false.
        Atom e = env.core()->errors().pendingException()->atom();
        log(env, "caught an Error: " + yes(env, script::isType(env, e, BuiltinClassId::Error)) +
                     ", a RangeError: " + yes(env, script::isType(env, e, BuiltinClassId::RangeError)) +
                     ", the thrown object: " + yes(env, e == script::getProperty(env, content, script::Literal {"thrown"})) + ", " +
                     text(env, script::getProperty(env, e, script::Literal {"name"})) + ": " +
                     text(env, script::getProperty(env, e, script::Literal {"message"})));
    }

    const Atom echo = script::getProperty(env, bridge, script::Literal {"echo"});
    log(env, "echo read is the published function: " + yes(env, echo == script::getProperty(env, published, script::Literal {"echo"})));
    // The function read from the bridge works without a receiver, and its arguments are still
    // copied: the child logs [five] before this side logs the answer.
    const Atom again = script::callFunction(env, echo, kNullObjectAtom, {script::newArray(env, {str(env, "five")})});
    log(env, "echo called: [" + text(env, again) + "]");

    // Both writes pass without an error but stay on this bridge object. The published object still
    // has the label "child" and no "extra", which the next line reads from 'published' directly.
    script::setProperty(env, bridge, script::Literal {"label"}, str(env, "changed"));
    script::setProperty(env, bridge, script::Literal {"extra"}, str(env, "added"));
    log(env, "after writes: " + text(env, script::getProperty(env, published, script::Literal {"label"})) + ", extra " +
                 text(env, script::getProperty(env, published, script::Literal {"extra"})));

    std::vector<std::string> names;
    // Enumeration works on the object behind the atom: it starts from index 0, and an index of 0
    // or less ends it. The names are sorted because their order is not part of what is tested.
    OxmObject* object = atomPointer<OxmObject>(bridge);
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
        names.push_back(text(env, object->nextName(i)));
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names)
        listed += (listed.empty() ? "" : ",") + name;
    log(env, "names: " + listed);
}

// The count is stored before the test, so the second load runs once, on the second enterFrame,
// however many frames follow.
void BridgeRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = BridgeRootSlots::get_frames(self) + 1;
    BridgeRootSlots::set_frames(self, n);
    if (n != 2)
        return;
    const Atom loader = BridgeRootSlots::get_loader(self);
    const Atom info = script::getProperty(env, loader, kContentLoaderInfo);
    script::callProperty(env, loader, script::Literal {"loadBytes"}, {byteArray(env, plainMovie()), childDomainContext(env)});
    // Both bridges are read right after loadBytes returns: the child's is already null by then,
    // before the new content's "init" has been heard.
    log(env, "after a new load, child bridge: " + text(env, script::getProperty(env, info, kChildBridge)) +
                 ", parent bridge is ours: " + yes(env, script::getProperty(env, info, kParentBridge) == BridgeRootSlots::get_door(self)));
}

} // namespace qorex::scriptblocks::bridgetest
