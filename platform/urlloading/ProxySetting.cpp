#include "platform/urlloading/ProxySetting.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {

namespace {

std::mutex& proxyLock()
{
    static std::mutex lock;
    return lock;
}

std::string& proxyValue()
{
    static std::string value;
    return value;
}

} // namespace

void setSystemProxy(std::string proxy)
{
    std::lock_guard<std::mutex> hold(proxyLock());
    proxyValue() = std::move(proxy);
}

std::string systemProxy()
{
    std::lock_guard<std::mutex> hold(proxyLock());
    return proxyValue();
}

void applySystemProxy(CURL* easy)
{
    // An empty proxy turns curl's reading of the environment off.
    const std::string proxy = systemProxy();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
}

} // namespace platform
