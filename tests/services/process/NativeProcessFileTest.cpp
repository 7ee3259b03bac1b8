// NativeProcess and its start-up description with real files of a
// player's sandbox: an executable file is still no executable without a
// task handler, the setters check before they store, and start stops at
// the first check that fails or launches through the handler.

#include "platform/process/TaskHandlers.h"
#include "tests/services/process/ProcessScriptRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace coreplayer::test {
namespace {

// The test's handler claims one canonical path, set before it is added.
std::string g_claimed;
bool acceptClaimed(const platform::TaskHandler&, const char* path) { return g_claimed == path; }
int runNothing(const platform::TaskHandler&, const char*, int, int, int, int, const char* const*, const std::atomic<bool>&)
{
    return 0;
}

struct ProcessRun : FileRun {
    ProcessRun()
    {
        program = root() + "/bin/tool";
        writeFile(program, "#!/bin/sh\nexit 0\n");
        ::chmod(program.c_str(), 0755);
        fs::create_directories(root() + "/work");
    }
    std::string program;
};

TEST(NativeProcessFiles, NoFileIsAnExecutableWithoutAHandler)
{
    ProcessRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom cls = run.bound.call("processClass");
        // A real program of the system is no more an executable than the sandbox's.
        for (const std::string& path : {run.program, std::string("/bin/sh"), run.root() + "/work", run.root() + "/missing"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(run.call(cls, "isValidExecutable", {run.make(path)}), kFalseAtom);
        }

        Atom info = run.bound.call("makeInfo");
        Atom process = run.bound.call("makeProcess");
        struct Case {
            const char* what;
            std::function<void()> call;
            const char* errorClass;
            int32_t id;
        };
        const Case cases[] = {
            {"executable set to a program", [&] { run.set(info, "executable", run.make(run.program)); }, "ArgumentError", 3214},
            {"executable set to null", [&] { run.set(info, "executable", kNullObjectAtom); }, "ArgumentError", 3214},
            {"executable set to sh", [&] { run.set(info, "executable", run.make("/bin/sh")); }, "ArgumentError", 3214},
            {"working directory that is a file", [&] { run.set(info, "workingDirectory", run.make(run.program)); },
                "ArgumentError", 3215},
            {"missing working directory", [&] { run.set(info, "workingDirectory", run.make(run.root() + "/missing")); },
                "ArgumentError", 3215},
            {"start without an executable", [&] { run.call(process, "start", {info}); }, "ArgumentError", 3214},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy(c.call);
            EXPECT_EQ(run.errorName(thrown), c.errorClass);
            EXPECT_EQ(run.asText(run.get(thrown.exception->atom(), "errorID")), std::to_string(c.id));
        }
        // Refused values are not stored; a directory and null are.
        EXPECT_EQ(run.get(info, "executable"), kNullObjectAtom);
        EXPECT_EQ(run.get(info, "workingDirectory"), kNullObjectAtom);
        Atom work = run.make(run.root() + "/work");
        run.set(info, "workingDirectory", work);
        EXPECT_EQ(run.get(info, "workingDirectory"), work);
        run.set(info, "workingDirectory", kNullObjectAtom);
        EXPECT_EQ(run.get(info, "workingDirectory"), kNullObjectAtom);
        EXPECT_EQ(run.get(process, "running"), kFalseAtom);
    });
}

TEST(NativeProcessFiles, AHandlerAcceptsTheCanonicalPath)
{
    ProcessRun run;
    g_claimed = fs::canonical(run.program).string();
    platform::TaskHandler handler {acceptClaimed, runNothing};
    platform::addTaskHandler(handler);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom cls = run.bound.call("processClass");
        EXPECT_EQ(run.call(cls, "isValidExecutable", {run.make(run.program)}), kTrueAtom);
        EXPECT_EQ(run.call(cls, "isValidExecutable", {run.make(run.root() + "/bin/../bin/tool")}), kTrueAtom);
        EXPECT_EQ(run.call(cls, "isValidExecutable", {run.make(run.root() + "/work")}), kFalseAtom);
        Atom info = run.bound.call("makeInfo");
        run.set(info, "executable", run.make(run.program));
        run.set(info, "workingDirectory", run.make(run.root() + "/missing/.."));
        // The claimed path launches; the player then ends with the
        // process's exit still unprocessed, which must not crash.
        Atom process = run.bound.call("makeProcess");
        Thrown thrown = run.raisedBy([&] { run.call(process, "start", {info}); });
        EXPECT_EQ(run.errorName(thrown), "(nothing)");
        EXPECT_EQ(run.get(process, "running"), kTrueAtom);
    });
    platform::removeTaskHandler(handler);
}

} // namespace
} // namespace coreplayer::test
