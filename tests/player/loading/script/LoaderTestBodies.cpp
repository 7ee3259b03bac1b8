// LoadRoot: frame 0 loads app:/child.qvx into a Loader with a context
// naming the current domain (and logs the refusals without one or with
// another domain); frame 2
// loads app:/missing.qvx into a second Loader, app:/broken.qvx (which
// fails after it opens) into a third, child.qvx again into the first, and checks a context without a decoding policy.
//
// LoaderRoot: frame 0 loads a writer movie of two frames with loadBytes
// into a Loader it shows; frame 2 reads the LoaderInfo's header values and
// loads bytes that are no movie; frame 3 unloads. Each event of the
// contentLoaderInfo logs "info <type> <bytesLoaded>/<bytesTotal>" (ioError
// with its errorID), each event the Loader itself hears "loader <type>",
// and each check "<what>: <value or error>".

#include "scriptblocks/loadertest/LoadertestScriptBodies.h"
#include "scriptblocks/loadertest/classes/CodeRoot.h"
#include "scriptblocks/loadertest/classes/LegacyRoot.h"
#include "scriptblocks/loadertest/classes/LoadRoot.h"
#include "scriptblocks/loadertest/classes/LoaderRoot.h"
#include "scriptblocks/loadertest/classes/ImageRoot.h"
#include "scriptblocks/loadertest/classes/TextureRoot.h"
#include "scriptblocks/loadertest/classes/BytesPromise.h"
#include "scriptblocks/loadertest/classes/PromiseRoot.h"

#include "scriptblocks/loadedchild/LoadedchildBlockIds.h"
#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/IOErrorEventIds.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/player/ids/ProgressEventIds.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "tests/player/loading/script/BridgeBodySupport.h"

#include "player/core/intervals/IntervalMgr.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

#include <functional>
#include <string>
#include <vector>

