#pragma once
// The window's resize: the stage size scripts see, the stage layout against
// the view's client rectangle, the refresh and the resize notice.

namespace coreplayer {

class DisplayList;
class View;

// Mode 1 renders and presents now, 2 asks for a refresh. 'list' lays out
// against its own view (set with DisplayList::setView); without one only
// the stage size is recomputed.
void handleViewResize(DisplayList& list, int refreshMode);

} // namespace coreplayer
