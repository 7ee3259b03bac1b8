#include "player/core/requests/URLRequest.h"

#include "player/core/security/PlayerSecurity.h"
#include "player/core/streams/URLRequestParties.h"
#include "player/core/security/SecurityContextTable.h"

namespace coreplayer {

URLRequest::URLRequest(PlayerSecurity& security)
    : privileged(security.isPrivilegedContext(&security.securityContexts().applicationContext()))
{
}

URLRequest::~URLRequest()
{
    setScriptObject(nullptr);
}

void URLRequest::setScriptObject(URLRequestObject* object)
{
    if (object)
        object->retain();
    if (m_scriptObject)
        m_scriptObject->release();
    m_scriptObject = object;
}

} // namespace coreplayer
