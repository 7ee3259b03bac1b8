/*
 * Runs a host function as lab code inside a player session and turns an escaping script exception
 * into text. Within the session entry, the movie's toplevel and domain are resolved first, then an
 * exception frame and a LabCode are set up around the body.
 */
#include "lab/shell/code/SessionCode.h"

#include "lab/shell/code/LabCode.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/session/PlayerSession.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

namespace lab {

MovieCode movieCode(coreplayer::PlayerSession& session)
{
    coreplayer::ScriptPlayer& movie = session.movie();
    // A movie without a display node, or whose timeline is no ScriptThread, gives a null thread
    // and so an empty MovieCode.
    auto* thread = movie.displayNode() ? dynamic_cast<coreplayer::ScriptThread*>(movie.displayNode()->timeline()) : nullptr;
    coreplayer::ScriptMovie* code = thread ? thread->seams().movieCode(movie) : nullptr;
    if (!code)
        return {};
    return {session.core().toplevelFor(*code), code->domainEnv()};
}

std::string thrownErrorText(qorex::OxmCore* core)
{
    const qorex::Exception* thrown = core->errors().pendingException();
    if (!thrown || thrown->errorClassId() == qorex::Exception::kNoErrorClass)
        return "a thrown script value";
    return std::string(qorex::builtinClassName(qorex::BuiltinClassId(thrown->errorClassId()))) + " #" + std::to_string(thrown->errorId());
}

bool runAsLabCode(coreplayer::PlayerSession& session, const std::function<void(qorex::script::Env)>& body, std::string& error)
{
    bool ran = false;
    const bool entered = session.enter([&] {
        const MovieCode code = movieCode(session);
        if (!code.toplevel) {
            error = "the movie runs no code";
            return;
        }
        qorex::OxmCore* core = code.toplevel->core();
        // The frame stands outside the try because the handler still uses it. The LabCode stands
        // inside, so unwinding has already left its method frame when the handler starts. Only
        // ScriptException is caught here; other C++ exceptions pass on.
        qorex::ExceptionFrame frame(core);
        try {
            LabCode lab(code.toplevel, code.domain);
            body(lab.env());
            ran = true;
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            error = thrownErrorText(core);
        }
    });
    // A text already in 'error' is kept, so the refusal message appears only if the caller passed
    // an empty string.
    if (!entered && error.empty())
        error = "the player refused the entry";
    return entered && ran;
}

} // namespace lab
