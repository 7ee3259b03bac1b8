#include "net/script/requests/ScriptURLStream.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "net/script/requests/URLStreamNatives.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/SecurityContext.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/caller/CallerContext.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cctype>
#include <vector>

namespace coreplayer {

ScriptURLStream::ScriptURLStream(CorePlayer& player, qorex::URLStreamObject& owner, SecurityContext* context)
    : ScriptStreamCallback(player, owner, context)
{
}

qorex::URLStreamObject* ScriptURLStream::stream() const { return static_cast<qorex::URLStreamObject*>(owner()); }

void ScriptURLStream::end()
{
    m_ended = true;
    if (qorex::URLStreamObject* owner = stream())
        owner->detachStream();
    detach();
}

void ScriptURLStream::start()
{
    if (detached() || provider().cancelled())
        return;
    Notification running(*this);
    requestDecision(urlText, false);
}

void ScriptURLStream::requestDecision(const std::string& url, bool forResponse)
{
    requestCrossDomainDecision(url, headerNames, [forResponse, url](ScriptStreamCallback& self, bool allowed, bool headersAsked) {
        static_cast<ScriptURLStream&>(self).decided(allowed, forResponse, headersAsked, url);
    });
}

void ScriptURLStream::decided(bool allowed, bool forResponse, bool headersRefused, const std::string& url)
{
    if (detached() || m_ended || isPlayerClosing(m_player))
        return;
    Notification running(*this);
    qorex::URLStreamObject* owner = stream();
    if (allowed) {
        if (owner->buffer() && owner->buffer()->held)
            resume();
        else if (!forResponse)
            provider().start();
        return;
    }
    m_ended = true;
    httpStatusStep();
    if (!detached())
        stream()->dispatchSecurityError(headersRefused ? kCannotSendHeaders : kCannotLoadData,
                                             securityContextURL(context()), url);
    end();
}

void ScriptURLStream::resume()
{
    qorex::URLStreamBuffer* buffer = stream()->buffer();
    buffer->held = false;
    if (buffer->available() > 0)
        stream()->dispatchProgress();
    if (!detached() && stream()->completePending())
        completionStep();
}

void ScriptURLStream::setResponseHeaders(const HttpHeaders&, int32_t) { }

void ScriptURLStream::onOpen(int64_t expectedLength)
{
    if (detached())
        return;
    Notification running(*this);
    if (!m_opened) {
        m_opened = true;
        stream()->dispatchOpen();
        if (detached())
            return;
    }
    qorex::URLStreamObject* owner = stream();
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
    const std::optional<std::string> accepted = acceptedResponseURL(url, urlText);
    if (!accepted) {
        onError();
        return false;
    }
    const std::string& effective = *accepted;
    if (qorex::URLStreamBuffer* buffer = stream()->buffer())
        buffer->held = true;
    requestDecision(effective, true);
    if (!detached() && provider().privileged() && provider().httpStatus() > 0) {
        qorex::OxmCore* core = stream()->core();
        const std::string& finalURL = provider().finalURL();
        const HttpHeaders* headers = provider().responseHeaders();
        const std::string headerText = headers ? headers->text() : std::string();
        qorex::String* finalText = core->strings().newStringUTF8(finalURL.data(), int32_t(finalURL.size()));
        qorex::String* streamText = core->strings().newStringUTF8(urlText.data(), int32_t(urlText.size()));
        callDispatchHttpStatusEvent(stream(), provider().httpStatus(), isRedirected(streamText, finalText), finalText,
                                    core->strings().newStringUTF8(headerText.data(), int32_t(headerText.size())));
    }
    return !provider().cancelled();
}

void ScriptURLStream::onData(const uint8_t* bytes, size_t length)
{
    if (detached() || length == 0)
        return;
    Notification running(*this);
    qorex::URLStreamObject* owner = stream();
    qorex::URLStreamBuffer* buffer = owner->buffer();
    if (!buffer)
        return;
    // A body kept in memory stops at the player's limit: the transfer is
    // stopped and the load ends with the stream's error.
    if (buffer->passesLimit(length)) {
        provider().cancelTransfer();
        onError();
        return;
    }
    if (!buffer->append(bytes, length)) {
        // The bytes could not be kept: the load goes on without them.
        owner->dispatchIOError(std::string());
        if (detached())
            return;
    }
    owner->addLoaded(length);
    if (!buffer->held)
        owner->dispatchProgress();
}

void ScriptURLStream::onComplete()
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    if (discardsBytes) {
        if (qorex::URLStreamBuffer* buffer = stream()->buffer()) {
            std::vector<uint8_t> drop(buffer->available());
            if (!drop.empty())
                buffer->read(drop.data(), uint32_t(drop.size()));
        }
    }
    completionStep();
}

void ScriptURLStream::completionStep()
{
    qorex::URLStreamObject* owner = stream();
    owner->setCompletePending(true);
    qorex::URLStreamBuffer* buffer = owner->buffer();
    if (!buffer) {
        end();
        return;
    }
    // While a response URL is being decided, "complete" waits for the resume.
    if (buffer->held)
        return;
    m_ended = true;
    httpStatusStep();
    if (!detached())
        stream()->dispatchComplete();
    end();
}

void ScriptURLStream::onError()
{
    if (detached() || m_ended)
        return;
    Notification running(*this);
    m_ended = true;
    if (!isPlayerClosing(m_player) && !isContentAborted(m_player)) {
        httpStatusStep();
        if (!detached())
            stream()->dispatchIOError(urlText);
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
        stream()->dispatchSecurityError(kCannotSendHeaders, securityContextURL(context()), text);
    end();
}

void ScriptURLStream::httpStatusStep()
{
    if (detached())
        return;
    const std::string& finalURL = provider().finalURL();
    stream()->dispatchHttpStatus(provider().httpStatus(), urlText, finalURL.empty() ? urlText : finalURL);
}

} // namespace coreplayer
