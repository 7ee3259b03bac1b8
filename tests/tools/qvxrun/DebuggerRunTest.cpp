// qvxrun with --debugger on a legacy movie file, against the repository's
// test debugger on loopback: the greeting registers the movie's root clip
// and "_global", then the clip its first frame places.

#include "tests/player/session/LegacyClipsMovie.h"
#include "tests/services/debugger/TestDbgclient.h"
#include "tests/tools/qvxrun/RunQvxrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

TEST(DebuggerRun, QvxrunRegistersALegacyMoviesClipsWithTheDebugger)
{
    const std::vector<uint8_t> bytes = test::legacyClipsMovie();
    const std::string movie = (std::filesystem::path(::testing::TempDir()) / "clips.qvx").string();
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // The option answer comes at the player's next tick, after the first
    // frame's placement.
    services::debugger::testing::Dbgclient client(QX_DBGCLIENT, { "--send", "27 s:trace", "--until", "32", "--seconds", "60" });
    const uint16_t port = client.port();
    ASSERT_NE(port, 0);
    std::string output;
    EXPECT_EQ(test::runQvxrun(movie + " --frames 3 --debugger 127.0.0.1:" + std::to_string(port), output, true), 0) << output;
    ASSERT_TRUE(client.child().waitForExit(std::chrono::seconds(30))) << client.child().failure();
    EXPECT_EQ(client.child().status(), 0) << client.output();
    const std::string& heard = client.output();
    const size_t root = heard.find(R"(, "/"], )");
    const size_t global = heard.find(R"({"type": 13, "fields": [4294967294, "_global"])");
    const size_t placed = heard.find(R"(, "/ball"], )");
    ASSERT_NE(root, std::string::npos) << heard;
    ASSERT_NE(global, std::string::npos) << heard;
    ASSERT_NE(placed, std::string::npos) << heard;
    EXPECT_LT(root, global) << heard;
    EXPECT_LT(global, placed) << heard;
}

} // namespace
} // namespace coreplayer
