#pragma once
// The decisions behind one web view: which navigations proceed, when the
// location events are raised, when loading is complete, and the string
// content replayed on history navigations. It holds no platform object; the
// web view calls it at the points where a navigation starts, a load starts,
// finishes or fails, and it answers through its parent. Main thread only.
//
// There is no one to ask about an untrusted server certificate: a
// certificate failure is answered "do not trust" and ends the load with the
// platform's description, and no host is ever trusted.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace coreplayer {

// The URL schemes the loader knows, compared without case over the text
// before the first ':' (at most 31 characters). Only the first six load.
enum class WebViewScheme : int8_t {
    Unknown = -1, Http, Https, File, Data, Javascript, About, Tel, Sms, App, AppStorage,
};
WebViewScheme webViewScheme(std::string_view url);
// Http to About, or an absolute file-system path (which counts as File).
bool isLoadableWebViewURL(std::string_view url);
WebViewScheme loadableWebViewScheme(std::string_view url);   // Unknown when not loadable

// Both cut at their first '#' and compared without case.
bool isSameWebDocument(std::string_view lastRequested, std::string_view url);

enum class WebNavigationType : int8_t {
    LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = 5,
};

// What the controller asks of the web view it decides for.
class WebNavigationParent {
public:
    virtual ~WebNavigationParent() = default;
    virtual bool programmaticNavigation() const = 0;
    virtual void clearProgrammaticNavigation() = 0;
    virtual bool pendingStringContent() const = 0;
    // Answers whether a listener prevented the navigation.
    virtual bool raiseLocationChanging(const std::string& url) = 0;
    virtual void raiseLocationChange() = 0;
    virtual void raiseLoadError(const std::string& description) = 0;
    virtual void raiseProtocolError(const std::string& url) = 0;
    virtual void finishLoading() = 0;
    virtual void replayStringContent(const std::string& baseURL, const std::string& text, const std::string& mimeType) = 0;
};

struct WebLoadFailure {
    enum class Kind : int8_t { Cancelled, Certificate, Other };
    Kind kind = Kind::Other;
    int32_t code = 0;
    std::string description;
};

class WebNavigationController {
public:
    explicit WebNavigationController(WebNavigationParent& parent) : m_parent(&parent) { }

    // Whether the web view may load 'url' (a top-level request).
    // 'webViewURL' is the web view's URL at that moment.
    bool shouldStartLoad(const std::string& url, WebNavigationType type, const std::string& webViewURL);
    void didStartLoad(const std::string& webViewURL);
    void didFinishLoad(const std::string& webViewURL);
    void didFailLoad(const std::string& failingURL, const WebLoadFailure& failure);

    // ---- What the web view reads and sets (inert while tearing down) ----
    std::string lastRequestedURL() const { return m_tearDown ? std::string() : m_lastRequestedURL; }
    void setLastRequestedURL(const std::string& url);
    const std::string& webViewLocation() const { return m_webViewLocation; }
    bool locationChangeDispatched() const { return m_locationChangeDispatched; }
    void resetRequestsFinishedCount();
    // A programmatic navigation (load, reload, history) begins: the web
    // view's location is forgotten, so its first load reports a change
    // even when it shows the same URL again.
    void forgetWebViewLocation();
    int32_t requestCount() const { return m_requestCount; }
    // Registers the text under the base URL unless one is registered already.
    void addString(const std::string& baseURL, const std::string& text, const std::string& mimeType);
    // The registered text or MIME type; null while tearing down or unregistered.
    const std::string* contentForBaseURL(const std::string& baseURL) const;
    const std::string* mimeTypeForBaseURL(const std::string& baseURL) const;
    size_t trustedHostCount() const { return 0; }

    bool tearDown() const { return m_tearDown; }
    void setTearDown(bool on) { m_tearDown = on; }

private:
    void checkWebViewLocationChange(const std::string& webViewURL);

    WebNavigationParent* m_parent;
    std::string m_lastRequestedURL;
    struct Content {
        std::string text;
        std::string mimeType;
    };
    std::map<std::string, Content> m_contentByBaseURL;
    std::string m_webViewLocation;
    bool m_tearDown = false;
    bool m_locationChangeDispatched = false;
    int32_t m_requestCount = 0;
};

} // namespace coreplayer
