#pragma once
// The application delegate of the shell: one run of a bundle. launch()
// reads the bundle's descriptor (Info.plist), copies the bundle into the
// sandbox, makes the process heap and the runtime host (RuntimeHost.h),
// which starts the process globals on the run's manual clock, makes the
// platform player in the host's collector and, for the application, the
// player's VM core and the root toplevel; the root content's session plays
// on those, in the main movie's context the host makes for its URL. On the run loop's next turn it
// enters the runtime: META-INF/QRI/application.xml must be there
// (3003) and parse as XML (the parse's id), when it becomes the
// application object's descriptor; the root content's version must pass the descriptor's namespace
// and maximum version (3311), and the root movie loads through the player
// from "app:/" and the descriptor's initial content (the loader's id when it
// cannot play). Any of these ends the run before any frame with one
// "Error #<id>: <message>" line on standard error and status 1.
//
// play() then runs the run loop on the run's clock for the frames asked.
// The stage view's display timer (CTDisplayTimer.h, 1/60 s) is the one
// frame source: each tick is a play step of the stage view's player
// (CTStagePlayer.h), which the launch gives it; the player runs its frame
// on the first tick at or after the frame's time and only the
// between-frames pass (its interval timers) on the ticks before. Frame f
// of a run is the first tick at or after f intervals of the movie's rate
// (frame 0: the first tick, 1/60 s in). The frames are drawn into
// and presented from the display context the stage view's client makes. After the first frame the first invoke event goes to the
// application object: reason "standard", the launch arguments after their
// first "--". Input lines run at the first display tick at or after their
// times, before its play step (as a window's events are pumped once a tick):
// "app resign|active|background|foreground|quit|network" reach the lifecycle
// operations below, the sensor lines (SensorInputLines.h) the stand-in
// device, which is sampled before each tick, and the text-input lines
// (TextInputLines.h) the overlay editors and the classic fields' editor.
// Finger lines of one time and word are one touch call of the stage view
// (FingerLines.h); the pointer's, keys' and other lines reach the stage's
// View as the shared reader replays them (MovieStage.h). A file the shared
// reader refuses ends the run with status 2. A "rotate N" line turns the
// stand-in device; the stage's view controller
// (CTStandaloneViewController.h) decides whether the stage turns with it.
// Script trace lines go to 'out'; frames listed for snapshots are written
// as <png dir>/frame-NNNN.png.
//
// Without headless the frames are shown in an SDL2 window of the stage's
// size (shell/view/ShellWindow.h) and the ticks paced on the real clock
// (the manual clock still reads a tick's own time at the tick): the run
// loop waits for each tick, its SDL event source (SdlEventSource.h)
// gathering what the window delivers, and the tick hands that on before
// its input lines, as it would be pumped once a tick; the window's
// focus, minimise and quit events reach the lifecycle operations, its left
// button is the stage view's first finger and a touchscreen's fingers are
// its fingers (SdlTouchSource.h), and the run lasts until the application
// quits unless a frame count was given. The screen store's drawn rows go
// into the window's texture as each drawing unlocks them; a present
// uploads the whole store only after the window showed another picture.
// While the application is not active the display timer ticks 4 times a
// second, when the root movie's code has the compatibility flag for it.
// A paced headless run keeps the same real-clock pace without a window, so
// that what arrives from outside (a peer on the network) meets the frames
// at the times a user's device would.
//
// A NativeWindow the content makes is a secondary window
// (SecondaryWindows.h) with its own display list, View and screen, drawn
// after each display tick; headless its screen is written beside each
// snapshot as window-<n>-frame-NNNN.png, with a window it is shown in an
// SDL2 window of its own, whose closing reaches it.
//
// The root content's initial window closes on request (NativeWindow.close(),
// InitialWindow.h) on the run loop's next turn; once it and every secondary
// window have closed, with the application's auto-exit on, "exiting"
// follows and, unless a listener prevents it, the run ends with status 0. A quit closes the window at once, without an exit
// of its own, and dispatches "exiting" once. NativeApplication.exit(code)
// ends the run with status 'code' once the running code returns. The player makes its platform objects
// with the shell's factory (IOSComponentFactory.h: no drag and drop).
//
// The stage's View is served by the stage view's client (CTViewClient.h),
// which keeps nothing per call. The runtime host's exit operations set the
// exit code the run ends with after a quit; the teardown runs the host's
// exit handler, which destroys the player, the globals, the host's
// collector and the process heap.
//
// The root player's initial window writes "StartupTime1: <launch ms>" and
// "StartupTime2: <player start ms>" to the player-instance log (category
// 3), both read from the run's clock.

