#pragma once
// The player's per-user settings, kept in memory as a tree of legacy
// objects: a root object whose members are domain keys ("*" for the whole
// player, else a security domain's name), each an object holding the
// settings by name. The defaults are filled in before every typed read and
// never overwrite a stored value. reset() forgets every setting.
//
// The hooks through which a settings dialog would take part have their
// fixed answers here (there is no such dialog), except the peer-to-peer
// question, which the stored "disallowP2PUplink" setting answers.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

class CorePlayer;
class SecurityContext;

class SettingsManager {
public:
    explicit SettingsManager(CorePlayer& player) : m_player(player) { }
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // Player-wide typed reads: the defaults first, then the stored value by
    // the legacy engine's conversions (undefined when absent).
    std::string getString(std::string_view key);
    int32_t getInt(std::string_view key);
    double getNumber(std::string_view key);
    bool getBool(std::string_view key);
    // Player-wide stores, overwriting.
    void setValue(std::string_view key, const legacy::ScriptAtom& value);
    void setNumber(std::string_view key, double value);
    void setInt(std::string_view key, int32_t value);
    void setBool(std::string_view key, bool value);
    void setString(std::string_view key, std::string_view text);

    // The store: 'context' null for the player-wide settings, else the
    // settings of the context's security domain. get answers undefined for
    // a missing setting; set stores when 'overwrite' or nothing is there.
    legacy::ScriptAtom get(SecurityContext* context, std::string_view key);
    void set(SecurityContext* context, std::string_view key, const legacy::ScriptAtom& value, bool overwrite);
    // The default of every key that has one, without overwriting; the
    // debugger's three keys only when the globals are a debugger's.
    void setDefaults();
    // "*", or the context's security domain (empty when it has none).
    std::string domainKey(SecurityContext* context);
    // Drops the store; the next use makes a new one with the defaults.
    void reset() { m_root.reset(); }
    bool hasStore() const { return m_root.get() != nullptr; }

    // The hooks of a settings dialog, which this player does not have.
    int32_t deferralSwitch() const { return 0; }
    void onIdle() { }
    void onViewResize() { }
    void askSchemeChange(SecurityContext*, std::string_view, std::string_view) { }
    int32_t stageChildCount() const { return 0; }
    bool isPointerInputWithheld() const { return false; }
    bool isDeviceAccessRefused(SecurityContext*, bool) const { return false; }
    int32_t storageLimit(SecurityContext*) const { return -2; }
    int32_t localTrustAnswer() const { return 0; }
    int32_t localTrustMode() const { return 0; }
    // Whether peer-to-peer networking that sends to peers ('uplink') is
    // refused for 'context': "disallowP2PUplink" of its domain, else the
    // player-wide one. Receiving alone is never refused.
    bool isPeerToPeerRefused(SecurityContext* context, bool uplink);

private:
    legacy::ScriptObject* domainObject(SecurityContext* context, bool make);

    CorePlayer& m_player;
    legacy::ScriptObjectRoot m_root;
};

} // namespace coreplayer