namespace qorex::scriptblocks::loadertest {

namespace {

namespace ids = scriptblocks::player::classes;

// Runs Loader scenarios from the bodies of script root classes and records the outcome as console
// lines. A root's instanceInit constructs its base, makes its Loaders, keeps them in slots and
// adds listeners before it starts a load. Where a root listens for enterFrame, its frame method
// counts calls in a slot and acts at chosen counts. Event handlers log through logEvent, and calls
// whose failure is of interest go through check, which turns a thrown error into text. The
// sequence of lines is part of the result, so moving a call or a log line changes what is
// recorded.
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kContentLoaderInfo {"contentLoaderInfo"};
constinit script::Literal kLoadBytes {"loadBytes"};
constinit script::Literal kUnload {"unload"};
constinit script::Literal kClose {"close"};
constinit script::Literal kType {"type"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kBytesLoaded {"bytesLoaded"};
constinit script::Literal kBytesTotal {"bytesTotal"};
constinit script::Literal kHeard {"heard"};
constinit script::Literal kLoaderHeard {"loaderHeard"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kNumChildren {"numChildren"};

// The types that listen and LoaderRoot subscribe to. logEvent adds numbers for progress and
// ioError; another type added here logs its bare name until logEvent learns its details.
constexpr const char* kEventTypes[] = {"open", "progress", "init", "complete", "ioError", "unload", "httpStatus"};

// The cast is unchecked, so env has to belong to a player core and not to a plain script core.
void log(script::Env env, const std::string& line) { static_cast<coreplayer::PlayerOxmCore*>(env.core())->consoleWriteLine(line); }

using bridgesupport::str;
using bridgesupport::text;

// The value's text, or "<error class> #<errorID>".
std::string attempt(script::Env env, const std::function<Atom()>& f)
{
    // The second lambda formats a thrown value: class name, then errorID, so an IOError with
    // errorID 2038 reads "IOError #2038". A class without a name gives "?" in place of it.
    return bridgesupport::outcomeOf(env, f, [env](Atom e) {
        String* type = env.toplevel()->toTraits(e)->name();
        return (type ? text(env, type->toAtom()) : std::string("?")) + " #"
            + text(env, env.toplevel()->getPublicProperty(e, env.core()->strings().internStringLatin1("errorID")));
    });
}

// An empty vector gives an empty ByteArray, which PromiseRoot uses as a stream to be filled later.
Atom byteArray(script::Env env, const std::vector<uint8_t>& bytes)
{
    auto* array = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    // std::copy does not grow its target, so the length is set first and the buffer pointer is
    // fetched after that. Copying straight into the buffer also leaves the array's position at the
    // start, where a reader begins.
    array->array()->setLength(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->array()->buffer().getWritableData());
    return array->atom();
}

// Two frames, 200 x 100 pixels from a frame rectangle starting at x 400 twips, at 12 frames a second.
std::vector<uint8_t> writerMovie()
{
    // The 200 x 100 named above are the right and bottom edges at 20 twips a pixel, 4000 / 20 and
    // 2000 / 20. The span from x 400 would be 3600 / 20 = 180, so the offset makes a width taken
    // from the edge differ from one taken from the span. The rate is 8.8 fixed point: 12 << 8 is
    // 3072, or 12.0.
    qvx::QvxWriter w(13, qvx::Rect {400, 4000, 0, 2000}, 12 << 8);
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// Two frames whose code is the loadedchild block, LoadedChild its document class.
std::vector<uint8_t> movieWithCode()
{
    // The writer gets just the identifier of the block, so the movie refers to its code and does
    // not contain it.
    qvx::CompiledBlockId block;
    // Copies as many bytes as a CompiledBlockId holds, so the descriptor's identifier must be at
    // least that long.
    std::copy_n(scriptblocks::loadedchild::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    // Character id 0 stands for the movie's main timeline and not for a symbol, which is what
    // makes LoadedChild the document class.
    w.symbolClass({{0, "LoadedChild"}});
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// Reads LoaderRoot's slot, so self must be a LoaderRoot whose instanceInit has already stored its
// Loader. The other roots have slot classes of their own.
Atom loaderOf(script::Env, OxmObject* self) { return LoaderRootSlots::get_loader(self); }
Atom infoOf(script::Env env, OxmObject* self) { return script::getProperty(env, loaderOf(env, self), kContentLoaderInfo); }

// f runs to its end before the line is written. Events that reach a handler during the call are
// therefore logged above the check's own line.
void check(script::Env env, const char* what, const std::function<Atom()>& f) { log(env, std::string(what) + ": " + attempt(env, f)); }

// Shared by the handlers that log event details; the prefix brings its own trailing space. A
// progress event with 10 of 40 bytes under "info " reads "info progress 10/40", and an ioError
// with errorID 2038 reads "info ioError 2038".
void logEvent(script::Env env, OxmObject* event, const char* prefix)
{
    const Atom e = event->atom();
    const std::string type = text(env, script::getProperty(env, e, kType));
    std::string line = prefix + type;
    // The byte counts and the errorID are read just for the types that carry them, since a plain
    // Event has neither property.
    if (type == "progress")
        line += " " + text(env, script::getProperty(env, e, kBytesLoaded)) + "/" + text(env, script::getProperty(env, e, kBytesTotal));
    if (type == "ioError")
        line += " " + text(env, script::getProperty(env, e, kErrorID));
    log(env, line);
}

// Listens on 'target' for the load events with 'listener'.
void listen(script::Env env, Atom target, Atom listener)
{
    // One listener serves the whole list, so the handler has to read the type from the event. Call
    // this before the load starts, or events sent during the load call are missed.
    for (const char* type : kEventTypes)
        script::callProperty(env, target, kAddEventListener, {str(env, type), listener});
}

// The new Loader has no parent and no listeners. Callers that need it in a later frame keep it in
// a slot.
Atom newLoader(script::Env env)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::construct(env, top->playerClass(ids::Loader::id)->atom(), {});
}

// new LoaderContext(false, ApplicationDomain.currentDomain)
Atom currentDomainContext(script::Env env)
{
    // allowCodeImport stays at its default here. The load calls for app:/ files use the context as
    // it is, while the loadBytes calls that bring in a movie wrap it in allowingCodeImport.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom domains = top->playerClass(ids::ApplicationDomain::id)->atom();
    Atom current = script::getProperty(env, domains, script::Literal {"currentDomain"});
    return script::construct(env, top->playerClass(ids::LoaderContext::id)->atom(), {kFalseAtom, current});
}

// new LoaderContext(false, new ApplicationDomain())
Atom childDomainContext(script::Env env)
{
    // A new domain is made for each call, so definitions loaded through one such context do not
    // land in the caller's domain. LoadRoot uses it to log a refusal, CodeRoot to keep LoadedChild
    // apart.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom domain = script::construct(env, top->playerClass(ids::ApplicationDomain::id)->atom(), {});
    return script::construct(env, top->playerClass(ids::LoaderContext::id)->atom(), {kFalseAtom, domain});
}

// 'context' letting movie content in: the default context of application
// content refuses code import.
Atom allowingCodeImport(script::Env env, Atom context)
{
    // Changes the given context itself and hands the same object back, so the call can wrap a
    // context inside an argument list.
    script::setProperty(env, context, script::Literal {"allowCodeImport"}, kTrueAtom);
    return context;
}

Atom request(script::Env env, const char* url)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::construct(env, top->playerClass(ids::URLRequest::id)->atom(), {str(env, url)});
}

} // namespace

// Hears the contentLoaderInfo; events on the Loader itself go to loaderHeard, and the prefix tells
// the two targets apart in the log.
void LoaderRootBodies::heard(script::Env env, OxmObject*, OxmObject* event) { logEvent(env, event, "info "); }

// The first Loader and the two made in frame 2 share this handler and its prefix. Lines from
// different Loaders can be told apart just by their place among the other log lines.
void LoadRootBodies::heard(script::Env env, OxmObject*, OxmObject* event) { logEvent(env, event, "info "); }

void LegacyRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base constructor runs before addChild and addEventListener are called on self, as both
    // work on the state that the base class sets up. The other roots keep the same order.
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom loader = newLoader(env);
    LegacyRootSlots::set_loader(self, loader);
    script::callProperty(env, self->atom(), kAddChild, {loader});
    // Reading the method as a property of self gives a closure bound to self, so heard receives
    // this root when the event arrives.
    listen(env, script::getProperty(env, loader, kContentLoaderInfo), script::getProperty(env, self->atom(), kHeard));
    // Two frames of content of version 8: no script VM code.
    qvx::QvxWriter legacy(8, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    legacy.showFrame();
    legacy.showFrame();
    legacy.end();
    // The import permission is needed though this movie has no script VM code, because the default
    // context turns movie content away as such.
    script::callProperty(env, loader, kLoadBytes, {byteArray(env, legacy.finish()), allowingCodeImport(env, currentDomainContext(env))});
}

void LegacyRootBodies::heard(script::Env env, OxmObject* self, OxmObject* event)
{
    logEvent(env, event, "info ");
    // The content is examined once, at init; other events end here with just their log line.
    if (text(env, script::getProperty(env, event->atom(), kType)) != "init")
        return;
    Atom loader = LegacyRootSlots::get_loader(self);
    // Read once so that the checks below all look at the same object.
    Atom content = script::getProperty(env, loader, script::Literal {"content"});
    check(env, "content", [&] { return content; });
    check(env, "the loader's child", [&] {
        // Testing for an object first makes a null content log "false" instead of the error that
        // reading its parent would throw.
        return booleanAtom(isObjectAtom(content) && script::getProperty(env, content, script::Literal {"parent"}) == loader);
    });
    check(env, "_interopAvailable", [&] { return script::getProperty(env, content, script::Literal {"_interopAvailable"}); });
    // Both a returned value and a thrown error are valid log results here, and the handler carries
    // on after either.
    check(env, "call", [&] { return script::callProperty(env, content, script::Literal {"call"}, {str(env, "f")}); });
}

// The calls that are to be refused come first and use the same Loader as the real load. A refused
// call thus has to leave the Loader able to load afterwards.
void LoadRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom loader = newLoader(env);
    LoadRootSlots::set_loader(self, loader);
    script::callProperty(env, self->atom(), kAddChild, {loader});
    listen(env, script::getProperty(env, loader, kContentLoaderInfo), script::getProperty(env, self->atom(), kHeard));
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kFrame)});
    // The URL is the one that the last load of this method uses, so the missing context is the
    // difference between the two calls.
    check(env, "load without a context", [&] { return script::callProperty(env, loader, script::Literal {"load"}, {request(env, "app:/child.qvx")}); });
    check(env, "load into a child domain", [&] {
        return script::callProperty(env, loader, script::Literal {"load"}, {request(env, "app:/child.qvx"), childDomainContext(env)});
    });
    check(env, "loadBytes without a context", [&] { return script::callProperty(env, loader, kLoadBytes, {byteArray(env, writerMovie())}); });
    // The lines before and after the load bracket it: what is logged between them happened inside
    // the call, what follows "load returned" came later.
    log(env, "load child");
    script::callProperty(env, loader, script::Literal {"load"}, {request(env, "app:/child.qvx"), currentDomainContext(env)});
    log(env, "load returned");
}

void LoadRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    // The counter is raised before it is logged, so with the slot starting at 0 the first
    // enterFrame logs "frame 1". Frame 0 in the notes means the constructor.
    const int32_t n = LoadRootSlots::get_frames(self) + 1;
    LoadRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    // Lets the loads below run a single time, however many frames the movie plays.
    if (n != 2)
        return;
    Atom other = newLoader(env);
    // This Loader and the broken one are not added as children, so the slots are the references
    // this root keeps to them while they load.
    LoadRootSlots::set_other(self, other);
    listen(env, script::getProperty(env, other, kContentLoaderInfo), script::getProperty(env, self->atom(), kHeard));
    log(env, "load missing");
    script::callProperty(env, other, script::Literal {"load"}, {request(env, "app:/missing.qvx"), currentDomainContext(env)});
    Atom broken = newLoader(env);
    LoadRootSlots::set_broken(self, broken);
    listen(env, script::getProperty(env, broken, kContentLoaderInfo), script::getProperty(env, self->atom(), kHeard));
    log(env, "load broken");
    script::callProperty(env, broken, script::Literal {"load"}, {request(env, "app:/broken.qvx"), currentDomainContext(env)});
    log(env, "load child again");
    // Loads into a Loader that has been used before, so this call also covers replacing what the
    // load of frame 0 left there.
    script::callProperty(env, LoadRootSlots::get_loader(self), script::Literal {"load"}, {request(env, "app:/child.qvx"), currentDomainContext(env)});
    Atom context = currentDomainContext(env);
    // Apart from the null policy this context equals the one passed just above, so a different
    // outcome of load comes from the policy.
    script::setProperty(env, context, script::Literal {"imageDecodingPolicy"}, kNullObjectAtom);
    // This Loader is new and has no listeners, so the log shows the result of the call and none of
    // its events.
    check(env, "load without a decoding policy", [&] {
        return script::callProperty(env, newLoader(env), script::Literal {"load"}, {request(env, "app:/child.qvx"), context});
    });
    check(env, "loadBytes without a decoding policy", [&] {
        return script::callProperty(env, newLoader(env), kLoadBytes, {byteArray(env, {'a', 'b', 'c', 'd'}), context});
    });
}

void LoaderRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom loader = script::construct(env, top->playerClass(ids::Loader::id)->atom(), {});
    LoaderRootSlots::set_loader(self, loader);
    script::callProperty(env, self->atom(), kAddChild, {loader});
    Atom info = script::getProperty(env, loader, kContentLoaderInfo);
    // Both targets get the same types through different methods, so the log shows which events
    // reach the contentLoaderInfo and which the Loader.
    for (const char* type : kEventTypes) {
        script::callProperty(env, info, kAddEventListener, {str(env, type), script::getProperty(env, self->atom(), kHeard)});
        script::callProperty(env, loader, kAddEventListener, {str(env, type), script::getProperty(env, self->atom(), kLoaderHeard)});
    }
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kFrame)});
    // Asked before any bytes are given, when the LoaderInfo has no header to answer from; check
    // logs whatever comes back.
    check(env, "width before init", [&] { return script::getProperty(env, info, script::Literal {"width"}); });
    // The same bytes follow below with a context that allows code import, so the context is what
    // separates the two outcomes.
    check(env, "loadBytes movie with the default context", [&] { return script::callProperty(env, loader, kLoadBytes, {byteArray(env, writerMovie())}); });
    log(env, "loadBytes movie");
    script::callProperty(env, loader, kLoadBytes, {byteArray(env, writerMovie()), allowingCodeImport(env, currentDomainContext(env))});
    log(env, "loadBytes returned");
    // Runs within the constructor, before the first enterFrame, and through check, so that an
    // error from close becomes a line and does not end the constructor.
    check(env, "close after loadBytes", [&] { return script::callProperty(env, loader, kClose); });
}


void LoaderRootBodies::loaderHeard(script::Env env, OxmObject*, OxmObject* event)
{
    // Logs the type alone, so a progress or ioError event heard here shows no numbers, unlike in
    // logEvent.
    log(env, "loader " + text(env, script::getProperty(env, event->atom(), kType)));
}

void LoaderRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = LoaderRootSlots::get_frames(self) + 1;
    LoaderRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    const Atom loader = loaderOf(env, self), info = infoOf(env, self);
    // Label and property are separate arguments because they can differ, as in "children" for
    // numChildren. The inner lambda captures by reference, which holds because check runs it
    // before returning.
    auto read = [&](const char* what, Atom object, const char* name) {
        check(env, what, [&] { return script::getProperty(env, object, script::Literal {name}); });
    };
    if (n == 2) {
        for (const char* name : {"width", "height", "frameRate", "qvxVersion", "tavolaVersion", "contentType", "bytesLoaded", "bytesTotal"})
            read(name, info, name);
        read("children", loader, "numChildren");
        // Comparing two object atoms compares identity, so "true" means that two reads of
        // parameters gave two different objects, even if their contents are equal.
        check(env, "parameters differ", [&] {
            return script::toAtom(env, script::getProperty(env, info, script::Literal {"parameters"}) != script::getProperty(env, info, script::Literal {"parameters"}));
        });
        log(env, "loadBytes unknown");
        // Called outside check: a failure is looked for in the events, and a thrown error would
        // leave this method before "loadBytes returned" is logged.
        script::callProperty(env, loader, kLoadBytes, {byteArray(env, {'a', 'b', 'c', 'd', 'e'})});
        log(env, "loadBytes returned");
    }
    if (n == 3) {
        // Has to come before the unload, so that the width shows what the unknown bytes left
        // behind and not what unload did.
        read("width after unknown bytes", info, "width");
        log(env, "unload");
        script::callProperty(env, loader, kUnload);
        read("children after unload", loader, "numChildren");
    }
}

void CodeRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom loader = newLoader(env);
    CodeRootSlots::set_loader(self, loader);
    script::callProperty(env, self->atom(), kAddChild, {loader});
    listen(env, script::getProperty(env, loader, kContentLoaderInfo), script::getProperty(env, self->atom(), kHeard));
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kFrame)});
    log(env, "loadBytes child");
    // The separate domain matters to heard, which asks both the loading domain and this one for
    // LoadedChild. With the current domain here the two questions could not differ.
    script::callProperty(env, loader, kLoadBytes, {byteArray(env, movieWithCode()), allowingCodeImport(env, childDomainContext(env))});
    log(env, "loadBytes returned");
}

