#include "net/address/Digest.h"
#include "net/address/HostText.h"

#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

TEST(HostText, ParseHostAndPort)
{
    struct Case {
        const char* text;
        const char* host;   // nullptr: no result
        int32_t port;
        size_t end;
    };
    const Case cases[] = {
        { "example.com/path", "example.com", -1, 11 },
        { "example.com:8080/path", "example.com", 8080, 16 },
        { "[::1]:443/x", "[::1]", 443, 9 },
        { "[::1]/x", "[::1]", -1, 5 },
        { "[::1", nullptr, -1, 0 },
        { "host:", "host", -1, 5 },
        { "host:99999999999", "host", INT32_MAX, 16 },
        { "", "", -1, 0 },
    };
    for (const Case& c : cases) {
        std::string host = "stale";
        int32_t port = 7;
        std::optional<size_t> end = qnet::parseHostAndPort(c.text, host, port);
        ASSERT_EQ(end.has_value(), c.host != nullptr) << c.text;
        if (!c.host)
            continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(*end, c.end) << c.text;
    }
}

TEST(HostText, NormalizeURLHostAddress)
{
    struct Case {
        const char* url;
        const char* result;   // nullptr: left unchanged
    };
    const Case cases[] = {
        { "HTTP://[0::1]:80/a?b", "http://[::1]:80/a?b" },
        { "https://010.0.0.001/x", "https://10.0.0.1/x" },
        { "XmlSocket://[2001:db8::1]:1024", "xmlsocket://[2001:db8:0:0:0:0:0:1]:1024" },
        { "ftp://10.0.0.1", "ftp://10.0.0.1" },
        { "http://8.8.5.8::x", "http://8.8.5.8::x" },     // a colon without a port is kept
        { "http://[::0]:/x", "http://[::]:/x" },
        { "http://www.example.com/", nullptr },
        { "http://[::1/", nullptr },
        { "http://::1/", nullptr },
        { "rtmp://10.0.0.1/app", nullptr },
        { "http://10.0.0.1:70000/", nullptr },
    };
    for (const Case& c : cases) {
        std::string url = c.url;
        EXPECT_EQ(qnet::normalizeURLHostAddress(url), c.result != nullptr) << c.url;
        EXPECT_EQ(url, c.result ? c.result : c.url) << c.url;
    }
}

TEST(HostText, NormalizeHostToURLAndSchemes)
{
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        { "10.0.0.001", "http://10.0.0.1" },
        { "[::0:1]", "http://[::1]" },
        { "www.example.com", "http://www.example.com" },
        { "example.com:8080", "example.com:8080" },   // a colon with no "[" before it is a scheme
        { "https://x/", "https://x/" },
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        qnet::normalizeHostToURL(text);
        EXPECT_EQ(text, c.result) << c.text;
    }
    EXPECT_TRUE(qnet::hasScheme("a:b"));
    EXPECT_FALSE(qnet::hasScheme("[::1]"));
    EXPECT_FALSE(qnet::hasScheme("host"));
}

TEST(Digest, Sha256MatchesPythonHashlib)
{
    const std::string inputs[] = { "", "abc", std::string(1000, 'a') + std::string("\0\xff", 2) };
    for (const std::string& input : inputs) {
        uint8_t digest[32];
        ASSERT_TRUE(qnet::computeSHA256(input.data(), input.size(), digest));
        std::string ours = qorex::testing::hexBytes(std::string(reinterpret_cast<char*>(digest), 32));
        if (input == "abc") {
            EXPECT_EQ(ours, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        }
        if (!qorex::testing::toolAvailable("python3"))
            continue;
        auto answer = qorex::testing::runTool(
            "python3 -c \"import sys, hashlib; print(hashlib.sha256(bytes.fromhex(sys.stdin.read().strip())).hexdigest())\"",
            { qorex::testing::hexBytes(input) });
        ASSERT_TRUE(answer && answer->size() == 1);
        EXPECT_EQ(ours, (*answer)[0]);
    }
    EXPECT_FALSE(qnet::computeSHA256(nullptr, 3, nullptr));
}
