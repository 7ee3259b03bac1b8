// The compiled bodies of the display object classes: the hit-test methods
// over _hitTest, and the Sprite and Shape constructors, which give the
// object its node (or check the one a timeline handed over) before the
// Sprite constructs the script objects of its timeline's children.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/DisplayObject.h"
#include "scriptblocks/player/classes/Shape.h"
#include "scriptblocks/player/classes/Sprite.h"

#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/events/bodies/EventBodySupport.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
using coreplayer::SObject;

namespace {

bool isSpriteNode(const SObject* node)
{
    return node->timeline() && coreplayer::kinds::drawsItsList(node->characterType());
}

bool isShapeNode(const SObject* node) { return node->characterType() == coreplayer::kCharShape; }

}

bool DisplayObjectBodies::hitTestPoint(script::Env, DisplayObject* self, double x, double y, bool shapeFlag)
{
    return self->_hitTest(true, x, y, shapeFlag, nullptr);
}

bool DisplayObjectBodies::hitTestObject(script::Env, DisplayObject* self, DisplayObject* obj)
{
    return self->_hitTest(false, 0, 0, false, obj);
}

void SpriteBodies::instanceInit(script::Env env, SpriteObject* self)
{
    if (self->node()) {
        coreplayer::requireNodeKind(*self, coreplayer::kCharSprite, &isSpriteNode);
    } else if (coreplayer::SCharacter* symbol = coreplayer::boundSymbolCharacter(*self, coreplayer::kCharSprite)) {
        // A library symbol's class: the node plays the symbol's timeline.
        if (!coreplayer::createBoundNode(*self, symbol))
            coreplayer::refuseInvalidData(*self);
    } else {
        coreplayer::createDisplayNode(*self, coreplayer::kCharSprite);
    }
    eb::constructBase(env, self, {});
    self->constructChildren();
}

void ShapeBodies::instanceInit(script::Env env, ShapeObject* self)
{
    if (self->node())
        coreplayer::requireNodeKind(*self, coreplayer::kCharShape, &isShapeNode);
    else
        coreplayer::createDisplayNode(*self, coreplayer::kCharShape);
    eb::constructBase(env, self, {});
}

} // namespace qorex::scriptblocks::player
