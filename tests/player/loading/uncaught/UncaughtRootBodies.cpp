// UncaughtRoot: loads UncaughtChild content into a Loader it shows and
// listens on the uncaughtErrorEvents of the Loader ("loader") and of its
// contentLoaderInfo ("info"); each event heard logs "<who> phase <n> on
// <currentTarget> error <error>". An error's message asks for a reaction:
// the info listener prevents the default for "prevent" and throws for
// "throw"; the loader listener stops propagation for "stop". Frame 2 makes
// the content fail with each message, raise an error event nobody hears,
// nests a second copy of the content in the first and gives the content a
// failing frame script; frame 3 makes the nested copy fail.
//
// PieceRoot: loads the content with a piece whose constructor throws, and
// listens as UncaughtRoot does.
//
// KeepRoot: loads the same content, keeps its listenAgain function, unloads
// it at frame 2 and calls the kept function at frame 3, after two
// collections.

#include "scriptblocks/uncaughtroot/UncaughtrootScriptBodies.h"
#include "scriptblocks/uncaughtroot/classes/KeepRoot.h"
#include "scriptblocks/uncaughtroot/classes/PieceRoot.h"
#include "scriptblocks/uncaughtroot/classes/UncaughtRoot.h"

#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/uncaughtchild/UncaughtchildBlockIds.h"

#include "tests/player/loading/uncaught/UncaughtBodySupport.h"

#include "gc/collector/GC.h"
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
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <vector>

namespace qorex::scriptblocks::uncaughtroot {

namespace {

constinit script::Literal kContent {"content"};

using namespace uncaughttest;

void log(script::Env env, const std::string& line) { static_cast<coreplayer::PlayerOxmCore*>(env.core())->consoleWriteLine(line); }

// A movie of two frames whose code is the uncaughtchild block, UncaughtChild
// its document class, as a ByteArray; 'withPiece' places a sprite bound to
// UncaughtPiece on its first frame.
Atom childMovie(script::Env env, bool withPiece = false)
{
    qvx::CompiledBlockId block;
    std::copy_n(scriptblocks::uncaughtchild::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 2000, 0, 1000}, 12 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    if (withPiece) {
        qvx::TagList sprite;
        sprite.showFrame();
        sprite.end();
        w.defineSprite(1, sprite, 1);
        w.symbolClass({{0, "UncaughtChild"}, {1, "UncaughtPiece"}});
        qvx::Placement piece;
        piece.character = 1;
        w.placeObject(piece);
    } else {
        w.symbolClass({{0, "UncaughtChild"}});
    }
    w.showFrame();
    w.showFrame();
    w.end();
    const std::vector<uint8_t> bytes = w.finish();
    auto* array = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    array->array()->setLength(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->array()->buffer().getWritableData());
    return array->atom();
}

// A new Loader, shown by 'self', loading the child movie into a domain of its own.
Atom loadChild(script::Env env, OxmObject* self, bool withPiece = false)
{
    const Atom loader = script::construct(env, top(env)->playerClass(ids::Loader::id)->atom(), {});
    script::callProperty(env, self->atom(), script::Literal {"addChild"}, {loader});
    const Atom domain = script::construct(env, top(env)->playerClass(ids::ApplicationDomain::id)->atom(), {});
    const Atom context = script::construct(env, top(env)->playerClass(ids::LoaderContext::id)->atom(), {kFalseAtom, domain});
    script::setProperty(env, context, script::Literal {"allowCodeImport"}, kTrueAtom);
    script::callProperty(env, loader, script::Literal {"loadBytes"}, {childMovie(env, withPiece), context});
    return loader;
}

// 'self''s loaderHeard and infoHeard listen on the uncaughtErrorEvents of
// 'loader' and of its contentLoaderInfo.
void listenForUncaught(script::Env env, OxmObject* self, Atom loader)
{
    const Atom info = script::getProperty(env, loader, script::Literal {"contentLoaderInfo"});
    for (const auto& [target, method] : {std::pair {loader, "loaderHeard"}, std::pair {info, "infoHeard"}})
        script::callProperty(env, script::getProperty(env, target, script::Literal {"uncaughtErrorEvents"}), kAddEventListener,
                             {str(env, "uncaughtError"), script::getProperty(env, self->atom(), script::Literal {method})});
}

void listenFor(script::Env env, OxmObject* self, const char* type, const char* method)
{
    script::callProperty(env, self->atom(), kAddEventListener, {str(env, type), script::getProperty(env, self->atom(), script::Literal {method})});
}

// Logs the event as 'who' heard it; answers the error's text.
std::string logHeard(script::Env env, const char* who, OxmObject* event)
{
    const Atom e = event->atom();
    const std::string error = text(env, script::getProperty(env, e, script::Literal {"error"}));
    log(env, std::string(who) + " phase " + text(env, script::getProperty(env, e, script::Literal {"eventPhase"})) + " on " +
                 text(env, script::getProperty(env, e, script::Literal {"currentTarget"})) + " error " + error);
    return error;
}

int32_t nextFrame(script::Env env, OxmObject* self, int32_t frames)
{
    log(env, "frame " + std::to_string(frames + 1));
    return frames + 1;
}

} // namespace

void UncaughtRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom loader = loadChild(env, self);
    UncaughtRootSlots::set_loader(self, loader);
    listenForUncaught(env, self, loader);
    listenFor(env, self, "enterFrame", "frame");
}

