/*
 * Decides for one web view which top-level URLs may load, and keeps the state from which location
 * changes and the end of loading are reported. shouldStartLoad is the gate: it replays string
 * content, refuses schemes that do not load, and asks listeners through the parent. The load
 * callbacks then compare the view's URL with the last one reported and count requests that are
 * still open. Calls to the parent can end in teardown, so m_tearDown is read again after some of
 * them.
 */
#include "services/webview/NavigationController.h"

#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

// The order must match WebViewScheme, because webViewScheme casts the index found here to the
// enum: "https" is at 1, which is Https.
constexpr std::string_view kSchemes[] = {"http", "https", "file", "data", "javascript", "about", "tel", "sms", "app", "app-storage"};
constexpr size_t kMaxSchemeLength = 31;
// Counts from the front of the table: indexes 0 to 5 (http to about) load, while tel at 6 and what
// follows do not.
constexpr int kLoadableSchemes = 6;

std::string_view beforeFragment(std::string_view url)
{
    const size_t hash = url.find('#');
    return hash == std::string_view::npos ? url : url.substr(0, hash);
}

} // namespace

WebViewScheme webViewScheme(std::string_view url)
{
    const size_t colon = url.find(':');
    // A colon at index 31 still counts, one at 32 does not. Text without a colon, such as a bare
    // path, has no scheme.
    if (colon == std::string_view::npos || colon > kMaxSchemeLength)
        return WebViewScheme::Unknown;
    const std::string_view scheme = url.substr(0, colon);
    for (size_t i = 0; i < std::size(kSchemes); ++i)
        if (equalsNoCase(scheme, kSchemes[i]))
            return WebViewScheme(i);
    return WebViewScheme::Unknown;
}

WebViewScheme loadableWebViewScheme(std::string_view url)
{
    if (!url.empty() && url[0] == '/')
        return WebViewScheme::File;
    const WebViewScheme scheme = webViewScheme(url);
    // Unknown is -1, so the lower bound keeps it out of the loadable range.
    return int(scheme) >= 0 && int(scheme) < kLoadableSchemes ? scheme : WebViewScheme::Unknown;
}

bool isLoadableWebViewURL(std::string_view url) { return loadableWebViewScheme(url) != WebViewScheme::Unknown; }

bool isSameWebDocument(std::string_view lastRequested, std::string_view url)
{
    // "page#a" and "page#b" both cut to "page" and match; a move between them is a move within one
    // document.
    return equalsNoCase(beforeFragment(lastRequested), beforeFragment(url));
}

bool WebNavigationController::shouldStartLoad(const std::string& url, WebNavigationType type, const std::string& webViewURL)
{
    if (m_tearDown)
        return false;
    // A new top-level navigation: what the last one dispatched is over. (No
    // certificate question is ever shown and no host trusted.)
    if (m_requestCount == 0)
        m_locationChangeDispatched = false;
    if (type == WebNavigationType::BackForward || type == WebNavigationType::Reload) {
        auto registered = m_contentByBaseURL.find(url);
        if (registered != m_contentByBaseURL.end()) {
            // A copy, so that the strings handed over do not depend on the map while the parent
            // runs.
            const Content content = registered->second;
            m_parent->replayStringContent(url, content.text, content.mimeType);
            // The replay takes the place of the load, so the view's own request is refused. The
            // last requested URL is left unchanged.
            return false;
        }
    }
    // Must be worked out before m_lastRequestedURL is overwritten below, or each URL would match
    // itself. URLs with the file scheme are excluded, so going to the same file again still asks
    // the listeners.
    const bool sameDocument = !url.empty() && !m_lastRequestedURL.empty()
        && webViewScheme(url) != WebViewScheme::File && isSameWebDocument(m_lastRequestedURL, url);
    if (!m_parent->pendingStringContent())
        m_lastRequestedURL = url;
    if (!isLoadableWebViewURL(url)) {
        m_parent->raiseProtocolError(url);
        return false;
    }
    // The flag covers one navigation: it is cleared here, and that navigation proceeds without a
    // locationChanging event. The scheme check above still applies to it.
    if (m_parent->programmaticNavigation()) {
        m_parent->clearProgrammaticNavigation();
        return true;
    }
    if (sameDocument)
        return true;
    const bool prevented = m_parent->raiseLocationChanging(url);
    if (m_tearDown)
        return false;   // a listener disposed of the view
    if (prevented) {
        // Forgets the refused URL. Otherwise a second try would look like a move within the same
        // document and pass without asking the listeners.
        m_lastRequestedURL.clear();
        return false;
    }
    checkWebViewLocationChange(webViewURL);
    return true;
}

