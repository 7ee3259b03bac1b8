#pragma once
// The window's resize: the stage size scripts see, the stage layout against
// the view's client rectangle, the refresh and the resize notice.

#include <cstdint>

namespace coreplayer {

class CorePlayer;
class DisplayList;
class View;

// Mode 1 renders and presents now, 2 asks for a refresh. 'list' lays out
// against its own view (set with DisplayList::setView); without one only
// the stage size is recomputed.
void handleViewResize(DisplayList& list, int refreshMode);

// The player's full-screen source rectangle (pixels; a side of 2880 or more
// becomes 2880). When 'list' (the main list) is shown full screen and the
// rectangle changed, the list is resized with mode 2.
void setFullScreenSourceRect(CorePlayer& player, DisplayList* list, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);

} // namespace coreplayer
