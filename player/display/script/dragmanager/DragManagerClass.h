#pragma once
// The class object of zolvo.desktop::NativeDragManager: every static member
// passes to the drag manager of the player that runs the calling class
// (CorePlayer::dragManager), taking action names to bits and back through
// NativeDragActions' constants. Without a player (or a closing one) the
// members answer as the drag manager's fresh state would and change nothing.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

namespace coreplayer {
class PlatformDragManager;
}

namespace qorex {

class DragManagerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // The player's drag manager's answer (false without one).
    bool get_isSupported();
    String* get_dropAction();
    void set_dropAction(String* value);
    // TypeError 2007 naming "target" for null.
    void acceptDragDrop(InteractiveObject* target);
    bool get_isDragging();
    // Null unless the calling code may access the initiator's movie.
    InteractiveObject* get_dragInitiator();
    // TypeError 2007 naming "clipboard" for a null clipboard.
    void doDrag(InteractiveObject* initiator, Atom clipboard, BitmapDataObject* image, OxmObject* offset, OxmObject* options);

private:
    // The player's drag manager, with this class registered on it; null without one.
    coreplayer::PlatformDragManager* manager();
    // The bit of an action name, and the name of a bit.
    int32_t actionBit(String* name);
    String* actionName(int32_t bit);
};

} // namespace qorex
