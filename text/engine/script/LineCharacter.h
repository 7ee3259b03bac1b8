#pragma once
// The running movie, and its text line definition (id 0xFFF1).

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class SCharacter;
class ScriptPlayer;
class TextBlockObject;

// The timeline movie whose code is running (the code that calls into
// 'object''s core); null when that code belongs to no movie with a
// timeline.
ScriptPlayer* runningMovie(qorex::OxmObject* object);

// The running movie's definition of id 0xFFF1, made (a text line with no
// data) when the movie has none; Error 2161 when the movie defines that id
// as anything else. Null when the running code belongs to no movie with a
// timeline.
SCharacter* textLineCharacter(TextBlockObject* block);

} // namespace coreplayer
