#pragma once
// Replays an input-method line into the View: the bridge operation on the
// movie's root display object (the stage's first interactive child; none
// when the movie runs no script code, and then only a focused text field
// answers), whose answer goes to the player's console as "ime: <answer>"
// (with the outs of the queries; the input method turned off is reported
// too).

namespace coreplayer {

class DisplayList;
class View;
struct ImeInputEvent;

void replayIme(View& view, DisplayList& list, const ImeInputEvent& event);

} // namespace coreplayer
