/*
 * Keeps settings in a two-level tree of script objects, in which a domain key picks an object and
 * a setting name picks a slot inside it. The reads and writes meet in get and set, which both
 * reach the tree through domainObject; only set asks it to create what is absent. The typed
 * readers run setDefaults first and then convert whatever get returns, so the tree fills itself on
 * the first typed read and again after a reset. The typed writers wrap their value in an atom and
 * store it under the null context, with overwriting on.
 */
#include "player/core/player/SettingsManager.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"

namespace coreplayer {

namespace {

using legacy::ScriptAtom;

// The player's movieStarted flag is set while the store is used (as during
// a movie's own reads), and restored on the way out.
class StartedScope {
public:
    // The old flag is saved rather than assumed false, so a scope opened while a movie is already
    // started leaves the flag true when it ends.
    explicit StartedScope(CorePlayer& player) : m_player(player), m_saved(player.movieStarted()) { player.setMovieStarted(true); }
    ~StartedScope() { m_player.setMovieStarted(m_saved); }

private:
    CorePlayer& m_player;
    bool m_saved;
};

enum class Kind { Number, Boolean, String, Object };

// One row of the default table. 'kind' decides which of the value fields setDefaults reads; an
// Object row uses neither and gets a fresh empty object.
struct Default {
    const char* key;
    Kind kind;
    // Also carries Boolean defaults, where any value but 0 means true.
    double number;
    const char* text;
    bool debuggerOnly;
};

// In the order they are filled in.
constexpr Default kDefaults[] = {
    { "gain", Kind::Number, 50, nullptr, false },
    { "echosuppression", Kind::Boolean, 0, nullptr, false },
    { "defaultmicrophone", Kind::String, 0, "", false },
    { "defaultcamera", Kind::String, 0, "", false },
    { "defaultklimit", Kind::Number, 100, nullptr, false },
    { "defaultalways", Kind::Boolean, 0, nullptr, false },
    { "crossdomainAllow", Kind::Boolean, 0, nullptr, false },
    { "crossdomainAlways", Kind::Boolean, 0, nullptr, false },
    { "secureCrossDomainCacheSize", Kind::Number, -1, nullptr, false },
    { "allowThirdPartyLSOAccess", Kind::Boolean, 1, nullptr, false },
    { "trustedPaths", Kind::Object, 0, nullptr, false },
    { "safefullscreen", Kind::Boolean, 0, nullptr, false },
    { "disallowP2PUplink", Kind::Boolean, 0, nullptr, false },
    { "debuggerLocalhost", Kind::Boolean, 1, nullptr, true },
    { "debuggerMachine", Kind::String, 0, "", true },
    { "debuggerDontShow", Kind::Boolean, 1, nullptr, true },
    { "disableOpenGLES2", Kind::Boolean, 0, nullptr, false },
};

} // namespace

// A null context is the only way to the "*" entry used by the defaults and the typed accessors.
std::string SettingsManager::domainKey(SecurityContext* context)
{
    if (!context)
        return "*";
    std::string name;
    m_player.security().securityDomainName(context->getOriginUrlResolution(), name, context, false);
    return name;
}

// Finds the settings object of a context's domain. With 'make' false nothing is created and null
// means that nothing has been stored there; with 'make' true the root and the domain object are
// added as needed, so the result can be used without a null test, as set does.
legacy::ScriptObject* SettingsManager::domainObject(SecurityContext* context, bool make)
{
    legacy::ScriptHeap& heap = m_player.legacyHeap();
    if (!m_root.get()) {
        if (!make)
            return nullptr;
        m_root.reset(heap.makeObject());
    }
    const std::string key = domainKey(context);
    const ScriptAtom found = m_root->getMember(key);
    if (legacy::ScriptObject* domain = found.objectValue())
        return domain;
    if (!make)
        return nullptr;
    legacy::ScriptObject* domain = heap.makeObject();
    m_root->setMemberByName(key, ScriptAtom::object(domain));
    return domain;
}

ScriptAtom SettingsManager::get(SecurityContext* context, std::string_view key)
{
    // Opened before the lookup, so that finding the domain object runs with the flag set as well.
    StartedScope started(m_player);
    legacy::ScriptObject* domain = domainObject(context, false);
    if (!domain)
        return ScriptAtom();
    const legacy::ScriptVariable* slot = domain->findVariable(key);
    return slot ? slot->value.plain() : ScriptAtom();
}

void SettingsManager::set(SecurityContext* context, std::string_view key, const ScriptAtom& value, bool overwrite)
{
    StartedScope started(m_player);
    legacy::ScriptObject* domain = domainObject(context, true);
    // The test is for the slot and not for its value, so a stored false or 0 counts as present and
    // is not replaced by a default.
    if (overwrite || !domain->findVariable(key))
        domain->setMemberByName(key, value);
}

// Writes under the null context only. A security domain's object therefore never receives
// defaults, and isPeerToPeerRefused relies on that to tell an unset domain from one that stores
// false.
void SettingsManager::setDefaults()
{
    legacy::ScriptHeap& heap = m_player.legacyHeap();
    const bool debugging = m_player.globals().options().isDebugger;
    for (const Default& d : kDefaults) {
        if (d.debuggerOnly && !debugging)
            continue;
        ScriptAtom value;
        switch (d.kind) {
        case Kind::Number: value = heap.number(d.number); break;
        case Kind::Boolean: value = ScriptAtom::boolean(d.number != 0); break;
        case Kind::String: value = heap.string(d.text); break;
        case Kind::Object: value = ScriptAtom::object(heap.makeObject()); break;
        }
        set(nullptr, d.key, value, false);
    }
}

// The defaults are filled in on each call because reset() may have dropped the tree since the last
// one. For example, getInt("gain") gives 50 on an empty store, but 80 if setInt("gain", 80) ran
// first, since the default does not overwrite it.
std::string SettingsManager::getString(std::string_view key)
{
    setDefaults();
    return legacy::atomToCString(get(nullptr, key), m_player.legacyHeap().rules());
}

int32_t SettingsManager::getInt(std::string_view key)
{
    setDefaults();
    return legacy::atomToInt(get(nullptr, key), m_player.legacyHeap().rules());
}

double SettingsManager::getNumber(std::string_view key)
{
    setDefaults();
    return legacy::atomToNumber(get(nullptr, key), m_player.legacyHeap().rules());
}

bool SettingsManager::getBool(std::string_view key)
{
    setDefaults();
    return legacy::atomToBoolean(get(nullptr, key), m_player.legacyHeap().rules());
}

// Stores do not fill in the defaults; a value written into an empty store simply stays when a
// later typed read adds the other keys.
void SettingsManager::setValue(std::string_view key, const ScriptAtom& value) { set(nullptr, key, value, true); }
void SettingsManager::setNumber(std::string_view key, double value) { setValue(key, m_player.legacyHeap().number(value)); }
void SettingsManager::setInt(std::string_view key, int32_t value) { setNumber(key, double(value)); }
void SettingsManager::setBool(std::string_view key, bool value) { setValue(key, ScriptAtom::boolean(value)); }
void SettingsManager::setString(std::string_view key, std::string_view text) { setValue(key, m_player.legacyHeap().string(text)); }

bool SettingsManager::isPeerToPeerRefused(SecurityContext* context, bool uplink)
{
    if (!uplink)
        return false;
    constexpr std::string_view kKey = "disallowP2PUplink";
    const legacy::ConversionRules rules = m_player.legacyHeap().rules();
    if (context) {
        const ScriptAtom own = get(context, kKey);
        // A value stored for the domain wins even when it is false: a domain that stores false is
        // not refused although the player-wide setting is true. Only an undefined value falls
        // through to the player-wide one.
        if (!own.isUndefined())
            return legacy::atomToBoolean(own, rules);
    }
    return getBool(kKey);
}

} // namespace coreplayer
