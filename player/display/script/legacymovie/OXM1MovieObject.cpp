#include "player/display/script/legacymovie/OXM1MovieObject.h"

namespace coreplayer {

// With no legacy interpreter there is no function to run and nothing to
// call back: both ends of the bridge stay closed.
void OXM1MovieObject::_callTV2(qorex::String*, qorex::OxmObject*) { }

void OXM1MovieObject::_setCallTV3(qorex::OxmObject*) { }

} // namespace coreplayer
