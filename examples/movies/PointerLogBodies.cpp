// PointerLog's constructor: after Sprite's (which constructs the script
// objects of the movie's named shapes), each shape moves into a new Sprite
// of its name at its place ("a" and "b" into a container Sprite "c"), the
// Sprite named "twice" has double clicks enabled, and every display object
// of the tree gets a listener for the pointer events. The listener writes
// one console line per event at its target: "<type>(<target name>)".

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/classes/PointerLog.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"

#include "player/display/list/SObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/event/EventObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

constexpr const char* kPointerTypes[] = {
    "mouseDown", "mouseUp", "click", "doubleClick", "releaseOutside", "mouseMove", "mouseOver", "mouseOut", "rollOver",
    "rollOut", "rightMouseDown", "rightMouseUp", "rightClick", "middleMouseDown", "middleMouseUp", "middleClick",
    "touchBegin", "touchMove", "touchEnd", "touchTap", "touchOver", "touchOut", "touchRollOver", "touchRollOut",
    "gestureZoom", "gesturePan", "gestureRotate", "gestureSwipe",
};

std::string nameOf(coreplayer::DisplayObject* object)
{
    if (!object || !object->node())
        return "?";
    return object->node()->name();
}

void listen(coreplayer::PlayerOxmCore* core, coreplayer::DisplayObject* object, OxmObject* listener)
{
    for (const char* type : kPointerTypes)
        object->addEventListener(core->strings().internStringLatin1(type), listener, false, 0, false);
    if (auto* container = dynamic_cast<coreplayer::ContainerObject*>(object)) {
        for (int32_t i = 0; i < container->get_numChildren(); ++i) {
            if (coreplayer::DisplayObject* child = container->getChildAt(i))
                listen(core, child, listener);
        }
    }
}

// A new Sprite named 'name' in 'parent' at 'index'.
coreplayer::SpriteObject* newSprite(script::Env env, coreplayer::ContainerObject* parent, const char* name, int32_t index)
{
    ClassClosure* cls = parent->playerToplevel()->playerClass(scriptblocks::player::classes::Sprite::id);
    auto* sprite = dynamic_cast<coreplayer::SpriteObject*>(coreplayer::DisplayObject::cast(atomPointer<OxmObject>(script::construct(env, cls->atom()))));
    sprite->set_name(parent->playerCore()->strings().internStringLatin1(name));
    parent->addChildAt(sprite, index);
    return sprite;
}

// The shape named 'name' of the root moves into a new Sprite of its name in 'into'.
coreplayer::SpriteObject* wrap(script::Env env, coreplayer::SpriteObject* root, coreplayer::ContainerObject* into, const char* name)
{
    coreplayer::DisplayObject* shape = root->getChildByName(root->playerCore()->strings().internStringLatin1(name));
    if (!shape)
        return nullptr;
    coreplayer::SpriteObject* sprite = newSprite(env, into, name, into == root ? root->getChildIndex(shape) : into->get_numChildren());
    sprite->addChild(shape);
    return sprite;
}

} // namespace

void PointerLogBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = dynamic_cast<coreplayer::SpriteObject*>(coreplayer::DisplayObject::cast(self));
    Atom log = script::getProperty(env, self->atom(), classes::PointerLog::names::log);
    if (!root || !isObjectAtom(log))
        return;
    coreplayer::DisplayObject* a = root->getChildByName(root->playerCore()->strings().internStringLatin1("a"));
    coreplayer::SpriteObject* c = newSprite(env, root, "c", a ? root->getChildIndex(a) : 0);
    wrap(env, root, c, "a");
    wrap(env, root, c, "b");
    if (coreplayer::SpriteObject* twice = wrap(env, root, root, "twice"))
        twice->setFlag(coreplayer::DisplayObject::kDoubleClickEnabled, true);
    wrap(env, root, root, "plain");
    wrap(env, root, root, "tiny");
    listen(root->playerCore(), root, atomPointer<OxmObject>(log));
}

void PointerLogBodies::log(script::Env, OxmObject*, OxmObject* argument)
{
    auto* event = dynamic_cast<coreplayer::EventObject*>(argument);
    if (!event || event->phase() != coreplayer::EventObject::kAtTarget)
        return;
    auto* target = coreplayer::DisplayObject::cast(event->target());
    if (!target)
        return;
    StringUtf8Copy type(event->get_type());
    target->playerCore()->consoleWriteLine(std::string(type.data(), size_t(type.length())) + "(" + nameOf(target) + ")");
}

} // namespace qorex::scriptblocks::docclass
