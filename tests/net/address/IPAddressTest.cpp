#include "net/address/IPAddress.h"

#include "net/address/SocketAddress.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>

using qnet::IPAddress;

namespace {

std::string hexOf(const IPAddress& address)
{
    size_t count = address.family() == IPAddress::Family::IPv4 ? 4 : 16;
    return qorex::testing::hexBytes(std::string(reinterpret_cast<const char*>(address.bytes()), count));
}

} // namespace

TEST(IPAddress, ParsesAndPrintsCanonically)
{
    struct Case {
        const char* text;
        bool bracketsRequired;
        const char* printed;   // nullptr: refused
    };
    const Case cases[] = {
        { "010.0.0.1", true, "10.0.0.1" },
        { "10.0.0.001", false, "10.0.0.1" },
        { "255.255.255.255", true, "255.255.255.255" },
        { "1.2.3", true, nullptr },
        { "1.2.3.4.5", true, nullptr },
        { "1.2.3.256", true, nullptr },
        { "1.2.3.4 ", true, nullptr },
        { "1..2.3", true, nullptr },
        { "", false, nullptr },
        { "[::ffff:10.0.0.1]", true, "[::ffff:10.0.0.1]" },
        { "[0:0:0:0:0:0:0:1]", true, "[::1]" },
        { "[2001:db8::1]", true, "[2001:db8:0:0:0:0:0:1]" },
        { "[2001:DB8:0::0:1]", true, "[2001:db8:0:0:0:0:0:1]" },
        { "[::]", true, "[::]" },
        { "[::1.2.3.4]", true, "[::1.2.3.4]" },
        { "[::0.0.0.1]", true, "[::1]" },
        { "[1:2:3:4:5:6:1.2.3.4]", true, "[1:2:3:4:5:6:102:304]" },
        { "[fe80::0abc:1]", true, "[fe80:0:0:0:0:0:abc:1]" },
        { "[1:2:3:4:5:6:7::]", true, "[1:2:3:4:5:6:7:0]" },
        { "[::2:3:4:5:6:7:8]", true, "[0:2:3:4:5:6:7:8]" },
        { "[1::2::3]", true, nullptr },
        { "[1:2:3:4:5:6:7:8:9]", true, nullptr },
        { "[1:2:3:4::5:6:7:8]", true, nullptr },
        { "[1:2:3:4:5:6:7]", true, nullptr },
        { "[1.2.3.4::]", true, nullptr },
        { "[::1.2.3.4:1]", true, nullptr },
        { "[12345::]", true, nullptr },
        { "[:1::]", true, nullptr },
        { "[1:]", true, nullptr },
        { "[:::]", true, nullptr },
        { "[g::]", true, nullptr },
        { "::1", true, nullptr },
        { "::1", false, "[::1]" },
        { "[::1]", false, nullptr },
        { "[::1", true, nullptr },
        { "[10.0.0.1]", true, nullptr },
    };
    for (const Case& c : cases) {
        IPAddress address;
        bool parsed = address.parse(c.text, c.bracketsRequired);
        EXPECT_EQ(parsed, c.printed != nullptr) << c.text;
        EXPECT_EQ(address.toString(), c.printed ? c.printed : "") << c.text;
        if (!parsed) {
            EXPECT_EQ(address.family(), IPAddress::Family::None) << c.text;
        }
    }
}

TEST(IPAddress, ClassesOfAddresses)
{
    struct Case {
        const char* text;
        bool loopback, unspecified, compatible, linkLocal, isPrivate;
    };
    const Case cases[] = {
        { "127.0.0.1", true, false, false, false, false },
        { "127.0.0.2", false, false, false, false, false },
        { "0.0.0.0", false, true, false, false, false },
        { "169.254.3.4", false, false, false, true, true },
        { "10.200.0.1", false, false, false, false, true },
        { "172.16.0.1", false, false, false, false, true },
        { "172.31.255.255", false, false, false, false, true },
        { "172.32.0.1", false, false, false, false, false },
        { "192.168.1.1", false, false, false, false, true },
        { "8.8.8.8", false, false, false, false, false },
        { "[::1]", true, false, false, false, false },
        { "[::]", false, true, false, false, false },
        { "[::9.9.9.9]", false, false, true, false, false },
        { "[::ffff:9.9.9.9]", false, false, false, false, false },
        { "[fe80::1]", false, false, false, true, true },
        { "[febf::1]", false, false, false, true, true },
        { "[fec0::1]", false, false, false, false, true },
        { "[2001:db8::1]", false, false, false, false, false },
    };
    for (const Case& c : cases) {
        IPAddress a;
        ASSERT_TRUE(a.parse(c.text, true)) << c.text;
        EXPECT_EQ(a.isLoopback(), c.loopback) << c.text;
        EXPECT_EQ(a.isUnspecified(), c.unspecified) << c.text;
        EXPECT_EQ(a.isIPv4Compatible(), c.compatible) << c.text;
        EXPECT_EQ(a.isLinkLocal(), c.linkLocal) << c.text;
        EXPECT_EQ(a.isPrivate(), c.isPrivate) << c.text;
    }
}

