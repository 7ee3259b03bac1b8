#pragma once
// This host's addresses as iproute2 lists them (`ip -j addr`), less
// loopback and link-local, as "setPeerInfo" strings with the given ports,
// sorted: the outside reference of the announced addresses.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> iproute2PeerInfo(uint16_t ipv4Port, uint16_t ipv6Port)
{
    const qx::test::ToolRun ip = qx::test::runShell(
        "ip -j addr | /usr/bin/python3 -c 'import json,sys,ipaddress\n"
        "for i in json.load(sys.stdin):\n"
        " for a in i.get(\"addr_info\",[]):\n"
        "  x=ipaddress.ip_address(a[\"local\"])\n"
        "  if not (x.is_loopback or x.is_link_local): print(x.version, x.compressed)'");
    EXPECT_EQ(ip.exitCode(), 0) << ip.output;
    std::vector<std::string> expected;
    std::istringstream lines(ip.output);
    std::string version, text;
    while (lines >> version >> text) {
        if (version == "4" && ipv4Port)
            expected.push_back(text + ":" + std::to_string(ipv4Port));
        else if (version == "6" && ipv6Port)
            expected.push_back("[" + text + "]:" + std::to_string(ipv6Port));
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}
