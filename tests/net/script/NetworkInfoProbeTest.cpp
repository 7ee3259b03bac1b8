// The DNS record classes, the interface records and NetworkInfo as script
// code sees them through the evaluator of `tvxprobe --player`: no service
// on this platform, and the records' defaults.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

// One expression with its expected result; for a row that raises, `text` is the error's class and
// number.
struct Case {
    std::string expression;
    bool raises;
    std::string text;
};

// The record classes can be constructed even though the services report no support, so their
// defaults are tested on new objects, while NetworkInfo itself refuses `new`.
TEST(NetworkInfoProbe, NoServiceAndTheRecordsDefaults)
{
    Prober prober {PlayerProbe {false, 0}};
    // networkInfo is null here, which is why calling findInterfaces() on it raises TypeError
    // #1009, the error of a null reference. An unset string prints as empty text and an unset
    // object as "null", so the two kinds of default stay distinct. prefixLength and mtu start at
    // -1, whereas ttl, preference and port start at 0.
    const std::vector<Case> cases = {
        {"zolvo.net.dns.DNSResolver.isSupported", false, "false"},
        {"zolvo.net.NetworkInfo.isSupported", false, "false"},
        {"zolvo.net.NetworkInfo.networkInfo", false, "null"},
        {"new zolvo.net.NetworkInfo()", true, "ArgumentError #2012"},
        {"zolvo.net.NetworkInfo.networkInfo.findInterfaces()", true, "TypeError #1009"},
        {"zolvo.net.IPVersion.IPV4", false, "IPv4"},
        {"zolvo.net.IPVersion.IPV6", false, "IPv6"},
        {"new zolvo.net.InterfaceAddress().prefixLength", false, "-1"},
        {"new zolvo.net.InterfaceAddress().ipVersion", false, "IPv4"},
        {"new zolvo.net.InterfaceAddress().address", false, ""},
        {"new zolvo.net.NetworkInterface().mtu", false, "-1"},
        {"new zolvo.net.NetworkInterface().addresses", false, "null"},
        {"new zolvo.net.NetworkInterface().subInterfaces", false, "null"},
        {"new zolvo.net.NetworkInterface().parent", false, "null"},
        {"new zolvo.net.NetworkInterface().active", false, "false"},
        {"new zolvo.net.dns.ARecord().name", false, ""},
        {"new zolvo.net.dns.ARecord().ttl", false, "0"},
        {"new zolvo.net.dns.MXRecord().preference", false, "0"},
        {"new zolvo.net.dns.SRVRecord().port", false, "0"},
        {"new zolvo.net.dns.SRVRecord().target", false, ""},
        {"new zolvo.net.dns.PTRRecord().ptrdName", false, ""},
        {"new zolvo.net.dns.AAAARecord().address", false, ""},
    };
    for (const Case& c : cases) {
        // Names the expression in a failure, since all rows share the checks below.
        SCOPED_TRACE(c.expression);
        const tvxrun::Outcome outcome = prober.evaluate(c.expression);
        // The outcome's kind must match as well as its text, so an error can't pass as a returned
        // string.
        EXPECT_EQ(outcome.kind, c.raises ? Kind::Raised : Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
    }
}

} // namespace
} // namespace qorex::tvxprobe
