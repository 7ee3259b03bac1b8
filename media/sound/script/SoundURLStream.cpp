/*
 * Drives a Sound's URL load as a chain of asynchronous steps. begin asks for the permissions
 * needed one at a time, with m_asking recording which answer permissionDecided is waiting for, and
 * then queues the provider. The queue calls start, after which the provider's callbacks write
 * straight into the Sound's fields and dispatch its events. Listeners can detach the stream during
 * any dispatch, so callbacks test detached() on entry and again before they go on after an event.
 */
#include "vm/core/strings/String.h"   // before the natives, whose counted fields need it
#include "media/sound/script/SoundURLStream.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/LocalFileRule.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/url/UrlComparison.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/caller/CallerContext.h"
#include "media/sound/script/SoundNatives.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace coreplayer {

namespace {

// Only text is lowered, so prefix must be given in lower case. The uint8_t cast matters because
// tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char c) { return std::tolower(uint8_t(c)) == p; });
}

} // namespace

SoundURLStream::SoundURLStream(CorePlayer& player, SoundObject& sound, SecurityContext* context)
    : ScriptStreamCallback(player, sound, context)
{
}

// The cast holds because the constructor accepts nothing but a SoundObject as owner.
SoundObject* SoundURLStream::sound() const { return static_cast<SoundObject*>(owner()); }

void SoundURLStream::begin(const std::string& url, bool upload, const std::vector<std::string>& headerNames, bool checkPolicyFile)
{
    m_url = url;
    m_headerNames = headerNames;
    m_checkPolicyFile = checkPolicyFile;
    if (upload) {
        askPermission(Asking::Upload, {});
        return;
    }
    askHeadersThenGoOn();
}

void SoundURLStream::askHeadersThenGoOn()
{
    if (m_headerNames.empty()) {
        preloadPolicyThenQueue();
        return;
    }
    askPermission(Asking::Headers, m_headerNames);
}

void SoundURLStream::preloadPolicyThenQueue()
{
    if (m_checkPolicyFile) {
        // Cleared before asking, so the policy file is requested at most once per begin.
        m_checkPolicyFile = false;
        askPermission(Asking::PolicyFile, {});
        return;
    }
    m_asking = Asking::Nothing;
    requestsOf(m_player).enqueueProviderStream(&provider());
}

void SoundURLStream::askPermission(Asking what, const std::vector<std::string>& headerNames)
{
    // Recorded before the request, so permissionDecided would find the right step even if the
    // answer came during the call.
    m_asking = what;
    // An upload and a policy preload ask for data access; a preload's answer only fills the policy cache.
    requestCrossDomainDecision(m_url, headerNames, [](ScriptStreamCallback& self, bool allowed, bool) {
        static_cast<SoundURLStream&>(self).permissionDecided(allowed);
    }, true);
}

// Continues the chain from the step in m_asking. A refusal ends the load for an upload or for
// headers, while the policy file step ignores the answer and queues the transfer either way.
void SoundURLStream::permissionDecided(bool allowed)
{
    if (detached())
        return;
    Notification running(*this);
    switch (m_asking) {
    case Asking::Upload:
        if (allowed)
            askHeadersThenGoOn();
        else
            refuse(kCannotUpload, m_url);
        return;
    case Asking::Headers:
        if (allowed)
            preloadPolicyThenQueue();
        else
            refuse(kCannotSendHeaders, m_url);
        return;
    case Asking::PolicyFile:
    case Asking::Nothing:
        m_asking = Asking::Nothing;
        requestsOf(m_player).enqueueProviderStream(&provider());
        return;
    }
}

void SoundURLStream::start()
{
    if (detached() || provider().cancelled())
        return;
    Notification running(*this);
    provider().start();
}

void SoundURLStream::onOpen(int64_t expectedLength)
{
    if (detached())
        return;
    Notification running(*this);
    SoundObject* s = sound();
    // "open" is sent once even if onOpen is called again; the total is updated on each call.
    if (!m_opened) {
        m_opened = true;
        dispatchSimpleEvent(s, qorex::CoreStrings::of(s->core()).internStringLatin1("open"), false, false);
        if (detached())
            return;
    }
    // A negative length, meaning unknown, is announced as 0.
    s->m_bytesTotal = expectedLength < 0 ? 0 : int32_t(std::min<int64_t>(expectedLength, INT_MAX));
    s->dispatchBytesTotal();
}

