/*
 * Carries a load from request to end, turning each provider callback into a call on the stream
 * movie or the Loader. Headers or a flagged upload pass through a cross-domain decision before the
 * provider starts; otherwise start() starts it at once. Callbacks that touch the movie or Loader
 * first return if the stream is detached, then hold a Notification while they call out. m_ended is
 * shared by the refusal, completion and error paths, so the first of them to run decides the
 * outcome and later ones do nothing.
 */
#include "player/loading/script/LoaderURLStream.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/loading/script/LoaderNatives.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/streams/ScriptPlayerStream.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

LoaderURLStream::LoaderURLStream(CorePlayer& player, LoaderObject& owner, SecurityContext* context, ScriptPlayerStream& movie)
    : ScriptStreamCallback(player, owner, context)
    , m_movie(movie)
{
}

LoaderObject* LoaderURLStream::loader() const { return static_cast<LoaderObject*>(owner()); }

int32_t LoaderURLStream::contentVersion() const { return contentVersionOf(m_player); }

void LoaderURLStream::start()
{
    if (detached() || provider().cancelled())
        return;
    Notification running(*this);
    if (headerNames.empty() && !uploadChecked) {
        provider().start();
        return;
    }
    // Custom headers ask for the headers alone: whether the caller may read
    // the data is the policy state's question (asked once, at the load),
    // unless the body itself needs the target's consent.
    requestCrossDomainDecision(
        urlText, headerNames,
        [](ScriptStreamCallback& self, bool allowed, bool headersAsked) {
            static_cast<LoaderURLStream&>(self).decided(allowed, headersAsked);
        },
        !uploadChecked);
}

// The load may have been detached, ended or cancelled by the time the answer arrives, so all three
// are tested again. The upload error takes precedence: with uploadChecked set and headers asked
// for as well, the Loader gets kCannotUpload, not kCannotSendHeaders.
void LoaderURLStream::decided(bool allowed, bool headersAsked)
{
    if (detached() || m_ended || provider().cancelled())
        return;
    Notification running(*this);
    if (allowed) {
        provider().start();
        return;
    }
    m_ended = true;
    const int32_t id = uploadChecked ? kCannotUpload : headersAsked ? kCannotSendHeaders : kCannotLoadData;
    loader()->refuseRequest(id, securityContextURL(context()), urlText);
}

void LoaderURLStream::queueAfterPolicyFile()
{
    requestCrossDomainDecision(urlText, {}, [](ScriptStreamCallback& self, bool allowed, bool) {
        static_cast<LoaderURLStream&>(self).policyDecided(allowed);
    });
}

// A refusal is only recorded as the policy state here; m_ended stays false and the stream is
// queued either way. The state is set before queueing, so it is in place when the provider gets
// its turn.
void LoaderURLStream::policyDecided(bool allowed)
{
    if (detached() || m_ended || provider().cancelled())
        return;
    Notification running(*this);
    loader()->setPolicyState(allowed ? PolicyState::Granted : PolicyState::Refused);
    requestsOf(m_player).enqueueProviderStream(&provider());
}

void LoaderURLStream::setResponseHeaders(const HttpHeaders&, int32_t status)
{
    if (!provider().cancelled())
        m_status = status;
}

void LoaderURLStream::onOpen(int64_t expectedLength)
{
    if (detached() || provider().cancelled())
        return;
    Notification running(*this);
    // A security context the movie already has is kept; the caller's is only filled in when there
    // is none.
    if (!m_movie.securityContext())
        m_movie.setSecurityContext(context());
    m_movie.parseHeader();
    // Parsing the header can detach this stream, so the test is repeated before the movie is
    // touched again.
    if (detached())
        return;
    // A negative length means the size is not known and is reported as a total of 0.
    m_total = expectedLength < 0 ? 0 : expectedLength;
    m_movie.progress(m_loaded, m_total, true);
}

bool LoaderURLStream::checkFinalURL(const std::string& url)
{
    // True here only means no objection: a detached or cancelled stream leaves the URL and policy
    // untouched.
    if (detached() || provider().cancelled())
        return true;
    Notification running(*this);
    const std::optional<std::string> accepted = acceptedResponseURL(url, urlText);
    if (!accepted) {
        onError();
        return false;
    }
    const std::string& effective = *accepted;
    m_responseURL = effective;
    m_movie.movie().setUrl(effective);
    loader()->decidePolicyAgainFor(effective);
    // Deciding the policy again can cancel the provider, so the flag is read afresh rather than
    // assumed from the entry test.
    return !provider().cancelled();
}

void LoaderURLStream::onData(const uint8_t* bytes, size_t length)
{
    if (detached() || provider().cancelled() || length == 0 || isContentAborted(m_player))
        return;
    Notification running(*this);
    // Counted before the block is parsed, so the progress report that follows includes it: blocks
    // of 100 and 50 bytes report 100, then 150.
    m_loaded += int64_t(length);
    m_movie.streamData(bytes, length);
    if (!detached())
        m_movie.progress(m_loaded, m_total, true);
}

void LoaderURLStream::onComplete()
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    // Set before the call out, so an end or error raised from within complete() returns at once.
    m_ended = true;
    m_movie.complete(contentVersion());
}

void LoaderURLStream::onError()
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    // Marked ended even when the player is closing or the content aborted; the failure is then
    // dropped without a report.
    m_ended = true;
    if (isPlayerClosing(m_player) || isContentAborted(m_player))
        return;
    // The content player reports 2036 once the response had opened, else 2035.
    m_movie.failed(contentVersion());
}

void LoaderURLStream::onSecurityMessage(const std::string& text)
{
    // A redirect that would take the request's custom headers to an origin
    // that does not allow them.
    if (detached() || m_ended)
        return;
    Notification running(*this);
    m_ended = true;
    loader()->refuseRequest(kCannotSendHeaders, securityContextURL(context()), text);
}

} // namespace coreplayer
