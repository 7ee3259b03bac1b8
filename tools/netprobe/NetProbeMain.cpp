// netprobe: asks the network engine what it makes of a text or a host.
//   netprobe ip TEXT           the canonical address, its family and classes
//   netprobe idna TEXT         the ASCII form of a host name (UTF-8 in)
//   netprobe resolve HOST PORT the resolved addresses, in resolver order
//   netprobe connect HOST PORT connects, prints both ends, closes
//   netprobe url BASE REF      REF resolved against BASE ("" for none) and
//                              the parsed record, one field a line
//   netprobe fetch URL [options] one load and its notifications (NetProbeFetch.cpp)
//   netprobe policy FILE [URL] a policy document's verdict, entries and
//                              meta-policy, and whether it covers URL
//   netprobe socket HOST PORT [--policy-port N] a socket of remote content:
//                              its policy exchange, then standard input
//                              sent and what comes back (NetProbeSocket.cpp)
//   netprobe rtmp URL [--proxy-type T] a real-time media connection: each
//                              route attempt, the engine's events, the
//                              handshake's figures and the engine's
//                              (NetProbeRtmp.cpp)
//   netprobe rtmpt URL [--ca-file FILE] the HTTP tunnel alone: opens a
//                              session, polls once, closes; prints the
//                              session id, the interval and the
//                              pipelining limit (NetProbeRoutes.cpp)
//   netprobe zpad PORT ZONE URI [--targets V4,V6] [--wait MS] proxy
//                              discovery: the request, each node heard
//                              and the one chosen (NetProbeRoutes.cpp)
//   netprobe rtmfp URL         a peer-to-peer connection: "rtmfp:" alone
//                              prints its near ID, status codes, ports,
//                              addresses and close; a server URL the IDs,
//                              the server session's nonces and the
//                              connect reply's status (NetProbeRtmfp.cpp)
//   netprobe turn HOST PORT    one allocation on a relay server: the
//                              relayed address, then its release
//                              (NetProbeTurn.cpp)
//   netprobe remoting URL METHOD [ARG...] one call posted to a remoting
//                              gateway, the response decoded
//                              (NetProbeRemoting.cpp)
// Exit status: 0 done, 1 refused or failed, 2 usage.

#include "base/text/unicode/UnicodeConversion.h"
#include "net/address/IPAddress.h"
#include "net/address/SocketAddress.h"
#include "net/idna/IdnaDomain.h"
#include "net/sockets/BSDSocket.h"
#include "net/sockets/HostResolution.h"
#include "net/sockets/SocketNames.h"
#include "player/core/url/UrlResolution.h"
#include "tools/netprobe/NetProbeFetch.h"
#include "tools/netprobe/NetProbePolicy.h"
#include "tools/netprobe/NetProbeRemoting.h"
#include "tools/netprobe/NetProbeRoutes.h"
#include "tools/netprobe/NetProbeRtmfp.h"
#include "tools/netprobe/NetProbeRtmp.h"
#include "tools/netprobe/NetProbeSocket.h"
#include "tools/netprobe/NetProbeTurn.h"
#include "base/commandline/ToolOptions.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr qorex::tools::OptionSpec kFetchOptions[] = {
    { "method", "M", "fetch: the request method (default: GET, or POST with a body)" },
    { "header", "LINE", "fetch: one request header line (repeatable)" },
    { "body", "TEXT", "fetch: the request body" },
    { "binary", "", "fetch: the body is binary" },
    { "remoting", "", "fetch: a remoting load (a binary body)" },
    { "no-follow", "", "fetch: do not follow redirects" },
    { "no-cookies", "", "fetch: leave cookies alone" },
    { "error-bodies", "", "fetch: deliver the bodies of error responses" },
    { "headers", "", "fetch: print each response's headers" },
    { "check-kind", "N", "fetch: the security check's kind (default: 0)" },
    { "version", "N", "fetch: the content's version (default: 9)" },
    { "idle-timeout", "MS", "fetch: the idle limit of version 8 and later content (default: 0, none)" },
    { "user", "USER:PASSWORD", "fetch: the credentials of an authentication challenge" },
    { "ca-file", "FILE", "fetch, rtmpt: the PEM certificates to trust instead of the system's" },
    { "referer", "URL", "fetch: the page the load is made for" },
    { "out", "FILE", "fetch: write the delivered bytes to FILE" },
    { "max-body", "BYTES", "fetch: end with an error once a body passes BYTES (default: 268435456; 0: none)" },
    { "policy-port", "N", "socket: the port of the master socket policy (default: 843)" },
    { "proxy-type", "T", "rtmp: HTTP, CONNECT, best or CONNECTOnly (default: none)" },
    { "targets", "V4,V6", "zpad: where the request goes (default: 255.255.255.255,ff02::1)" },
    { "wait", "MS", "zpad: how long answers are waited for (default: 250)" },
};

