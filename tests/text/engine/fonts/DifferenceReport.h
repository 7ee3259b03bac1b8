#pragma once
// Differences from an oracle against a checked-in report. A report line is
// "<difference> # <reason>"; empty lines and lines starting with '#' are
// comments. The check fails for a difference the report lacks, for a
// reported one that is no longer found (the report must follow the code),
// and for a line without a reason. With the environment variable
// printVariable set, the differences found are printed, a line each.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace fontengine::testing {

inline void expectReportedDifferences(const std::set<std::string>& found, const char* reportPath,
    const char* printVariable)
{
    if (std::getenv(printVariable))
        for (const auto& line : found)
            std::printf("%s\n", line.c_str());

    std::ifstream in(reportPath);
    ASSERT_TRUE(in) << reportPath;
    std::set<std::string> reported;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t hash = line.find(" # ");
        ASSERT_NE(hash, std::string::npos) << "no reason: " << line;
        ASSERT_LT(hash + 3, line.size()) << "empty reason: " << line;
        reported.insert(line.substr(0, hash));
    }
    for (const auto& d : found)
        EXPECT_TRUE(reported.count(d)) << "difference not in the report: " << d;
    for (const auto& r : reported)
        EXPECT_TRUE(found.count(r)) << "reported difference no longer found: " << r;
}

} // namespace fontengine::testing
