// The player core's error messages, its raising of player errors and the
// report of uncaught errors.

#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "base/ScopedCount.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/messages/PlayerErrorMessages.h"
#include "player/vm/oxmcore/UncaughtErrorDispatcher.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ScriptTimeoutErrorIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kMaxMessageArguments = 8;

// Whether the thrown value is an instance of class 'id' of 'pool'.
bool isInstanceOfPoolClass(OxmCore* core, Atom value, PoolObject* pool, uint32_t id)
{
    return isObjectAtom(value) && pool && id < pool->classCount()
        && core->isType(value, pool->getClassTraits(id)->instanceTraits());
}

} // namespace

ErrorMessageTables PlayerOxmCore::errorMessageTables() const
{
    return playerErrorMessageTables();
}

String* PlayerOxmCore::formatPlayerErrorMessage(int32_t id, String* const* args, int32_t count)
{
    String* message = getErrorMessage(id);
    if (!message)
        return strings().emptyString();
    // Without a debugger object the message carries no template.
    if (!isDebuggerAttached())
        return message;
    std::u16string texts[kMaxMessageArguments];
    std::u16string_view views[kMaxMessageArguments];
    int32_t n = count < kMaxMessageArguments ? count : kMaxMessageArguments;
    for (int32_t i = 0; i < n; ++i) {
        texts[i] = utf16Units(args[i]);
        views[i] = texts[i];
    }
    std::u16string out;
    formatPlayerTemplate(out, utf16Units(message), views, n);
    return strings().newStringUTF16(out.data(), int32_t(out.size()));
}

void PlayerOxmCore::throwPlayerError(ClassClosure* errorClass, int32_t id, String* a1, String* a2, String* a3)
{
    String* args[3] = {a1, a2, a3};
    throwPlayerErrorWith(errorClass, id, args, 3);
}

void PlayerOxmCore::throwPlayerErrorWith(ClassClosure* errorClass, int32_t id, String* const* args, int32_t count)
{
    String* message = formatPlayerErrorMessage(id, args, count);
    Atom argv[3] = {errorClass->atom(), message->toAtom(), intToAtom(id)};
    errors().throwAtom(errorClass->construct(2, argv));
}

void PlayerOxmCore::handleUncaughtExceptionIn(Exception* e, PlayerToplevel* toplevel)
{
    handleUncaughtException(e, toplevel, toplevel ? toplevel->movie() : nullptr);
}

void PlayerOxmCore::handleUncaughtException(Exception* e, PlayerToplevel* toplevel, ScriptMovie* movie)
{
    // One report at a time; a never-caught exception is never reported.
    if (m_reportDepth > 0 || !e || e->hasFlag(Exception::kNeverCaught))
        return;
    base::ScopedDepth depth(m_reportDepth);
    Atom thrown = e->atom();
    // The timeout error of a termination is expected: not reported.
    if (m_terminating && isInstanceOfPoolClass(this, thrown, playerLibraryPool(),
                                               scriptblocks::player::classes::ScriptTimeoutError::id))
        return;
    // A listener may cancel the report.
    if (toplevel && movie && hasUncaughtListeners() && m_uncaughtDispatcher
        && m_uncaughtDispatcher->dispatchUncaughtError(toplevel, movie, thrown))
        return;
    // A VerifyError stops the content, before the console, so that it holds even if printing fails.
    if (isInstanceOfPoolClass(this, thrown, m_builtins->pool(), uint32_t(BuiltinClassId::VerifyError))) {
        m_verifyErrorSeen = true;
        if (m_player)
            abortContent(*m_player);
    }
    if (m_uncaughtObserver)
        m_uncaughtObserver(e);
    writeUncaughtReport(e);
}

// The thrown value and, with a debugger, its stack trace, each followed by
// a newline; an error raised while printing ends the report quietly.
void PlayerOxmCore::writeUncaughtReport(Exception* e)
{
    ExceptionFrame frame(this);
    try {
        if (isDebuggerAttached() && e->hasFlag(Exception::kDebuggerNotified))
            return;
        std::string text = StringUtf8Copy(atomToString(e->atom())).data();
        consoleWriteLine(text);
        if (isDebuggerAttached() && e->stackTrace())
            consoleWriteLine(StringUtf8Copy(e->stackTrace()->format(this)).data());
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

} // namespace coreplayer
