/*
 * Answers questions about a node by finding its script object with DisplayObject::ofNode and
 * reading that object's flags, class or state. Nothing is cached, so each answer reflects the
 * object at the time of the call. Nodes without a display object get a fixed default that differs
 * by question: they are releasable and accept the mouse, but are not under construction and take
 * no double clicks.
 */
#include "player/display/script/objects/DisplayNodeAnswers.h"

#include "player/display/script/objects/SimpleButtonObject.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/display/script/objects/TimelineChildren.h"

namespace coreplayer {

void DisplayNodeAnswers::construct(SObject* node) { constructTimelineChild(m_core, node); }

bool DisplayNodeAnswers::underConstruction(const SObject* node)
{
    DisplayObject* object = DisplayObject::ofNode(node);
    return object && object->hasFlag(DisplayObject::kUnderConstruction);
}

bool DisplayNodeAnswers::releasable(const SObject* node)
{
    DisplayObject* object = DisplayObject::ofNode(node);
    return !object || object->releasable();
}

bool DisplayNodeAnswers::isShape(const SObject* node) { return dynamic_cast<ShapeObject*>(DisplayObject::ofNode(node)) != nullptr; }

void DisplayNodeAnswers::counters(const SObject* node, int32_t& a, int32_t& b)
{
    // Both outputs are zeroed first, so a node without an object still gives the caller defined
    // numbers.
    a = 0;
    b = 0;
    if (DisplayObject* object = DisplayObject::ofNode(node))
        object->counters(a, b);
}

bool DisplayNodeAnswers::isButtonModeSprite(const SObject* node)
{
    auto* sprite = dynamic_cast<SpriteObject*>(DisplayObject::ofNode(node));
    return sprite && sprite->get_buttonMode();
}

// The switches live in the display object's flags; a node without one
// answers as NodeObjectAnswers does.
bool DisplayNodeAnswers::mouseEnabled(const SObject* node)
{
    DisplayObject* object = DisplayObject::ofNode(node);
    return !object || object->hasFlag(DisplayObject::kMouseEnabled);
}

bool DisplayNodeAnswers::mouseChildren(const SObject* node)
{
    DisplayObject* object = DisplayObject::ofNode(node);
    return !object || object->hasFlag(DisplayObject::kMouseChildren);
}

bool DisplayNodeAnswers::doubleClickEnabled(const SObject* node)
{
    DisplayObject* object = DisplayObject::ofNode(node);
    return object && object->hasFlag(DisplayObject::kDoubleClickEnabled);
}

// Null when the node is no sprite, when the sprite has no hit area, or when the hit area object
// has no node.
SObject* DisplayNodeAnswers::hitAreaNode(const SObject* node)
{
    auto* sprite = dynamic_cast<SpriteObject*>(DisplayObject::ofNode(node));
    SpriteObject* area = sprite ? sprite->get_hitArea() : nullptr;
    return area ? area->node() : nullptr;
}

bool DisplayNodeAnswers::isSimpleButton(const SObject* node)
{
    return dynamic_cast<SimpleButtonObject*>(DisplayObject::ofNode(node)) != nullptr;
}

// Swaps in the object for the given state. A state without an object leaves the button showing
// what it showed before. A container's movie clips are rewound after it is shown, so that they do
// not resume where they last stopped.
void DisplayNodeAnswers::showButtonState(SObject* button, int32_t state)
{
    auto* object = dynamic_cast<SimpleButtonObject*>(DisplayObject::ofNode(button));
    if (!object)
        return;
    if (DisplayObject* shown = object->stateForMode(state)) {
        object->showState(shown);
        if (auto* container = dynamic_cast<ContainerObject*>(shown))
            container->rewindMovieClips();
    }
}

// Fills an entry for each of the button's states, in state index order, with null where there is
// no state object or node. For a node that is no button, all of them are null.
void DisplayNodeAnswers::buttonStateNodes(const SObject* button, SObject* out[4])
{
    auto* object = dynamic_cast<SimpleButtonObject*>(DisplayObject::ofNode(button));
    for (int32_t i = 0; i < SimpleButtonObject::kStates; ++i) {
        DisplayObject* state = object ? object->state(i) : nullptr;
        out[i] = state ? state->node() : nullptr;
    }
}

} // namespace coreplayer
