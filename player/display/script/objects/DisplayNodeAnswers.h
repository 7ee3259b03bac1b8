/*
 * Declares the set of overrides through which code that knows only nodes can ask about the script
 * objects behind them. An instance keeps no state about nodes; every method takes the node it is
 * about, so one instance can serve many of them.
 */
#pragma once
// The node hooks' questions about a node's script object, answered from the
// display object classes; construction goes through constructTimelineChild.

#include "player/events/nodes/NodeObjectAnswers.h"

namespace coreplayer {

class PlayerOxmCore;

class DisplayNodeAnswers final : public NodeObjectAnswers {
public:
    explicit DisplayNodeAnswers(PlayerOxmCore& core) : m_core(core) { }

    void construct(SObject* node) override;
    bool underConstruction(const SObject* node) override;
    bool releasable(const SObject* node) override;
    bool isShape(const SObject* node) override;
    void counters(const SObject* node, int32_t& a, int32_t& b) override;
    bool isButtonModeSprite(const SObject* node) override;
    bool mouseEnabled(const SObject* node) override;
    bool mouseChildren(const SObject* node) override;
    bool doubleClickEnabled(const SObject* node) override;
    SObject* hitAreaNode(const SObject* node) override;
    bool isSimpleButton(const SObject* node) override;
    void showButtonState(SObject* button, int32_t state) override;
    void buttonStateNodes(const SObject* button, SObject* out[4]) override;

private:
    // Used by construct alone. It is a reference, so the core must outlive this object.
    PlayerOxmCore& m_core;
};

} // namespace coreplayer
