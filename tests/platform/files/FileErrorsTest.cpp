// The file error ids of real failing system calls, and of the numbers no
// call here produces.

#include "platform/files/FileErrors.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(FileErrors, FailingCallsMapToTheirIds)
{
    std::string dirText = qx::test::temporaryPath("qxfileerrorsXXXXXX");
    char* dir = dirText.data();
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir, file = root + "/file", sub = root + "/sub";
    ASSERT_EQ(close(open(file.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(close(open((sub + "/inside").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    ASSERT_EQ(symlink("loop", (root + "/loop").c_str()), 0);

    struct Case {
        const char* what;
        std::function<int()> call;   // -1 with errno set
        int32_t id;
    };
    const Case cases[] = {
        { "a missing file", [&] { return open((root + "/missing").c_str(), O_RDONLY); }, kFileDoesNotExist },
        { "a file as a folder", [&] { return open((file + "/x").c_str(), O_RDONLY); }, kNotADirectory },
        { "an existing folder made again", [&] { return mkdir(sub.c_str(), 0755); }, kDestinationExists },
        { "a folder that is not empty", [&] { return rmdir(sub.c_str()); }, kDirectoryNotEmpty },
        { "a name too long", [&] { return open((root + "/" + std::string(300, 'n')).c_str(), O_RDONLY); }, kIllegalPathName },
        { "a link loop", [&] { return open((root + "/loop").c_str(), O_RDONLY); }, kIllegalPathName },
        { "an invalid seek", [&] {
              int fd = open(file.c_str(), O_RDONLY);
              int result = int(lseek(fd, -1, SEEK_END));
              int saved = errno;
              close(fd);
              errno = saved;
              return result;
          }, kIllegalPathName },
        { "a bad descriptor", [] { return close(-1); }, kFileIOError },
    };
    for (const Case& c : cases) {
        errno = 0;
        ASSERT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(fileErrorFromErrno(errno), c.id) << c.what;
    }
    std::string command = "rm -rf " + root;
    ASSERT_EQ(qx::test::shell(command.c_str()), 0);
}

TEST(FileErrors, TheOtherNumbersAndTheMessages)
{
    struct Case {
        int error;
        int32_t id;
    };
    const Case cases[] = {
        { EPERM, kNotAFile }, { EACCES, kFileAccessDenied }, { EBUSY, kFileInUse }, { ENOSPC, kInsufficientSpace },
        { EDQUOT, kInsufficientSpace }, { EROFS, kReadOnlyMedia }, { EIO, kFileIOError }, { ENOMEM, kFileIOError },
        { EAGAIN, kFileIOError }, { 0, kFileIOError },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileErrorFromErrno(c.error), c.id) << c.error;
    EXPECT_STREQ(fileErrorMessage(kFileIOError), "File I/O Error.");
    EXPECT_STREQ(fileErrorMessage(kFileDoesNotExist), "File or directory does not exist.");
    EXPECT_STREQ(fileErrorMessage(kDestinationExists), "Move or copy destination already exists.");
    EXPECT_EQ(fileErrorMessage(3002), nullptr);
}

} // namespace
} // namespace platform