void CodeRootBodies::heard(script::Env env, OxmObject* self, OxmObject* event)
{
    logEvent(env, event, "info ");
    // Content, domain and identity are compared at init, while later events such as complete add
    // just their own line.
    if (text(env, script::getProperty(env, event->atom(), kType)) != "init")
        return;
    const Atom loader = CodeRootSlots::get_loader(self);
    const Atom info = script::getProperty(env, loader, kContentLoaderInfo);
    const Atom content = script::getProperty(env, info, script::Literal {"content"});
    log(env, "content at init: " + text(env, content));
    // This comparison and the next one are by identity: an equal looking but different object
    // would log "false".
    log(env, "loader content is the same: " + text(env, script::toAtom(env, content == script::getProperty(env, loader, script::Literal {"content"}))));
    log(env, "content's loaderInfo is the contentLoaderInfo: " +
                 text(env, script::toAtom(env, script::getProperty(env, content, script::Literal {"loaderInfo"}) == info)));
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    const Atom current = script::getProperty(env, top->playerClass(ids::ApplicationDomain::id)->atom(), script::Literal {"currentDomain"});
    // The two hasDefinition answers belong together: they show in which domain the class landed.
    // One alone would not tell a separate domain from a shared one.
    check(env, "LoadedChild in the loading domain",
          [&] { return script::callProperty(env, current, script::Literal {"hasDefinition"}, {str(env, "LoadedChild")}); });
    const Atom given = script::getProperty(env, info, script::Literal {"applicationDomain"});
    check(env, "LoadedChild in the context's domain",
          [&] { return script::callProperty(env, given, script::Literal {"hasDefinition"}, {str(env, "LoadedChild")}); });
}

namespace {

// Keeps 'content' as a weak key of a new Dictionary in CodeRoot's watch slot.
void watchContent(script::Env env, OxmObject* self, Atom content)
{
    // The true argument asks for weak keys, so the entry does not keep the content alive and
    // disappears once the content is collected.
    const Atom watch = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::Dictionary)->atom(), {kTrueAtom});
    atomPointer<OxmObject>(watch)->setAtomProperty(content, kTrueAtom);
    // The slot keeps the Dictionary itself alive from frame 3 to frame 4, where it is looked at
    // again.
    CodeRootSlots::set_watch(self, watch);
}

}

void CodeRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = CodeRootSlots::get_frames(self) + 1;
    CodeRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    // Answers "true" when the Dictionary has no entry left: nextNameIndex(0) gives the index of
    // the first entry, or 0 if there is none. The watch slot is filled in frame 3, so this must
    // not be called before that.
    auto collected = [&] {
        env.core()->gc()->collect();
        env.core()->gc()->collect();
        return atomPointer<OxmObject>(CodeRootSlots::get_watch(self))->nextNameIndex(0) > 0 ? "false" : "true";
    };
    // Stands before the return for frames other than 3, which would otherwise skip it. By frame 4
    // the locals and temporaries of the frame 3 call are gone and cannot hold the content.
    if (n == 4)
        log(env, std::string("content collected: ") + collected());
    if (n != 3)
        return;
    const Atom loader = CodeRootSlots::get_loader(self);
    coreplayer::IntervalMgr* timers = static_cast<coreplayer::PlayerOxmCore*>(env.core())->corePlayer()->intervals();
    // The count covers the whole player, not just the loaded movie, so it is the change between
    // the two lines that tells about the unload.
    log(env, "timers before unload: " + std::to_string(timers->count()));
    // The content has to be taken from the Loader before the unload, while the Loader still gives
    // it out.
    watchContent(env, self, script::getProperty(env, loader, script::Literal {"content"}));
    // The baseline for frame 4: the Loader still holds its content here, so "false" is the
    // expected answer. Without it a later "true" could just mean that the watch had lost its key
    // early.
    log(env, std::string("content collected before the unload: ") + collected());
    log(env, "unload");
    script::callProperty(env, loader, kUnload);
    log(env, "content after unload: " + text(env, script::getProperty(env, loader, script::Literal {"content"})));
    log(env, "timers after unload: " + std::to_string(timers->count()));
}

