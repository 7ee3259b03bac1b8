#include "platform/alert/PlatformAlert.h"

#include <atomic>
#include <cstdio>
#include <syslog.h>
#include <utility>

namespace platform {

namespace {
AlertObserver& observer()
{
    static AlertObserver current;
    return current;
}
}

void setAlertObserver(AlertObserver observer_) { observer() = std::move(observer_); }

void showAlert(const char* title, const char* message, const char* button)
{
    if (observer())
        observer()(title, message, button);
    std::fprintf(stderr, "%s: %s [%s]\n", title, message, button);
    std::fflush(stderr);
    syslog(LOG_USER | LOG_WARNING, "%s: %s [%s]", title, message, button);
}

bool showUncompiledCodeAlert()
{
    static std::atomic<bool> shown { false };
    if (shown.exchange(true))
        return false;
    showAlert("Uncompiled Tavola",
        "Your application is attempting to run uncompiled Tavola, probably due to the use of an embedded QVX. "
        "This is unsupported on iOS. The developer website describes how to compile it into the application.",
        "Continue");
    return true;
}

} // namespace platform
