// A Stage3D movie that asks for detailed metrics, played by qvxrun on the
// direct-mode screen with a telemetry configuration that names the test
// tool (tools/telemetry/tlmtool.py on loopback) and turns the 3D capture
// on: the tool hears the context request, the driver's description, then
// each 3D call's record in call order, the upload records carrying the
// data the script gave, one present metric per present and the context's
// resource figures. With the 3D
// capture off the same movie sends no 3D record at all.

#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tools/qvxrun/MovieRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int kFrames = 3;

// The lines (JSON, keys sorted) the tool heard from a run of the flat
// triangles' Stage3D movie, with 'settings' after the tool's address.
std::vector<std::string> heardFromTrianglesRun(const std::string& settings)
{
    const std::string folder = qx::test::temporaryPath("stage3d-telemetry");
    std::filesystem::create_directories(folder);
    const std::string portFile = folder + "/tool.port", heard = folder + "/tool.jsonl";
    qx::test::ChildProcess tool({ { "/usr/bin/python3", std::string(QX_SOURCE_DIR) + "/tools/telemetry/tlmtool.py",
                                    "--port-file", portFile, "--out", heard, "--seconds", "60" } });
    EXPECT_TRUE(tool.started()) << tool.failure();
    if (!tool.waitUntil([&] { return std::filesystem::exists(portFile); }, qx::test::Milliseconds(20000), "the tool's port")) {
        ADD_FAILURE() << tool.failure();
        return {};
    }
    std::string port;
    std::ifstream(portFile) >> port;
    std::ofstream(folder + "/telemetry.cfg") << "TelemetryAddress=127.0.0.1:" << port << "\n" << settings;

    const std::vector<uint8_t> movie = clipBlockMovie("Stage3DTrianglesRoot", {}, kFrames, 13, true);
    std::ofstream(folder + "/movie.qvx", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = folder + "/movie.qvx";
    options.frames = kFrames;
    options.framesGiven = true;
    options.renderMode = "direct";
    options.telemetryConfig = folder + "/telemetry.cfg";
    const MovieRunOutput output = runMovieCapturing(options);
    EXPECT_EQ(output.status, 0) << output.text;
    // The player closed the connection at its end: the tool ends by itself.
    EXPECT_TRUE(tool.waitForExit(qx::test::kToolBound)) << tool.failure();
    std::vector<std::string> lines;
    std::ifstream in(heard);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string nameOf(const std::string& line)
{
    const std::string key = "\"name\": \"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    return line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
}

// The hex text of 'values' as little-endian doubles.
std::string doublesHex(const std::vector<double>& values)
{
    std::string out;
    for (double v : values) {
        uint8_t bytes[8];
        std::memcpy(bytes, &v, 8);
        for (uint8_t b : bytes) {
            static const char digits[] = "0123456789abcdef";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

TEST(Stage3DTelemetryRun, TheToolHearsTheRequestTheDriverAndEachCallsRecordInOrder)
{
    const std::vector<std::string> lines = heardFromTrianglesRun("Stage3DCapture=on\n");
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> calls;
    std::vector<std::string> records;
    size_t driverInfo = 0, firstRecord = 0, presentMetrics = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string name = nameOf(lines[i]);
        if (name == ".platform.3d.driverinfo")
            driverInfo = driverInfo ? driverInfo : i;
        if (name == ".rend.vesprine.present")
            ++presentMetrics;
        if (name.rfind(".3d.as.", 0) != 0)
            continue;
        firstRecord = firstRecord ? firstRecord : i;
        records.push_back(lines[i]);
        // Runs of one call collapse into one entry.
        if (calls.empty() || calls.back() != name)
            calls.push_back(name);
    }
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), "{\"class\": \".value\", \"name\": \".3d.as.Stage3D.requestContext3D\", \"value\": "
                               "{\"class\": \"Stage3D_requestContext3D\", \"mode\": 0, \"profile\": 1}}");
    ASSERT_NE(driverInfo, 0u) << "the attach tells the driver";
    EXPECT_GT(driverInfo, firstRecord) << "the context comes at the tick after the request";
    EXPECT_NE(lines[driverInfo].find("\"value\": \""), std::string::npos) << lines[driverInfo];

    // The set-up as the movie's created() makes its calls, then the frames.
    const std::vector<std::string> setUp = {
        ".3d.as.Stage3D.requestContext3D",
        ".3d.as.Context3D.configureBackBuffer",
        ".3d.as.Context3D.createProgram",
        ".3d.as.Program3D.upload",
        ".3d.as.Context3D.createVertexBuffer",
        ".3d.as.VertexBuffer.uploadDouble",
        ".3d.as.Context3D.createIndexBuffer",
        ".3d.as.IndexBuffer.upload32",
    };
    ASSERT_GE(calls.size(), setUp.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::ptrdiff_t(setUp.size())), setUp);
    EXPECT_EQ(records[1], "{\"class\": \".value\", \"name\": \".3d.as.Context3D.configureBackBuffer\", \"value\": "
                          "{\"antialias\": 0, \"class\": \"Context3D_configureBackBuffer\", \"depthstencil\": true, \"height\": "
                          + std::to_string(kFlatStageHeight) + ", \"width\": " + std::to_string(kFlatStageWidth) + "}}");

    // The vertex upload carries the numbers the script gave, as doubles;
    // the buffer's handle is the one its creation reported.
    std::vector<double> corners;
    for (const FlatTriangle& t : flatTriangles())
        for (int k = 0; k < 3; ++k)
            corners.insert(corners.end(), { t.x[k] / (kFlatStageWidth / 2.0) - 1, 1 - t.y[k] / (kFlatStageHeight / 2.0), t.z, 1 });
    const auto created = std::find_if(records.begin(), records.end(), [](const std::string& r) {
        return nameOf(r) == ".3d.as.Context3D.createVertexBuffer";
    });
    ASSERT_NE(created, records.end());
    const std::string count = std::to_string(corners.size() / 4);
    const std::string idKey = "\"resultId\": ";
    const size_t idAt = created->find(idKey);
    ASSERT_NE(idAt, std::string::npos) << *created;
    const std::string id = created->substr(idAt + idKey.size(), created->find('}', idAt) - idAt - idKey.size());
    EXPECT_EQ(*created, "{\"class\": \".value\", \"name\": \".3d.as.Context3D.createVertexBuffer\", \"value\": {\"class\": "
                        "\"Context3D_createVertexBuffer\", \"count\": " + count + ", \"dwordsPerVertex\": 4, \"resultId\": " + id + "}}");
    EXPECT_LT(std::stoll(id), 1LL << 28) << "a handle, not an address";
    EXPECT_EQ(*(created + 1), "{\"class\": \".value\", \"name\": \".3d.as.VertexBuffer.uploadDouble\", \"value\": {\"class\": "
                              "\"VertexBuffer3D_uploadDouble\", \"countVertices\": " + count + ", \"source\": {\"bytes\": \""
                              + doublesHex(corners) + "\"}, \"startVertex\": 0, \"vertexBufferId\": " + id + "}}");

    // Every frame draws each triangle and presents once; each present is
    // counted by the context's metric too.
    const auto countOf = [&](const char* name) {
        return size_t(std::count_if(records.begin(), records.end(), [&](const std::string& r) { return nameOf(r) == name; }));
    };
    const size_t presents = countOf(".3d.as.Context3D.present");
    EXPECT_GE(presents, 1u);
    EXPECT_EQ(countOf(".3d.as.Context3D.drawTriangles"), presents * flatTriangles().size());
    EXPECT_EQ(presentMetrics, presents);
    // The context's resource figures reach the tool through the same seam.
    for (const char* figure : { ".3d.resource.count.program\", \"value\": 1}", ".3d.resource.count.vertexbuffer\", \"value\": 1}",
                                ".3d.resource.count.indexbuffer\", \"value\": 1}" })
        EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(figure) != std::string::npos; }),
                  lines.end()) << figure;
}

TEST(Stage3DTelemetryRun, WithoutTheCaptureNoRecordGoesOutButTheMetricsDo)
{
    const std::vector<std::string> lines = heardFromTrianglesRun("Stage3DCapture=off\n");
    ASSERT_FALSE(lines.empty());
    size_t records = 0, driverInfo = 0, presentMetrics = 0;
    for (const std::string& line : lines) {
        const std::string name = nameOf(line);
        records += name.rfind(".3d.as.", 0) == 0;
        driverInfo += name == ".platform.3d.driverinfo";
        presentMetrics += name == ".rend.vesprine.present";
    }
    EXPECT_EQ(records, 0u);
    EXPECT_EQ(driverInfo, 1u);
    EXPECT_GE(presentMetrics, 1u);
}

} // namespace
} // namespace coreplayer::test
