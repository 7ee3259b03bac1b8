// Every executable under tools/ and shell/ meets its user the same way:
// --help prints the usage on standard output with status 0; no arguments,
// an unknown option and a bad value end with status 2 and one line on
// standard error, "<tool>: <reason>; see '<tool> --help'"; a missing file,
// a folder or a file of random bytes in place of any path it reads end with
// a non-zero status and one line "<tool>: <path>: <reason>"; nothing ends on
// a signal, an abort or the last-resort handler's status.

#include "tests/tools/support/ToolCommandTest.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* name;
    const char* path;
    // A known option given a value outside its range, with {OUT} for a
    // scratch folder; null for a tool without one.
    const char* badValue;
};

const Tool kTools[] = {
    { "layercheck", QX_LAYERCHECK, nullptr },
    { "qvxdump", QX_QVXDUMP, "--piece 0 x.qvx" },
    { "tvxrun", QX_TVXRUN, "--timeout 0 x.tvxs" },
    { "tvxprobe", QX_TVXPROBE, "--player --content-version 0 Math.PI" },
    { "tvxasm", QX_TVXASM, nullptr },
    { "rasterscene", QX_RASTERSCENE, "--workers 16 x.json {OUT}/out.pam" },
    { "qvxwrite", QX_QVXWRITE, "--body gzip x.qvxs {OUT}/out.qvx" },
    { "declgen", QX_DECLGEN, nullptr },
    { "qvxrun", QX_QVXRUN, "x.qvx --frames -1" },
    { "soundprobe", QX_SOUNDPROBE, "--rate 7 decode pcm x {OUT}/out.wav" },
    { "streamprobe", QX_STREAMPROBE, "encode h263 x.y4m {OUT}/out.packets --quality 101" },
    { "legacyprobe", QX_LEGACYPROBE, "--version 0 x.txt" },
    { "netprobe", QX_NETPROBE, "fetch http://127.0.0.1:1/ --version -1" },
    { "glprobe", QX_GLPROBE, "tess x.path --tolerance -1" },
    { "tshltool", QX_TSHLTOOL, "validate x.tshl --profile fastest" },
    { "fontprobe", QX_FONTPROBE, "--glyph 70000 --matrix 12,0,0,-12,0,0 --outline x.ttf" },
    { "labprobe", QX_LABPROBE, "--frames -1 --scene x --csv " QX_LAB_CSV },
    { "labsession", QX_LABSESSION, "--frames 0 --input x bundle" },
    { "qrishell", QX_QRISHELL, "--headless --frames -1 bundle" },
};

// What a path in one place of a command line is for.
enum class Role {
    ReadsFile,     // read: a missing file, a folder and random bytes are refused
    ReadsFolder,   // read as a folder: a missing path and a file are refused
    ReadsAnyFile,  // read, but any bytes are an input (raw samples, a picked file)
    Writes,        // written (a file or a folder); may be made, may be refused
};

struct PathSlot {
    const char* tool;
    // The arguments, with {P} for the path under test and {OUT} for a
    // scratch folder; {FIB}, {DECL}, {SCENE}, {JSON}, {QUIT} and {RANDOM}
    // name fixtures.
    const char* arguments;
    Role role;
    // The path's ending where the tool needs one (".wav").
    const char* suffix = "";
    // ReadsFolder: whether an empty folder is refused too.
    bool emptyFolderRefused = false;
};

