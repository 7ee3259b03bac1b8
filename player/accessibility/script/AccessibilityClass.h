#pragma once
// The class object of zolvo.accessibility::Accessibility. No screen reader
// is reached on this platform: the class reports itself inactive and
// refuses what would talk to one.

#include "vm/core/classes/ClassClosure.h"

namespace coreplayer {
class DisplayObject;
}

namespace qorex {

using coreplayer::DisplayObject;

class AccessibilityClass final : public ClassClosure {
public:
    explicit AccessibilityClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    AccessibilityClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    bool get_active() { return false; }
    // IllegalOperationError 2014, always.
    [[noreturn]] void sendEvent(DisplayObject* source, uint32_t childID, uint32_t eventType, bool nonHTML);
    // IllegalOperationError 2014 in the root player (a VM core without a
    // player counts as one); nothing in a player of another root.
    void updateProperties();
};

} // namespace qorex