void WebNavigationController::checkWebViewLocationChange(const std::string& webViewURL)
{
    // The whole URL is compared, fragment included, so going from "page#a" to "page#b" does report
    // a change.
    if (webViewURL.empty() || equalsNoCase(webViewURL, m_webViewLocation))
        return;
    // Stored before the parent is told, so a nested call with the same URL returns early instead
    // of raising the event twice.
    m_webViewLocation = webViewURL;
    m_locationChangeDispatched = true;
    m_parent->raiseLocationChange();
}

void WebNavigationController::didStartLoad(const std::string& webViewURL)
{
    if (m_tearDown)
        return;
    checkWebViewLocationChange(webViewURL);
    if (!m_tearDown)
        ++m_requestCount;
}

void WebNavigationController::didFinishLoad(const std::string& webViewURL)
{
    if (m_tearDown)
        return;
    checkWebViewLocationChange(webViewURL);
    // Reporting the location change may have torn the view down, and then neither the count nor
    // the parent may be touched.
    if (m_tearDown)
        return;
    // With two loads started, the first finish takes the count from 2 to 1 and stays quiet; the
    // second reaches 0 and completes. A finish without a start gives -1, which is reset to 0 and
    // completes as well.
    if (--m_requestCount <= 0) {
        m_requestCount = 0;
        m_parent->finishLoading();
    }
}

void WebNavigationController::didFailLoad(const std::string& failingURL, const WebLoadFailure& failure)
{
    if (m_tearDown)
        return;
    // A cancelled load is reported just when it is the URL last requested. One given up in favour
    // of a newer URL no longer matches and is dropped, leaving the count alone.
    const bool relevant = equalsNoCase(failingURL, m_lastRequestedURL) || failure.kind != WebLoadFailure::Kind::Cancelled;
    if (!relevant)
        return;
    if (m_requestCount > 0)
        --m_requestCount;
    // A certificate failure has no one to ask: it is not trusted, and the
    // load ends as any other failure does.
    m_parent->raiseLoadError(failure.description);
}

void WebNavigationController::setLastRequestedURL(const std::string& url)
{
    if (!m_tearDown)
        m_lastRequestedURL = url;
}

void WebNavigationController::resetRequestsFinishedCount()
{
    if (!m_tearDown)
        m_requestCount = 0;
}

void WebNavigationController::forgetWebViewLocation()
{
    if (!m_tearDown)
        m_webViewLocation.clear();
}

void WebNavigationController::addString(const std::string& baseURL, const std::string& text, const std::string& mimeType)
{
    m_contentByBaseURL.try_emplace(baseURL, Content {text, mimeType});
}

const std::string* WebNavigationController::contentForBaseURL(const std::string& baseURL) const
{
    if (m_tearDown)
        return nullptr;
    auto found = m_contentByBaseURL.find(baseURL);
    // Points into the map's own entry. Adding other entries to a std::map does not move it, so the
    // pointer lasts as long as the entry does.
    return found == m_contentByBaseURL.end() ? nullptr : &found->second.text;
}

const std::string* WebNavigationController::mimeTypeForBaseURL(const std::string& baseURL) const
{
    if (m_tearDown)
        return nullptr;
    auto found = m_contentByBaseURL.find(baseURL);
    return found == m_contentByBaseURL.end() ? nullptr : &found->second.mimeType;
}

} // namespace coreplayer
