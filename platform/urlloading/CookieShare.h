#pragma once
// One cookie store in memory, shared by the transfers of a player: the URL
// loader's thread and the HTTP connections of worker threads use it at the
// same time, so curl takes its lock around every use.

#include <memory>
#include <mutex>

typedef void CURLSH;

namespace platform {

class CookieShare {
public:
    CookieShare();
    ~CookieShare();
    CookieShare(const CookieShare&) = delete;
    CookieShare& operator=(const CookieShare&) = delete;

    // For CURLOPT_SHARE.
    CURLSH* handle() const { return m_share; }

    // The lock curl's callbacks take (public for them only).
    std::mutex& lock() { return m_lock; }

private:
    std::mutex m_lock;
    CURLSH* m_share = nullptr;
};

// curl_global_init, once per process.
void initialiseCurl();

} // namespace platform
