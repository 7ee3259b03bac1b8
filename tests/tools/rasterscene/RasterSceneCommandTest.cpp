// Runs the rasterscene command (path in $RASTERSCENE) on scene files in a
// temporary folder.

#include "tests/tools/support/ToolCommandTest.h"

namespace fs = std::filesystem;
using qorex::test::readFile;
using qorex::test::writeFile;

namespace {

class RasterSceneCommand : public qorex::test::ToolCommandTest {
protected:
    RasterSceneCommand() : ToolCommandTest("RASTERSCENE") {}
};

TEST_F(RasterSceneCommand, WritesThePictureAsAPamFile)
{
    // A 4x2 target: an opaque red square over the left half of a white
    // background.
    writeFile(m_dir / "s.json", R"({"width": 4, "height": 2, "antialias": 4, "background": "#ffffffff",
        "items": [{"path": "M0 0 L2 0 L2 2 L0 2 Z", "fill": "#ff0000"}]})");
    std::string err;
    ASSERT_EQ(run(quoted(m_dir / "s.json") + " " + quoted(m_dir / "s.pam") + " --workers 2 >/dev/null", err), 0) << err;
    std::string pam = readFile(m_dir / "s.pam");
    const std::string header = "P7\nWIDTH 4\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    ASSERT_EQ(pam.substr(0, header.size()), header);
    ASSERT_EQ(pam.size(), header.size() + 4 * 2 * 4);
    // Red, red, white, white on both rows (RGBA bytes).
    const uint8_t red[4] = { 0xff, 0, 0, 0xff }, white[4] = { 0xff, 0xff, 0xff, 0xff };
    for (size_t i = 0; i < 8; ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(uint8_t(pam[header.size() + i * 4 + k]), (i % 4 < 2 ? red : white)[k]) << i << " " << k;
}

TEST_F(RasterSceneCommand, ReportsBadScenesAndUsage)
{
    writeFile(m_dir / "bad.json", R"({"width": 0, "height": 2})");
    std::string err;
    EXPECT_EQ(run(quoted(m_dir / "bad.json") + " " + quoted(m_dir / "bad.pam"), err), 1);
    EXPECT_EQ(err, "rasterscene: " + (m_dir / "bad.json").string() + ": \"width\" is out of range\n");
    EXPECT_FALSE(fs::exists(m_dir / "bad.pam"));
    EXPECT_EQ(run(quoted(m_dir / "missing.json") + " " + quoted(m_dir / "out.pam"), err), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
    EXPECT_EQ(run("", err), 2);
    EXPECT_EQ(err, "rasterscene: missing SCENE.json OUT.pam; see 'rasterscene --help'\n");
}

} // namespace
