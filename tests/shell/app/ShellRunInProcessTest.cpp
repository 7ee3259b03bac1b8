// The shell's application controller run in this process on the hello
// bundle (examples/bundles/hello), where a run's insides can be watched
// frame by frame: what a long run keeps in memory, and the runtime host's
// exit code as the run's status.

#include "player/core/player/SettingsManager.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/player/DebuggerSettings.h"
#include "player/core/security/SecurityContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/session/PlayerSession.h"
#include "scriptblocks/hello/HelloBlockIds.h"
#include "shell/app/CTAppController.h"
#include "shell/app/RuntimeHost.h"
#include "tests/shell/app/ControllerRuns.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator has handed out
// (gcc installs no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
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
        std::string folderText = qx::test::temporaryPath("qx-shell-inprocess-XXXXXX");
        char* folder = folderText.data();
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

// The bytes malloc has handed out and not had back. Under the address
// sanitizer its own allocator hands them out, and only it can tell.
size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The heap in use at the frames asked.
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
            at->second = heapBytesInUse();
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

// helloRun in a window (SDL's dummy driver), watched by 'observer', with
// the launch word 'word'.
ShellOptions windowedHelloRun(const Sandbox& sandbox, int frames, ShellRunObserver& observer, const char* word)
{
    ShellOptions options = helloRun(sandbox, frames);
    options.headless = false;
    options.observer = &observer;
    options.arguments = {"qrishell", options.bundle, "--", word};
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
    EXPECT_EQ(test::runController(options).status, 0);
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
        const test::ControllerRun run = test::runController(options);
        const std::string& trace = run.trace;
        EXPECT_EQ(run.status, c.status);
        size_t exiting = 0;
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            exiting += line == "exiting";
        EXPECT_EQ(exiting, 1u) << trace;
        EXPECT_EQ(QRIRuntime::current(), nullptr) << "the run's end destroyed the host";
    }
}

// A run with its trace thrown away; its status.
int runQuietly(const ShellOptions& options) { return test::runController(options).status; }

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
    EXPECT_EQ(runQuietly(options), 0);
    EXPECT_TRUE(seen.sameCore);
    EXPECT_TRUE(seen.sameToplevel);
    EXPECT_EQ(seen.mainMovie, "app:/main.qvx");
    EXPECT_EQ(seen.mainContext, "app:/main.qvx");
}

// The frames are drawn into and presented from the display context the
// stage view's client made for the stage's View, at the device's size.
TEST(ShellRunInProcess, TheFramesArePresentedFromTheStageViewClientsContext)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    Sandbox sandbox;
    ASSERT_FALSE(sandbox.root().empty());
    struct Seen final : ShellRunObserver {
        void frameBegins(int) override { }
        void frameEnded(int frame, coreplayer::PlayerSession& session) override
        {
            auto* screen = dynamic_cast<coreplayer::SoftwareDisplayContext*>(session.screen());
            if (frame != 2 || !screen)
                return;
            viewsContext = session.view() && screen->view() == session.view();
            drawnInto = session.displayList().renderTarget() == screen;
            presents = screen->presentCount();
            if (const render::LockablePixelStore* store = screen->getScreenSurface())
                size = std::to_string(store->width()) + "x" + std::to_string(store->height());
        }
        bool viewsContext = false;
        bool drawnInto = false;
        int32_t presents = 0;
        std::string size;
    } seen;
    ShellOptions options = helloRun(sandbox, 4);
    options.observer = &seen;
    EXPECT_EQ(runQuietly(options), 0);
    EXPECT_TRUE(seen.viewsContext) << "the screen is the context the stage view's client made";
    EXPECT_TRUE(seen.drawnInto);
    // Every display tick paints and presents: frames 0, 1 and 2 (17, 50
    // and 84 ms) and the ticks between them (34 and 67 ms).
    EXPECT_EQ(seen.presents, 5) << "frames 0, 1 and 2 and the two ticks between presented from it";
    EXPECT_EQ(seen.size, "640x1136");
}

