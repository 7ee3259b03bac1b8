// SpriteChains's constructor nests new Sprites, each with a 10 x 10 square,
// by addChild, asking for 100,000 levels two ways, and logs one console
// line each:
// - "down: <n> levels, then <error class> #<errorID>": each Sprite added
//   to the one before, the first to the root (the tree grows at its foot);
// - "up: <n> levels, then <error>; on stage: <"yes" or the error>": each
//   Sprite added to a new one off every list (the tree grows at its top),
//   then the top added to the root;
// - "bounds: <width> x <height> hit: <hitTestPoint(5, 5, true)>" of the root.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/classes/SpriteChains.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <functional>
#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

constexpr int32_t kLevelsAsked = 100000;

constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kGraphics {"graphics"};
constinit script::Literal kBeginFill {"beginFill"};
constinit script::Literal kDrawRect {"drawRect"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kHitTestPoint {"hitTestPoint"};
constinit script::Literal kErrorID {"errorID"};

// "" when 'f' returns, else "<error class> #<errorID>".
std::string attempt(script::Env env, const std::function<void()>& f)
{
    ExceptionFrame frame(env.core());
    try {
        f();
        return "";
    } catch (const ScriptException&) {
        frame.beginCatch();
        Atom e = env.core()->errors().pendingException()->atom();
        String* type = env.toplevel()->toTraits(e)->name();
        return (type ? script::utf8Text(env, type->toAtom()) : std::string("?")) + " #" +
               script::utf8Text(env, script::getProperty(env, e, kErrorID));
    }
}

// A new Sprite with a red square in it.
Atom newSquare(script::Env env, ClassClosure* sprite)
{
    Atom made = script::construct(env, sprite->atom());
    Atom graphics = script::getProperty(env, made, kGraphics);
    script::callProperty(env, graphics, kBeginFill, {script::toAtom(env, 0xff0000u)});
    script::callProperty(env, graphics, kDrawRect,
                         {script::toAtom(env, 0.0), script::toAtom(env, 0.0), script::toAtom(env, 10.0), script::toAtom(env, 10.0)});
    return made;
}

// Adds a level at a time with 'add' until it throws or kLevelsAsked are in.
std::string nest(script::Env env, const std::function<void()>& add)
{
    int32_t levels = 0;
    std::string error;
    while (levels < kLevelsAsked && (error = attempt(env, add)).empty())
        ++levels;
    return std::to_string(levels) + " levels, then " + (error.empty() ? "none" : error);
}

} // namespace

void SpriteChainsBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerOxmCore* core = root->playerCore();
    ClassClosure* sprite = root->playerToplevel()->playerClass(scriptblocks::player::classes::Sprite::id);
    Atom foot = self->atom();
    const std::string down = nest(env, [&] {
        Atom next = newSquare(env, sprite);
        script::callProperty(env, foot, kAddChild, {next});
        foot = next;
    });
    core->consoleWriteLine("down: " + down);
    Atom top = newSquare(env, sprite);
    const std::string up = nest(env, [&] {
        Atom next = newSquare(env, sprite);
        script::callProperty(env, next, kAddChild, {top});
        top = next;
    });
    const std::string onStage = attempt(env, [&] { script::callProperty(env, self->atom(), kAddChild, {top}); });
    core->consoleWriteLine("up: " + up + "; on stage: " + (onStage.empty() ? "yes" : onStage));
    Atom hit = script::callProperty(env, self->atom(), kHitTestPoint,
                                    {script::toAtom(env, 5.0), script::toAtom(env, 5.0), kTrueAtom});
    core->consoleWriteLine("bounds: " + script::utf8Text(env, script::getProperty(env, self->atom(), kWidth)) + " x " +
                           script::utf8Text(env, script::getProperty(env, self->atom(), kHeight)) + " hit: " + script::utf8Text(env, hit));
}

} // namespace qorex::scriptblocks::docclass