const PathSlot kSlots[] = {
    { "layercheck", "{P} {OUT}", Role::ReadsFile },
    { "layercheck", QX_SOURCE_DIR "/tools/layercheck/layers.txt {P}", Role::ReadsFolder },
    { "qvxdump", "{P}", Role::ReadsFile },
    { "tvxrun", "{P}", Role::ReadsFile },
    { "tvxrun", "{FIB} {P}", Role::ReadsFile },
    { "tvxasm", "{P} {OUT}/out.tvx", Role::ReadsFile },
    { "tvxasm", "{FIB} {P}", Role::Writes },
    { "rasterscene", "{P} {OUT}/out.pam", Role::ReadsFile },
    { "rasterscene", "{JSON} {P}", Role::Writes },
    { "qvxwrite", "{P} {OUT}/out.qvx", Role::ReadsFile },
    { "qvxwrite", QX_SOURCE_DIR "/examples/movies/three-frames.qvxs {P}", Role::Writes },
    { "declgen", "--block b --out-dir {OUT} {P}", Role::ReadsFile },
    { "declgen", "--block b --out-dir {OUT} --use {P} {DECL}", Role::ReadsFile },
    { "declgen", "--block b --out-dir {P} {DECL}", Role::Writes },
    { "declgen", "--block b --out-dir {OUT} --tvx {P} {DECL}", Role::Writes },
    { "declgen", "--block b --out-dir {OUT} --outputs {P} {DECL}", Role::Writes },
    { "qvxrun", "{P} --frames 1", Role::ReadsFile },
    { "qvxrun", QX_DEMO " --frames 1 --input {P}", Role::ReadsFile },
    { "qvxrun", "--frames 1 --input {P}", Role::ReadsFile },
    { "qvxrun", QX_DEMO " --frames 1 --mic {P}", Role::ReadsFile, ".wav" },
    { "qvxrun", QX_DEMO " --frames 1 --pick {P}", Role::ReadsAnyFile },
    { "qvxrun", QX_DEMO " --frames 1 --png {P}", Role::Writes },
    { "qvxrun", QX_DEMO " --frames 1 --ppm {P}", Role::Writes },
    { "qvxrun", QX_DEMO " --frames 1 --scene {P}", Role::Writes },
    { "qvxrun", QX_DEMO " --frames 1 --sandbox {P}", Role::Writes },
    { "qvxrun", QX_DEMO " --frames 1 --audio {P}", Role::Writes, ".wav" },
    { "soundprobe", "decode mp3 {P} {OUT}/out.wav", Role::ReadsFile },
    { "soundprobe", "decode pcm {P} {OUT}/out.wav", Role::ReadsAnyFile },
    { "soundprobe", "encode alaw {P} {OUT}/out.alaw", Role::ReadsFile },
    { "soundprobe", "decode pcm {RANDOM} {P}", Role::Writes },
    { "streamprobe", "decode h263 {P} {OUT}/out.y4m", Role::ReadsFile },
    { "streamprobe", "decode screen2 {P} {OUT}/out.pam", Role::ReadsFile },
    { "streamprobe", "decode screen2 " QX_SOURCE_DIR "/tests/media/video/codecs/fixtures/screen2-33x17.packets {P}", Role::Writes },
    { "streamprobe", "queue {P}", Role::ReadsFile },
    { "streamprobe", "mp4 {P}", Role::ReadsFile },
    { "legacyprobe", "{P}", Role::ReadsFile },
    { "streamprobe", "decode h263 " QX_SOURCE_DIR "/tests/media/video/codecs/fixtures/gradient-qcif.packets {P}", Role::Writes },
    { "streamprobe", "decode h263 " QX_SOURCE_DIR "/tests/media/video/codecs/fixtures/gradient-qcif.packets {OUT}/out.y4m --rgb {P}", Role::Writes },
    { "streamprobe", "encode h263 {P} {OUT}/out.packets", Role::ReadsFile },
    { "streamprobe", "encode h263 " QX_SOURCE_DIR "/tests/media/video/codecs/fixtures/bars-32x24.y4m {P}", Role::Writes },
    { "glprobe", "tess {P}", Role::ReadsFile },
    { "glprobe", "tess " QX_SOURCE_DIR "/tests/render/gpu/tess/paths/square.path --svg {P}", Role::Writes },
    { "glprobe", "framediff {P} " QX_SOURCE_DIR "/tests/tools/glprobe/frames/gpu.ppm", Role::ReadsFile },
    { "glprobe", "framediff " QX_SOURCE_DIR "/tests/tools/glprobe/frames/software.ppm {P}", Role::ReadsFile },
    { "tshltool", "asm {P} --out {OUT}/out.tshl", Role::ReadsFile },
    { "tshltool", "asm " QX_SOURCE_DIR "/tests/tools/tshl/programs/colour.txt --out {P}", Role::Writes },
    { "tshltool", "validate {P}", Role::ReadsAnyFile },
    { "tshltool", "summary {P} --text", Role::ReadsFile },
    { "tshltool", "optimise {P} --options 0x20001", Role::ReadsAnyFile },
    { "tshltool", "glsl {P}", Role::ReadsAnyFile },
    { "tshltool", "caps --fake {P}", Role::ReadsFile },
    { "netprobe", "policy {P}", Role::ReadsFile },
    { "netprobe", "fetch http://127.0.0.1:1/ --ca-file {P}", Role::ReadsFile },
    { "netprobe", "fetch http://127.0.0.1:1/ --out {P}", Role::Writes },
    { "fontprobe", "{P} --info", Role::ReadsFile },
    { "fontprobe", QX_FONT " --glyph 36 --matrix 24,0,0,24,0,0 --bitmap gray --png {P}", Role::Writes },
    { "labprobe", "--scene {P} --csv " QX_LAB_CSV, Role::ReadsFile },
    { "labprobe", "--csv {P} 'com.zent.data.db.Database.GetChem(\"WATER\").DName'", Role::ReadsFolder, "", true },
    { "labprobe", "--scene {SCENE} --csv " QX_LAB_CSV " --frames 1 --movie {P}", Role::ReadsFile },
    { "labprobe", "--shelf --csv " QX_LAB_CSV " --frames 1 --input {P}", Role::ReadsFile },
    { "labprobe", "--instruments --csv " QX_LAB_CSV " --frames 1 --scene {P}", Role::ReadsFile },
    { "labprobe", "--scene {SCENE} --csv " QX_LAB_CSV " --frames 1 --png {P}", Role::Writes },
    { "labprobe", "--contact-sheet {P} --csv " QX_LAB_CSV, Role::Writes },
    { "labsession", "{P} --input {QUIT} --frames 2 --restart-frames 0", Role::ReadsFolder, "", true },
    { "labsession", QX_LAB_BUNDLE " --input {P} --frames 2 --restart-frames 0", Role::ReadsFile },
    { "labsession", QX_LAB_BUNDLE " --input {QUIT} --frames 2 --restart-frames 0 --png {P}", Role::Writes },
    { "labsession", QX_LAB_BUNDLE " --input {QUIT} --frames 2 --restart-frames 0 --sandbox {P}", Role::Writes },
    { "labsession", QX_LAB_BUNDLE " --input {QUIT} --frames 2 --restart-frames 0 --log {P}", Role::Writes },
    { "labsession", QX_LAB_BUNDLE " --input {QUIT} --frames 2 --restart-frames 0 --readings {P}", Role::Writes },
    { "qrishell", "{P} --headless --frames 1", Role::ReadsFolder, "", true },
    { "qrishell", "--print-descriptor {P}", Role::ReadsFolder, "", true },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --input {P}", Role::ReadsFile },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --runtime-resources {P}", Role::ReadsFolder },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --camera-roll {P}", Role::Writes },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --pick {P}", Role::ReadsAnyFile },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --png {P}", Role::Writes },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --sandbox {P}", Role::Writes },
    { "qrishell", QX_HELLO_BUNDLE " --headless --frames 1 --audio {P}", Role::Writes, ".wav" },
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