// The run's window (SDL's own ids count from 1), or null.
SDL_Window* runWindow()
{
    SDL_Window* window = nullptr;
    for (uint32_t id = 1; id < 64 && !window; ++id)
        window = SDL_GetWindowFromID(id);
    return window;
}

// The window's pixel at (x, y), 0xRRGGBB; 0 without a window.
uint32_t windowPixel(int32_t x, int32_t y)
{
    SDL_Window* window = runWindow();
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Surface* argb = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!argb)
        return 0;
    uint32_t pixel = 0;
    if (x < argb->w && y < argb->h)
        std::memcpy(&pixel, static_cast<const uint8_t*>(argb->pixels) + int64_t(y) * argb->pitch + x * 4, 4);
    SDL_FreeSurface(argb);
    return pixel & 0xffffffu;
}

// Reads two window pixels as frames begin.
class WindowWatch final : public ShellRunObserver {
public:
    // Before each tick, the one of frame f and those before it.
    void frameBegins(int frame) override
    {
        if (frame <= 2)
            m_seen[frame] = {windowPixel(20, 10), windowPixel(300, 400)};
    }
    void frameEnded(int frame, coreplayer::PlayerSession&) override
    {
        if (frame <= 2)
            m_ended[frame] = {windowPixel(20, 10), windowPixel(300, 400)};
    }
    std::pair<uint32_t, uint32_t> at(int frame) const { return m_seen.at(frame); }
    std::pair<uint32_t, uint32_t> after(int frame) const { return m_ended.at(frame); }

private:
    std::map<int, std::pair<uint32_t, uint32_t>> m_seen, m_ended;
};

// In a window (SDL's dummy screen, 1024x768: the phone's 640x1136 is shown
// scaled down to 432x768) the bundle's launch image for the phone is what
// the window shows until the stage is shown: its orange corner and blue
// field before the first frame and after it (the stage is shown as the
// root content completes, at the end of the first frame); then the next
// tick's present, before the second frame, and the frames after show the
// stage (the hello movie's background). Without a launch image the window
// shows nothing until then.
TEST(ShellRunInProcess, TheWindowShowsTheLaunchImageUntilTheStageIsShown)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    if (qx::test::shell("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    for (const bool withImage : {true, false}) {
        SCOPED_TRACE(withImage ? "with a launch image" : "without one");
        Sandbox sandbox;
        ASSERT_FALSE(sandbox.root().empty());
        const fs::path bundle = fs::path(sandbox.root()) / "hello.bundle";
        fs::copy(std::getenv("HELLO_BUNDLE"), bundle, fs::copy_options::recursive);
        if (withImage) {
            ASSERT_EQ(qx::test::shell(("convert -size 640x1136 xc:'#204080' -fill '#ff8000' -draw 'rectangle 0,0 99,49' png24:" +
                                   (bundle / "Default-568h@2x.png").string()).c_str()), 0);
        }
        WindowWatch watch;
        ShellOptions options = helloRun(sandbox, 3);
        options.bundle = bundle.string();
        options.headless = false;
        options.observer = &watch;
        EXPECT_EQ(runQuietly(options), 0);
        const std::pair<uint32_t, uint32_t> launch = withImage ? std::pair<uint32_t, uint32_t> {0xff8000u, 0x204080u}
                                                               : std::pair<uint32_t, uint32_t> {0, 0};
        EXPECT_EQ(watch.at(0), launch) << "before the first frame";
        EXPECT_EQ(watch.after(0), launch) << "after the first frame, the stage not shown yet";
        for (const auto& [what, shown] : {std::pair {"the tick after the first frame replaced it", watch.at(1)},
                                          std::pair {"the second frame shows the stage", watch.at(2)}}) {
            EXPECT_NE(shown.second, 0x204080u) << what;
            EXPECT_NE(shown.second, 0u) << what;
        }
    }
}