// Settles the URL the Sound reports, its security context and whether it was redirected, and then
// answers whether the load may go on. Those fields are already set when the answer is false.
bool SoundURLStream::checkFinalURL(const std::string& url)
{
    if (detached())
        return true;
    std::string result;
    if (startsWithNoCase(url, "mhtml:")) {
        // Keeps the container's part, from behind the 6-character prefix up to the '!':
        // "mhtml:a.mht!b" becomes "a.mht".
        const size_t bang = url.find('!', 6);
        result = url.substr(6, bang == std::string::npos ? std::string::npos : bang - 6);
    } else {
        // The requested query stands for the final URL's own.
        result = url;
        // A request for "a.mp3?x=1" that ends at "b.mp3?y=2" is recorded as "b.mp3?x=1". Without a
        // requested query the final URL keeps its own.
        const size_t query = m_url.find('?');
        if (query != std::string::npos)
            result = result.substr(0, result.find('?')) + m_url.substr(query);
    }
    SoundObject* s = sound();
    s->m_url = result;
    // The content is where the load ended up.
    if (SecurityContext* requester = context())
        s->setSoundContext(securityOf(m_player).securityContexts().getContextForURL(UrlResolution(result), requester->contentVersion()));
    std::string finalForm, requestedForm;
    const bool comparable = canonicalizeURLForComparison(result.c_str(), finalForm) && canonicalizeURLForComparison(m_url.c_str(), requestedForm);
    // Compares canonical forms, so a mere difference in spelling is no redirect; if either URL has
    // no such form, the raw strings decide.
    s->m_redirected = comparable ? finalForm != requestedForm : result != m_url;
    // The provider reports the failure once this answers false.
    SecurityContext* requester = context();
    if (requester && refusesLocalFileResponse(UrlResolution(m_url).kind(), UrlResolution(result).kind(), requester->getSandboxType(),
                                              globalsOf(m_player).readEnforceLocalSandboxes())) {
        notifyDebuggerOfURL(m_player, result, securityContextURL(requester), ConsoleMessage::kLocalInbound);
        return false;
    }
    return true;
}

void SoundURLStream::onData(const uint8_t* bytes, size_t length)
{
    if (detached() || length == 0)
        return;
    Notification running(*this);
    SoundObject* s = sound();
    // Split because appendCompressedData takes an int32_t count. Detachment is tested before each
    // piece, as an append can dispatch "id3" and its listener may close the stream.
    for (size_t at = 0; at < length && !detached();) {
        const int32_t n = int32_t(std::min<size_t>(length - at, INT_MAX));
        s->appendCompressedData(bytes + at, n);
        at += size_t(n);
    }
    if (detached())
        return;
    s->m_bytesLoaded += uint32_t(length);
    s->dispatchBytesTotal();
}

void SoundURLStream::onComplete()
{
    if (detached())
        return;
    Notification running(*this);
    SoundObject* s = sound();
    // No more data comes: a sound shorter than its buffer time stops buffering too.
    s->m_def.loadedCompletely = true;
    s->m_def.starved = false;
    s->m_streaming = false;
    // With all bytes present the count is final; zero keeps the earlier sampleCount.
    if (const int64_t n = s->countMp3Samples())
        s->m_def.sampleCount = int32_t(std::min<int64_t>(n, INT_MAX - 1));
    if (s->m_dataLength >= 128 && std::memcmp(s->m_data.get() + s->m_dataLength - 128, "TAG", 3) == 0)
        s->dispatchId3();
    // The "id3" listener may have closed the stream, in which case "complete" is not sent.
    if (!detached())
        dispatchSimpleEvent(s, qorex::CoreStrings::of(s->core()).internStringLatin1("complete"), false, false);
}

void SoundURLStream::onError()
{
    if (detached())
        return;
    Notification running(*this);
    SoundObject* s = sound();
    // The load is marked as ended even when the player is closing and no event follows.
    s->m_def.loadedCompletely = true;
    s->m_streaming = false;
    if (isPlayerClosing(m_player) || isContentAborted(m_player))
        return;
    qorex::OxmCore* core = s->core();
    dispatchIOErrorEvent(s, qorex::CoreStrings::of(core).internStringLatin1("ioError"), false, false, kStreamError,
                         core->strings().newStringUTF8(m_url.data(), int32_t(m_url.size())));
}

void SoundURLStream::onSecurityMessage(const std::string& text)
{
    if (detached())
        return;
    Notification running(*this);
    // Reported under the same error id as refused headers, with text in the place of the target
    // URL.
    refuse(kCannotSendHeaders, text);
}

void SoundURLStream::refuse(int32_t id, const std::string& target)
{
    SoundObject* s = sound();
    qorex::OxmCore* core = s->core();
    const std::string requester = securityContextURL(context());
    dispatchSecurityErrorEvent(s, id, core->strings().newStringUTF8(requester.data(), int32_t(requester.size())),
                               core->strings().newStringUTF8(target.data(), int32_t(target.size())));
    // Detaching comes last, since the event's requester is read from context() beforehand.
    s->detachURLStream(this);
}

} // namespace coreplayer