// The header values an image's contentLoaderInfo gives, and the Loader's
// child count, logged as "<name> <property>: <value or error>".
namespace {

// A Loader shown at 'y' in 'self', whose contentLoaderInfo's events go to
// the method 'listener' of 'self'.
Atom shownLoader(script::Env env, OxmObject* self, int32_t y, const char* listener)
{
    // Starts no load, so the caller can store the Loader in its slot first and begin loading when
    // its other listeners are in place.
    Atom loader = newLoader(env);
    script::setProperty(env, loader, script::Literal {"y"}, script::toAtom(env, y));
    script::callProperty(env, self->atom(), kAddChild, {loader});
    // The listener is looked up by name on self, so the string must match a public method of that
    // root.
    listen(env, script::getProperty(env, loader, kContentLoaderInfo), script::getProperty(env, self->atom(), script::Literal {listener}));
    return loader;
}

void logImageValues(script::Env env, const char* name, Atom loader)
{
    const Atom info = script::getProperty(env, loader, kContentLoaderInfo);
    // frameRate and qvxVersion belong to movies; for an image, check logs either a value or the
    // error. The temporary string behind c_str() lives until check returns, and check copies it.
    for (const char* property : {"width", "height", "contentType", "frameRate", "qvxVersion", "bytesLoaded", "bytesTotal"})
        check(env, (std::string(name) + " " + property).c_str(), [&] { return script::getProperty(env, info, script::Literal {property}); });
    check(env, (std::string(name) + " children").c_str(), [&] { return script::getProperty(env, loader, kNumChildren); });
}

}

// ImageRoot: a 3 x 2 PNG (red, green, blue columns) by loadBytes into a
// Loader at y 100, and app:/pic.jpg by load into one at the origin; the events of each contentLoaderInfo log as
// "png <type>" and "jpeg <type>", frame 3 reads the header values.

namespace {

constexpr uint8_t kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xF1, 0x4D, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC1, 0x70, 0x16, 0x00, 0x3B, 0xD8, 0x05, 0xFB,
    0xDE, 0x10, 0x37, 0x65, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

}

// Each of the two Loaders has a handler of its own, so the prefix comes from the method and the
// event's target need not be examined.
void ImageRootBodies::pngHeard(script::Env env, OxmObject*, OxmObject* event) { logEvent(env, event, "png "); }

void ImageRootBodies::jpegHeard(script::Env env, OxmObject*, OxmObject* event) { logEvent(env, event, "jpeg "); }

void ImageRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom png = shownLoader(env, self, 100, "pngHeard");
    ImageRootSlots::set_png(self, png);
    Atom jpeg = shownLoader(env, self, 0, "jpegHeard");
    ImageRootSlots::set_jpeg(self, jpeg);
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kFrame)});
    log(env, "loadBytes png");
    // No context is passed, unlike in the movie loads, since an image brings no code whose import
    // would have to be allowed.
    script::callProperty(env, png, kLoadBytes, {byteArray(env, std::vector<uint8_t>(std::begin(kTinyPng), std::end(kTinyPng)))});
    log(env, "load jpeg");
    // load gets a context with the current domain even for an image; LoadRoot logs what load does
    // without one.
    script::callProperty(env, jpeg, script::Literal {"load"}, {request(env, "app:/pic.jpg"), currentDomainContext(env)});
}

void ImageRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = ImageRootSlots::get_frames(self) + 1;
    ImageRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    // Nothing here waits for the complete events: the values are logged as they stand at the third
    // enterFrame, whether or not both loads have finished.
    if (n != 3)
        return;
    logImageValues(env, "png", ImageRootSlots::get_png(self));
    logImageValues(env, "jpeg", ImageRootSlots::get_jpeg(self));
}

// TextureRoot: app:/raw.qtf by load into a Loader at the origin and
// app:/image.qtf into one at y 50; the events log as "raw <type>" and
// "image <type>", frame 3 reads the header values.

void TextureRootBodies::rawHeard(script::Env env, OxmObject*, OxmObject* event) { logEvent(env, event, "raw "); }

void TextureRootBodies::imageHeard(script::Env env, OxmObject*, OxmObject* event) { logEvent(env, event, "image "); }

void TextureRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    Atom raw = shownLoader(env, self, 0, "rawHeard");
    TextureRootSlots::set_raw(self, raw);
    // Added after the raw Loader, so this one draws on top wherever the raw picture reaches below
    // y 50.
    Atom image = shownLoader(env, self, 50, "imageHeard");
    TextureRootSlots::set_image(self, image);
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kFrame)});
    script::callProperty(env, raw, script::Literal {"load"}, {request(env, "app:/raw.qtf"), currentDomainContext(env)});
    script::callProperty(env, image, script::Literal {"load"}, {request(env, "app:/image.qtf"), currentDomainContext(env)});
}

void TextureRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = TextureRootSlots::get_frames(self) + 1;
    TextureRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    // The same fixed wait as in ImageRoot, so the two textures are read in one frame and logged
    // one after the other.
    if (n != 3)
        return;
    logImageValues(env, "raw", TextureRootSlots::get_raw(self));
    logImageValues(env, "image", TextureRootSlots::get_image(self));
}

// ---- File promises ----

void BytesPromiseBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

