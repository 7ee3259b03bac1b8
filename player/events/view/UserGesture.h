#pragma once
// While an input event that counts as a user action is handled, the
// player's security answers that it is handling one, so that what needs a
// user action (full screen, a pop-up navigation, a file dialog) is allowed
// from that event's handlers; the flag is cleared when the event is done.

#include "player/core/security/PlayerSecurity.h"

namespace coreplayer {

class UserGesture {
public:
    UserGesture(PlayerSecurity& security, bool on)
        : m_security(security)
    {
        m_security.setHandlingUserAction(on);
    }
    ~UserGesture() { m_security.setHandlingUserAction(false); }
    UserGesture(const UserGesture&) = delete;
    UserGesture& operator=(const UserGesture&) = delete;

private:
    PlayerSecurity& m_security;
};

} // namespace coreplayer