#include "player/session/replay/AppInputLines.h"
#include "player/session/replay/InputScript.h"
#include "player/session/replay/SensorInputLines.h"
#include "player/session/replay/TextInputLines.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "shell/app/CTAppDescriptor.h"
#include "shell/app/PlatformEventListener.h"
#include "shell/app/PresentedFrame.h"
#include "shell/app/RuntimeHost.h"
#include "shell/sensors/StandInSensors.h"
#include "shell/view/Stage3DContexts.h"

#include "base/Clock.h"
#include "vm/core/atoms/Atom.h"
#include "platform/device/DeviceProfile.h"

#include <SDL_events.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {
class CTPlayer;
class NativeApplicationObject;
class NativeWindowObject;
class MovieStage;
class PlayerToplevel;
class PlayerSession;
class SessionWorkers;
class RunSandbox;
struct StageSetup;
}

namespace platform {
class RunLoop;
class SdlEventSource;
}

namespace services {
class ExtensionLibraries;
}

namespace textinput {
class OverlayTextHost;
class TextEditController;
}

namespace shell {

enum class WindowMotionKey;   // shell/view/ShellWindow.h

class AnimatedView;
struct ShellImage;
class CTDisplayTimer;
class CTStagePlayer;
class CTStageView;
class CTStageViewController;
class CTStandaloneViewController;
class FingerLines;
class ShellStandaloneStage;
class StandaloneViewClient;
class InitialWindowFactory;
class SecondaryWindows;
class MouseFingers;
class SdlTouchSource;
class ShellWindow;
class StageViewBridge;
struct WindowEvents;
struct WindowPointer;
struct WindowText;

// Watches a run frame by frame, for a tool that times the frames or reads
// what the content shows: frameBegins(f) before each display tick's input
// lines are replayed (also before the ticks between frames, f being the
// frame to come), frameEnded(f) after the tick that is frame f, outside any
// player entry; windowClosed once a window's run has closed its window,
// the session still there, outside any player entry.
class ShellRunObserver {
public:
    virtual ~ShellRunObserver() = default;
    virtual void frameBegins(int frame) = 0;
    virtual void frameEnded(int frame, coreplayer::PlayerSession& session) = 0;
    virtual void windowClosed(coreplayer::PlayerSession&) { }
};

struct ShellOptions {
    std::string tool = "qrishell";          // the first word of every error line
    std::string bundle;
    bool headless = true;                   // else an SDL2 window, paced on the real clock
    bool framesGiven = false;               // a window runs until it is closed otherwise
    bool paced = false;                     // headless too: frame f starts no sooner than f intervals after the first
    bool pad = false;                       // the stand-in pad, else the phone
    int frames = 3;
    std::string pngDir;
    std::vector<int> snapshots;             // none: every frame (with a PNG folder)
    std::string inputPath;
    std::optional<uint32_t> seed;           // Math.random's seed, else the VM's own
    std::string sandbox;                    // empty: a temporary one
    std::vector<std::string> arguments;     // the process's arguments, program first
    std::string openUrl;                    // the URL the application was opened with, if any
    // The remote notification the application was launched from: its
    // payload's keys and values, in order (none: not launched from one).
    std::vector<std::pair<std::string, std::string>> notification;
    std::optional<coreplayer::GeoPosition> position;  // the stand-in device's position (--geo)
    // The user's answer to the location permission request (--geo-auth).
    coreplayer::LocationPermission locationAnswer = coreplayer::LocationPermission::NotDetermined;
    int32_t renderWorkers = -1;             // -1: the device's own; 0: off; n: n band workers
    std::string renderMode;                 // --render: in place of the descriptor's renderMode (empty: the descriptor's)
    // The content's trace lines go to Documents/Logs/trace.txt in the
    // sandbox; headless also to the output stream (the road of scripted
    // runs), in a window to the error stream only with this set.
    bool traceToStderr = false;
    // --debugger / --debug-listen: the player's debugger, on the real clock only.
    std::optional<services::debugger::DebuggerSetup> debugger;
    ShellRunObserver* observer = nullptr;   // not owned

    // A window's run or a paced one; a headless run on the manual clock
    // repeats byte for byte, so reports no telemetry.
    bool onRealClock() const { return !headless || paced; }
};

class CTAppController final : private RuntimeDelegate {
public:
    CTAppController(const ShellOptions& options, FILE* out, FILE* err);
    ~CTAppController() override;
    CTAppController(const CTAppController&) = delete;
    CTAppController& operator=(const CTAppController&) = delete;

    // The whole run; the process's exit status.
    int run();

