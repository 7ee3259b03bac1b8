#pragma once
// The proxy variables of the process (http_proxy, HTTP_PROXY) as a test
// found them, put back when it ends.

#include <cstdlib>
#include <optional>
#include <string>

namespace qnet::testing {

class ProxyEnvironment {
public:
    ProxyEnvironment() { save("http_proxy", m_lower), save("HTTP_PROXY", m_upper); }
    ~ProxyEnvironment() { restore("http_proxy", m_lower), restore("HTTP_PROXY", m_upper); }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;
    // Sets 'name' to 'value', or unsets it for null.
    static void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    static void save(const char* name, std::optional<std::string>& into)
    {
        if (const char* v = getenv(name))
            into = v;
    }
    static void restore(const char* name, const std::optional<std::string>& from) { set(name, from ? from->c_str() : nullptr); }
    std::optional<std::string> m_lower, m_upper;
};

} // namespace qnet::testing
