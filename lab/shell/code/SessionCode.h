#pragma once
// The lab's code in the root movie a player session plays: where the lab
// block was decoded (the movie's toplevel and domain), and host calls run
// there as the lab's own code (LabCode.h) from outside any script method.

#include "vm/exec/script/Script.h"

#include <functional>
#include <string>

namespace coreplayer {
class PlayerSession;
class PlayerToplevel;
} // namespace coreplayer

namespace qorex {
class DomainEnv;
class OxmCore;
}

namespace lab {

struct MovieCode {
    coreplayer::PlayerToplevel* toplevel = nullptr; // null: the movie runs no code
    qorex::DomainEnv* domain = nullptr;
};

// The root movie's code; no toplevel before the movie's code is decoded.
MovieCode movieCode(coreplayer::PlayerSession& session);

// The error a script exception being caught carries ("TypeError #1009"),
// or "a thrown script value" for a thrown value that is no error.
std::string thrownErrorText(qorex::OxmCore* core);

// 'body' as the lab's code, inside an entry of the session's player. The
// text of a script error that escapes 'body' goes to 'error' (it is not
// the movie's uncaught error); false then, and when the movie runs no code
// or the player refused the entry.
bool runAsLabCode(coreplayer::PlayerSession& session, const std::function<void(qorex::script::Env)>& body, std::string& error);

} // namespace lab
