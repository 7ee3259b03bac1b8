#pragma once
// A view that may withhold pointer input from its display list: while it
// does, the list's hit test finds nothing. Views that never withhold do not
// implement it.

namespace coreplayer {

class PointerInputGate {
public:
    virtual ~PointerInputGate() = default;
    virtual bool isPointerInputWithheld() const = 0;
};

} // namespace coreplayer
