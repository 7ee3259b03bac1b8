// The shell's application controller run in this process on the hello
// bundle (examples/bundles/hello), where a run's insides can be watched
// frame by frame: what a long run keeps in memory.

#include "player/events/view/View.h"
#include "player/session/PlayerSession.h"
#include "scriptblocks/hello/HelloBlockIds.h"
#include "shell/app/CTAppController.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

} // namespace
} // namespace shell