// Whether the window is full screen, as frames begin.
class FullScreenWatch final : public ShellRunObserver {
public:
    void frameBegins(int frame) override
    {
        SDL_Window* window = runWindow();
        m_seen[frame] = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    void frameEnded(int, coreplayer::PlayerSession&) override { }
    bool at(int frame) const { return m_seen.at(frame); }

private:
    std::map<int, bool> m_seen;
};

// The window is full screen on the desktop while the stage is: content
// that asks for full screen at its invoke ("nativeinput fullscreen") has
// its window so from the frame after the stage is shown; other content
// keeps the window.
TEST(ShellRunInProcess, TheWindowIsFullScreenWhileTheStageIs)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "not");
        Sandbox sandbox;
        ASSERT_FALSE(sandbox.root().empty());
        FullScreenWatch watch;
        ShellOptions options = windowedHelloRun(sandbox, 4, watch, "nativeinput");
        if (fullScreen)
            options.arguments.push_back("fullscreen");
        EXPECT_EQ(runQuietly(options), 0);
        EXPECT_FALSE(watch.at(0));
        EXPECT_EQ(watch.at(3), fullScreen);
    }
}

// Asks the window system to close the shown window titled "second" (the
// content's own NativeWindow) once, before frame 6.
class CloseTheSecondWindow final : public ShellRunObserver {
public:
    void frameBegins(int frame) override
    {
        if (frame != 6 || pushed)
            return;
        for (uint32_t id = 1; id < 1000 && !pushed; ++id) {
            SDL_Window* window = SDL_GetWindowFromID(id);
            if (!window || std::strcmp(SDL_GetWindowTitle(window), "second") != 0)
                continue;
            SDL_Event close {};
            close.type = SDL_WINDOWEVENT;
            close.window.windowID = id;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            pushed = SDL_PushEvent(&close) == 1;
        }
    }
    void frameEnded(int, coreplayer::PlayerSession&) override { }
    bool pushed = false;
};

// The content's trace lines of a run with a window, from its sandbox's log.
std::string traceLogOf(const Sandbox& sandbox)
{
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sandbox.root(), ignored))
        if (entry.path().filename() == "trace.txt") {
            std::ifstream in(entry.path());
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return std::string();
}