void UncaughtRootBodies::loaderHeard(script::Env env, OxmObject*, OxmObject* event)
{
    if (logHeard(env, "loader", event) == "Error: stop")
        script::callProperty(env, event->atom(), script::Literal {"stopPropagation"});
}

void UncaughtRootBodies::infoHeard(script::Env env, OxmObject*, OxmObject* event)
{
    const std::string error = logHeard(env, "info", event);
    if (error == "Error: prevent")
        script::callProperty(env, event->atom(), script::Literal {"preventDefault"});
    if (error == "Error: throw")
        top(env)->throwNullArgumentError("listener");
}

void UncaughtRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = nextFrame(env, self, UncaughtRootSlots::get_frames(self));
    UncaughtRootSlots::set_frames(self, n);
    const Atom content = script::getProperty(env, UncaughtRootSlots::get_loader(self), kContent);
    if (n == 2) {
        for (const char* message : {"report", "prevent", "stop", "throw"}) {
            log(env, std::string("fail with ") + message);
            script::callProperty(env, content, script::Literal {"failWith"}, {str(env, message)});
        }
        log(env, "unheard error event");
        script::callProperty(env, content, script::Literal {"raiseUnheard"}, {str(env, "lost")});
        script::callProperty(env, content, script::Literal {"nest"}, {childMovie(env)});
        script::callProperty(env, content, script::Literal {"scriptFrame"});
    }
    if (n == 4) {
        log(env, "nested content fails");
        const Atom nested = script::getProperty(env, script::getProperty(env, content, script::Literal {"nested"}), kContent);
        script::callProperty(env, nested, script::Literal {"failWith"}, {str(env, "deep")});
    }
}

void PieceRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    listenForUncaught(env, self, loadChild(env, self, true));
}

void PieceRootBodies::loaderHeard(script::Env env, OxmObject*, OxmObject* event) { logHeard(env, "loader", event); }

void PieceRootBodies::infoHeard(script::Env env, OxmObject*, OxmObject* event) { logHeard(env, "info", event); }

void KeepRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    KeepRootSlots::set_loader(self, loadChild(env, self));
    listenFor(env, self, "enterFrame", "frame");
}

void KeepRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = nextFrame(env, self, KeepRootSlots::get_frames(self));
    KeepRootSlots::set_frames(self, n);
    const Atom loader = KeepRootSlots::get_loader(self);
    if (n == 2) {
        KeepRootSlots::set_kept(self, script::getProperty(env, script::getProperty(env, loader, kContent), script::Literal {"listenAgain"}));
        log(env, "unload");
        script::callProperty(env, loader, script::Literal {"unload"});
    }
    if (n == 3) {
        // What only the gone movie held is collected first.
        env.core()->gc()->collect();
        env.core()->gc()->collect();
        ExceptionFrame frame(env.core());
        try {
            script::callFunction(env, KeepRootSlots::get_kept(self), kNullObjectAtom, {});
            log(env, "kept function returned");
        } catch (const ScriptException&) {
            frame.beginCatch();
            log(env, "kept function: " + text(env, env.core()->errors().pendingException()->atom()));
        }
    }
}

} // namespace qorex::scriptblocks::uncaughtroot
