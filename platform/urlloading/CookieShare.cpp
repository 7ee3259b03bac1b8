#include "platform/urlloading/CookieShare.h"

#include <curl/curl.h>

namespace platform {

namespace {

void lockShare(CURL*, curl_lock_data, curl_lock_access, void* user)
{
    static_cast<CookieShare*>(user)->lock().lock();
}

void unlockShare(CURL*, curl_lock_data, void* user) { static_cast<CookieShare*>(user)->lock().unlock(); }

} // namespace

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CookieShare::CookieShare()
{
    initialiseCurl();
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieShare::~CookieShare() { curl_share_cleanup(m_share); }

} // namespace platform