bool wholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& out)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && at == end && out >= low && out <= high;
}

// 'owners' is a list like "fetch, rtmpt".
bool ownedBy(std::string_view owners, std::string_view command)
{
    while (!owners.empty()) {
        const size_t comma = owners.find(',');
        std::string_view one = owners.substr(0, comma);
        while (!one.empty() && one.front() == ' ')
            one.remove_prefix(1);
        if (one == command)
            return true;
        owners = comma == std::string_view::npos ? std::string_view() : owners.substr(comma + 1);
    }
    return false;
}

constexpr std::string_view kExamples[] = {
    "netprobe url http://example.com/a/b.html ../c.png",
    "netprobe ip ::ffff:127.0.0.1",
    "netprobe idna bücher.example",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "netprobe",
    .arguments = "ip TEXT | idna TEXT | resolve HOST PORT | connect HOST PORT | url BASE REF | fetch URL | policy FILE [URL] | socket HOST PORT | rtmp URL | rtmpt URL | rtmfp URL | zpad PORT ZONE URI | turn HOST PORT | remoting URL METHOD [ARG...]",
    .about = "Asks the network engine what it makes of a text or a host; fetch makes one load and prints its\n"
             "notifications. Exit status: 0 done, 1 refused or failed, 2 usage.",
    .examples = kExamples,
    .options = kFetchOptions,
    .minArguments = 2,
};

int usage(const std::string& why) { return qorex::tools::usageError(kSpec.name, why); }

bool parsePort(const char* text, int& port)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535)
        return false;
    port = int(value);
    return true;
}

const char* familyName(int32_t family)
{
    return family == qnet::kFamilyIPv6 ? "ipv6" : family == qnet::kFamilyIPv4 ? "ipv4" : "other";
}

int probeIP(const char* text)
{
    qnet::IPAddress address;
    if (!address.parse(text, true) && !address.parse(text, false)) {
        std::fprintf(stderr, "netprobe: not an IP address: %s\n", text);
        return 1;
    }
    std::printf("%s %s", address.toString().c_str(),
        address.family() == qnet::IPAddress::Family::IPv6 ? "ipv6" : "ipv4");
    const std::pair<bool, const char*> classes[] = { { address.isLoopback(), "loopback" },
        { address.isUnspecified(), "unspecified" }, { address.isIPv4Mapped(), "mapped" },
        { address.isIPv4Compatible(), "compatible" }, { address.isLinkLocal(), "link-local" },
        { address.isPrivate(), "private" } };
    for (const auto& [is, name] : classes) {
        if (is)
            std::printf(" %s", name);
    }
    std::printf("\n");
    return 0;
}

int probeIdna(const char* text)
{
    size_t length = std::strlen(text);
    std::vector<uint16_t> units(length + 1);
    size_t count = base::utf8ToUTF16Buffer(text, length, units.data(), units.size());
    if (count > 0 && units[count - 1] == 0)
        --count;
    std::vector<char> output(qnet::kIdnaDomainCapacity + 1, 0);
    int32_t capacity = qnet::kIdnaDomainCapacity;
    int32_t error = 0;
    int rc = qnet::idnaDomainToASCII(reinterpret_cast<const char16_t*>(units.data()), int32_t(count), output.data(),
        &capacity, &error);
    if (rc == 1) {
        std::fprintf(stderr, "netprobe: idna: no host name given\n");
        return 1;
    }
    if (rc != 0) {
        std::fprintf(stderr, "netprobe: idna: %s: error %d\n", text, error);
        return 1;
    }
    std::printf("%.*s\n", int(capacity), output.data());
    return 0;
}

int probeResolve(const char* host, int port)
{
    qnet::AddressList list;
    int code = qnet::resolveHost(host, port, 0, &list, true);
    if (code != 0) {
        std::fprintf(stderr, "netprobe: resolve %s: %s\n", host, gai_strerror(code));
        return 1;
    }
    for (addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        qnet::SocketAddress address;
        address.set(entry->ai_addr, entry->ai_addrlen);
        qnet::SocketName name;
        qnet::formatSocketAddress(address, name);
        std::printf("%s %s %u\n", familyName(name.family), name.text.c_str(), unsigned(name.port));
    }
    return 0;
}

int probeConnect(const char* host, int port)
{
    qnet::BSDSocket socket;
    if (!socket.connect(host, port, false)) {
        std::fprintf(stderr, "netprobe: connect %s %d: failed\n", host, port);
        return 1;
    }
    int32_t peerFamily = 0, localFamily = 0;
    std::string peer = socket.getPeerAddress(&peerFamily);
    std::string local = socket.getLocalAddress(&localFamily);
    std::printf("connected %s %s %u from %s %u\n", familyName(peerFamily), peer.c_str(), unsigned(socket.getPeerPort()),
        local.c_str(), unsigned(socket.getLocalPort()));
    socket.close();
    return 0;
}

