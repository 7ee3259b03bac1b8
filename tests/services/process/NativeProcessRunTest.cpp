// A NativeProcess started from script through a task handler the test
// registers: the handler writes its arguments, copies standard input to
// standard output until the input ends, writes "done" to standard error
// and exits with the code its last argument names. Everything is watched
// through the events the script's listeners record.

#include "platform/process/TaskHandlers.h"
#include "tests/services/process/ProcessScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace coreplayer::test {
namespace {

std::string g_claimed;
bool acceptClaimed(const platform::TaskHandler&, const char* path) { return g_claimed == path; }

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// argv: the path, texts to write first, and the exit code last.
int runEcho(const platform::TaskHandler&, const char*, int in, int out, int err, int argc, const char* const* argv,
    const std::atomic<bool>&)
{
    for (int i = 1; i + 1 < argc; ++i)
        writeAll(out, argv[i]);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(in, chunk, sizeof chunk)) > 0)
        writeAll(out, std::string(chunk, size_t(n)));
    writeAll(err, "done");
    return argc > 1 ? std::atoi(argv[argc - 1]) : 0;
}

struct ProcessRun : FileRun {
    ProcessRun()
    {
        program = root() + "/bin/echo-tool";
        writeFile(program, "#!/bin/sh\nexit 0\n");
        ::chmod(program.c_str(), 0755);
        g_claimed = fs::canonical(program).string();
        platform::addTaskHandler(handler);
    }
    ~ProcessRun() { platform::removeTaskHandler(handler); }

    // A start-up description of the echo tool with these arguments.
    Atom info(std::initializer_list<const char*> arguments)
    {
        Atom made = bound.call("makeInfo");
        set(made, "executable", make(program));
        Atom list = get(made, "arguments");
        for (const char* argument : arguments)
            call(list, "push", {text(argument)});
        return made;
    }
    // Serves the player's messages until 'done' answers true; false when
    // it never does.
    bool serveUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20000; ++i) {
            serve();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Until the process no longer runs (its exit event was dispatched).
    bool waitForExit(Atom process)
    {
        return serveUntil([&] { return get(process, "running") == kFalseAtom; });
    }
    void listenAll(Atom process)
    {
        for (const char* type : {"standardOutputData", "standardOutputClose", "standardErrorData", "standardErrorClose",
                 "standardInputClose", "standardInputProgress", "standardInputIoError", "exit"})
            bound.call("listen", {process, text(type)});
    }
    // The recorded event of 'type' (the last one), or undefined.
    Atom event(const char* type)
    {
        Atom found = kUndefinedAtom;
        OxmObject* array = atomPointer<OxmObject>(bound.globalProperty("log"));
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
            if (getText(array->getUintProperty(i), "type") == type)
                found = array->getUintProperty(i);
        return found;
    }

    std::string program;
    platform::TaskHandler handler {acceptClaimed, runEcho};
};

std::vector<std::string> without(std::vector<std::string> log, const char* type)
{
    std::erase(log, std::string(type));
    return log;
}

TEST(NativeProcessRun, TheOutputTheClosesAndTheExitCodeReachTheScript)
{
    ProcessRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom process = run.bound.call("makeProcess");
        run.listenAll(process);
        run.call(process, "start", {run.info({"abc", "7"})});
        EXPECT_EQ(run.get(process, "running"), kTrueAtom);
        // A second start while the first runs is refused before any check.
        Thrown again = run.raisedBy([&] { run.call(process, "start", {run.bound.call("makeInfo")}); });
        EXPECT_EQ(run.errorName(again), "IllegalOperationError");
        EXPECT_EQ(run.asText(run.get(again.exception->atom(), "errorID")), "3213");

        // The handler waits on its input; closing it lets it end.
        run.call(process, "closeInput");
        ASSERT_TRUE(run.waitForExit(process));
        const std::vector<std::string> log = run.log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "standardInputClose");
        EXPECT_EQ(log.back(), "exit");
        // Closed once, by the script; the platform's close at the exit is not announced again.
        EXPECT_EQ(std::count(log.begin(), log.end(), "standardInputClose"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "standardOutputClose"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "standardErrorClose"), 1);
        EXPECT_EQ(run.getText(run.event("standardOutputData"), "bytesLoaded"), "3");
        EXPECT_EQ(run.getText(run.event("standardErrorData"), "bytesLoaded"), "4");
        EXPECT_EQ(run.getText(run.event("exit"), "exitCode"), "7");
        EXPECT_EQ(run.get(process, "running"), kFalseAtom);

        // The same object starts again once the exit is processed.
        run.call(process, "start", {run.info({"x", "42"})});
        run.call(process, "closeInput");
        ASSERT_TRUE(run.waitForExit(process));
        EXPECT_EQ(run.getText(run.event("exit"), "exitCode"), "42");
    });
}

