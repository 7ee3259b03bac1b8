#pragma once
// The player's debugger settings as its settings manager keeps them
// ("debuggerLocalhost", "debuggerMachine", "debuggerDontShow",
// "debuggerListenForConnection", "debuggerPort"), read and written as one
// record by CorePlayer::readDebuggerSettings and writeDebuggerSettings.
// Absent or unreadable values read as the record's defaults.

#include <cstdint>
#include <string>

namespace coreplayer {

struct DebuggerSettings {
    bool localhost = true;       // connect to the debugger on this machine
    std::string machine;         // else the debugger's host
    bool dontShow = true;        // no prompt for the debugger's host
    bool listenForConnection = false;
    int32_t port = 0;            // the port listened on
};

} // namespace coreplayer
