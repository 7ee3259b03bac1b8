#pragma once
// The transfer side of one URL load. A provider holds the request (URL,
// method, body, header text, options), decides what the platform transfer
// may not decide for itself (the method and body, the status rules, the
// redirect rule, the final-URL check), and reports to the object that
// wants the bytes through its Callback. Script objects that load a URL (a
// URL loader, a sound, a policy-file fetch) implement Callback and own a
// provider; the transfer itself is the concrete provider's
// (CurlURLStreamProvider).
//
// Order of reports for one request: for each response onOpen (when the
// status rules allow), setResponseHeaders and checkFinalURL; onData for
// each block; then exactly one of onComplete or onError. The provider is an
// asynchronous object of its player: cancelled, every later report is a
// no-op. Main thread only.

#include "player/core/async/ASyncManager.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/streams/URLStreamRequest.h"
#include "player/core/url/UrlResolution.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer {

class SecurityContext;
class StreamHost;

class URLStreamProvider : public ASyncObject {
public:
    // What the provider reports to the object that owns the load. The
    // target-side operations have "no target" defaults for callers that
    // receive the bytes themselves.
    class Callback {
    public:
        // The owner deletes itself (and with it the provider).
        virtual void release() { }
        virtual void start() { }
        virtual void createTarget() { }
        virtual void onSecurityMessage(const std::string& text) { (void)text; }
        virtual void* getTarget() { return nullptr; }
        virtual bool isLevelZeroLoad() { return false; }
        virtual bool mayStart() { return true; }
        virtual void setResponseHeaders(const HttpHeaders& headers, int32_t status) = 0;
        virtual void onOpen(int64_t expectedLength) = 0;
        // False stops the load (the callback has reported the error itself
        // or leaves it to the provider, see URLStreamProvider::setFinalURL).
        virtual bool checkFinalURL(const std::string& url) { (void)url; return true; }
        virtual void onData(const uint8_t* bytes, size_t length) = 0;
        virtual void onComplete() = 0;
        virtual void onError() = 0;
        virtual void resetTarget() { }
        // What the asynchronous manager tells of the load (its failure,
        // its target), for loads the player owns; null for the rest.
        virtual ASyncStreamCallback* asyncStream() { return nullptr; }
        virtual ~Callback() = default;
    };

    // Registered with the player's asynchronous objects until destroyed.
    URLStreamProvider(StreamHost& host, Callback& callback);
    ~URLStreamProvider() override;

    ASyncStreamCallback* streamCallback() override { return m_callback.asyncStream(); }

    void setRequest(URLStreamRequest request);
    // Drops the request data and resets the callback's target.
    void releaseRequest();

    virtual bool isAvailable() const = 0;
    // Starts the transfer of 'request'; a provider that cannot start
    // reports onError (false).
    virtual bool start() = 0;
    // After a redirect decision: 'follow' starts the transfer of the
    // (replaced) request, otherwise the load ends in onError.
    virtual void restart(bool follow) = 0;
    virtual void cancelTransfer() = 0;
    void notifyError(int32_t code) { reportError(code); }
    virtual void reportError(int32_t code);

    // The response rules, each a report to the callback.
    void setResponseHeaders(const HttpHeaders& headers, int32_t status);
    bool setFinalURL(const std::string& url);
    // "POST" redirected by anything but 307 becomes "GET"; then any method
    // other than "GET" and "HEAD" refuses (false); a redirect that goes
    // ahead drops the body, except a 307 of a "POST".
    bool rewriteMethodForRedirect(int32_t status);
    bool isStatusOK() const;
    // The decisions of Status and delivery: does a response of the current
    // status open the load, do its bytes go to the callback, does the end
    // complete it?
    bool opensResponse() const;
    bool deliversData() const;
    bool completesAtEnd() const;
    // True when the body's Content-Type is multipart and the player objects
    // to the body.
    bool checkPostBody() const;

    // The request as stored.
    const UrlResolution& request() const { return m_request; }
    void setRequestURL(const UrlResolution& url) { m_request = url; }
    const UrlResolution& currentURL() const { return m_currentURL; }
    const std::string& method() const { return m_method; }
    const std::string& postData() const { return m_postData; }
    bool hasPostData() const { return m_hasPostData; }
    const std::string& requestHeaders() const { return m_requestHeaders; }
    const std::string& userAgent() const { return m_userAgent; }
    const std::string& referer() const { return m_referer; }
    uint32_t loadFlags() const { return m_loadFlags; }
    void setLoadFlags(uint32_t flags) { m_loadFlags = flags; }
    uint32_t extraValue() const { return m_extraValue; }
    const UrlStreamSecurity* security() const { return m_security ? &*m_security : nullptr; }
    int32_t securityVersion() const { return m_securityVersion; }
    int32_t httpStatus() const { return m_httpStatus; }
    void setHttpStatus(int32_t status) { m_httpStatus = status; }
    const HttpHeaders* responseHeaders() const { return m_responseHeaders.get(); }
    const std::string& finalURL() const { return m_finalURL; }
    bool manageCookies() const { return m_manageCookies; }
    bool followRedirects() const { return m_followRedirects; }
    bool useCache() const { return m_useCache; }
    bool cacheResponse() const { return m_cacheResponse; }
    double idleTimeoutMs() const { return m_idleTimeoutMs; }
    bool idleTimeoutSet() const { return m_idleTimeoutSet; }
    bool authenticate() const { return m_authenticate; }
    const std::string& authUser() const { return m_authUser; }
    const std::string& authPassword() const { return m_authPassword; }
    bool synchronous() const { return m_synchronous; }
    bool privileged() const { return m_privileged; }
    bool forceContentType() const { return m_forceContentType; }

    // Set by the caller after setRequest: data and headers whatever the status.
    bool deliverErrorBodies = false;

    Callback& callback() const { return m_callback; }
    StreamHost& host() const { return m_host; }

protected:
    StreamHost& m_host;
    Callback& m_callback;

private:
    UrlResolution m_request;
    UrlResolution m_currentURL;
    std::string m_postData;
    bool m_hasPostData = false;
    std::string m_requestHeaders;
    std::string m_method;
    std::string m_userAgent;
    std::string m_referer;
    std::string m_authUser;
    std::string m_authPassword;
    uint32_t m_loadFlags = 0;
    uint32_t m_extraValue = 0;
    bool m_extraFlag = false;
    std::optional<UrlStreamSecurity> m_security;
    int32_t m_securityVersion = 0;
    int32_t m_httpStatus = 0;
    std::unique_ptr<HttpHeaders> m_responseHeaders;
    std::string m_finalURL;
    bool m_manageCookies = true;
    bool m_followRedirects = true;
    bool m_useCache = true;
    bool m_cacheResponse = false;
    double m_idleTimeoutMs = 0;
    bool m_idleTimeoutSet = false;
    bool m_authenticate = true;
    bool m_synchronous = false;
    bool m_privileged = false;
    bool m_forceContentType = false;
};

} // namespace coreplayer
