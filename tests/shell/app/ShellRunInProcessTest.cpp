// The shell's application controller run in this process on the hello
// bundle (examples/bundles/hello), where a run's insides can be watched
// frame by frame: what a long run keeps in memory, and the runtime host's
// exit code as the run's status.

#include "player/events/view/View.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/security/SecurityContext.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "player/session/PlayerSession.h"
#include "scriptblocks/hello/HelloBlockIds.h"
#include "shell/app/CTAppController.h"
#include "shell/app/RuntimeHost.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;

// A sandbox folder of its own, removed afterwards.
class Sandbox {
public:
    Sandbox()
    {
        char folder[] = "/tmp/qx-shell-inprocess-XXXXXX";
        m_root = mkdtemp(folder) ? folder : "";
    }
    ~Sandbox()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

// The bytes malloc has handed out and not had back, at the frames asked.
class HeapInUse final : public ShellRunObserver {
public:
    explicit HeapInUse(std::initializer_list<int> frames)
    {
        for (int f : frames)
            m_bytes[f] = 0;
    }
    void frameBegins(int) override { }
    void frameEnded(int frame, coreplayer::PlayerSession&) override
    {
        if (auto at = m_bytes.find(frame); at != m_bytes.end())
            at->second = mallinfo2().uordblks;
    }
    size_t at(int frame) const { return m_bytes.at(frame); }

private:
    std::map<int, size_t> m_bytes;
};

ShellOptions helloRun(const Sandbox& sandbox, int frames)
{
    ShellOptions options;
    const char* hello = std::getenv("HELLO_BUNDLE");
    options.bundle = hello ? hello : "";
    options.sandbox = sandbox.root();
    options.frames = frames;
    options.framesGiven = true;
    options.seed = 5;
    options.arguments = {"qrishell"};
    return options;
}

// The view's client keeps nothing per call: a tap every 100 ms for 20,000
// frames (each tap a touch, a mouse down and up, their hit tests, pointer
// capture and cursor requests, all asking the client) leaves the heap in
// use within 256 KB of what it was before them. A client that logged its
// calls grew by megabytes over them.
TEST(ShellRunInProcess, ALongRunDoesNotGrowTheHeapInUse)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    Sandbox sandbox;
    ASSERT_FALSE(sandbox.root().empty());
    constexpr int kEarly = 500, kLate = 20500;
    HeapInUse heap {kEarly, kLate};
    ShellOptions options = helloRun(sandbox, kLate + 1);
    options.observer = &heap;
    // Taps from the first frame to past the last (at most 60 frames a second).
    const fs::path input = fs::path(sandbox.root()) / "taps.txt";
    {
        std::ofstream taps(input);
        for (int ms = 100; ms < kLate * 1000 / 10; ms += 100)
            taps << ms << " touch-begin 1 50 60\n" << ms + 40 << " touch-end 1 50 60\n";
    }
    options.inputPath = input.string();
    FILE* out = std::fopen("/dev/null", "w");
    ASSERT_NE(out, nullptr);
    int status = 0;
    {
        CTAppController controller(options, out, stderr);
        status = controller.run();
    }
    std::fclose(out);
    EXPECT_EQ(status, 0);
    ASSERT_GT(heap.at(kEarly), 0u);
    ASSERT_GT(heap.at(kLate), 0u);
    const long long grown = (long long)heap.at(kLate) - (long long)heap.at(kEarly);
    EXPECT_LT(grown, 256 * 1024) << "frame " << kEarly << ": " << heap.at(kEarly) << " bytes, frame " << kLate << ": "
                                 << heap.at(kLate);
}

// Runs 'work' on the runtime host at the end of one frame.
class AtFrame final : public ShellRunObserver {
public:
    AtFrame(int frame, std::function<void(QRIRuntime&)> work) : m_frame(frame), m_work(std::move(work)) { }
    void frameBegins(int) override { }
    void frameEnded(int frame, coreplayer::PlayerSession&) override
    {
        if (frame != m_frame || !m_work)
            return;
        QRIRuntime* host = QRIRuntime::current();
        ASSERT_NE(host, nullptr) << "the run's runtime host";
        m_work(*host);
    }

private:
    int m_frame;
    std::function<void(QRIRuntime&)> m_work;
};

