#pragma once
// One queued URL request of a player: what a script asked to fetch or
// open, with its target, body, headers and kind bits, the object that
// receives the result and the context of the requesting content.

#include "player/core/streams/URLRequestParties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class PlayerSecurity;
class SecurityContext;
class URLRequestCaller;
class URLRequestObject;

// Kind bits of URLRequest::flags.
namespace URLRequestFlags {
constexpr uint32_t kLoadIntoPlayer = 0x20;     // a movie or variables, not a window
constexpr uint32_t kStringTarget = 0x40;       // a non-level target is passed as text
constexpr uint32_t kNeedsPermission = 0x80;    // the target context's cross-domain permission first
constexpr uint32_t kNetConnection = 0x200;
constexpr uint32_t kImportLoad = 0x100;
constexpr uint32_t kDebugInformation = 0x400;   // a movie's debug information (target: the movie)
constexpr uint32_t kDiscardResponse = 0x2000;   // sent for its effect: nobody reads the response
constexpr uint32_t kDataLoadMask = 0x4 | 0x80 | 0x800 | 0x1000 | 0x2000 | 0x4000;
// Whole values: replace a queued request of the same target, or of the
// same object whatever the content version.
constexpr uint32_t kReplaceTarget = 64;
constexpr uint32_t kReplaceObjectA = 2048;
constexpr uint32_t kReplaceObjectB = 4096;
constexpr uint32_t kReplaceObjectC = 0x4000;
}

class URLRequest {
public:
    // Everything empty; 'privileged' from the application's context.
    explicit URLRequest(PlayerSecurity& security);
    virtual ~URLRequest();
    URLRequest(const URLRequest&) = delete;
    URLRequest& operator=(const URLRequest&) = delete;

    void releaseListener() { listener.reset(); }
    void setScriptObject(URLRequestObject* object);
    URLRequestObject* scriptObject() const { return m_scriptObject; }
    bool hasTarget() const { return m_hasTarget; }
    const std::string& target() const { return m_target; }
    void setTarget(std::string target)
    {
        m_target = std::move(target);
        m_hasTarget = true;
    }
    void clearTarget()
    {
        m_target.clear();
        m_hasTarget = false;
    }
    bool hasPostData() const { return m_hasPostData; }
    const std::vector<uint8_t>& postData() const { return m_postData; }
    void setPostData(const uint8_t* data, size_t length)
    {
        m_postData.assign(data, data + length);
        m_hasPostData = true;
    }
    bool hasHeaders() const { return m_hasHeaders; }
    const std::string& headers() const { return m_headers; }
    void setHeaders(std::string headers)
    {
        m_headers = std::move(headers);
        m_hasHeaders = true;
    }
    void clearHeaders()
    {
        m_headers.clear();
        m_hasHeaders = false;
    }

    URLRequest* next = nullptr;
    std::string url;                 // as the script gave it; empty: none
    uint32_t flags = 0;
    URLRequestCaller* caller = nullptr;
    std::unique_ptr<URLRequestListener> listener;
    std::unique_ptr<URLRequestFetch> fetch;
    SecurityContext* securityContext = nullptr;
    void* streamExtra = nullptr;
    bool userInitiated = false;
    bool privileged = false;
    SecurityContext* contextOverride = nullptr;
    bool keepAlive = false;

private:
    std::string m_target;
    bool m_hasTarget = false;
    std::vector<uint8_t> m_postData;
    bool m_hasPostData = false;
    std::string m_headers;
    bool m_hasHeaders = false;
    URLRequestObject* m_scriptObject = nullptr;
};

} // namespace coreplayer
