// The debugger settings over the player's stored settings values.

#include "player/core/player/DebuggerSettings.h"

#include "player/core/player/CorePlayer.h"

#include <charconv>

namespace coreplayer {

namespace {

constexpr const char* kLocalhost = "debuggerLocalhost";
constexpr const char* kMachine = "debuggerMachine";
constexpr const char* kDontShow = "debuggerDontShow";
constexpr const char* kListen = "debuggerListenForConnection";
constexpr const char* kPort = "debuggerPort";

void readFlag(const std::string* value, bool& out)
{
    if (value && *value == "true")
        out = true;
    else if (value && *value == "false")
        out = false;
}

std::string flagText(bool on) { return on ? "true" : "false"; }

} // namespace

DebuggerSettings CorePlayer::readDebuggerSettings() const
{
    DebuggerSettings settings;
    readFlag(settingValue(kLocalhost), settings.localhost);
    if (const std::string* machine = settingValue(kMachine))
        settings.machine = *machine;
    readFlag(settingValue(kDontShow), settings.dontShow);
    readFlag(settingValue(kListen), settings.listenForConnection);
    if (const std::string* port = settingValue(kPort)) {
        int32_t value = 0;
        const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
        if (error == std::errc() && end == port->data() + port->size())
            settings.port = value;
    }
    return settings;
}

void CorePlayer::writeDebuggerSettings(const DebuggerSettings& settings)
{
    storeSettingValue(kLocalhost, flagText(settings.localhost));
    storeSettingValue(kMachine, settings.machine);
    storeSettingValue(kDontShow, flagText(settings.dontShow));
    storeSettingValue(kListen, flagText(settings.listenForConnection));
    storeSettingValue(kPort, std::to_string(settings.port));
}

} // namespace coreplayer
