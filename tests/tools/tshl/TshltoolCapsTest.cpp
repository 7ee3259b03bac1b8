// tshltool caps: detection on the driver at hand (Mesa's software
// rasteriser, surfaceless) as an ES 3 and an ES 2 host, and on devices
// described in files.

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>

namespace {

// The value after "key " on its line of the output, or "(absent)".
std::string field(const std::string& output, const std::string& key)
{
    // The trailing space keeps a key from matching a longer key that begins with it.
    const std::string marker = key + " ";
    size_t at = output.rfind("\n" + marker);
    // A key on the first line has no line break before it, so that case is tested apart and gives
    // position 0. Otherwise the match is on the line break and one is added to step over it. npos
    // is passed on as it is, since npos + 1 would wrap to 0 and look like a match.
    at = output.starts_with(marker) ? 0 : (at == std::string::npos ? at : at + 1);
    if (at == std::string::npos)
        return "(absent)";
    const size_t start = at + marker.size();
    // For "major 3\nprofile 1 baseline\n" and the key profile, the value starts at 16 and the line
    // break is at 26, so ten characters are returned. On a last line without a line break the
    // length is huge and substr cuts it at the end.
    return output.substr(start, output.find('\n', start) - start);
}

TEST(TshltoolCaps, TheDriverAsEs3AndAsEs2Host)
{
    // The expected values are compared as printed text, so the mask must match in its spelling as
    // well as in its value.
    struct Case {
        std::vector<std::string> options;
        const char* major;
        const char* profile;
        const char* mask;
    };
    // The first two rows expect the same: with no option the driver is taken as an ES 3 host.
    const Case cases[] = {
        {{}, "3", "5 standardExtended", "0x99"},
        {{"--gles", "3"}, "3", "5 standardExtended", "0x99"},
        {{"--gles", "2"}, "2", "3 standardConstrained", "0x11"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv {QX_TSHLTOOL, "caps"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const qx::test::ToolRun run = qx::test::runTool(argv);
        // Stops at a failed run, whose output would only make the field checks below fail as well.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(field(run.output, "vendor"), "Mesa/X.org") << run.output;
        EXPECT_EQ(field(run.output, "major"), c.major) << run.output;
        EXPECT_EQ(field(run.output, "profile"), c.profile) << run.output;
        EXPECT_EQ(field(run.output, "compressedFormatMask"), c.mask) << run.output;
        EXPECT_EQ(field(run.output, "maxSurfaceSize"), "16384") << run.output;
        EXPECT_EQ(field(run.output, "quirks"), "none") << run.output;
    }
}

TEST(TshltoolCaps, DescribedDevices)
{
    // The description of one ES 2 device, shared by four rows. Two of them append a second major
    // line, and their expected results need the later line to win over the first.
    const std::string sgx = "vendor Imagination Technologies\nrenderer PowerVR SGX 543\nmajor 2\n"
                            "maxTextureSize 4096\nmaxCubeMapTextureSize 4096\nmaxRenderbufferSize 4096\n"
                            "maxViewportDims 4096 4096\nmaxVertexAttribs 8\nmaxVertexUniformVectors 128\n"
                            "maxFragmentUniformVectors 64\nextension GL_OES_texture_half_float\n"
                            "extension GL_OES_texture_half_float_linear\nextension GL_OES_standard_derivatives\n"
                            "extension GL_IMG_texture_compression_pvrtc\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        int status;
        const char* profile;
        const char* mask;
        const char* quirks;
    };
    // The two rows with major 3 describe the same device and differ only in --gles, which lowers
    // the profile from 4 to 3 and the mask from 0xcc to 0x44. Asking the ES 2 device for the
    // standard profile must fail with code 1 and print none of the fields. The last row gives
    // neither vendor, renderer nor major and still gets a profile.
    const Case cases[] = {
        {"sgx543", sgx, {}, 0, "3 standardConstrained", "0x44", "bufferShadow cubeMip"},
        {"sgx543-standard", sgx, {"--profile", "standard"}, 1, "(absent)", "(absent)", "(absent)"},
        {"sgx543-es3", sgx + "major 3\n", {"--gles", "3"}, 0, "4 standard", "0xcc", "bufferShadow cubeMip"},
        {"sgx543-es3-as-es2", sgx + "major 3\n", {"--gles", "2"}, 0, "3 standardConstrained", "0x44",
         "bufferShadow cubeMip"},
        {"adreno", "vendor Qualcomm\nrenderer Adreno (TM) 330\nmajor 3\nmaxTextureSize 8192\nmaxRenderbufferSize 8192\n"
                   "maxViewportDims 8192 8192\nmaxVertexAttribs 16\nmaxFragmentUniformVectors 224\n"
                   "extension GL_EXT_texture_compression_s3tc\nextension GL_IMG_texture_compression_pvrtc\n",
         {}, 0, "5 standardExtended", "0x9d", "bufferShadow adreno"},
        {"small", "maxTextureSize 2048\nmaxRenderbufferSize 2048\nmaxViewportDims 2048 2048\n", {}, 0, "1 baseline",
         "0x00", "none"},
    };
    for (const Case& c : cases) {
        // Named after the case, so each device has a file of its own.
        const std::string path = qx::test::temporaryPath(std::string(c.name) + ".device");
        qx::test::writeFile(path, c.text);
        std::vector<std::string> argv {QX_TSHLTOOL, "caps", "--fake", path};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const qx::test::ToolRun run = qx::test::runTool(argv);
        // The run's status is in the form wait gives, so the exit code has to be taken out before
        // it is compared with 1. The driver test can compare the status with 0 directly, because 0
        // means a normal exit with code 0.
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << c.name << "\n" << run.output;
        EXPECT_EQ(field(run.output, "profile"), c.profile) << c.name << "\n" << run.output;
        EXPECT_EQ(field(run.output, "compressedFormatMask"), c.mask) << c.name;
        EXPECT_EQ(field(run.output, "quirks"), c.quirks) << c.name;
    }
}

TEST(TshltoolCaps, RefusesBadInput)
{
    const std::string bad = qx::test::temporaryPath("bad.device");
    // The fault is on the second line, after a valid one, so the expected message also proves that
    // lines are counted from 1.
    qx::test::writeFile(bad, "vendor V\nmaxTextureSize big\n");
    // The message is a fragment looked for anywhere in the output, such as the end of the absent
    // file's name.
    struct Case {
        std::vector<std::string> argv;
        const char* message;
    };
    const Case cases[] = {
        {{QX_TSHLTOOL, "caps", "--fake", bad}, "line 2: 'maxTextureSize' takes a number"},
        {{QX_TSHLTOOL, "caps", "--fake", bad + ".absent"}, ".absent"},
        {{QX_TSHLTOOL, "caps", "--gles", "1"}, "gles"},
        {{QX_TSHLTOOL, "caps", "--profile", "fast"}, "fast"},
        {{QX_TSHLTOOL, "caps", bad}, "caps takes no FILE"},
    };
    for (const Case& c : cases) {
        const qx::test::ToolRun run = qx::test::runTool(c.argv);
        // Any nonzero code will do here; the message tells whether the run failed for the intended
        // reason.
        EXPECT_NE(WEXITSTATUS(run.status), 0) << c.message;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // A refused run must not print a profile, which a caller could take for a detected one.
        EXPECT_EQ(field(run.output, "profile"), "(absent)") << run.output;
    }
}

} // namespace