    // ---- Lifecycle (the platform's callbacks) ----
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground() { applicationDidBecomeActive(); }
    // "exiting" on the application object, once; the run ends after it.
    void applicationWillTerminate();
    // The device's network changed (the detector's report).
    void networkChanged();

private:
    // The runtime host's exit operations.
    void setExitCode(int32_t code) override { m_exitCode = code; }
    void setInSystemInitiatedExitSequence(bool on) override { m_inSystemExit = on; }

    bool launch();
    bool enterRuntime();
    void createInitialWindow();
    // 'work' on a later turn of the run loop, inside the player's entry as
    // the root movie's code.
    void runLater(std::function<void()> work);
    // The initial window follows the application's activity.
    void setWindowActive(bool active);
    // The initial window closed (its close request ran): exitAfterLastWindow.
    void windowClosed(coreplayer::NativeWindowObject& window);
    // After a window closed: once the initial window and every secondary
    // one have, the application exits with status 0 unless auto-exit is
    // off or "exiting" is prevented.
    void exitAfterLastWindow(coreplayer::NativeWindowObject& closed);
    // The run after the launch: openWindow, wireFrames, runFrames;
    // closeWindow on the way out.
    void play();
    // Without headless: the window with the launch image, its text input,
    // its touchscreen and SDL's queue as a source of the run loop; false
    // (status 1) when it cannot be opened. Headless: nothing to open.
    bool openWindow();
    // The presented frames reach the window (the screen store's rows as
    // they are drawn) and the snapshots.
    void wireFrames();
    // The window's source leaves the run loop and the window closes.
    void closeWindow();
    // The display timer's ticks until the frames asked are played, the
    // application ends or the player shuts down; then, unless it ended or
    // shut down, the input lines after the last frame.
    void runFrames();
    struct FrameRun;
    // One tick of the display timer: the play step, then, when the tick is
    // frame run.next, what follows a frame.
    void displayTick(FrameRun& run);
    // Until the tick's real time when paced or with a window; a window's
    // wait is turns of the run loop, which gather the window's events.
    void waitForTick(std::chrono::steady_clock::time_point due);
    // The window's events gathered since the last tick, handed on.
    void deliverWindowEvents();
    // The input lines up to 'limitMs' (negative: all); a line later than
    // the clock moves it there first, the loop's timers before it firing.
    void replayUntil(double limitMs);
    // The run loop's timers due before 'nanos' (at it too when 'including'),
    // each at its deadline; then the clock at 'nanos' at the least.
    void runLoopTo(uint64_t nanos, bool including);
    void lifecycle(coreplayer::AppEvent event);
    // Whether the root movie's code has the compatibility flag that slows
    // the display timer while the application is not active (4 ticks a
    // second, back to its own rate when active); without it the timer
    // keeps its rate.
    bool slowsDisplayWhileInactive() const;
    // Null texts are null arguments.
    void sendInvoke(const char* reason, const std::vector<std::optional<std::string>>& arguments);
    // The arguments made in the application's toplevel.
    void sendInvokeOf(const char* reason, const std::function<qorex::Atom(coreplayer::PlayerToplevel&)>& makeArguments);
    // The first launch's work: the initial window becomes active, then the
    // first invoke: the URL the application was opened with, else the
    // launch arguments after the first "--".
    void sendFirstInvoke();
    // The root content has played its first frame: the application object
    // hears it, and the first launch's work follows when no application
    // host takes it.
    void completeRootContent();
    void sense(const coreplayer::SensorAction& action);
    void moveDevice(WindowMotionKey key);
    // 'operation' on the application object, inside the player's entry as the root movie's code.
    void onApplication(const std::function<void(coreplayer::NativeApplicationObject&)>& operation);
    // "<tool>: <text>" on the error stream; the run ends with 'status'. Answers false.
    bool report(const std::string& text, int status = 1);
    // report with the error's id after the text.
    bool fail(int id, const std::string& text);
    void teardown();
    // System log lines (native extensions write them) go to Documents/Logs/system.txt,
    // the content's trace lines to Documents/Logs/trace.txt.
    void openSystemLog();
    void traceLine(std::string_view line);
    // The stage's View and the stage view's fingers over it, for pointer
    // input from the input file or the window.
    void openStage();
    // The stage the device's screen holds: its points × scale, upright.
    coreplayer::StageSetup deviceStage() const;
    // The current frame's PNG, when --png asks for it.
    void writeSnapshot();
    // The launch image (LaunchImage.h), decoded once, in the view
    // controller's orientation when first asked; null when the bundle has
    // none (or it cannot be read).
    std::shared_ptr<ShellImage> launchImage();
    // The launch image as <png dir>/frame-L.png, when the snapshots list
    // "L"; nothing when the bundle has none.
    void writeLaunchImage();
    void replayInput(size_t& at);
    void pointerFromWindow(const WindowPointer& pointer);
    // A touchscreen's fingers from the window, in their order.
    void fingersFromWindow(const std::vector<SDL_TouchFingerEvent>& fingers);
    // A text-input line or the window's typing: a tap that focuses the
    // overlay editor or the classic field under it, typed text, Return.
    void textInput(const coreplayer::TextInputAction& action);
    void tapped(double x, double y);
    void textFromWindow(const WindowText& typed);

