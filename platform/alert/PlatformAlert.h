#pragma once
// Modal alerts of the phone's user interface. Linux has none: an alert is
// one line on standard error and in the system log, and is handed to the
// observer when one is set (a harness that records what was shown).

#include <functional>

namespace platform {

using AlertObserver = std::function<void(const char* title, const char* message, const char* button)>;
// Replaces the observer (empty: none). Not for use while alerts are shown
// on other threads.
void setAlertObserver(AlertObserver observer);

// "title: message [button]".
void showAlert(const char* title, const char* message, const char* button);

// The alert about bytecode that was not compiled into the program; shown at
// most once per process. True when this call showed it.
bool showUncompiledCodeAlert();

} // namespace platform