// PromiseRoot fills the name slot after construction, so the path is not available before that.
String* BytesPromiseBodies::get_relativePath(script::Env, OxmObject* self) { return BytesPromiseSlots::get_name(self); }

// Comes from the case table: false offers the whole stream at once, true means that frame delivers
// bytes and events later.
bool BytesPromiseBodies::get_isAsync(script::Env, OxmObject* self) { return BytesPromiseSlots::get_async(self); }

// Hands out the stream object in the slot and no copy, so bytes that append adds later show up for
// whoever opened it. An empty slot, as in the "none" case, gives nullptr.
OxmObject* BytesPromiseBodies::open(script::Env, OxmObject* self)
{
    const Atom stream = BytesPromiseSlots::get_stream(self);
    return isNullOrUndefinedAtom(stream) ? nullptr : atomPointer<OxmObject>(stream);
}

// Writes one line per call and leaves the stream in its slot, so a promise closed twice would show
// twice in the log. The name must be set by then, as it is dereferenced.
void BytesPromiseBodies::close(script::Env env, OxmObject* self) { log(env, text(env, BytesPromiseSlots::get_name(self)->toAtom()) + " closed"); }

// Leaves no trace in the log; failures of a promise show through the events that PromiseRoot
// hears.
void BytesPromiseBodies::reportError(script::Env, OxmObject*, OxmObject*) { }

namespace {

// Two frames after a DefineBinaryData of 450000 bytes: the stream of a
// synchronous promise is read in three chunks.
std::vector<uint8_t> largeMovie()
{
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    // The six bytes before the data are the head of the tag: a two byte id, low byte first, and
    // four reserved zeros. Setting the first byte to 1 therefore gives id 1, and the whole tag
    // body is 450006 bytes.
    std::vector<uint8_t> data(6 + 450000, 0);
    data[0] = 1;
    w.raw(87, data, true);
    w.showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// The promises of PromiseRoot and whether each answers asynchronously.
struct PromiseCase {
    // Serves as the promise's path, as the key in both tables of PromiseRoot and as the log
    // prefix, so it has to be unique among the cases.
    const char* name;
    bool async;
    // False leaves the stream slot empty, so that open returns nullptr.
    bool stream;
};
// The loads start in this order, and heard relies on it too. The names "sync", "async", "closing"
// and "failing" are also written out in PromiseRoot's methods, so renaming one here means renaming
// it there.
constexpr PromiseCase kPromises[] = {
    {"sync", false, true}, {"none", false, false}, {"async", true, true}, {"closing", true, true}, {"failing", true, true},
};

// The tables are plain script objects, so a name without an entry gives undefined and not an
// error.
Atom named(script::Env env, Atom table, const char* name) { return env.toplevel()->getPublicProperty(table, env.core()->strings().internStringLatin1(name)); }

// The arguments go to the event class's constructor in its own order, starting with the type.
Atom newEvent(script::Env env, uint32_t cls, script::Args args)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::construct(env, top->playerClass(cls)->atom(), args);
}

// dispatchEvent runs the listeners before it returns, so bytes meant for an event must be in the
// stream before this call.
void dispatchOn(script::Env env, Atom target, Atom event) { script::callProperty(env, target, script::Literal {"dispatchEvent"}, {event}); }

// Adds 'bytes' at the end of the ByteArray 'stream' without moving its position.
void append(Atom stream, const uint8_t* bytes, size_t length)
{
    ByteArray* array = atomPointer<ByteArrayObject>(stream)->array();
    // The old length is where the new bytes begin: a stream of 20 bytes that gets 21 more is
    // written from offset 20 and ends at 41. The buffer pointer is fetched after setLength, as
    // growing may move the storage.
    const uint32_t at = array->length();
    array->setLength(at + uint32_t(length));
    std::copy(bytes, bytes + length, array->buffer().getWritableData() + at);
}

}