    const ShellOptions& m_options;
    // The stand-in device, made once for the run.
    const platform::DeviceProfile m_device;
    FILE* m_out;
    FILE* m_err;
    CTAppDescriptor m_descriptor;
    std::vector<coreplayer::InputLine> m_input;
    size_t m_nextInput = 0;
    std::unique_ptr<coreplayer::RunSandbox> m_sandbox;
    base::ManualClock m_clock {0};   // the run's clock: the players' and the run loop's
    bool m_hostMade = false;         // the runtime host exists until the teardown's exit handler
    coreplayer::CTPlayer* m_player = nullptr;
    std::unique_ptr<coreplayer::PlayerSession> m_session;
    // The root content's workers, each playing a movie on its own thread
    // (SessionWorkers.h); their lines go to the output as they come. They
    // end before the session goes.
    std::unique_ptr<coreplayer::SessionWorkers> m_workers;
    // The extensions' library movies, on the session's timeline host.
    std::unique_ptr<services::ExtensionLibraries> m_extensionLibraries;
    PlatformEventListener m_events;
    StandInSensors m_sensors;
    shell::Stage3DContextProvider m_contexts3D;
    std::string m_url;
    int m_status = 0;
    bool m_pngFailed = false;   // a frame could not be written: no later one is tried
    int m_current = 0;
    bool m_presented = false;   // the current frame reached the screen
    int32_t m_exitCode = 0;
    uint64_t m_launchTimeMs = 0;
    uint64_t m_playerStartMs = 0;
    bool m_inResignation = false;
    bool m_playerWasPaused = false;
    bool m_terminated = false;
    bool m_inSystemExit = false;    // ending because the system asked: a window close runs at once
    bool m_initialWindowClosed = false;
    bool m_systemLogOpen = false;
    std::unique_ptr<std::ofstream> m_traceLog;
    std::unique_ptr<coreplayer::MovieStage> m_stage;
    std::unique_ptr<platform::RunLoop> m_loop;
    // The stage view's display timer while play() runs: slow while the
    // application is not active, when slowsDisplayWhileInactive.
    CTDisplayTimer* m_displayTimer = nullptr;
    // The stage view's player: the runtime host's, given at the launch;
    // each frame's play step goes through it.
    std::unique_ptr<CTStagePlayer> m_stagePlayer;
    std::unique_ptr<StageViewBridge> m_bridge;
    std::unique_ptr<CTStageView> m_stageView;
    // The view controller of the stage: its orientation and full screen.
    std::unique_ptr<ShellStandaloneStage> m_standaloneStage;
    std::unique_ptr<CTStandaloneViewController> m_viewController;
    StandaloneViewClient* m_viewClient = nullptr;   // the stage view's, owned by the player's view
    // The stage view's controller, which moves the stage when native text
    // input needs room, and the stage's motion it animates.
    std::unique_ptr<AnimatedView> m_stageMotion;
    std::unique_ptr<CTStageViewController> m_stageViewController;
    std::unique_ptr<FingerLines> m_fingerLines;
    std::unique_ptr<MouseFingers> m_mouse;
    std::unique_ptr<SdlTouchSource> m_touches;   // a window's touchscreen fingers
    // While play() runs without headless: the window, SDL's queue as the
    // run loop's source and what it gathered since the last tick.
    std::unique_ptr<ShellWindow> m_window;
    std::unique_ptr<platform::SdlEventSource> m_windowSource;
    std::unique_ptr<WindowEvents> m_windowEvents;
    std::unique_ptr<textinput::OverlayTextHost> m_textHost;
    std::unique_ptr<textinput::TextEditController> m_textEdit;
    PresentedFrame m_frame;   // the raster as the window and the snapshots show it
    std::optional<std::shared_ptr<ShellImage>> m_launchImage;   // once looked for
    float m_screenScale = 2;
    std::function<void(std::string_view)> m_previousSystemLog;
    std::shared_ptr<InitialWindowFactory> m_windows;
    // The NativeWindows the content makes besides the initial one.
    std::unique_ptr<SecondaryWindows> m_secondaryWindows;
};

} // namespace shell
