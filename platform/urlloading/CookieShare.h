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

    // The lock of one kind of shared data (curl's lock_data number), taken
    // by curl's callbacks; one a kind, since curl may hold two at once.
    std::mutex& lock(int kind);

private:
    static constexpr int kKinds = 16;
    std::mutex m_locks[kKinds];
    CURLSH* m_share = nullptr;
};

// curl_global_init, once per process.
void initialiseCurl();

} // namespace platform
