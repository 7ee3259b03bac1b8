#pragma once
// What only the display object classes can tell the node hooks about a
// node's script object; installed on NodeEventHooks by their owner. Without
// one, the hooks answer as for a plain display object.

#include "player/display/hooks/NodePointerAnswers.h"

#include <cstdint>

namespace coreplayer {

class SObject;

// Pointer interactivity: NodePointerAnswers.
class NodeObjectAnswers : public NodePointerAnswers {
public:
    ~NodeObjectAnswers() override = default;
    // Constructs the script object of a node a timeline placed.
    virtual void construct(SObject* node) = 0;
    virtual bool underConstruction(const SObject* node) = 0;
    virtual bool releasable(const SObject* node) = 0;
    virtual bool isShape(const SObject* node) = 0;
    virtual void counters(const SObject* node, int32_t& a, int32_t& b) = 0;
    virtual bool isButtonModeSprite(const SObject* node) = 0;
    // A TV3 button shows its state object of 'state' (1 up, 2 over, 3 down, 4 over).
    virtual void showButtonState(SObject*, int32_t) { }
    // The nodes of its up, over, down and hit-test state objects (null where none).
    virtual void buttonStateNodes(const SObject*, SObject* out[4])
    {
        for (int i = 0; i < 4; ++i)
            out[i] = nullptr;
    }
};

} // namespace coreplayer