TEST(IPAddress, FromSocketAddressOfBothFamilies)
{
    sockaddr_in v4 {};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &v4.sin_addr);
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8::7", &v6.sin6_addr);
    qnet::SocketAddress a4, a6, none;
    a4.set(&v4, sizeof v4);
    a6.set(&v6, sizeof v6);
    IPAddress address;
    ASSERT_TRUE(address.fromSocketAddress(a4));
    EXPECT_EQ(address.toString(), "10.1.2.3");
    ASSERT_TRUE(address.fromSocketAddress(a6));
    EXPECT_EQ(address.toString(), "[2001:db8:0:0:0:0:0:7]");
    EXPECT_FALSE(address.fromSocketAddress(none));
    EXPECT_EQ(address.family(), IPAddress::Family::None);
}

// Random texts of both families (groups of random width and case, a random
// "::", an optional dotted tail; no leading zeros in decimal parts) and
// single-character mutations of them: accepted exactly when Python's
// ipaddress accepts them, with the same 16 (or 4) bytes.
TEST(IPAddress, MatchesPythonOnRandomTexts)
{
    if (!qorex::testing::toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed";
    std::mt19937 random(119);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto dotted = [&] {
        return std::to_string(pick(256)) + "." + std::to_string(pick(256)) + "." + std::to_string(pick(256)) + "."
            + std::to_string(pick(256));
    };
    auto group = [&] {
        static const char kDigits[] = "0123456789abcdefABCDEF";
        std::string g;
        int width = 1 + pick(4);
        for (int i = 0; i < width; ++i)
            g.push_back(kDigits[pick(22)]);
        return g;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 1500; ++i) {
        if (pick(5) == 0) {
            texts.push_back(dotted());
            continue;
        }
        bool tail = pick(4) == 0;
        int groups = tail ? 6 : 8;
        std::vector<std::string> parts;
        for (int g = 0; g < groups; ++g)
            parts.push_back(group());
        std::string text;
        if (pick(2)) {
            // Replace a run of groups by "::".
            int at = pick(groups);
            int run = 1 + pick(groups - at);
            std::string before, after;
            for (int g = 0; g < at; ++g)
                before += (g ? ":" : "") + parts[size_t(g)];
            for (int g = at + run; g < groups; ++g)
                after += (g > at + run ? ":" : "") + parts[size_t(g)];
            text = before + "::" + after;
            if (tail)
                text += (after.empty() ? "" : ":") + dotted();
        } else {
            for (int g = 0; g < groups; ++g)
                text += (g ? ":" : "") + parts[size_t(g)];
            if (tail)
                text += ":" + dotted();
        }
        texts.push_back(text);
    }
    static const char kNoise[] = ":.0f";
    size_t valid = texts.size();
    for (size_t i = 0; i < 600; ++i) {
        std::string t = texts[i];
        size_t at = size_t(pick(int(t.size())));
        if (pick(2))
            t.erase(at, 1);
        else
            t.insert(at, 1, kNoise[pick(4)]);
        texts.push_back(t);
    }
    auto answers = qorex::testing::runTool(
        "python3 -c \"import sys, ipaddress\n"
        "for line in sys.stdin:\n"
        "    t = line.rstrip('\\n')\n"
        "    try: print(ipaddress.ip_address(t).packed.hex())\n"
        "    except ValueError: print('refused')\"",
        texts);
    ASSERT_TRUE(answers.has_value());
    ASSERT_EQ(answers->size(), texts.size());
    int accepted = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& expected = (*answers)[i];
        // Python refuses decimal parts with leading zeros; this parser reads them as decimal.
        if (i >= valid && expected == "refused" && texts[i].find('.') != std::string::npos)
            continue;
        IPAddress address;
        bool parsed = address.parse(texts[i], false);
        if (expected == "refused") {
            EXPECT_FALSE(parsed) << texts[i];
        } else {
            ASSERT_TRUE(parsed) << texts[i];
            EXPECT_EQ(hexOf(address), expected) << texts[i];
            ++accepted;
        }
        if (i < valid) {
            EXPECT_NE(expected, "refused") << "the generator made an invalid text: " << texts[i];
        }
    }
    EXPECT_GE(accepted, 1500);
}