TEST(NativeProcessRun, AnExitRequestGivesNoCodeAndClosesTheInput)
{
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "asked");
        ProcessRun run;
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(processProgram(), true));
            Atom process = run.bound.call("makeProcess");
            run.listenAll(process);
            run.call(process, "start", {run.info({"3"})});
            run.call(process, "exit", {force ? kTrueAtom : kFalseAtom});
            ASSERT_TRUE(run.waitForExit(process));
            const std::vector<std::string> log = without(without(run.log(), "standardErrorData"), "standardOutputData");
            // The input the script left open is announced closed before the exit.
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(log[log.size() - 2], "standardInputClose");
            EXPECT_EQ(log.back(), "exit");
            EXPECT_EQ(run.getText(run.event("exit"), "exitCode"), "NaN");
            // Nothing is left to act on: no more events.
            const std::vector<std::string> before = run.log();
            run.call(process, "closeInput");
            run.call(process, "exit", {kTrueAtom});
            run.serve();
            EXPECT_EQ(run.log(), before);
        });
    }
}

TEST(NativeProcessRun, ThePlayerMayEndWhileAProcessRuns)
{
    // Processes waiting on their input, one with its output unread, one
    // whose object nothing refers to any more: the player's end stops
    // watching them all, and their handlers see their input end.
    ProcessRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom watched = run.bound.call("makeProcess");
        run.listenAll(watched);
        run.call(watched, "start", {run.info({"abc", "1"})});
        run.call(run.bound.call("makeProcess"), "start", {run.info({"2"})});
        EXPECT_EQ(run.get(watched, "running"), kTrueAtom);
    });
}

std::string errorOf(ProcessRun& run, const std::function<void()>& f)
{
    Thrown thrown = run.raisedBy(f);
    if (!thrown.raised)
        return "(nothing)";
    return run.errorName(thrown) + " " + run.asText(run.get(thrown.exception->atom(), "errorID"));
}

TEST(NativeProcessPipes, WhatTheScriptWritesComesBackThroughStandardOutput)
{
    ProcessRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom process = run.bound.call("makeProcess");
        run.listenAll(process);
        Atom in = run.get(process, "standardInput");
        Atom out = run.get(process, "standardOutput");
        // The pipes are kept; before a start nothing reads or writes.
        EXPECT_EQ(run.get(process, "standardOutput"), out);
        EXPECT_EQ(errorOf(run, [&] { run.call(out, "readByte"); }), "IllegalOperationError 3212");
        EXPECT_EQ(errorOf(run, [&] { run.call(in, "writeUTFBytes", {run.text("x")}); }), "IllegalOperationError 3212");

        run.call(process, "start", {run.info({"0"})});
        // A text with its length goes as one block and reads back whole.
        run.call(in, "writeUTF", {run.text("hi")});
        ASSERT_TRUE(run.serveUntil([&] { return run.asText(run.get(out, "bytesAvailable")) == "4"; }));
        EXPECT_EQ(run.asText(run.call(out, "readUTF")), "hi");
        run.call(in, "writeUTFBytes", {run.text("abc")});
        Atom bytes = run.bound.call("makeBytes");
        run.call(bytes, "writeUTFBytes", {run.text("hello")});
        // Length 0 writes from the offset to the end.
        run.call(in, "writeBytes", {bytes, run.bound.core()->intToAtom(2), run.bound.core()->intToAtom(0)});
        ASSERT_TRUE(run.serveUntil([&] { return run.asText(run.get(out, "bytesAvailable")) == "6"; }));
        EXPECT_EQ(run.getText(run.event("standardInputProgress"), "bytesLoaded"), "3");
        // Nothing is read before the script reads: a short read is an end-of-file error.
        EXPECT_EQ(errorOf(run, [&] { run.call(out, "readUTFBytes", {run.bound.core()->intToAtom(7)}); }), "EOFError 2030");
        EXPECT_EQ(run.asText(run.call(out, "readUTFBytes", {run.bound.core()->intToAtom(4)})), "abcl");

        // After closeInput a write is refused with an event, and nothing reaches the handler.
        run.call(process, "closeInput");
        run.call(in, "writeUTFBytes", {run.text("zz")});
        EXPECT_EQ(run.getText(run.event("standardInputIoError"), "errorID"), "3218");
        ASSERT_TRUE(run.waitForExit(process));
        // What is left is read after the exit, then the pipe is done.
        EXPECT_EQ(run.asText(run.get(out, "bytesAvailable")), "2");
        EXPECT_EQ(run.asText(run.call(out, "readUTFBytes", {run.bound.core()->intToAtom(2)})), "lo");
        EXPECT_EQ(errorOf(run, [&] { run.call(out, "readByte"); }), "IllegalOperationError 3212");
        Atom err = run.get(process, "standardError");
        EXPECT_EQ(run.asText(run.call(err, "readUTFBytes", {run.bound.core()->intToAtom(4)})), "done");
    });
}

