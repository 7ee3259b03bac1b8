// Local trust, the local-security notice and the legacy security commands.

#include "player/core/globals/CTGlobals.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/LocalFileRule.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityHost.h"
#include "player/core/security/SecurityVersionRules.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlText.h"
#include "net/address/HostText.h"
#include "net/address/IPAddress.h"

#include <cstdlib>

namespace coreplayer {

namespace {

// Every byte but letters, digits and "-_.!~*'()" as %XX.
std::string urlEncoded(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isAsciiAlnum(char(c)) || std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string nativePath(const CTGlobals& globals, std::string_view url, bool unescape)
{
    std::string path;
    if (!URLToNativePath(globals.fileManager(), url, path, false, unescape))
        return std::string(url);
    return path;
}

} // namespace

bool refusesLocalFileResponse(UrlKind requestKind, UrlKind finalKind, SandboxType requester, bool enforceLocalSandboxes)
{
    const bool trusted = requester == SandboxType::Application || requester == SandboxType::Runtime
                         || requester == SandboxType::LocalTrusted;
    return requestKind == UrlKind::File && finalKind == UrlKind::File && !trusted && enforceLocalSandboxes;
}

bool SecurityContextTable::isLocallyTrusted(std::string_view url)
{
    std::string path;
    if (URLToNativePath(m_globals.fileManager(), url, path, false, true) && m_globals.trustedPathCheck(path) == 3)
        return true;
    // The settings manager's own trust answer is 0 on this platform.
    return m_security.trustedPlayer();
}

void SecurityContextTable::showLocalSecurityNotice(std::string_view url, std::string_view other, bool otherIsLocal,
    int32_t versionA, int32_t versionB)
{
    if (m_noticeState != 0 || !m_security.localSecurityNoticeAllowed())
        return;
    if (versionA <= 7 && versionB < 8) {
        // The legacy local-file action (unset: the settings manager, which
        // answers nothing here) may settle it without a notice.
        if (m_globals.settings().localFileLegacyAction == 2) {
            m_noticeState = 2;
            return;
        }
    } else if (!m_globals.settings().authorMode) {
        return;
    }
    if (!host().isRootPlayer()) {
        m_noticeState = 2;
        return;
    }
    std::string path = UrlResolution(url).isFile() ? nativePath(m_globals, url, false) : std::string(url);
    std::string party;
    if (equalsNoCase(other, "<unknown>"))
        party = std::string(other);
    else if (otherIsLocal)
        party = nativePath(m_globals, other, true);
    else
        party = urlEncoded(other);
    m_noticeState = 1;
    int answer = host().localSecurityNotice(path, party, otherIsLocal);
    if (answer == 2)
        openLocalSecuritySettings(path);
    m_noticeState = 2;
}

void SecurityContextTable::openLocalSecuritySettings(std::string_view path)
{
    SecurityHost& player = host();
    player.rememberLocalSecurityPath(path, player.nowMs());
    std::string url = m_globals.settingsSiteURL() + "/go/settmgr_locsecy_" + player.deviceLanguageCode()
        + (m_globals.settings().authorMode ? "_author" : "_user");
    player.openSettingsPage(url);
}

void runLegacySecurityCommand(PlayerSecurity& security, LegacySecurityCommand& record)
{
    auto setBoolean = [&](bool value) {
        record.resultKind = LegacySecurityCommand::ResultKind::Boolean;
        record.booleanResult = value;
    };
    switch (record.command) {
    case 0:
    case 1: {
        SecurityContext* context = security.actingSecurityContext();
        SecurityDomain* realm = context ? context->exactRealm() : nullptr;
        if (!context || !realm)
            return;
        bool insecure = record.command == 1
            || (!context->isVersionIndependentRealm() && versions::grantsInsecurePermissions(context->contentVersion()));
        bool processed = false;
        for (const std::optional<std::string>& argument : record.arguments) {
            if (!argument)
                continue;
            processed = true;
            if (*argument == "*") {
                context->addAnyPermission(insecure);
                continue;
            }
            std::string text = *argument;
            qnet::normalizeHostToURL(text);
            UrlResolution url(text);
            if (versions::grantsPermissionsOnContext(context->contentVersion())) {
                context->addPermission(url, insecure);
            } else {
                realm->addPermission(url, insecure);
                if (SecurityDomain* superdomain = context->superdomainRealm())
                    superdomain->addPermission(url, insecure);
            }
        }
        setBoolean(processed);
        return;
    }
    case 2: {
        std::string text = record.arguments.empty() || !record.arguments[0] ? std::string() : *record.arguments[0];
        if (text.empty()) {
            setBoolean(false);
            return;
        }
        qnet::normalizeHostToURL(text);
        security.loadPolicyFile(security.actingSecurityContext(), text);
        setBoolean(true);
        return;
    }
    case 3:
    case 4: {
        SecurityContext* current = security.currentSecurityContext();
        if (!current || !current->isVersionIndependentRealm() || record.arguments.empty() || !record.arguments[0])
            return;
        const std::string& first = *record.arguments[0];
        if (record.command == 3) {
            const std::string* text = record.arguments.size() > 1 && record.arguments[1]
                    && *record.arguments[1] != "null" && *record.arguments[1] != "undefined"
                ? &*record.arguments[1]
                : nullptr;
            std::optional<std::string> answer = security.host().settingsHostCommand(int32_t(std::atoi(first.c_str())), text);
            if (answer) {
                record.resultKind = LegacySecurityCommand::ResultKind::String;
                record.stringResult = *answer;
            }
            return;
        }
        std::string_view rest = first;
        std::string prefix;
        for (std::string_view scheme : { std::string_view("https:"), std::string_view("http:") }) {
            if (startsWithNoCase(rest, scheme)) {
                prefix = std::string(rest.substr(0, scheme.size()));
                rest.remove_prefix(scheme.size());
                break;
            }
        }
        qnet::IPAddress address;
        record.resultKind = LegacySecurityCommand::ResultKind::String;
        if (address.parse(rest, true) && address.family() == qnet::IPAddress::Family::IPv6)
            record.stringResult = prefix + address.toString();
        else
            record.stringResult = prefix + urlEncoded(rest);
        return;
    }
    case 5: {
        SecurityContext* current = security.currentSecurityContext();
        const char* name = current ? current->getSandboxTypeName() : nullptr;
        if (name) {
            record.resultKind = LegacySecurityCommand::ResultKind::String;
            record.stringResult = name;
        }
        return;
    }
    default:
        return;
    }
}

} // namespace coreplayer