const Tool& toolNamed(const std::string& name)
{
    return *std::find_if(std::begin(kTools), std::end(kTools), [&](const Tool& t) { return name == t.name; });
}

class ToolConventions : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / ("tool-conventions-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "out");
        qorex::test::writeFile(m_dir / "good.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {}\n}\n");
        qorex::test::writeFile(m_dir / "scene.json", R"({"width": 4, "height": 2, "antialias": 4, "background": "#ffffffff",
            "items": [{"path": "M0 0 L2 0 L2 2 L0 2 Z", "fill": "#ff0000"}]})");
        qorex::test::writeFile(m_dir / "quit.input", "100 app quit\n");
        qorex::test::writeFile(m_dir / "random.bin", noise());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Bytes of a fixed generator, so that every run refuses the same file.
    static std::string noise()
    {
        std::string bytes(4096, '\0');
        uint64_t state = 0x2545F4914F6CDD1Dull;
        for (char& c : bytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = char(state >> 56);
        }
        return bytes;
    }

    struct Run {
        int status = -1;  // -1: ended on a signal
        std::string out;
        std::string err;
    };
    // The tool run with 'arguments' (shell words) in the scratch folder, for at most two minutes.
    // 'arguments' with the scratch folder and the fixtures put in.
    std::string expanded(const std::string& arguments) const
    {
        std::string words = replaced(arguments, "{OUT}", (m_dir / "out").string());
        words = replaced(words, "{FIB}", QX_SOURCE_DIR "/examples/fib.tvxs");
        words = replaced(words, "{DECL}", (m_dir / "good.decl").string());
        words = replaced(words, "{JSON}", (m_dir / "scene.json").string());
        words = replaced(words, "{QUIT}", (m_dir / "quit.input").string());
        words = replaced(words, "{RANDOM}", (m_dir / "random.bin").string());
        return replaced(words, "{SCENE}", QX_SOURCE_DIR "/tests/lab/scene/vessel.scene");
    }

    Run run(const Tool& tool, const std::string& arguments)
    {
        const fs::path out = m_dir / "stdout.txt", err = m_dir / "stderr.txt";
        const std::string command = "cd '" + m_dir.string() + "' && timeout -k 5 120 '" + tool.path + "' " + expanded(arguments) +
                                    " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = qx::test::shell(command.c_str());
        Run r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = qorex::test::readFile(out);
        r.err = qorex::test::readFile(err);
        return r;
    }

    static size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

    // Neither a signal, an abort, the time limit nor the last-resort handler.
    static void expectAnOrderlyEnd(const Run& r)
    {
        EXPECT_GE(r.status, 0) << "ended on a signal";
        EXPECT_NE(r.status, 134) << r.err;
        EXPECT_NE(r.status, 124) << "still running after two minutes";
        EXPECT_NE(r.status, 70) << "an exception reached main: " << r.err;
    }

    // One line "<tool>: <reason>", with 'part' in it.
    static void expectOneErrorLine(const Run& r, const std::string& tool, const std::string& part)
    {
        EXPECT_EQ(lineCount(r.err), 1u) << "one line: " << r.err;
        EXPECT_TRUE(r.err.starts_with(tool + ": ")) << r.err;
        EXPECT_NE(r.err.find(part), std::string::npos) << "'" << part << "' in: " << r.err;
    }

    fs::path m_dir;
};

