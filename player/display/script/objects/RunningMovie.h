#pragma once
// The timeline movie whose code is running.

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class ScriptPlayer;

// The timeline movie whose code is running (the code that calls into
// 'object''s core); null when that code belongs to no movie with a
// timeline.
ScriptPlayer* runningMovie(qorex::OxmObject* object);

} // namespace coreplayer
