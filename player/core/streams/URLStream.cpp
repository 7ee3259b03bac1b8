#include "player/core/streams/URLStream.h"
#include "player/core/streams/AcceptedResponseURL.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/player/PlayerVersionRules.h"
#include "player/core/requests/ObjectRefusal.h"
#include "player/core/requests/URLRequestParties.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/streams/StreamMovie.h"

#include <algorithm>

namespace coreplayer {

namespace {

// Local content: files and the application's folders.
bool readsLocalContent(const UrlResolution& url)
{
    return url.isFile() || url.kind() == UrlKind::Application || url.kind() == UrlKind::ApplicationStorage;
}

// Remote and local-with-network content may not read it.
bool mayReadLocalContent(const SecurityContext& context)
{
    const SandboxType sandbox = context.getSandboxType();
    return sandbox != SandboxType::Remote && sandbox != SandboxType::LocalWithNetwork;
}

} // namespace

URLStream::URLStream(CorePlayer& player)
    : m_player(player)
    , m_provider(std::make_unique<CurlURLStreamProvider>(player, *this, player.streamLoader()))
{
}

URLStream::~URLStream()
{
    m_provider->releaseRequest();
    m_provider.reset();
}

void URLStream::setRequest()
{
    URLStreamRequest request;
    request.url = url;
    if (hasPostData) {
        request.body.assign(postData.begin(), postData.end());
        request.hasBody = true;
        request.method = "POST";
    }
    request.headerText = headers;
    request.loadFlags = flags;
    if (loaderContext.context)
        request.security = UrlStreamSecurity {loaderContext.context, loaderContext.kind};
    request.securityVersion = contentVersion;
    request.privileged = loaderContext.context && m_player.security().isPrivilegedContext(loaderContext.context);
    m_expected = 0;
    m_loaded = 0;
    m_provider->setRequest(std::move(request));
}

void URLStream::onOpen(int64_t expectedLength)
{
    m_expected = std::max<int64_t>(expectedLength, 0);
    m_player.onStreamOpen(*this);
}

bool URLStream::checkFinalURL(const std::string& responseURL)
{
    if (m_provider->cancelled() || !movie)
        return true;
    SecurityContext* context = loaderContext.context;
    const std::string contextURL = context ? context->getRealURL() : std::string();
    const std::optional<std::string> accepted = acceptedResponseURL(m_player, responseURL, url.url(), contextURL);
    if (!accepted)
        return false;
    const std::string& effective = *accepted;
    movie->setURL(effective);
    if (!context || !readsLocalContent(UrlResolution(effective)) || mayReadLocalContent(*context))
        return true;
    m_player.debuggerNotifyURL(effective, contextURL, ConsoleMessage::kLocalInbound);
    return false;
}

void URLStream::onData(const uint8_t* bytes, size_t length)
{
    m_loaded += int64_t(length);
    m_player.onStreamData(*this, bytes, length);
    if (!m_provider->cancelled())
        m_player.onStreamProgress(*this, m_loaded, std::max(m_expected, m_loaded));
}

void URLStream::onComplete()
{
    // An empty body still reports its progress once.
    if (m_loaded == 0)
        m_player.onStreamProgress(*this, 0, 0);
    m_player.onStreamComplete(*this);
}

void URLStream::onSecurityMessage(const std::string& text)
{
    URLRequestObject* object = target.kind == LoadTarget::Kind::Object ? target.object : nullptr;
    if (!object || !versions::refusedLoadsTellTheirObject(contentVersion))
        return;
    SecurityContext* context = loaderContext.context;
    tellObjectOfRefusal(*object, targets, m_player.contentVersion(), context ? context->getRealURL() : std::string(), text);
}

void URLStream::onError() { m_player.onStreamFailed(*this); }

bool URLStream::takeFailureReport()
{
    if (m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

} // namespace coreplayer
