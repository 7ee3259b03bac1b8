#pragma once
// Sets TZ (and tzset) for a scope and puts back what was there. The C
// library reads TZ only through tzset, so a test process may change zones
// between tests; tests run one at a time, so nothing else reads it meanwhile.

#include <cstdlib>
#include <ctime>
#include <string>

namespace base::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = getenv("TZ")) {
            m_hadOld = true;
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

} // namespace base::test
