// Every host tool meets its user the same way: --help prints the usage on
// standard output with status 0; no arguments, an unknown option and a bad
// value end with status 2 and a line naming the tool and the reason on
// standard error; a missing file, a folder or a file of random bytes in
// place of its input end with a non-zero status and one line that says why;
// nothing ends on a signal.

#include "tests/tools/support/ToolCommandTest.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* name;
    const char* path;
    // The command's arguments with {IN} for the input file and {OUT} for a
    // scratch folder; null for a tool that reads no file.
    const char* withInput;
    // A known option given a value outside its range; null for a tool without one.
    const char* badValue;
    // What its refusal of random bytes says.
    const char* onRandomBytes;
};

const Tool kTools[] = {
    { "layercheck", QX_LAYERCHECK, "{IN} {OUT}", nullptr, "layercheck: {IN}: line 1:" },
    { "qvxdump", QX_QVXDUMP, "{IN}", "--piece 0 {IN}", "qvxdump: {IN}: load status" },
    { "tvxrun", QX_TVXRUN, "{IN}", "--timeout 0 {IN}", "VerifyError #1042" },
    { "tvxprobe", QX_TVXPROBE, nullptr, "--player --content-version 0 Math.PI", nullptr },
    { "tvxasm", QX_TVXASM, "{IN} {OUT}/out.tvx", nullptr, "tvxasm: {IN}: line 1:" },
    { "rasterscene", QX_RASTERSCENE, "{IN} {OUT}/out.pam", "--workers 16 {IN} {OUT}/out.pam", "rasterscene: {IN}: JSON:" },
    { "qvxwrite", QX_QVXWRITE, "{IN} {OUT}/out.qvx", "--body gzip {IN} {OUT}/out.qvx", "qvxwrite: {IN}: line 1:" },
    { "declgen", QX_DECLGEN, "--block b --out-dir {OUT} {IN}", nullptr, "declgen: {IN}:1:" },
    { "qvxrun", QX_QVXRUN, "{IN} --frames 1", "{IN} --frames -1", "qvxrun: {IN}: Error #2124: not a movie" },
    { "soundprobe", QX_SOUNDPROBE, "decode mp3 {IN} {OUT}/out.wav", "--rate 7 decode pcm {IN} {OUT}/out.wav",
      "soundprobe: no MPEG audio frame in {IN}" },
    { "netprobe", QX_NETPROBE, "fetch http://127.0.0.1:1/ --ca-file {IN}", "fetch http://127.0.0.1:1/ --version -1",
      "netprobe: {IN}: no PEM certificate in the CA file" },
    { "fontprobe", QX_FONTPROBE, "{IN} --info", "--glyph 70000 --matrix 12,0,0,-12,0,0 --outline {IN}",
      "fontprobe: {IN}: error module=" },
    { "labprobe", QX_LABPROBE, "--scene {IN} --csv " QX_LAB_CSV, "--frames -1 --scene {IN} --csv " QX_LAB_CSV,
      "labprobe: {IN}: line 1: bad frame" },
    // A bundle is a folder; its own refusals are the shell's tests.
    { "qrishell", QX_QRISHELL, nullptr, "--headless --frames -1 {IN}", nullptr },
};

std::string replaced(std::string text, const std::string& in, const std::string& out)
{
    for (size_t at; (at = text.find("{IN}")) != std::string::npos;)
        text.replace(at, 4, in);
    for (size_t at; (at = text.find("{OUT}")) != std::string::npos;)
        text.replace(at, 5, out);
    return text;
}

class ToolConventions : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / ("tool-conventions-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "out");
        // Bytes of a fixed generator, so that every run refuses the same file.
        std::string noise(4096, '\0');
        uint64_t state = 0x2545F4914F6CDD1Dull;
        for (char& c : noise) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = char(state >> 56);
        }
        qorex::test::writeFile(m_dir / "random.bin", noise);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    struct Run {
        int status = -1;  // -1: ended on a signal
        std::string out;
        std::string err;
    };
    Run run(const Tool& tool, const std::string& arguments)
    {
        const fs::path out = m_dir / "stdout.txt", err = m_dir / "stderr.txt";
        const std::string command = std::string("'") + tool.path + "' " + arguments + " >'" + out.string() + "' 2>'" +
                                    err.string() + "'";
        const int status = qx::test::shell(command.c_str());
        Run r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = qorex::test::readFile(out);
        r.err = qorex::test::readFile(err);
        return r;
    }
    static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    fs::path m_dir;
};