TEST_F(ToolConventions, HelpNoArgumentsUnknownOptionsAndBadValues)
{
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.name);
        const std::string usageLine = std::string("usage: ") + tool.name + " ";
        const std::string hint = std::string("; see '") + tool.name + " --help'\n";
        for (const char* help : { "--help", "-h" }) {
            const Run r = run(tool, help);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out.starts_with(usageLine)) << r.out;
            EXPECT_EQ(r.err, "");
        }
        const Run bare = run(tool, "");
        EXPECT_EQ(bare.status, 2);
        EXPECT_EQ(bare.out, "");
        expectOneErrorLine(bare, tool.name, hint);

        const Run unknown = run(tool, "--no-such-option x");
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.err, std::string(tool.name) + ": unknown option '--no-such-option'" + hint);

        if (tool.badValue) {
            const Run bad = run(tool, tool.badValue);
            EXPECT_EQ(bad.status, 2);
            // "<tool>: --<option>: '<value>' is not <the allowed values>; see ..."
            expectOneErrorLine(bad, tool.name, "' is not ");
            EXPECT_TRUE(bad.err.starts_with(std::string(tool.name) + ": --")) << bad.err;
            EXPECT_TRUE(bad.err.ends_with(hint)) << bad.err;
        }
    }
}

TEST_F(ToolConventions, EveryPathIsRefusedWithItsNameAndTheReasonWhenItCannotBeUsed)
{
    for (const PathSlot& slot : kSlots) {
        const Tool& tool = toolNamed(slot.tool);
        SCOPED_TRACE(std::string(slot.tool) + " " + slot.arguments);
        const std::string suffix = slot.suffix;
        const fs::path missing = m_dir / ("missing" + suffix);
        const fs::path folder = m_dir / ("folder" + suffix);
        const fs::path random = m_dir / ("random" + suffix);
        struct Case {
            const char* name;
            fs::path path;
            bool refused;
        };
        const bool reads = slot.role != Role::Writes;
        const Case cases[] = {
            { "a missing path", missing, reads },
            { "an empty folder", folder,
              slot.role == Role::ReadsFile || slot.role == Role::ReadsAnyFile || (slot.role == Role::ReadsFolder && slot.emptyFolderRefused) },
            { "random bytes", random, slot.role == Role::ReadsFile || slot.role == Role::ReadsFolder },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts from the same scratch state: whatever a run made is gone.
            fs::remove_all(missing);
            fs::remove_all(folder);
            fs::create_directories(folder);
            qorex::test::writeFile(random, noise());
            const Run r = run(tool, replaced(slot.arguments, "{P}", c.path.string()));
            expectAnOrderlyEnd(r);
            if (c.refused) {
                EXPECT_GT(r.status, 0);
                expectOneErrorLine(r, tool.name, c.path.string());
            } else if (!r.err.empty()) {
                expectOneErrorLine(r, tool.name, "");
            }
        }
    }
    fs::remove_all(m_dir / "folder.wav");
    fs::remove_all(m_dir / "random.wav");
}

