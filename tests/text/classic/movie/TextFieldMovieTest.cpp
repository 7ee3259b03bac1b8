// The edit-text example movie played headless by qvxrun: its first frame is
// the same file on every run, with the render workers off, one and four,
// and equals the checked-in reference (make-references.sh remakes it).

#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first frame's PNG with 'workers' render workers.
std::string firstFrame(int workers, const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    const qx::test::CommandRun run = qx::test::runCommand("QVXRUN",
        std::string(QX_TEXT_FIELDS_MOVIE) + " --frames 2 --workers " + std::to_string(workers) + " --png " + dir.string()
            + " --snapshots 1");
    EXPECT_EQ(run.status, 0) << run.out;
    return bytesOf(dir / "frame-0001.png");
}

TEST(TextFieldMovie, FramesAreTheReferenceWithAnyNumberOfWorkers)
{
    const std::string reference = bytesOf(fs::path(QX_TEXT_FIELDS_REFERENCES) / "frame-0001.png");
    ASSERT_GT(reference.size(), 1000u);
    const fs::path dir = fs::temp_directory_path() / ("text-fields-" + std::to_string(::getpid()));
    for (int workers : { 0, 1, 4, 0 }) {
        const std::string frame = firstFrame(workers, dir);
        ASSERT_FALSE(frame.empty()) << workers;
        EXPECT_TRUE(frame == reference) << "frame with " << workers << " workers differs from the reference";
    }
    fs::remove_all(dir);
}

} // namespace