TEST_F(ToolConventions, HelpNoArgumentsUnknownOptionsAndBadValues)
{
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const std::string usageLine = std::string("usage: ") + tool.name + " ";
        for (const char* help : { "--help", "-h" }) {
            const Run r = run(tool, help);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out.starts_with(usageLine)) << r.out;
            EXPECT_EQ(r.err, "");
        }
        const Run bare = run(tool, "");
        EXPECT_EQ(bare.status, 2);
        EXPECT_EQ(bare.out, "");
        EXPECT_TRUE(bare.err.starts_with(usageLine)) << bare.err;

        const Run unknown = run(tool, "--no-such-option x");
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(firstLine(unknown.err), std::string(tool.name) + ": unknown option '--no-such-option'");
        EXPECT_NE(unknown.err.find(usageLine), std::string::npos) << unknown.err;

        if (tool.badValue) {
            const Run bad = run(tool, replaced(tool.badValue, (m_dir / "random.bin").string(), (m_dir / "out").string()));
            EXPECT_EQ(bad.status, 2);
            // "<tool>: --<option>: '<value>' is not <the allowed values>"
            const std::string line = firstLine(bad.err);
            EXPECT_TRUE(line.starts_with(std::string(tool.name) + ": --")) << bad.err;
            EXPECT_NE(line.find("' is not "), std::string::npos) << bad.err;
        }
    }
}

TEST_F(ToolConventions, AMissingFileAFolderAndRandomBytesAreRefusedWithTheReason)
{
    const std::string out = (m_dir / "out").string();
    for (const Tool& tool : kTools) {
        if (!tool.withInput)
            continue;
        SCOPED_TRACE(tool.name);
        // What the line says: every part.
        struct Case {
            std::string input;
            std::vector<std::string> says;
        };
        const std::string missing = (m_dir / "missing.bin").string();
        const std::string folder = (m_dir / "out").string();
        const std::string random = (m_dir / "random.bin").string();
        const std::string prefix = std::string(tool.name) + ": ";
        const Case cases[] = {
            { missing, { prefix, "cannot read", missing, "No such file or directory" } },
            { folder, { prefix, "cannot read", folder, "Is a directory" } },
            { random, { replaced(tool.onRandomBytes, random, out) } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.input);
            const Run r = run(tool, replaced(tool.withInput, c.input, out));
            EXPECT_GT(r.status, 0) << "status " << r.status << " (-1: a signal)";
            for (const std::string& part : c.says)
                EXPECT_NE(r.err.find(part), std::string::npos) << "'" << part << "' in: " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
    }
}

// qvxrun's own refusals: a window with no display fails at once instead of
// playing unseen; a frame that cannot be written fails the run; a relative
// sandbox folder that does not exist yet is made.
TEST_F(ToolConventions, QvxrunFailsAtOnceWithoutADisplayOrAPlaceForItsFrames)
{
    const Tool& qvxrun = *std::find_if(std::begin(kTools), std::end(kTools), [](const Tool& t) { return std::string(t.name) == "qvxrun"; });
    const std::string movie = "'" + std::string(QX_DEMO) + "'";
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + std::string(QX_QVXRUN) + "' " + movie +
                                  " --window >/dev/null 2>'" + (m_dir / "err.txt").string() + "'";
    const int status = qx::test::shell(noDisplay.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(qorex::test::readFile(m_dir / "err.txt").find("no window: no display"), std::string::npos)
        << qorex::test::readFile(m_dir / "err.txt");

    const Run unwritable = run(qvxrun, movie + " --frames 2 --png /proc/no-such-folder --snapshots 1");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write /proc/no-such-folder/frame-0001.png"), std::string::npos) << unwritable.err;

    const std::string relative = "cd '" + m_dir.string() + "' && '" + std::string(QX_QVXRUN) + "' --sandbox relative/sandbox " +
                                 movie + " --frames 2 --summary >/dev/null";
    EXPECT_EQ(qx::test::shell(relative.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(m_dir / "relative" / "sandbox" / "Library")) << "made in the working folder, with its layout";
}

} // namespace
