#include "player/core/streams/URLStreamProvider.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/streams/StreamHost.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/urlvars/MultipartBody.h"

#include <cstring>

namespace coreplayer {

URLStreamProvider::URLStreamProvider(StreamHost& host, Callback& callback)
    : ASyncObject(&host.asyncOwner())
    , m_host(host)
    , m_callback(callback)
{
    m_host.globals().asyncManager().add(this);
}

URLStreamProvider::~URLStreamProvider()
{
    leaveManager();
}

void URLStreamProvider::setRequest(URLStreamRequest request)
{
    m_request = request.url;
    m_currentURL = request.url;
    SettledMethod settled = settleMethod(request, m_host.contentVersion());
    m_method = std::move(settled.method);
    m_postData = std::move(settled.body);
    m_hasPostData = settled.hasBody;
    m_requestHeaders = request.headerText;
    m_userAgent = request.userAgent;
    m_referer = request.referer;
    m_manageCookies = request.manageCookies;
    m_followRedirects = request.followRedirects;
    m_useCache = request.useCache;
    m_cacheResponse = request.cacheResponse;
    m_idleTimeoutMs = request.idleTimeoutMs;
    m_idleTimeoutSet = true;
    m_authenticate = request.authenticate;
    m_authUser = request.authUser;
    m_authPassword = request.authPassword;
    m_synchronous = request.synchronous;
    m_privileged = request.privileged;
    m_forceContentType = request.forceContentType;
    m_extraValue = request.extraValue;
    m_loadFlags = request.loadFlags;
    m_security = request.security;
    m_securityVersion = request.securityVersion;
    m_extraFlag = request.extraFlag;
}

void URLStreamProvider::releaseRequest()
{
    m_finalURL.clear();
    m_method.clear();
    m_userAgent.clear();
    m_postData.clear();
    m_hasPostData = false;
    m_security.reset();
    m_callback.resetTarget();
}

void URLStreamProvider::reportError(int32_t)
{
    m_callback.onError();
}

void URLStreamProvider::setResponseHeaders(const HttpHeaders& headers, int32_t status)
{
    m_responseHeaders = std::make_unique<HttpHeaders>(headers);
    m_callback.setResponseHeaders(*m_responseHeaders, status);
}

bool URLStreamProvider::setFinalURL(const std::string& url)
{
    m_finalURL = url;
    if (cancelled())
        return true;
    // Script and data URLs are refused for the check kinds that ask so,
    // before the owner sees them.
    if (m_security && m_security->refusesScriptURLs() && isRefusedRedirectScheme(url))
        return false;
    return m_callback.checkFinalURL(url);
}

bool URLStreamProvider::rewriteMethodForRedirect(int32_t status)
{
    return coreplayer::rewriteMethodForRedirect(status, m_method, m_postData, m_hasPostData);
}

bool URLStreamProvider::isStatusOK() const
{
    return coreplayer::isStatusOK(m_httpStatus);
}

bool URLStreamProvider::opensResponse() const
{
    return responseOpens(m_httpStatus, deliverErrorBodies, m_securityVersion);
}

bool URLStreamProvider::deliversData() const
{
    return dataDelivered(m_httpStatus, deliverErrorBodies, m_securityVersion);
}

bool URLStreamProvider::completesAtEnd() const
{
    return endCompletes(m_httpStatus, deliverErrorBodies);
}

bool URLStreamProvider::checkPostBody() const
{
    if (!m_hasPostData)
        return false;
    std::string_view text = m_requestHeaders;
    std::string_view contentType = text.substr(0, text.find_first_of("\r\n"));
    return checkMultipartBody(contentType, m_postData) == 1;
}

} // namespace coreplayer
