// FileReference's dialogs as a writer-made movie's code uses them, run by
// qvxrun's movie mode in process: --file-dialog's paths answer the browse
// (the chosen file then loads, or goes up to the Python server on
// loopback, whose email package reads the form) and the save (the text
// lands in the target); without them every dialog is cancelled.

#include "tools/qvxrun/MovieRun.h"
#include "tools/qvxrun/QvxRunCommand.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/filetest/FiletestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::filetest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 6400, 0, 4000}, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({{0, "FileRoot"}});
    w.showFrame();
    w.end();
    return w.finish();
}

class FileDialogMovie : public ::testing::Test {
protected:
    FileDialogMovie() : folder(fs::path(testing::TempDir()) / ("filemovie-" + std::to_string(getpid())))
    {
        fs::create_directories(folder / "sandbox");
    }
    ~FileDialogMovie() override
    {
        unsetenv("FILETEST_CASE");
        unsetenv("FILETEST_URL");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The "vm: " lines of a run of the movie in the named case, its dialogs
    // answered by 'paths'.
    std::vector<std::string> run(const char* name, std::vector<std::string> paths, int frames = 10)
    {
        setenv("FILETEST_CASE", name, 1);
        const std::string path = (folder / "main.qvx").string();
        const std::vector<uint8_t> movie = fileMovie();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        qorex::ScopedCompiledBlock code(&qorex::scriptblocks::filetest::descriptor);
        MovieRunOptions options;
        options.path = path;
        options.sandbox = (folder / "sandbox").string();
        options.frames = frames;
        options.fileDialogPaths = std::move(paths);
        const MovieRunOutput out = runMovieCapturing(options);
        EXPECT_EQ(out.status, 0) << out.text;
        std::vector<std::string> lines;
        for (const std::string& line : out.lines())
            if (line.rfind("vm: ", 0) == 0)
                lines.push_back(line.substr(4));
        return lines;
    }

    fs::path folder;
};

// The browse chooses the first path: "select" names it, and its load
// reports open, a progress per 512 KiB chunk and complete with the file's
// bytes; a second browse while the dialog is open is refused.
TEST_F(FileDialogMovie, TheChosenFileLoads)
{
    std::string content(3000000, '\0');
    uint64_t sum = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = char((i * 31 + i / 977) & 0xFF);
        sum += uint8_t(content[i]);
    }
    // The player's files are the sandbox's.
    fs::create_directories(folder / "sandbox" / "Documents");
    const fs::path picked = folder / "sandbox" / "Documents" / "pick.bin";
    std::ofstream(picked, std::ios::binary) << content;
    std::vector<std::string> expected = {"browse true", "browse again IllegalOperationError #2041",
        "event select pick.bin size=3000000", "load ", "event open"};
    for (uint64_t done = 524288;; done += 524288) {
        expected.push_back("event progress " + std::to_string(std::min<uint64_t>(done, 3000000)) + "/3000000");
        if (done >= 3000000)
            break;
    }
    expected.push_back("event complete length=3000000 sum=" + std::to_string(sum));
    EXPECT_EQ(run("load", {picked.string(), (folder / "sandbox" / "Documents" / "other.bin").string()}), expected);
}

// The chosen 3 MB file goes up as the form: the server's email package
// reads the file name, the file (its bytes equal) and the submit part.
TEST_F(FileDialogMovie, TheChosenFileUploads)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "http");
    ASSERT_NE(server.port(), 0u);
    std::string content(3000000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char((i * 31 + i / 977) & 0xFF);
    fs::create_directories(folder / "sandbox" / "Documents");
    const fs::path picked = folder / "sandbox" / "Documents" / "big.bin";
    std::ofstream(picked, std::ios::binary) << content;
    setenv("FILETEST_URL", server.url("/form").c_str(), 1);
    std::vector<std::string> lines = run("upload", {picked.string()}, 3000);
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("event progress", 0) == 0; }),
        lines.end());
    EXPECT_EQ(lines, (std::vector<std::string> {"browse true", "browse again IllegalOperationError #2041", "event select big.bin",
        "upload ", "event open", "event httpResponseStatus 200", "event complete",
        "event uploadCompleteData Filename|None|7;Filedata|big.bin|3000000;Upload|None|12"}));
    std::ifstream in(folder / "http" / "form-part-1", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == content)
        << "the file part differs from the file";
}

TEST_F(FileDialogMovie, WithoutAnswersEveryDialogIsCancelled)
{
    EXPECT_EQ(run("load", {}), (std::vector<std::string> {"browse true", "browse again IllegalOperationError #2041", "event cancel"}));
    EXPECT_EQ(run("save", {}), (std::vector<std::string> {"save started", "event cancel"}));
}

TEST_F(FileDialogMovie, TheSaveWritesTheChosenTarget)
{
    fs::create_directories(folder / "sandbox" / "Documents");
    const fs::path target = folder / "sandbox" / "Documents" / "saved.txt";
    EXPECT_EQ(run("save", {target.string()}),
        (std::vector<std::string> {"save started", "event select saved.txt", "event open", "event progress 20/20", "event complete"}));
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "written by the movie");
}

// --file-dialog takes paths separated by commas, in both forms; an empty
// path is a usage error.
TEST(FileDialogOption, ReadsItsPaths)
{
    int status = -1;
    const char* movie[] = {"qvxrun", "m.qvx", "--file-dialog", "/tmp/a b.txt,/tmp/c"};
    std::optional<QvxRunCommand> command = readQvxRunCommand(4, const_cast<char**>(movie), status);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->movie.fileDialogPaths, (std::vector<std::string> {"/tmp/a b.txt", "/tmp/c"}));
    const char* stage[] = {"qvxrun", "--file-dialog=/tmp/x"};
    command = readQvxRunCommand(2, const_cast<char**>(stage), status);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->stage.fileDialogPaths, std::vector<std::string> {"/tmp/x"});
    for (const char* bad : {"", "/a,,/b", "/a,"}) {
        const char* args[] = {"qvxrun", "m.qvx", "--file-dialog", bad};
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readQvxRunCommand(4, const_cast<char**>(args), status)) << bad;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << bad;
    }
}

} // namespace
} // namespace coreplayer::test