// The host's exit operations hand their code to the application delegate:
// the run ends with it after a quit ("app quit" at 400 ms, frame 10), which
// dispatches "exiting" once whatever the code. Cancelling the exit keeps
// the code.
TEST(ShellRunInProcess, TheHostsExitCodeIsTheStatusAfterAQuit)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    const struct {
        const char* name;
        std::function<void(QRIRuntime&)> atFrame3;
        int status;
    } cases[] = {
        { "no code", nullptr, 0 },
        { "exitApplication 5", [](QRIRuntime& host) { host.exitApplication(5); }, 5 },
        { "exit 3", [](QRIRuntime& host) { host.exit(3); }, 3 },
        { "setExitCode 7, then cancelExit", [](QRIRuntime& host) { host.setExitCode(7); host.cancelExit(); }, 7 },
        { "5, then 0", [](QRIRuntime& host) { host.exitApplication(5); host.exitApplication(0); }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        ASSERT_FALSE(sandbox.root().empty());
        const fs::path input = fs::path(sandbox.root()) / "quit.txt";
        std::ofstream(input) << "400 app quit\n";
        AtFrame work(3, c.atFrame3);
        ShellOptions options = helloRun(sandbox, 30);
        options.inputPath = input.string();
        options.observer = &work;
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        int status = -1;
        {
            CTAppController controller(options, out, stderr);
            status = controller.run();
        }
        std::rewind(out);
        std::string trace;
        for (int ch; (ch = std::fgetc(out)) != EOF;)
            trace += char(ch);
        std::fclose(out);
        EXPECT_EQ(status, c.status);
        size_t exiting = 0;
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            exiting += line == "exiting";
        EXPECT_EQ(exiting, 1u) << trace;
        EXPECT_EQ(QRIRuntime::current(), nullptr) << "the run's end destroyed the host";
    }
}

// The root content plays on what the runtime host made before it loaded:
// its code runs on the host's VM core and the application's toplevel, of
// which the root movie is the main movie, and its load took the main
// movie's context the host made for its URL.
TEST(ShellRunInProcess, TheRootContentPlaysOnWhatTheHostMade)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    Sandbox sandbox;
    ASSERT_FALSE(sandbox.root().empty());
    struct Seen final : ShellRunObserver {
        void frameBegins(int) override { }
        void frameEnded(int frame, coreplayer::PlayerSession& session) override
        {
            if (frame != 2)
                return;
            QRIRuntime* host = QRIRuntime::current();
            ASSERT_NE(host, nullptr);
            ASSERT_NE(host->core(), nullptr);
            sameCore = &session.core() == host->core() && session.player().oxmCore() == host->core();
            mainContext = host->mainSecurityContext() ? host->mainSecurityContext()->identityURL() : "none";
            session.enter([&] {
                session.runAsMovieCode([&](coreplayer::PlayerOxmCore&, coreplayer::PlayerToplevel& top) {
                    sameToplevel = &top == host->toplevel();
                    mainMovie = top.movie() ? top.movie()->url() : "none";
                });
            });
        }
        bool sameCore = false;
        bool sameToplevel = false;
        std::string mainMovie, mainContext;
    } seen;
    ShellOptions options = helloRun(sandbox, 4);
    options.observer = &seen;
    FILE* out = std::fopen("/dev/null", "w");
    ASSERT_NE(out, nullptr);
    int status = -1;
    {
        CTAppController controller(options, out, stderr);
        status = controller.run();
    }
    std::fclose(out);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.sameCore);
    EXPECT_TRUE(seen.sameToplevel);
    EXPECT_EQ(seen.mainMovie, "app:/main.qvx");
    EXPECT_EQ(seen.mainContext, "app:/main.qvx");
}

} // namespace
} // namespace shell
