#pragma once
// What a script display object answers about pointer input. The display
// object classes implement it; NodeEventHooks reads it from a node's
// display object, and a display object that does not implement it takes
// the defaults of NodeScriptHooks.

namespace coreplayer {

class SObject;

class InteractivePeer {
public:
    virtual ~InteractivePeer() = default;
    virtual bool mouseEnabled() const = 0;
    virtual bool mouseChildren() const = 0;
    virtual bool doubleClickEnabled() const = 0;
    // The node of the Sprite's hitArea; null when none is set.
    virtual SObject* hitAreaNode() const { return nullptr; }
    virtual bool isSimpleButton() const { return false; }
};

} // namespace coreplayer
