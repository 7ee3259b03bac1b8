#pragma once
// A Loader's load of a web URL over the player's URL stream provider: the
// provider's reports feed the Loader's content player through its stream
// movie (open, the expected total, each block with its progress, the end
// as success or failure), and the stream keeps the status and the URL of
// the last response for the Loader's "httpStatus".
//
// A request that would send custom headers, or a body the multipart check
// flags, starts only once the cross-domain rules allow the caller to send
// it there; refused, the Loader fails with its security error and nothing
// is sent. Every response URL is checked (a ".." segment refuses it) and
// becomes the content's URL.
//
// The stream roots its Loader and the caller's security context while the
// load runs (ScriptStreamCallback).

#include "net/script/requests/ScriptStreamCallback.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

class LoaderObject;
class ScriptPlayerStream;

class LoaderURLStream final : public ScriptStreamCallback {
public:
    LoaderURLStream(CorePlayer& player, LoaderObject& owner, SecurityContext* context, ScriptPlayerStream& movie);

    // The URL as resolved for the caller, and what its request sends.
    std::string urlText;
    std::vector<std::string> headerNames;
    bool uploadChecked = false;

    // checkPolicyFile: asks the cross-domain rules (the target's policy
    // file) whether the caller may read the content; the answer becomes the
    // Loader's policy state and then the stream waits in the player's queue,
    // whatever the answer.
    void queueAfterPolicyFile();

    // The status of the last response (-1 before any) and its URL ("" before any).
    int32_t httpStatus() const { return m_status; }
    const std::string& responseURL() const { return m_responseURL; }

    // ---- URLStreamProvider::Callback ----
    void start() override;
    void setResponseHeaders(const HttpHeaders& headers, int32_t status) override;
    void onOpen(int64_t expectedLength) override;
    bool checkFinalURL(const std::string& url) override;
    void onData(const uint8_t* bytes, size_t length) override;
    void onComplete() override;
    void onError() override;
    void onSecurityMessage(const std::string& text) override;

private:
    LoaderObject* loader() const;
    void decided(bool allowed, bool headersAsked);
    void policyDecided(bool allowed);
    int32_t contentVersion() const;

    ScriptPlayerStream& m_movie;
    int32_t m_status = -1;
    std::string m_responseURL;
    int64_t m_loaded = 0;
    int64_t m_total = 0;
    bool m_ended = false;
};

} // namespace coreplayer