// The "examples:" lines of every --help run as shown, from the top of the
// source tree (with build/release the build folder), in a scratch copy of
// it made of links, so that what they write lands in the scratch folder.
TEST_F(ToolConventions, EveryHelpExampleRunsAsShown)
{
    const fs::path tree = m_dir / "tree";
    fs::create_directories(tree / "build");
    for (const fs::directory_entry& entry : fs::directory_iterator(QX_SOURCE_DIR)) {
        if (entry.path().filename() != "build")
            fs::create_directory_symlink(entry.path(), tree / entry.path().filename());
    }
    fs::create_directory_symlink(QX_BINARY_DIR, tree / "build" / "release");
    size_t examples = 0;
    for (const Tool& tool : kTools) {
        const Run help = run(tool, "--help");
        std::istringstream lines(help.out);
        bool inExamples = false;
        std::vector<std::string> shown;
        for (std::string line; std::getline(lines, line);) {
            if (line == "examples:")
                inExamples = true;
            else if (inExamples && line.starts_with("  "))
                shown.push_back(line.substr(2));
            else
                inExamples = false;
        }
        const std::string name = tool.name;
        if (name == "labprobe" || name == "tvxprobe" || name == "netprobe" || name == "fontprobe" || name == "soundprobe" || name == "streamprobe"
            || name == "legacyprobe") {
            EXPECT_FALSE(shown.empty()) << name << ": a probe shows how it is used";
        }
        for (const std::string& example : shown) {
            SCOPED_TRACE(example);
            ASSERT_TRUE(example.starts_with(name + " ")) << "an example of " << name;
            ++examples;
            const std::string command = "cd '" + tree.string() + "' && timeout -k 5 120 '" + tool.path + "'" + example.substr(name.size()) +
                                        " >/dev/null 2>'" + (m_dir / "example-err.txt").string() + "'";
            qorex::test::writeFile(m_dir / "example.sh", command + "\n");
            const int status = qx::test::shell("sh '" + (m_dir / "example.sh").string() + "'");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "status " << status << ": " << qorex::test::readFile(m_dir / "example-err.txt");
        }
    }
    EXPECT_GE(examples, 5u);
}

