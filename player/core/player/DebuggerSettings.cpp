// The debugger settings as the player's settings manager keeps them.

#include "player/core/player/DebuggerSettings.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/SettingsManager.h"

namespace coreplayer {

namespace {

// Reader and writer share these keys. Changing a string orphans the values already stored under
// the old one, which then read as defaults.
constexpr const char* kLocalhost = "debuggerLocalhost";
constexpr const char* kMachine = "debuggerMachine";
constexpr const char* kDontShow = "debuggerDontShow";
constexpr const char* kListen = "debuggerListenForConnection";
constexpr const char* kPort = "debuggerPort";

} // namespace

// The manager's defaults come first (a debugger's globals have them for
// the first three keys); a key still absent keeps the record's default.
DebuggerSettings CorePlayer::readDebuggerSettings() const
{
    SettingsManager& manager = *m_settingsManager;
    manager.setDefaults();
    // Stored values may be of another type than the record's field, so each is converted by the
    // script heap's current rules.
    const legacy::ConversionRules rules = m_legacyHeap->rules();
    auto stored = [&](const char* key) { return manager.get(nullptr, key); };
    DebuggerSettings settings;
    // Undefined is tested before converting, because a boolean conversion would turn a missing key
    // into false and lose the default of true.
    if (const legacy::ScriptAtom value = stored(kLocalhost); !value.isUndefined())
        settings.localhost = legacy::atomToBoolean(value, rules);
    if (const legacy::ScriptAtom value = stored(kMachine); !value.isUndefined())
        settings.machine = legacy::atomToCString(value, rules);
    if (const legacy::ScriptAtom value = stored(kDontShow); !value.isUndefined())
        settings.dontShow = legacy::atomToBoolean(value, rules);
    if (const legacy::ScriptAtom value = stored(kListen); !value.isUndefined())
        settings.listenForConnection = legacy::atomToBoolean(value, rules);
    // A missing port leaves the record's 0.
    if (const legacy::ScriptAtom value = stored(kPort); !value.isUndefined())
        settings.port = legacy::atomToInt(value, rules);
    return settings;
}

// Writes all five keys, not just changed ones. To change one setting, read the record first: a
// fresh record with only port set to 9000 would also store an empty machine and dontShow as true.
void CorePlayer::writeDebuggerSettings(const DebuggerSettings& settings)
{
    SettingsManager& manager = *m_settingsManager;
    manager.setBool(kLocalhost, settings.localhost);
    manager.setString(kMachine, settings.machine);
    manager.setBool(kDontShow, settings.dontShow);
    manager.setBool(kListen, settings.listenForConnection);
    manager.setInt(kPort, settings.port);
}

} // namespace coreplayer
