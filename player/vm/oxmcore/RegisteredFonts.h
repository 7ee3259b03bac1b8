#pragma once
// The fonts script code registered (Font.registerFont), as a text field's
// font lookup asks for them. The text classes install the source in their
// core's services (CoreServiceSlot::RegisteredFonts) when the first font is
// registered; a core without one has no registered fonts.

#include "player/vm/oxmcore/CoreServices.h"

#include <string>

namespace coreplayer {

class PlayerToplevel;
class SCharacter;

class RegisteredFontSource : public CoreService {
public:
    // The definition of the font registered in 'toplevel' under 'entry'
    // ("Name style") in the DefineFont4 registry ('font4') or the other
    // one; null when none is, or its class is bound to no font any more.
    virtual SCharacter* registeredFont(PlayerToplevel& toplevel, const std::string& entry, bool font4) = 0;
};

} // namespace coreplayer
