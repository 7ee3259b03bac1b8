#include "player/core/streams/URLStream.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/requests/URLRequestParties.h"

#include <algorithm>

namespace coreplayer {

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
    request.privileged = loaderContext.context && m_player.isPrivilegedContext(loaderContext.context);
    m_expected = 0;
    m_loaded = 0;
    m_provider->setRequest(std::move(request));
}

void URLStream::setResponseHeaders(const HttpHeaders&, int32_t status)
{
    httpStatus = status;
}

void URLStream::onOpen(int64_t expectedLength)
{
    httpStatus = m_provider->httpStatus();
    m_expected = std::max<int64_t>(expectedLength, 0);
    m_player.onStreamOpen(*this);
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
    httpStatus = m_provider->httpStatus();
    // An empty body still reports its progress once.
    if (m_loaded == 0)
        m_player.onStreamProgress(*this, 0, 0);
    m_player.onStreamComplete(*this);
}

void URLStream::onError()
{
    if (int32_t status = m_provider->httpStatus())
        httpStatus = status;
    m_player.onStreamFailed(*this);
}

bool URLStream::takeFailureReport()
{
    if (m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

} // namespace coreplayer
