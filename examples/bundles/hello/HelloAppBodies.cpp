// HelloApp: after Sprite's constructor, the console line "hello", the
// square at a random x (Math.random, so the run's seed decides it), and
// listeners on the application object and for each frame.
//
// Lines: "hello"; "invoke <reason> [<arguments joined by |>]"; "activate",
// "deactivate", "exiting"; "frame <n>" every tenth frame (from 1);
// "mouseDown <x> <y>" and "mouseUp <x> <y>" at stage points.

#include "player/display/objects/DisplayObjectNatives.h"
#include "scriptblocks/hello/HelloScriptBodies.h"
#include "scriptblocks/hello/classes/HelloApp.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/events/event/EventObject.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::hello {

namespace {

constinit script::Literal kNativeApplication {"nativeApplication"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kReason {"reason"};
constinit script::Literal kArguments {"arguments"};
constinit script::Literal kJoin {"join"};
constinit script::Literal kRandom {"random"};
constinit script::Literal kX {"x"};
constinit script::Literal kType {"type"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kStageX {"stageX"};
constinit script::Literal kStageY {"stageY"};

std::string text(script::Env env, Atom value)
{
    StringUtf8Copy copy(script::toString(env, value));
    return std::string(copy.data(), size_t(copy.length()));
}

Atom textAtom(script::Env env, const char* utf8)
{
    return script::toAtom(env, env.core()->strings().newStringUTF8(utf8));
}

void writeLine(OxmObject* self, const std::string& line)
{
    coreplayer::DisplayObject::cast(self)->playerCore()->consoleWriteLine(line);
}

} // namespace

void HelloAppBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    writeLine(self, "hello");
    if (OxmObject* square = HelloAppSlots::get_square(self)) {
        Atom math = env.toplevel()->getBuiltinClass(BuiltinClassId::Math)->atom();
        const double x = script::toNumber(env, script::callProperty(env, math, kRandom)) * 400;
        script::setProperty(env, square->atom(), kX, script::toAtom(env, double(int32_t(x))));
    }
    auto* display = coreplayer::DisplayObject::cast(self);
    ClassClosure* cls = display->playerToplevel()->playerClass(scriptblocks::player::classes::NativeApplication::id);
    Atom application = script::getProperty(env, cls->atom(), kNativeApplication);
    Atom listener = script::getProperty(env, self->atom(), classes::HelloApp::names::onApplication);
    for (const char* type : { "invoke", "activate", "deactivate", "exiting" })
        script::callProperty(env, application, kAddEventListener, { textAtom(env, type), listener });
    script::callProperty(env, self->atom(), kAddEventListener,
        { textAtom(env, "enterFrame"), script::getProperty(env, self->atom(), classes::HelloApp::names::onFrame) });
    Atom stage = script::getProperty(env, self->atom(), kStage);
    if (isObjectAtom(stage)) {
        Atom pointer = script::getProperty(env, self->atom(), classes::HelloApp::names::onPointer);
        for (const char* type : { "mouseDown", "mouseUp" })
            script::callProperty(env, stage, kAddEventListener, { textAtom(env, type), pointer });
    }
}

void HelloAppBodies::onPointer(script::Env env, OxmObject* self, OxmObject* event)
{
    writeLine(self, text(env, script::getProperty(env, event->atom(), kType)) + " " +
                        text(env, script::getProperty(env, event->atom(), kStageX)) + " " +
                        text(env, script::getProperty(env, event->atom(), kStageY)));
}

void HelloAppBodies::onApplication(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string type = text(env, script::getProperty(env, event->atom(), kType));
    if (type != "invoke") {
        writeLine(self, type);
        return;
    }
    std::string line = "invoke " + text(env, script::getProperty(env, event->atom(), kReason)) + " [";
    Atom arguments = script::getProperty(env, event->atom(), kArguments);
    if (isObjectAtom(arguments))
        line += text(env, script::callProperty(env, arguments, kJoin, { textAtom(env, "|") }));
    writeLine(self, line + "]");
}

void HelloAppBodies::onFrame(script::Env, OxmObject* self, OxmObject*)
{
    const int32_t frames = HelloAppSlots::get_frames(self) + 1;
    HelloAppSlots::set_frames(self, frames);
    if (frames % 10 == 1)
        writeLine(self, "frame " + std::to_string(frames));
}

} // namespace qorex::scriptblocks::hello
