/*
 * Carries one script load from its security decision to its last event. start() asks about the
 * request's URL and decided() starts the provider; checkFinalURL() asks again about the response's
 * URL, and until that answer the buffer is held: bytes are kept, while progress and completion
 * wait for resume(). The ways to end set m_ended before they dispatch, so a load ends once. Script
 * handlers may detach the stream, so detached() is tested again after a dispatch before the owner
 * is used.
 */
#include "player/net/script/ScriptURLStream.h"

#include "player/host/messages/PlayerErrorIds.h"
#include "player/net/script/URLStreamNatives.h"

#include "player/core/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlComparison.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/net/script/CallerContext.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cctype>
#include <vector>

namespace coreplayer {

namespace {

// 'prefix' must be in lower case, since only 'text' is folded: "MHTML:a" matches "mhtml:". The
// cast to uint8_t keeps bytes above 127 within the range tolower accepts.
bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(uint8_t(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

// Counts a running notification; the last one to end lets the owner go
// once the stream is detached.
class ScriptURLStream::Notification {
public:
    explicit Notification(ScriptURLStream& stream) : m_stream(stream) { ++m_stream.m_depth; }
    ~Notification()
    {
        // Notifications nest: when an event handler causes a second one, the depth goes from 2 to
        // 1 as the inner one ends and the roots stay for the outer.
        if (--m_stream.m_depth == 0 && m_stream.detached())
            m_stream.letGo();
    }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

private:
    ScriptURLStream& m_stream;
};

ScriptURLStream::ScriptURLStream(CorePlayer& player, qorex::URLStreamObject& owner, SecurityContext* context)
    : m_player(player)
    , m_roots {&owner, &owner, context}
    , m_root(std::make_unique<KKgc::GCRoot>(owner.gc(), &m_roots, sizeof m_roots))
    , m_provider(std::make_unique<CurlURLStreamProvider>(player, *this, player.streamLoader()))
{
}

ScriptURLStream::~ScriptURLStream()
{
    // The provider calls back into this object, so it is destroyed while the roots are still set.
    m_provider.reset();
    letGo();
}

void ScriptURLStream::letGo()
{
    m_roots = {nullptr, nullptr, nullptr};
    m_root.reset();
}

void ScriptURLStream::detach()
{
    if (detached())
        return;
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
    // Only the owner slot is cleared here. The first slot still points to the same object, which
    // keeps it from being collected while a notification runs.
    m_roots.owner = nullptr;
    if (!busy())
        letGo();
}

void ScriptURLStream::end()
{
    m_ended = true;
    if (qorex::URLStreamObject* owner = m_roots.owner)
        owner->detachStream();
    // Does nothing if detachStream() has already led to a detach.
    detach();
}

void ScriptURLStream::start()
{
    if (detached() || m_provider->cancelled())
        return;
    Notification running(*this);
    requestDecision(urlText, false);
}

// The answer may come during this call or long after it. The callback therefore holds the player
// and the provider's id instead of this stream, and looks the stream up again; an answer for a
// load that is no longer active is dropped.
void ScriptURLStream::requestDecision(const std::string& url, bool forResponse)
{
    SecurityContext* context = m_roots.context;
    const DomainMatch match = usesExactDomains(context) ? DomainMatch::Exact : DomainMatch::NonExact;
    CorePlayer* player = &m_player;
    const int32_t id = m_provider->id();
    auto check = std::make_unique<CrossDomainRequest>(m_player, context, securityContextURL(context), url, match,
        [player, id, forResponse, url](CrossDomainRequest& request, bool allowed) {
            auto* provider = dynamic_cast<CurlURLStreamProvider*>(player->globals().asyncManager().findActive(id));
            if (auto* stream = provider ? dynamic_cast<ScriptURLStream*>(&provider->callback()) : nullptr)
                stream->decided(allowed, forResponse, request.needsHeaders, url);
        });
    check->requesterRealUrl = securityContextURL(context);
    check->targetLabel = url;
    // decided() gets needsHeaders as it stands when the answer comes, and it picks the error of a
    // refusal: kCannotSendHeaders when set, kCannotLoadData otherwise.
    if (!headerNames.empty()) {
        check->needsHeaders = true;
        check->headerNames = headerNames;
    }
    m_player.checkURLRequestSecurity(std::move(check));
}

void ScriptURLStream::decided(bool allowed, bool forResponse, bool headersRefused, const std::string& url)
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    qorex::URLStreamObject* owner = m_roots.owner;
    if (allowed) {
        // A held buffer means the response's URL was being decided, so the waiting events are
        // released. Otherwise only the answer for the request's URL starts the provider; a late
        // response answer with nothing held has no effect.
        if (owner->buffer() && owner->buffer()->held)
            resume();
        else if (!forResponse)
            m_provider->start();
        return;
    }
    m_ended = true;
    httpStatusStep();
    if (!detached())
        m_roots.owner->dispatchSecurityError(headersRefused ? kCannotSendHeaders : kCannotLoadData,
                                             securityContextURL(m_roots.context), url);
    end();
}

void ScriptURLStream::resume()
{
    qorex::URLStreamBuffer* buffer = m_roots.owner->buffer();
    // Cleared first, so that data arriving from here on reports its own progress. What came during
    // the hold gets one progress event: three chunks of 100 bytes give one event, not three.
    buffer->held = false;
    if (buffer->available() > 0)
        m_roots.owner->dispatchProgress();
    if (!detached() && m_roots.owner->completePending())
        completionStep();
}

void ScriptURLStream::setResponseHeaders(const HttpHeaders&, int32_t) { }

void ScriptURLStream::onOpen(int64_t expectedLength)
{
    if (detached())
        return;
    Notification running(*this);
    // The open event goes out once; a later call only renews the expected length, and reports
    // progress if bytes were already loaded.
    if (!m_opened) {
        m_opened = true;
        m_roots.owner->dispatchOpen();
        if (detached())
            return;
    }
    qorex::URLStreamObject* owner = m_roots.owner;
    const int64_t total = expectedLength < 0 ? 0 : expectedLength;
    owner->setBytesTotal(uint32_t(total));
    if (qorex::URLStreamBuffer* buffer = owner->buffer()) {
        buffer->setExpectedLength(total);
        if (!buffer->held && owner->bytesLoaded() > 0)
            owner->dispatchProgress();
    }
}

bool ScriptURLStream::checkFinalURL(const std::string& url)
{
    if (detached())
        return true;
    Notification running(*this);
    // The request's own query stands for the response's.
    std::string effective = url;
    // A request for "a.bin?x=1" answered from "b.bin?y=2" is judged as "b.bin?x=1". Without a
    // query in the request, the response's URL stays as it is.
    const size_t requestQuery = urlText.find('?');
    if (requestQuery != std::string::npos)
        effective = effective.substr(0, effective.find('?')) + urlText.substr(requestQuery);
    // Only the part between the scheme and the first '!' is judged: "mhtml:a.mht!x" becomes
    // "a.mht". Without a '!' the whole rest is taken.
    if (startsWithNoCase(effective, "mhtml:"))
        effective = effective.substr(6, effective.find('!', 6) == std::string::npos ? std::string::npos : effective.find('!', 6) - 6);
    if (hasParentTraversal(effective, true)) {
        m_player.debuggerNotifyURL(effective, securityContextURL(m_roots.context), 0);
        onError();
        return false;
    }
    // Held before the decision is asked for, because the answer may come within that call. Set
    // afterwards, the hold would have missed its resume() and the load would never complete.
    if (qorex::URLStreamBuffer* buffer = m_roots.owner->buffer())
        buffer->held = true;
    requestDecision(effective, true);
    if (!detached() && m_provider->privileged() && m_provider->httpStatus() > 0) {
        qorex::OxmCore* core = m_roots.owner->core();
        const std::string& finalURL = m_provider->finalURL();
        const HttpHeaders* headers = m_provider->responseHeaders();
        const std::string headerText = headers ? headers->text() : std::string();
        qorex::String* finalText = core->strings().newStringUTF8(finalURL.data(), int32_t(finalURL.size()));
        qorex::String* stream = core->strings().newStringUTF8(urlText.data(), int32_t(urlText.size()));
        callDispatchHttpStatusEvent(m_roots.owner, m_provider->httpStatus(), isRedirected(stream, finalText), finalText,
                                    core->strings().newStringUTF8(headerText.data(), int32_t(headerText.size())));
    }
    // A refusal within this call has gone through end(), which cancels the provider, so the result
    // is then false.
    return !m_provider->cancelled();
}

void ScriptURLStream::onData(const uint8_t* bytes, size_t length)
{
    if (detached() || length == 0)
        return;
    Notification running(*this);
    qorex::URLStreamObject* owner = m_roots.owner;
    qorex::URLStreamBuffer* buffer = owner->buffer();
    if (!buffer)
        return;
    if (!buffer->append(bytes, length)) {
        // The bytes could not be kept: the load goes on without them.
        owner->dispatchIOError(std::string());
        if (detached())
            return;
    }
    // Counted even when the append failed: the loaded figure follows what arrived, not what the
    // buffer holds.
    owner->addLoaded(length);
    if (!buffer->held)
        owner->dispatchProgress();
}

void ScriptURLStream::onComplete()
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    // The unread bytes are drained before the completion, so its handler finds none of them. If
    // the buffer is held, a later resume() sees nothing available and skips the progress event.
    if (discardsBytes) {
        if (qorex::URLStreamBuffer* buffer = m_roots.owner->buffer()) {
            std::vector<uint8_t> drop(buffer->available());
            if (!drop.empty())
                buffer->read(drop.data(), uint32_t(drop.size()));
        }
    }
    completionStep();
}

// Runs from onComplete(), and again from resume() if the buffer was held the first time. The
// pending flag is what tells resume() that the load has finished.
void ScriptURLStream::completionStep()
{
    qorex::URLStreamObject* owner = m_roots.owner;
    owner->setCompletePending(true);
    qorex::URLStreamBuffer* buffer = owner->buffer();
    if (!buffer) {
        end();
        return;
    }
    // While a response URL is being decided, "complete" waits for the resume.
    if (buffer->held)
        return;
    // Set only once nothing is held: decided() ignores answers after m_ended, so an earlier
    // setting would leave a held completion waiting for good.
    m_ended = true;
    httpStatusStep();
    if (!detached())
        m_roots.owner->dispatchComplete();
    end();
}

void ScriptURLStream::onError()
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    m_ended = true;
    // A player that is closing or whose content was aborted gets no events, but the stream is
    // still taken apart below.
    if (!m_player.isClosing() && !m_player.contentAborted()) {
        httpStatusStep();
        if (!detached())
            m_roots.owner->dispatchIOError(urlText);
    }
    end();
}

void ScriptURLStream::onSecurityMessage(const std::string& text)
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    m_ended = true;
    httpStatusStep();
    if (!detached())
        m_roots.owner->dispatchSecurityError(kCannotSendHeaders, securityContextURL(m_roots.context), text);
    end();
}

void ScriptURLStream::httpStatusStep()
{
    if (detached())
        return;
    // The final URL is empty until the provider has one; the request's URL then stands in for it.
    const std::string& finalURL = m_provider->finalURL();
    m_roots.owner->dispatchHttpStatus(m_provider->httpStatus(), urlText, finalURL.empty() ? urlText : finalURL);
}

} // namespace coreplayer
