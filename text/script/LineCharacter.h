#pragma once
// The running movie's text line definition (id 0xFFF1).

namespace coreplayer {

class SCharacter;
class TextBlockObject;

// The running movie's definition of id 0xFFF1, made (a text line with no
// data) when the movie has none; Error 2161 when the movie defines that id
// as anything else. Null when the running code belongs to no movie with a
// timeline.
SCharacter* textLineCharacter(TextBlockObject* block);

} // namespace coreplayer
