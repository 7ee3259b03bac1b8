#pragma once
// Modal alerts of the phone's user interface. Linux has none: an alert is
// one line on standard error and in the system log.

namespace platform {

// "title: message [button]".
void showAlert(const char* title, const char* message, const char* button);

// The alert about bytecode that was not compiled into the program; shown at
// most once per process. True when this call showed it.
bool showUncompiledCodeAlert();

} // namespace platform