// PromiseRoot: frame 0 refuses a null promise, loads "sync" (a large movie,
// read at once, then close), "none" (no stream) and the asynchronous ones;
// frame 1 feeds half of a writer movie to "async" with a progress event,
// closes "closing" twice and fails "failing" with an ioError 2038; frame 2
// feeds the rest with a complete event and asks whether the promise still
// has the Loader's listeners; frame 4 unloads "async".
void PromiseRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // Both tables must exist before the loop fills them and before heard looks a Loader up.
    PromiseRootSlots::set_loaders(self, script::newObject(env));
    PromiseRootSlots::set_promises(self, script::newObject(env));
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, self->atom(), kFrame)});
    // Uses a Loader of its own, so the refused call leaves no mark on the Loaders of the cases.
    check(env, "loadFilePromise null", [&] { return script::callProperty(env, newLoader(env), script::Literal {"loadFilePromise"}, {kNullObjectAtom}); });
    const Atom promiseClass = script::global(env, classes::BytesPromise::names::self);
    for (const PromiseCase& c : kPromises) {
        const Atom loader = newLoader(env);
        script::callProperty(env, self->atom(), kAddChild, {loader});
        listen(env, script::getProperty(env, loader, kContentLoaderInfo), script::getProperty(env, self->atom(), kHeard));
        const Atom promise = script::construct(env, promiseClass, {});
        OxmObject* p = atomPointer<OxmObject>(promise);
        // The promise is constructed without arguments, so its slots are filled here, before
        // loadFilePromise gets the chance to ask for path, mode or stream.
        BytesPromiseSlots::set_name(p, env.core()->strings().internStringLatin1(c.name));
        BytesPromiseSlots::set_async(p, c.async);
        // An asynchronous case starts with an empty stream that frame may fill later; the
        // synchronous one has its whole movie ready from the start.
        if (c.stream)
            BytesPromiseSlots::set_stream(p, c.async ? byteArray(env, {}) : byteArray(env, largeMovie()));
        // Stored before the load starts, because events sent during loadFilePromise already reach
        // heard, which finds the Loader through this table.
        env.toplevel()->setPublicProperty(PromiseRootSlots::get_loaders(self), env.core()->strings().internStringLatin1(c.name), loader);
        env.toplevel()->setPublicProperty(PromiseRootSlots::get_promises(self), env.core()->strings().internStringLatin1(c.name), promise);
        log(env, std::string("load ") + c.name);
        script::callProperty(env, loader, script::Literal {"loadFilePromise"}, {promise, allowingCodeImport(env, currentDomainContext(env))});
        log(env, std::string(c.name) + " returned");
    }
    // By now loadFilePromise has returned for this Loader, so the check records what close does
    // once a synchronous promise has been read.
    check(env, "close after the synchronous load", [&] { return script::callProperty(env, named(env, PromiseRootSlots::get_loaders(self), "sync"), kClose); });
}

void PromiseRootBodies::heard(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom target = script::getProperty(env, event->atom(), script::Literal {"target"});
    // One handler serves all the Loaders and finds the case by the event's target. It stops at the
    // first match, so while instanceInit is still in its loop it does not reach the later names,
    // which have no entry yet.
    for (const PromiseCase& c : kPromises) {
        if (script::getProperty(env, named(env, PromiseRootSlots::get_loaders(self), c.name), kContentLoaderInfo) == target)
            return logEvent(env, event, (std::string(c.name) + " ").c_str());
    }
}

void PromiseRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = PromiseRootSlots::get_frames(self) + 1;
    PromiseRootSlots::set_frames(self, n);
    log(env, "frame " + std::to_string(n));
    const Atom promises = PromiseRootSlots::get_promises(self), loaders = PromiseRootSlots::get_loaders(self);
    const Atom async = named(env, promises, "async");
    // Built anew in each call, so the split relies on writerMovie giving the same bytes every
    // time. For a movie of 41 bytes half is 20: frame 1 delivers 20 and frame 2 the other 21,
    // which covers an odd size too.
    const std::vector<uint8_t> movie = writerMovie();
    const size_t half = movie.size() / 2;
    if (n == 1) {
        append(BytesPromiseSlots::get_stream(atomPointer<OxmObject>(async)), movie.data(), half);
        // The event carries just its type, so its byte counts stay at 0 and the new bytes can be
        // seen in the stream alone.
        dispatchOn(env, async, newEvent(env, ids::ProgressEvent::id, {str(env, "progress")}));
        log(env, "close closing");
        // The first close is a plain call and the second goes through check, since what a repeated
        // close does is the outcome to be logged.
        script::callProperty(env, named(env, loaders, "closing"), kClose);
        check(env, "close closing again", [&] { return script::callProperty(env, named(env, loaders, "closing"), kClose); });
        dispatchOn(env, named(env, promises, "failing"),
                   newEvent(env, ids::IOErrorEvent::id, {str(env, "ioError"), kFalseAtom, kFalseAtom, str(env, ""), script::toAtom(env, int32_t(2038))}));
    }
    if (n == 2) {
        append(BytesPromiseSlots::get_stream(atomPointer<OxmObject>(async)), movie.data() + half, movie.size() - half);
        // The rest of the bytes is appended first, so the stream is whole when the listeners hear
        // complete.
        dispatchOn(env, async, newEvent(env, ids::Event::id, {str(env, "complete")}));
        // Asked right after complete has been dispatched: "false" means that the Loader has taken
        // its progress listener off the promise.
        check(env, "the async promise still heard", [&] { return script::callProperty(env, async, script::Literal {"hasEventListener"}, {str(env, "progress")}); });
    }
    // Two frames after complete, which leaves frame 3 for the load to finish and log its events
    // before the unload line.
    if (n == 4) {
        log(env, "unload async");
        script::callProperty(env, named(env, loaders, "async"), kUnload);
    }
}

} // namespace qorex::scriptblocks::loadertest
