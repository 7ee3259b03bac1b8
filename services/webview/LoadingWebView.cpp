#include "services/webview/LoadingWebView.h"

#include "base/text/strings/CStringUtils.h"
#include "platform/files/FileURL.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"
#include "services/webview/DocumentTitle.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace coreplayer {

namespace {

constexpr uint32_t kOpaqueWhite = 0xffffffff;
constexpr const char* kProtocolNotSupported = "The protocol is not supported.: ";
constexpr const char* kDataNotLoaded = "This web view does not load data: URLs.";

// The file-system path a file URL or an absolute path names: the text after
// "file:" (and after "//host"), percent escapes decoded, "." and ".."
// segments resolved.
std::string filePathOf(std::string_view url)
{
    std::string_view rest = startsWithNoCase(url, "file:") ? url.substr(5) : url;
    if (rest.substr(0, 2) == "//") {
        const size_t slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const size_t query = rest.find_first_of("?#");
    if (query != std::string_view::npos)
        rest = rest.substr(0, query);
    return std::filesystem::path(platform::percentDecode(rest)).lexically_normal().string();
}

bool isCertificateFailure(int32_t code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

} // namespace

struct LoadingWebView::Step final : NetworkASyncMessageImpl {
    enum class Kind : uint8_t { Started, Loaded, Failed, Loader };

    Step(Kind k, uint64_t g) : NetworkASyncMessageImpl(0), kind(k), generation(g) { }
    void run(ASyncObject* target) override { static_cast<LoadingWebView*>(target)->handle(*this); }

    Kind kind;
    uint64_t generation;
    uint64_t transfer = 0;
    platform::UrlLoadEvent event;
    std::string text;
};

LoadingWebView::LoadingWebView(CorePlayer& player, CoreWebViewClient* client, const platform::UrlLoaderSettings& settings)
    : PlatformWebView(client)
    , ASyncObject(coreplayer::asyncOwnerOf(&player))
    , m_player(player)
    , m_controller(*this)
{
    globalsOf(player).asyncManager().add(this);
    // The loader thread only posts; the step runs on the main thread.
    m_loader = std::make_unique<platform::UrlLoader>(
        [this](uint64_t transfer, platform::UrlLoadEvent event) {
            auto* step = new Step(Step::Kind::Loader, 0);
            step->transfer = transfer;
            step->event = std::move(event);
            postMessage(step);
        },
        settings);
}

LoadingWebView::~LoadingWebView()
{
    // No sink call after this; steps still queued find the object gone.
    m_loader.reset();
    leaveManager();
}

void LoadingWebView::release()
{
    dropClient();
    m_disposed = true;
    stop();
    m_controller.setTearDown(true);
    delete this;
}

void LoadingWebView::post(Step* step) { postMessage(step); }

void LoadingWebView::onPlayerEnd()
{
    stop();
    dropClient();
}

void LoadingWebView::stop()
{
    if (m_transfer)
        m_loader->cancel(m_transfer);
    m_transfer = 0;
    m_loading = false;
    ++m_generation;
    m_programmatic = false;
}

void LoadingWebView::beginProgrammatic(Commit commit, int32_t targetIndex)
{
    stop();
    m_error = false;
    m_controller.resetRequestsFinishedCount();
    m_controller.forgetWebViewLocation();
    m_programmatic = true;
    m_commit = commit;
    m_commitIndex = targetIndex;
}

void LoadingWebView::loadURL(const std::string& url)
{
    if (m_disposed)
        return;
    const WebViewScheme scheme = loadableWebViewScheme(url);
    if (scheme == WebViewScheme::Unknown) {
        m_controller.setLastRequestedURL(url);
        raiseProtocolError(url);
        return;
    }
    beginProgrammatic(Commit::NewEntry, -1);
    m_stringContent = false;
    if (scheme == WebViewScheme::Javascript) {
        // No script engine: the URL evaluates nothing.
        m_programmatic = false;
        return;
    }
    // The file URL navigated to escapes its path again, so that the request
    // decodes it to the same path once more ("%2520" names "%20", not " ").
    navigate(scheme == WebViewScheme::File ? platform::pathToURL(filePathOf(url)) : url, WebNavigationType::Other);
}

void LoadingWebView::loadString(const std::string& text, const std::string& mimeType)
{
    if (m_disposed)
        return;
    beginProgrammatic(Commit::NewEntry, -1);
    m_stringContent = true;
    m_controller.setLastRequestedURL(text);
    const std::string base = newBaseURL();
    m_controller.addString(base, text, mimeType);
    loadContent(base, text);
}

void LoadingWebView::replayStringContent(const std::string& baseURL, const std::string& text, const std::string& mimeType)
{
    // The history call that led here chose where the history moves.
    const Commit commit = m_commit;
    const int32_t index = m_commitIndex;
    beginProgrammatic(commit, index);
    m_stringContent = true;
    m_controller.setLastRequestedURL(text);
    m_controller.addString(baseURL, text, mimeType);
    loadContent(baseURL, text);
}

std::string LoadingWebView::newBaseURL()
{
    // Differs from second to second, and within a second by the count.
    return "http://s" + std::to_string(playerNowMs(m_player) / 1000) + "-" + std::to_string(++m_baseCount) + ".loadstring.invalid/";
}

void LoadingWebView::loadContent(const std::string& baseURL, const std::string& text)
{
    if (!m_controller.shouldStartLoad(baseURL, WebNavigationType::Other, m_currentURL))
        return;
    m_requestURL = baseURL;
    m_loading = true;
    m_incoming.clear();
    post(new Step(Step::Kind::Started, m_generation));
    auto* loaded = new Step(Step::Kind::Loaded, m_generation);
    loaded->text = text;
    post(loaded);
}

void LoadingWebView::navigate(const std::string& url, WebNavigationType type)
{
    if (!m_controller.shouldStartLoad(url, type, m_currentURL))
        return;
    startRequest(url);
}

void LoadingWebView::startRequest(const std::string& url)
{
    m_requestURL = url;
    m_loading = true;
    m_incoming.clear();
    post(new Step(Step::Kind::Started, m_generation));
    switch (loadableWebViewScheme(url)) {
    case WebViewScheme::Http:
    case WebViewScheme::Https:
        startTransfer(url);
        return;
    case WebViewScheme::File: {
        const std::string path = filePathOf(url);
        std::ifstream in(path, std::ios::binary);
        std::string bytes;
        // In pieces up to the cap, so that a small page does not cost a
        // buffer of the largest.
        char piece[64 * 1024];
        while (in && bytes.size() < kMaxDocumentBytes) {
            in.read(piece, std::streamsize(std::min(sizeof piece, size_t(kMaxDocumentBytes) - bytes.size())));
            bytes.append(piece, size_t(in.gcount()));
        }
        if (!in && !in.eof()) {
            auto* failed = new Step(Step::Kind::Failed, m_generation);
            failed->text = path + ": " + std::strerror(errno ? errno : ENOENT);
            post(failed);
            return;
        }
        auto* loaded = new Step(Step::Kind::Loaded, m_generation);
        loaded->text = std::move(bytes);
        post(loaded);
        return;
    }
    case WebViewScheme::Data: {
        auto* failed = new Step(Step::Kind::Failed, m_generation);
        failed->text = kDataNotLoaded;
        post(failed);
        return;
    }
    default:
        post(new Step(Step::Kind::Loaded, m_generation));   // about: an empty document
        return;
    }
}

void LoadingWebView::startTransfer(const std::string& url)
{
    platform::UrlLoadRequest request;
    request.url = url;
    m_transfer = m_loader->start(std::move(request));
}

void LoadingWebView::handle(Step& step)
{
    if (m_disposed)
        return;
    if (step.kind == Step::Kind::Loader) {
        handleLoaderEvent(step.transfer, step.event);
        return;
    }
    if (step.generation != m_generation || !m_loading)
        return;
    switch (step.kind) {
    case Step::Kind::Started:
        m_currentURL = m_requestURL;
        m_controller.didStartLoad(m_currentURL);
        return;
    case Step::Kind::Loaded:
        m_incoming = std::move(step.text);
        m_loading = false;
        m_document = std::move(m_incoming);
        commitHistory();
        m_controller.didFinishLoad(m_currentURL);
        return;
    case Step::Kind::Failed:
        m_loading = false;
        m_controller.didFailLoad(m_requestURL, WebLoadFailure {WebLoadFailure::Kind::Other, 0, step.text});
        return;
    case Step::Kind::Loader:
        return;
    }
}

void LoadingWebView::handleLoaderEvent(uint64_t transfer, platform::UrlLoadEvent& event)
{
    if (transfer != m_transfer || !m_loading)
        return;
    using Kind = platform::UrlLoadEvent::Kind;
    switch (event.kind) {
    case Kind::Response: {
        HttpHeaders headers(event.headers, HttpHeaders::kAsGiven);
        std::string location;
        if (event.status < 300 || event.status > 399 || !headers.getValue("Location", location) || location.empty()) {
            if (!event.url.empty())
                m_currentURL = event.url;
            return;
        }
        // A redirect is a navigation of its own, which listeners may stop.
        m_loader->cancel(m_transfer);
        m_transfer = 0;
        const UrlResolution base(m_requestURL);
        const UrlResolution next(location, &base);
        const std::string target = next.url();
        const uint64_t generation = m_generation;
        const bool proceed = m_controller.shouldStartLoad(target, WebNavigationType::Other, m_currentURL);
        if (m_disposed || generation != m_generation)
            return;   // a listener started something else
        if (!proceed) {
            m_loading = false;
            return;
        }
        const WebViewScheme scheme = loadableWebViewScheme(target);
        if (scheme != WebViewScheme::Http && scheme != WebViewScheme::Https) {
            m_loading = false;
            m_controller.didFailLoad(target, WebLoadFailure {WebLoadFailure::Kind::Other, 0, "A redirect to " + target + " is not followed."});
            return;
        }
        m_requestURL = target;
        m_incoming.clear();
        startTransfer(target);
        return;
    }
    case Kind::Data:
        if (m_incoming.size() < kMaxDocumentBytes)
            m_incoming.append(event.data, 0, kMaxDocumentBytes - m_incoming.size());
        return;
    case Kind::Finish:
        m_transfer = 0;
        m_loading = false;
        m_currentURL = m_requestURL;
        m_document = std::move(m_incoming);
        m_incoming.clear();
        commitHistory();
        m_controller.didFinishLoad(m_currentURL);
        return;
    case Kind::Failure: {
        m_transfer = 0;
        m_loading = false;
        if (event.code == CURLE_URL_MALFORMAT) {
            // A URL the loader cannot read is reported as one it cannot load.
            m_controller.resetRequestsFinishedCount();
            raiseProtocolError(m_requestURL);
            return;
        }
        WebLoadFailure failure;
        failure.kind = isCertificateFailure(event.code) ? WebLoadFailure::Kind::Certificate : WebLoadFailure::Kind::Other;
        failure.code = event.code;
        failure.description = curl_easy_strerror(CURLcode(event.code));
        m_controller.didFailLoad(m_requestURL, failure);
        return;
    }
    }
}

void LoadingWebView::commitHistory()
{
    switch (m_commit) {
    case Commit::NewEntry:
        if (m_historyIndex + 1 < int32_t(m_history.size()))
            m_history.resize(size_t(m_historyIndex + 1));
        m_history.push_back(m_currentURL);
        m_historyIndex = int32_t(m_history.size()) - 1;
        break;
    case Commit::ToIndex:
        if (m_commitIndex >= 0 && m_commitIndex < int32_t(m_history.size()))
            m_historyIndex = m_commitIndex;
        break;
    case Commit::Stay:
        if (m_historyIndex < 0) {
            m_history.push_back(m_currentURL);
            m_historyIndex = 0;
        }
        break;
    }
    m_commit = Commit::Stay;
}

std::optional<std::string> LoadingWebView::location()
{
    if (m_disposed)
        return std::nullopt;
    if (m_stringContent)
        return m_controller.lastRequestedURL();
    const bool hasRequest = !m_requestURL.empty();
    if (!hasRequest && !m_error)
        return std::string("about:blank");
    std::string answer;
    if (!hasRequest || m_error || m_loading) {
        if (m_controller.locationChangeDispatched())
            answer = m_controller.webViewLocation();
        else
            answer = !m_currentURL.empty() ? m_currentURL : m_controller.lastRequestedURL();
    } else {
        answer = m_currentURL;
    }
    if (const std::string* text = m_controller.contentForBaseURL(answer))
        return *text;
    return answer;
}

std::optional<std::string> LoadingWebView::title()
{
    if (m_disposed)
        return std::nullopt;
    if (m_error || m_requestURL.empty() || m_loading)
        return std::string();
    return documentTitle(m_document);
}

bool LoadingWebView::isHistoryBackEnabled() { return !m_disposed && m_historyIndex > 0; }

bool LoadingWebView::isHistoryForwardEnabled()
{
    return !m_disposed && m_historyIndex >= 0 && m_historyIndex + 1 < int32_t(m_history.size());
}

void LoadingWebView::historyBack()
{
    if (!isHistoryBackEnabled())
        return;
    beginProgrammatic(Commit::ToIndex, m_historyIndex - 1);
    navigate(m_history[size_t(m_historyIndex - 1)], WebNavigationType::BackForward);
}

void LoadingWebView::historyForward()
{
    if (!isHistoryForwardEnabled())
        return;
    beginProgrammatic(Commit::ToIndex, m_historyIndex + 1);
    navigate(m_history[size_t(m_historyIndex + 1)], WebNavigationType::BackForward);
}

void LoadingWebView::reload()
{
    if (m_disposed)
        return;
    beginProgrammatic(Commit::Stay, -1);
    const std::string url = m_historyIndex >= 0 ? m_history[size_t(m_historyIndex)] : m_requestURL;
    if (!url.empty())
        navigate(url, WebNavigationType::Reload);
}

bool LoadingWebView::drawViewPort(uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    // Nothing is rendered: the capture is the viewport in opaque white.
    for (int32_t y = 0; y < height; ++y)
        std::fill(pixels + int64_t(y) * stride, pixels + int64_t(y) * stride + width, kOpaqueWhite);
    return true;
}

void LoadingWebView::tap(double x, double y)
{
    if (m_disposed || !client())
        return;
    const bool inside = m_onStage && !viewport().isEmpty() && viewport().contains(x, y);
    if (inside && !m_focused) {
        m_focused = true;
        client()->focusIn(WebViewFocusDirection::None);
    } else if (!inside && m_focused) {
        m_focused = false;
        client()->focusOut(WebViewFocusDirection::None);
    }
}

bool LoadingWebView::raiseLocationChanging(const std::string& url)
{
    return client() && client()->locationChanging(url);
}

void LoadingWebView::raiseLocationChange()
{
    if (client())
        client()->locationChange();
}

void LoadingWebView::raiseLoadError(const std::string& description)
{
    m_error = true;
    if (client())
        client()->error(description, CoreWebViewClient::kLoadError);
}

void LoadingWebView::raiseProtocolError(const std::string& url)
{
    m_error = true;
    if (client())
        client()->error(kProtocolNotSupported + url, CoreWebViewClient::kProtocolError);
}

void LoadingWebView::finishLoading()
{
    m_error = false;
    if (client())
        client()->complete();
    m_programmatic = false;
    m_stringContent = false;
}

} // namespace coreplayer