TEST(NativeProcessPipes, AFullBufferPausesTheProcessUntilTheScriptReads)
{
    ProcessRun run;
    const std::string big(100000, 'q');
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom process = run.bound.call("makeProcess");
        run.listenAll(process);
        Atom out = run.get(process, "standardOutput");
        run.call(process, "start", {run.info({big.c_str(), "0"})});
        auto available = [&] { return std::stoul(run.asText(run.get(out, "bytesAvailable"))); };
        // The handler writes everything at once; the buffer stops at its size.
        ASSERT_TRUE(run.serveUntil([&] { return available() == 32768; }));
        EXPECT_EQ(run.get(process, "running"), kTrueAtom);
        // The handler waits on its open input once all is written, so every
        // byte passes through the buffer while the handler lives.
        size_t total = 0;
        size_t most = 0;
        ASSERT_TRUE(run.serveUntil([&] {
            const size_t now = available();
            most = std::max(most, now);
            if (now > 0) {
                const std::string text = run.asText(run.call(out, "readUTFBytes", {run.bound.core()->uintToAtom(uint32_t(now))}));
                EXPECT_EQ(text.find_first_not_of('q'), std::string::npos);
                total += text.size();
            }
            return total == big.size();
        }));
        EXPECT_LE(most, 32768u);
        run.call(process, "closeInput");
        ASSERT_TRUE(run.waitForExit(process));
    });
}

TEST(NativeProcessPipes, TheSettingsAcceptOnlyTheirValues)
{
    ProcessRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom process = run.bound.call("makeProcess");
        for (const char* name : {"standardOutput", "standardInput"}) {
            SCOPED_TRACE(name);
            Atom pipe = run.get(process, name);
            EXPECT_EQ(run.getText(pipe, "endian"), "bigEndian");
            EXPECT_EQ(run.getText(pipe, "objectEncoding"), "3");
            run.set(pipe, "endian", run.text("littleEndian"));
            EXPECT_EQ(run.getText(pipe, "endian"), "littleEndian");
            run.set(pipe, "objectEncoding", run.bound.core()->intToAtom(0));
            EXPECT_EQ(run.getText(pipe, "objectEncoding"), "0");
            EXPECT_EQ(errorOf(run, [&] { run.set(pipe, "endian", run.text("middle")); }), "ArgumentError 2008");
            EXPECT_EQ(errorOf(run, [&] { run.set(pipe, "endian", kNullObjectAtom); }), "ArgumentError 2007");
            EXPECT_EQ(errorOf(run, [&] { run.set(pipe, "objectEncoding", run.bound.core()->intToAtom(1)); }),
                "ArgumentError 2008");
            EXPECT_EQ(run.getText(pipe, "endian"), "littleEndian");
            EXPECT_EQ(run.getText(pipe, "objectEncoding"), "0");
        }
    });
}

TEST(NativeProcessRun, ArgumentsMustBeTexts)
{
    ProcessRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(processProgram(), true));
        Atom process = run.bound.call("makeProcess");
        Atom info = run.info({"a"});
        run.call(run.get(info, "arguments"), "push", {kNullObjectAtom});
        Thrown thrown = run.raisedBy([&] { run.call(process, "start", {info}); });
        EXPECT_EQ(run.errorName(thrown), "TypeError");
        EXPECT_EQ(run.asText(run.get(thrown.exception->atom(), "errorID")), "2007");
        EXPECT_EQ(run.get(process, "running"), kFalseAtom);
    });
}

} // namespace
} // namespace coreplayer::test
