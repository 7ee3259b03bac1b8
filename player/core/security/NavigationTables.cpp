#include "player/core/security/NavigationTables.h"

#include "player/core/url/UrlText.h"

#include <algorithm>
#include <array>

namespace coreplayer {

namespace {

constexpr std::array<int, 58> kRestrictedPorts = { 1, 7, 9, 11, 13, 15, 17, 19, 20, 21, 22, 23, 25, 37, 42, 43,
    53, 77, 79, 87, 95, 101, 102, 103, 104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 139, 143, 179, 389, 465,
    512, 513, 514, 515, 526, 530, 531, 532, 540, 556, 563, 587, 601, 636, 993, 995, 2049, 4045, 6000 };

constexpr std::string_view kRefusedLocalSchemes[] = { "telnet:", "news:", "gopher:", "imap:", "nntp:", "snews:",
    "wais:", "pop3:", "rtsp:", "rlogin:", "mms:", "view-source:" };

constexpr std::string_view kRemoteUser[] = { "http:/", "https:/", "mailto:" };
constexpr std::string_view kLocalWithFileUser[] = { "file:/", "mailto:" };
constexpr std::string_view kLocalWithNetworkUser[] = { "http:/", "https:/", "file:", "mailto:" };
constexpr std::string_view kLocalTrustedUser[] = { "http:/", "https:/", "file:/", "mailto:" };
constexpr std::string_view kEverything[] = { "*" };

constexpr std::string_view kScriptAccessTable = "DDNYDDNNNYNYNdNYXX";

} // namespace

const char* scriptAccessModeName(ScriptAccessMode mode)
{
    static constexpr const char* kNames[] = { "", "always", "never", "sameDomain" };
    int index = int(mode);
    return index >= 0 && index < 4 ? kNames[index] : "";
}

const char* networkingModeName(NetworkingMode mode)
{
    static constexpr const char* kNames[] = { "all", "internal", "none" };
    int index = int(mode);
    return index >= 0 && index < 3 ? kNames[index] : "all";
}

bool isRestrictedPort(int port, bool ftp)
{
    if (ftp && (port == 20 || port == 21))
        return false;
    return std::binary_search(kRestrictedPorts.begin(), kRestrictedPorts.end(), port);
}

bool beginsWithRefusedLocalScheme(std::string_view url)
{
    for (std::string_view scheme : kRefusedLocalSchemes) {
        if (startsWithNoCase(url, scheme))
            return true;
    }
    return false;
}

std::span<const std::string_view> navigationPrefixes(SandboxType sandbox, bool userAction)
{
    switch (sandbox) {
    case SandboxType::Runtime:
    case SandboxType::Application:
        return kEverything;
    case SandboxType::Remote:
        return userAction ? std::span<const std::string_view>(kRemoteUser) : std::span<const std::string_view>();
    case SandboxType::LocalWithFile:
        return userAction ? std::span<const std::string_view>(kLocalWithFileUser) : std::span<const std::string_view>();
    case SandboxType::LocalWithNetwork:
        return userAction ? std::span<const std::string_view>(kLocalWithNetworkUser) : std::span<const std::string_view>();
    case SandboxType::LocalTrusted:
        return userAction ? std::span<const std::string_view>(kLocalTrustedUser) : std::span<const std::string_view>();
    }
    return {};
}

char scriptAccessDecision(bool always, int callerRow, int hostColumn)
{
    return kScriptAccessTable[size_t((always ? 1 : 0) + 6 * callerRow + 2 * hostColumn)];
}

} // namespace coreplayer
