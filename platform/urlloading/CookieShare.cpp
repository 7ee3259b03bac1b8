/*
 * Keeps one curl share handle for cookies and lends curl a mutex for each kind of shared data,
 * through two callbacks that find their CookieShare by the user pointer.
 */
#include "platform/urlloading/CookieShare.h"

#include <curl/curl.h>

namespace platform {

namespace {

void lockShare(CURL*, curl_lock_data kind, curl_lock_access, void* user)
{
    static_cast<CookieShare*>(user)->lock(int(kind)).lock();
}

void unlockShare(CURL*, curl_lock_data kind, void* user) { static_cast<CookieShare*>(user)->lock(int(kind)).unlock(); }

} // namespace

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CookieShare::CookieShare()
{
    // Curl's global setup has to precede its first handle; call_once makes constructors racing on
    // other threads wait for it.
    initialiseCurl();
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieShare::~CookieShare() { curl_share_cleanup(m_share); }

std::mutex& CookieShare::lock(int kind)
{
    static_assert(int(CURL_LOCK_DATA_LAST) <= kKinds, "one lock for each kind of shared data");
    // A number outside 0 to 15 falls back to lock 0.
    return m_locks[kind >= 0 && kind < kKinds ? kind : 0];
}

} // namespace platform
