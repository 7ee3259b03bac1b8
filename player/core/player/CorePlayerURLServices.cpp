// URL resolution, player messages and the policy log, and URL-encoded
// variables decoded into objects.

#include "player/core/player/CorePlayer.h"

#include "base/text/strings/ZolvoString.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/config/FileHelpers.h"
#include "player/core/globals/LogCategories.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/url/ApplicationURLs.h"
#include "player/core/urlvars/URLVariables.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

void CorePlayer::resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context)
{
    // Declared out here because base may point to it until the last line of the function.
    UrlResolution ownBase;
    const UrlResolution* base = &m_requests->rootResolution();
    // The base is the context's identity if one is given and not overridden by m_forcesOwnBase;
    // otherwise the base path, itself resolved against the root movie. An empty path or "." leaves
    // the root movie's own resolution. With base path "media/" and no context, "a.png" is
    // therefore looked for under "media/" beside the root.
    if (context && !m_forcesOwnBase) {
        base = &context->identity();
    } else if (!m_basePath.empty() && m_basePath != ".") {
        ownBase.set(m_basePath, &m_requests->rootResolution());
        base = &ownBase;
    }
    // The application's own URLs take the platform's rules first, which
    // keep them inside their folders.
    if (const ApplicationURLs* rules = applicationURLsOf(m_oxmCore)) {
        // An answer from the rules is final and is set without a base; no answer falls through to
        // the ordinary resolution.
        if (std::optional<std::string> answer = askApplicationURLs(*rules, url, base->url())) {
            out.set(*answer);
            return;
        }
    }
    out.set(url, base);
}

void CorePlayer::resolveURLForMovie(UrlResolution& out, std::string_view url, SecurityContext* context)
{
    // With no base path the URL is taken as it stands: the context, the root movie and the
    // application's rules are all left out.
    if (m_basePath.empty())
        out.set(url);
    else
        resolveURL(out, url, context);
}

void CorePlayer::reportPlayerMessage(int kind, int index, bool toLog, ...)
{
    va_list arguments;
    va_start(arguments, toLog);
    // The V form consumes the list, so it must not be read again before va_end.
    reportPlayerMessageV(kind, index, toLog, arguments);
    va_end(arguments);
}

void CorePlayer::reportPlayerMessageV(int kind, int index, bool toLog, va_list arguments)
{
    bool connected = m_debugger != nullptr;
    bool errorReporting = m_globals.settings().errorReportingEnable;
    // Leaves early when nobody would receive the line. Kind 0 does not count as an error, so error
    // reporting alone lets kind 2 or 3 through but not kind 0.
    if ((kind == 0 || !errorReporting) && !connected && !toLog)
        return;
    int prefix;
    switch (kind) {
    case 0: prefix = ConsoleMessage::kPrefixOk; break;
    case 2: prefix = ConsoleMessage::kPrefixWarning; break;
    case 3: prefix = ConsoleMessage::kPrefixError; break;
    // Any other kind, 1 included, produces nothing, even with toLog set.
    default: return;
    }
    std::string line;
    localizedMessage(line, prefix);
    // A missing prefix drops the whole message, whereas an empty text below still sends the prefix
    // on its own.
    if (line.empty())
        return;
    std::string text;
    localizedMessage(text, index);
    base::ZolvoString message;
    // The localized text is the format string, so its conversions in every language must match the
    // arguments the caller passes for this index.
    message.vformat(text.c_str(), arguments);
    if (message.c_str())
        line += message.c_str();
    line += "\n";
    bool warningOrError = kind == 2 || kind == 3;
    // The finished line goes through "%s" because its inserted arguments may hold percent signs
    // that must not be formatted a second time.
    if (warningOrError && errorReporting)
        m_globals.reportError("%s", line.c_str());
    if (toLog) {
        if (const platform::CTFileManager* files = m_globals.loggingFileManager())
            appendToLogFile(*files, "policyfiles.txt", line, false);
    }
    // The debugger hears only warnings and errors; kind 0 can reach the log file but not the
    // trace.
    if (warningOrError && connected)
        m_debugger->sendTrace(line);
}

namespace {

// Writes each decoded pair to the legacy object, the VM object or both; a null target is skipped.
// It owns neither, so both must outlive the decoding.
class MemberSink final : public URLVariablesSink {
public:
    MemberSink(LegacyObject* target, qorex::OxmObject* vmObject)
        : m_target(target)
        , m_vmObject(vmObject)
    {
    }
    void variable(const std::string& name, const std::string& value) override
    {
        if (m_target)
            m_target->setStringMemberByName(name, value);
        if (m_vmObject) {
            qorex::OxmCore* core = m_vmObject->core();
            qorex::String* key = core->strings().internStringUTF8(name.data(), int32_t(name.size()));
            qorex::String* text = core->strings().newStringUTF8(value.data(), int32_t(value.size()));
            // If either string could not be made, this pair is skipped and the decoding goes on
            // with the next.
            if (key && text)
                m_vmObject->setAtomProperty(key->toAtom(), text->toAtom());
        }
    }

private:
    LegacyObject* m_target;
    qorex::OxmObject* m_vmObject;
};

} // namespace

// Returns target unchanged as a pointer, null included; the variables are written into it, and
// into vmObject when given. Null text writes nothing.
LegacyObject* CorePlayer::decodeURLVariables(LegacyObject* target, const char* text, bool codePage, int version,
    bool scanOnlyWhenEscaped, bool escapesInCodePage, qorex::OxmObject* vmObject, bool stopAtHash)
{
    if (!text)
        return target;
    // A click tag goes to the event listeners.
    if (hasClickTag(text)) {
        // Iterates over a copy, since a listener may change m_eventListeners from its callback.
        // The listeners run before the decoding, so the targets do not hold the new variables yet.
        std::vector<EventListener*> listeners = m_eventListeners;
        for (EventListener* listener : listeners)
            listener->clickTag(*this, text);
    }
    URLVariablesOptions options;
    options.codePage = codePage;
    options.version = version;
    options.scanOnlyWhenEscaped = scanOnlyWhenEscaped;
    options.escapesInCodePage = escapesInCodePage;
    options.stopAtHash = stopAtHash;
    MemberSink sink(target, vmObject);
    decodeURLVariablePairs(text, options, sink);
    return target;
}

void CorePlayer::debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId)
{
    if (!m_debugger)
        return;
    // The order matters to the reader of the trace: the sandbox notice, then the two URLs, then an
    // optional detail, where id 0 means none.
    m_debugger->sendMessage(ConsoleMessage::kSandbox, {});
    m_debugger->sendMessage(ConsoleMessage::kNotPermitted, { std::string(url), std::string(contextURL) });
    if (messageId != 0)
        m_debugger->sendMessage(messageId, {});
}

int CorePlayer::localSecurityNotice(const std::string& path, const std::string& other, bool otherIsLocal)
{
    // No notice on this platform: the refusal is logged (once per player,
    // as the table shows the notice once) and the notice counts as done.
    std::string line = "Local security: " + path + (otherIsLocal ? " and local " : " and ") + other + "\r\n";
    logCategory(kLogPlayerLifeEvents, "%s", line.c_str());
    return 1;
}

} // namespace coreplayer
