#pragma once
// The edit text kind's record for the process (NodeKinds.h): a node of the
// kind draws through the text field the player keeps for it (without one,
// through the drawer's device-text seam); placed, it marks the seek
// rebuilds it lands in so their text binds again and, from version 6, gets
// its own timeline and its construction; its default class is TextField;
// made by script, it gets the script text fields' character id.
//
// The field registry installs it when it is made, as does a script text
// field before it makes its node; installing it again does nothing.

namespace coreplayer::text {

void installEditTextKind();

} // namespace coreplayer::text