// The user closing a secondary window's own window: a cancelable
// "closing", then "close"; the stage's window stays, and so does the run.
TEST(ShellRunInProcess, ClosingASecondWindowsOwnWindowClosesOnlyIt)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    Sandbox sandbox;
    ASSERT_FALSE(sandbox.root().empty());
    CloseTheSecondWindow closer;
    const ShellOptions options = windowedHelloRun(sandbox, 14, closer, "secondwindow");
    EXPECT_EQ(runQuietly(options), 0);
    ASSERT_TRUE(closer.pushed) << "no window titled second";
    const std::string trace = traceLogOf(sandbox);
    EXPECT_NE(trace.find("window closing cancelable true closed false\nwindow close cancelable false closed true\n"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("frame 11\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("exiting"), std::string::npos) << trace;
}

// The hello bundle copied into 'folder' with 'keys' (plist key and value
// elements) added to its Info.plist; the copy's path.
std::string helloBundleWith(const std::string& folder, const std::string& keys)
{
    const fs::path copy = fs::path(folder) / "hello.app";
    std::error_code error;
    fs::copy(std::getenv("HELLO_BUNDLE"), copy, fs::copy_options::recursive, error);
    if (error)
        return std::string();
    std::ifstream in(copy / "Info.plist");
    std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = plist.rfind("</dict>");
    if (end == std::string::npos)
        return std::string();
    plist.insert(end, keys);
    std::ofstream(copy / "Info.plist", std::ios::trunc) << plist;
    return copy.string();
}

// The application controller hands the descriptor's debugger keys to the
// runtime host, which writes the platform player's debugger settings: the
// incoming port (listening unless it is -1), and a debug host that is not
// empty as the machine to connect to, or no prompt for one. Out of debugger
// mode nothing is written.
TEST(ShellRunInProcess, TheDescriptorsDebuggerKeysReachThePlayersDebuggerSettings)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    struct Expected {
        bool localhost;
        const char* machine;
        bool dontShow;
        bool listen;
        int32_t port;
    };
    const struct {
        const char* name;
        const char* keys;
        std::optional<Expected> expected;   // none: nothing written
    } cases[] = {
        {"a host and a port",
            "<key>DebugMode</key><true/><key>DebugHost</key><string>10.1.2.3</string>"
            "<key>incomingDebugPort</key><integer>7936</integer>",
            Expected {false, "10.1.2.3", false, true, 7936}},
        {"an empty host counts as none, no port",
            "<key>DebugMode</key><true/><key>DebugHost</key><string></string>", Expected {true, "", true, false, -1}},
        {"port 0 listens", "<key>DebugMode</key><true/><key>incomingDebugPort</key><integer>0</integer>",
            Expected {true, "", true, true, 0}},
        {"a host without a port", "<key>DebugMode</key><true/><key>DebugHost</key><string>dbg.example.org</string>",
            Expected {false, "dbg.example.org", false, false, -1}},
        {"not in debugger mode",
            "<key>DebugMode</key><false/><key>DebugHost</key><string>10.1.2.3</string>"
            "<key>incomingDebugPort</key><integer>7936</integer>",
            std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox, bundles;
        ASSERT_FALSE(sandbox.root().empty());
        ASSERT_FALSE(bundles.root().empty());
        const std::string bundle = helloBundleWith(bundles.root(), c.keys);
        ASSERT_FALSE(bundle.empty());
        bool seen = false;
        coreplayer::DebuggerSettings read;
        bool anyWritten = false;
        AtFrame look(1, [&](QRIRuntime& host) {
            ASSERT_NE(host.player(), nullptr);
            seen = true;
            read = host.player()->readDebuggerSettings();
            anyWritten = !host.player()->settingsManager().get(nullptr, "debuggerPort").isUndefined();
        });
        ShellOptions options = helloRun(sandbox, 3);
        options.bundle = bundle;
        options.observer = &look;
        EXPECT_EQ(runQuietly(options), 0);
        ASSERT_TRUE(seen);
        if (!c.expected) {
            EXPECT_FALSE(anyWritten);
            continue;
        }
        ASSERT_TRUE(anyWritten);
        EXPECT_EQ(read.localhost, c.expected->localhost);
        EXPECT_EQ(read.machine, c.expected->machine);
        EXPECT_EQ(read.dontShow, c.expected->dontShow);
        EXPECT_EQ(read.listenForConnection, c.expected->listen);
        EXPECT_EQ(read.port, c.expected->port);
    }
}

// The descriptor's aspect ratio reaches the stage's View as its
// orientation mode, which either engine's Stage answers its full-screen
// size in: 1 portrait, 2 landscape, 0 without the key.
TEST(ShellRunInProcess, TheDescriptorsAspectRatioIsTheViewsOrientation)
{
    ASSERT_NE(std::getenv("HELLO_BUNDLE"), nullptr) << "run through ctest";
    qorex::ScopedCompiledBlock block(&qorex::scriptblocks::hello::descriptor);
    const struct {
        const char* keys;
        int32_t mode;
    } cases[] = {
        {"<key>CTAspectRatio</key><string>portrait</string>", 1},
        {"<key>CTAspectRatio</key><string>landscape</string>", 2},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Sandbox sandbox, bundles;
        ASSERT_FALSE(sandbox.root().empty());
        ASSERT_FALSE(bundles.root().empty());
        const std::string bundle = helloBundleWith(bundles.root(), c.keys);
        ASSERT_FALSE(bundle.empty());
        struct Seen final : ShellRunObserver {
            void frameBegins(int) override { }
            void frameEnded(int frame, coreplayer::PlayerSession& session) override
            {
                if (frame == 1 && session.view())
                    mode = session.view()->orientationMode();
            }
            int32_t mode = -1;
        } seen;
        ShellOptions options = helloRun(sandbox, 3);
        options.bundle = bundle;
        options.observer = &seen;
        EXPECT_EQ(runQuietly(options), 0);
        EXPECT_EQ(seen.mode, c.mode);
    }
}

} // namespace
} // namespace shell
