#pragma once
// The provider side of one URLStream load: the callback of its
// CurlURLStreamProvider, which turns the provider's reports into the
// stream's events and decides, with the player's cross-domain rules, the
// URL before the transfer starts and every URL a response comes from.
//
// While a response URL is being decided the buffer is held: its bytes are
// hidden, "progress" waits and a completion is kept pending until the
// decision resumes delivery (or refuses it with "securityError"). The
// httpStatus step (the request's responseURL becomes the final URL, then
// "httpStatus") runs before each ending event.
//
// The stream roots its owner and the caller's security context until it
// is detached and no notification of it is running (ScriptStreamCallback).

#include "net/script/requests/ScriptStreamCallback.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorex {
class URLStreamObject;
}

namespace coreplayer {

class ScriptURLStream final : public ScriptStreamCallback {
public:
    ScriptURLStream(CorePlayer& player, qorex::URLStreamObject& owner, SecurityContext* context);

    // The URL the stream loads, as resolved for the caller.
    std::string urlText;
    // The names of the request's custom headers (those after the content type line).
    std::vector<std::string> headerNames;
    // Bytes of a load named by a digest are read out and dropped at its end.
    bool discardsBytes = false;

    // ---- URLStreamProvider::Callback ----
    // Called by the loader queue's drain: the cross-domain decision for the
    // URL, then the transfer.
    void start() override;
    void setResponseHeaders(const HttpHeaders& headers, int32_t status) override;
    void onOpen(int64_t expectedLength) override;
    bool checkFinalURL(const std::string& url) override;
    void onData(const uint8_t* bytes, size_t length) override;
    void onComplete() override;
    void onError() override;
    void onSecurityMessage(const std::string& text) override;

private:
    qorex::URLStreamObject* stream() const;
    // Asks the player whether the caller may read 'url' (custom headers
    // included); the answer reaches decided() unless the stream has gone.
    void requestDecision(const std::string& url, bool forResponse);
    void decided(bool allowed, bool forResponse, bool headersRefused, const std::string& url);
    void resume();
    void completionStep();
    void httpStatusStep();
    // The load has ended: the owner forgets the stream.
    void end();

    bool m_opened = false;
    bool m_ended = false;
};

} // namespace coreplayer