// qvxrun's own refusals: a window with no display fails at once instead of
// playing unseen; a frame that cannot be written fails the run; a relative
// sandbox folder that does not exist yet is made.
TEST_F(ToolConventions, QvxrunFailsAtOnceWithoutADisplayOrAPlaceForItsFrames)
{
    const Tool& qvxrun = toolNamed("qvxrun");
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

// A WAV output is written even when nothing plays (a valid file with no
// samples), or refused at once with the reason; frames listed past the run
// are a usage error, not silently dropped.
TEST_F(ToolConventions, AudioFilesAndSnapshotsPastTheRun)
{
    const std::string movie = "'" + std::string(QX_DEMO) + "'";
    const fs::path wav = m_dir / "silent.wav";
    const Run written = run(toolNamed("qvxrun"), movie + " --frames 2 --summary --audio '" + wav.string() + "'");
    EXPECT_EQ(written.status, 0) << written.err;
    const std::string bytes = qorex::test::readFile(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");

    const struct {
        const char* tool;
        std::string arguments;
        const char* says;
    } cases[] = {
        { "qvxrun", movie + " --frames 2 --audio /proc/no-such-folder/x.wav", "qvxrun: /proc/no-such-folder/x.wav: cannot write: " },
        { "qrishell", std::string(QX_HELLO_BUNDLE) + " --headless --audio /proc/no-such-folder/x.wav",
          "qrishell: /proc/no-such-folder/x.wav: cannot write: " },
        { "qvxrun", movie + " --frames 3 --png {OUT} --snapshots 1,3",
          "qvxrun: --snapshots: frame 3 is past the run, whose frames are 0 to 2; see 'qvxrun --help'\n" },
        { "qrishell", std::string(QX_HELLO_BUNDLE) + " --headless --png {OUT} --snapshots 5",
          "qrishell: --snapshots: frame 5 is past the run, whose frames are 0 to 2; see 'qrishell --help'\n" },
        { "labsession", std::string(QX_LAB_BUNDLE) + " --input {QUIT} --frames 4 --png {OUT} --snapshots 4",
          "labsession: --snapshots: frame 4 is past the run, whose frames are 0 to 3; see 'labsession --help'\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run r = run(toolNamed(c.tool), c.arguments);
        EXPECT_GT(r.status, 0);
        EXPECT_TRUE(r.err.starts_with(c.says)) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "out")) << "nothing is written before a usage error";
}

// The outputs the build and the tests write through the tools, each a file
// or a folder of frames. (labsession's frames are written as qvxrun's are;
// its session store, written first, would meet the file-size limit first.)
struct OutputSlot {
    const char* tool;
    // The arguments, with {P} for the output and the fixtures of run().
    const char* arguments;
    bool folder;
};

const OutputSlot kOutputs[] = {
    { "qvxwrite", QX_SOURCE_DIR "/examples/movies/three-frames.qvxs {P}", false },
    { "legacyprobe", "--player --movie boxes.qvxs --png {P} " QX_SOURCE_DIR "/tests/tools/legacyprobe/scripts/clips-v8.txt", false },
    { "glprobe", "tess " QX_SOURCE_DIR "/tests/render/gpu/tess/paths/square.path --svg {P}", false },
    { "labprobe", "--contact-sheet {P} --csv " QX_LAB_CSV, true },
    { "qvxrun", QX_DEMO " --frames 2 --png {P}", true },
    { "qvxrun", QX_DEMO " --frames 2 --ppm {P}", true },
    { "qvxrun", QX_DEMO " --frames 2 --scene {P}", true },
    { "soundprobe", "decode pcm {RANDOM} {P}", false },
    { "declgen", "--block b --out-dir {P} {DECL}", true },
};

// An output that cannot be written ends the run with one line naming the
// path and the reason: a full device, a path in a missing folder, and a
// disk that fills once the file is made (the run's file-size limit at 0,
// its signal ignored, so that every write fails) — which leaves no file,
// empty or cut short, where the output was to be.
TEST_F(ToolConventions, AnOutputThatCannotBeWrittenFailsAndLeavesNothingBehind)
{
    for (const OutputSlot& slot : kOutputs) {
        const Tool& tool = toolNamed(slot.tool);
        SCOPED_TRACE(std::string(slot.tool) + " " + slot.arguments);
        if (!slot.folder) {
            const Run full = run(tool, replaced(slot.arguments, "{P}", "/dev/full"));
            EXPECT_EQ(full.status, 1);
            expectOneErrorLine(full, tool.name, "/dev/full: cannot write");
            EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;

            const fs::path missing = m_dir / "missing" / "output";
            const Run lost = run(tool, replaced(slot.arguments, "{P}", missing.string()));
            EXPECT_EQ(lost.status, 1);
            expectOneErrorLine(lost, tool.name, missing.string() + ": cannot write");
            EXPECT_NE(lost.err.find("No such file or directory"), std::string::npos) << lost.err;
            EXPECT_FALSE(fs::exists(m_dir / "missing"));
        }
        const fs::path output = slot.folder ? m_dir / "frames" : m_dir / "out" / "output";
        fs::remove_all(m_dir / "frames");
        fs::create_directories(m_dir / "frames");
        const fs::path err = m_dir / "limited-err.txt";
        const std::string command = "cd '" + m_dir.string() + "' && (trap '' XFSZ; ulimit -f 0; exec timeout -k 5 120 '" + tool.path + "' " +
                                    expanded(replaced(slot.arguments, "{P}", output.string())) +
                                    " </dev/null 2>&1 >/dev/null) | cat >'" + err.string() + "'; exit ${PIPESTATUS[0]}";
        qorex::test::writeFile(m_dir / "limited.sh", command + "\n");
        const int status = qx::test::shell("bash '" + (m_dir / "limited.sh").string() + "'");
        ASSERT_TRUE(WIFEXITED(status));
        Run limited;
        limited.status = WEXITSTATUS(status);
        limited.err = qorex::test::readFile(err);
        expectAnOrderlyEnd(limited);
        EXPECT_EQ(limited.status, 1);
        expectOneErrorLine(limited, tool.name, "File too large");
        EXPECT_NE(limited.err.find(output.string()), std::string::npos) << limited.err;
        if (slot.folder)
            EXPECT_TRUE(fs::is_empty(output)) << "no frame left in the folder";
        else
            EXPECT_FALSE(fs::exists(output)) << "no file left at the output";
        EXPECT_TRUE(fs::is_empty(m_dir / "out")) << "no temporary name left";
    }
}

} // namespace
