#pragma once
// The pointer interactivity of a node's script object, asked by the hit
// tests through the player's hooks and answered, on the events side, by the
// display object classes. The defaults are the answers of a node without a
// script object: true, true, false, none, false.

namespace coreplayer {

class SObject;

class NodePointerAnswers {
public:
    virtual ~NodePointerAnswers() = default;
    // The script object's mouseEnabled, mouseChildren and doubleClickEnabled.
    virtual bool mouseEnabled(const SObject*) { return true; }
    virtual bool mouseChildren(const SObject*) { return true; }
    virtual bool doubleClickEnabled(const SObject*) { return false; }
    // The node of a Sprite's hitArea; null when none is set.
    virtual SObject* hitAreaNode(const SObject*) { return nullptr; }
    // The node's script object is a SimpleButton.
    virtual bool isSimpleButton(const SObject*) { return false; }
};

} // namespace coreplayer