const char* kindName(coreplayer::UrlKind kind)
{
    static const char* const kNames[] = { "web", "ftp", "file", "real-time", "network share", "application",
        "application storage", "ad" };
    return kNames[int(kind)];
}

int probeURL(const char* baseText, const char* reference)
{
    coreplayer::UrlResolution base(baseText);
    coreplayer::UrlResolution url;
    url.set(reference, *baseText ? &base : nullptr);
    std::printf("url: %s\nhost: %s\nauthorityHost: %s\npath: %s\nport: %d\nexplicitPort: %d\nkind: %d %s\n"
                "hasRoot: %s\n",
        url.url().c_str(), url.host().c_str(), url.authorityHost().c_str(), url.path().c_str(), int(url.port()),
        int(url.explicitPort()), int(url.kind()), kindName(url.kind()), url.hasRoot() ? "yes" : "no");
    return 0;
}

} // namespace

static int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> options = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::vector<std::string>& args = options->arguments();
    const std::string& command = args[0];
    // remoting takes any number of arguments after its method, and no option.
    if (command == "remoting") {
        if (args.size() < 3)
            return usage("remoting takes a URL, a method and its arguments");
        for (const qorex::tools::OptionSpec& o : kFetchOptions) {
            if (options->has(o.name))
                return usage("--" + std::string(o.name) + " is no option of remoting");
        }
        return netprobe::probeRemoting(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    }
    if (args.size() > 4)
        return usage("too many arguments");
    struct Command {
        const char* name;
        size_t arguments;
    };
    static const Command kCommands[] = { { "ip", 2 }, { "idna", 2 }, { "url", 3 }, { "fetch", 2 }, { "resolve", 3 }, { "connect", 3 }, { "policy", 3 }, { "socket", 3 }, { "rtmp", 2 }, { "rtmpt", 2 }, { "rtmfp", 2 }, { "zpad", 4 }, { "turn", 3 } };
    const Command* known = nullptr;
    for (const Command& c : kCommands) {
        if (command == c.name)
            known = &c;
    }
    if (!known)
        return usage("unknown command '" + command + "'");
    // policy takes its URL or not.
    bool policyWithoutURL = command == "policy" && args.size() == 2;
    if (args.size() != known->arguments && !policyWithoutURL)
        return usage(command + " takes " + std::to_string(known->arguments - 1) + " argument" +
                     (known->arguments == 2 ? "" : "s"));
    // Each option's help names the commands it belongs to.
    for (const qorex::tools::OptionSpec& o : kFetchOptions) {
        const std::string_view owners = o.help.substr(0, o.help.find(':'));
        if (options->has(o.name) && !ownedBy(owners, command))
            return usage("--" + std::string(o.name) + " is an option of " + std::string(owners));
    }
    if (command == "fetch")
        return netprobe::probeFetch(*options);
    if (command == "rtmp")
        return netprobe::probeRtmp(args[1], options->value("proxy-type").value_or(""));
    if (command == "rtmfp")
        return netprobe::probeRtmfp(args[1]);
    if (command == "rtmpt")
        return netprobe::probeRtmpt(args[1], options->value("ca-file").value_or(""));
    if (command == "zpad") {
        int64_t port = 0, zone = 0, wait = 250;
        if (!wholeNumber(args[1], 1, 65535, port) || !wholeNumber(args[2], INT32_MIN, INT32_MAX, zone))
            return usage("zpad takes a port and a zone number");
        if (options->has("wait") && !options->integer("wait", 0, 60000, wait, status))
            return status;
        return netprobe::probeZpad(uint16_t(port), int32_t(zone), args[3], options->value("targets").value_or(""), int32_t(wait));
    }
    int64_t policyPort = 0;
    if (command == "socket" && options->has("policy-port")
        && !options->integer("policy-port", 1, 65535, policyPort, status))
        return status;
    if (command == "policy")
        return netprobe::probePolicy(args[1], policyWithoutURL ? nullptr : &args[2]);
    if (command == "ip")
        return probeIP(args[1].c_str());
    if (command == "idna")
        return probeIdna(args[1].c_str());
    if (command == "url")
        return probeURL(args[1].c_str(), args[2].c_str());
    int port = 0;
    if (!parsePort(args[2].c_str(), port))
        return qorex::tools::usageError(kSpec.name, "not a port: " + args[2]);
    if (command == "socket")
        return netprobe::probeSocket(args[1], port, int(policyPort));
    if (command == "turn")
        return netprobe::probeTurn(args[1], port);
    return command == "resolve" ? probeResolve(args[1].c_str(), port) : probeConnect(args[1].c_str(), port);
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
