#pragma once
// Payloads read back by the peers' AMF0 reader (amf.py, written from the
// published format): one line per value, its marker and its text.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace media::stream::mp4::test {

inline std::vector<std::string> describeAmf(const std::vector<uint8_t>& payload, size_t from = 0)
{
    const std::string file = qx::test::temporaryPath("payload.amf");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(payload.data() + from), std::streamsize(payload.size() - from));
    }
    const qx::test::ToolRun read = qx::test::runTool({ "python3", AMF_PEER, "describe", file });
    EXPECT_TRUE(read.succeeded()) << read.output;
    std::vector<std::string> lines;
    std::istringstream in(read.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}
