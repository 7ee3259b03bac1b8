#pragma once
// The platform player: the operations the core leaves to the platform, and
// the entry points through which the shell drives it. It is driven either
// from the main run loop (setRunLoop; the stage view's display timer calls
// playNowIfPlaying, the timer glue's network timer serves the network
// objects, asynchronous messages are posted to the loop) or by a runner's
// own loop calling tick().
//
// Every entry point runs its work through PlayerEntryGuard; when the player
// must shut down, the guard runs the shutdown instead and the entry point
// does nothing else.

#include "player/core/platform/ExternalHost.h"
#include "player/core/player/CorePlayer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace platform { class RunLoop; }

namespace coreplayer {

class CTPlayerTimerGlue;

class CTPlayer : public CorePlayer {
public:
    // What the player asks of the view that shows its stage.
    class StageView {
    public:
        virtual ~StageView() = default;
        // Sent once, by the first play step that finds the view attached.
        virtual void didLoad() = 0;
        virtual void setContentSize(int width, int height) = 0;
    };

    CTPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsCollector);
    ~CTPlayer() override;

    // One tick of a runner's loop: the play step, then a pass over the
    // asynchronous queue with the after-tick budget. False when the tick
    // shut the player down (it was deleted).
    bool tick();

    // The main thread's run loop: the timers of the glue run on it and
    // asynchronous message service is posted to it. Not owned; it must
    // outlive the player. Null: a runner's loop serves the queue.
    void setRunLoop(platform::RunLoop* loop) { m_runLoop = loop; }
    platform::RunLoop* runLoop() const { return m_runLoop; }
    // Not owned.
    void setStageView(StageView* view) { m_stageView = view; }
    StageView* getStageView() const { return m_stageView; }
    CTPlayerTimerGlue& timerGlue() { return *m_timerGlue; }
    // Expires when the player is deleted; postings made for the player
    // hold it weakly.
    std::weak_ptr<void> aliveToken() const { return m_alive; }
    bool didLoadSent() const { return m_didLoadSent; }
    void markDidLoadSent() { m_didLoadSent = true; }

    // Entry points of the stage view.
    // Loads the movie at 'url' into level 0, sets the content size from
    // the root movie and starts the network timer. False when the guard
    // refused entry (or ran the shutdown).
    bool loadMovieFromURL(const std::string& url);
    // The content size from the root movie alone.
    void updateContentSizeFromMovie();
    // Stops the play and network timers and leaves the sound mixer.
    void stopForUnload();
    // The play step when a movie is playing (the display timer's call).
    // False when the step shut the player down.
    bool playNowIfPlaying();
    // Called after each frame run (slot 100), e.g. by a runner printing frames.
    std::function<void(CTPlayer&)> frameObserver;
    // Takes NativeApplication.exit's code: the run ends with it. Unset, the
    // application cannot end itself.
    std::function<void(int32_t)> applicationExit;
    int contentWidth() const { return m_contentWidth; }
    int contentHeight() const { return m_contentHeight; }

    void teardown() override;
    // The statistics line for kinds 1 and 2.
    void reportMetrics(int kind) override;
    void onFrame() override;
    void traceOutput(const char* text) override;
    // The core asks for its queued messages to be served: while a movie
    // plays, one posting at a time to the run loop with the after-tick
    // budget (frame interval / 0.33); otherwise a ServiceASyncOnMainThread
    // with 3,600,000 ms. Any thread. Without a run loop the runner's next
    // tick serves the queue.
    void requestAsyncServicing() override;
    // The route-netlink detector on the main run loop (none: it is made but
    // never scheduled, so it reports nothing).
    std::unique_ptr<qnet::NetworkMonitor> createNetworkDetector(qnet::ReachabilityListener* owner) override;
    void handleDIDareruv(const char* command, const char* arguments, int flag) override;
    // The platform's answer to a "DIDareruv:" command (prefix and name
    // compared without case): 0 without the prefix, for "quit" (the core
    // quits) and "exec" (no programs run here); 1 for every other name.
    int handleDIDareruv(const char* command, const char* argument);

    int allowsPointerWithhold() override { return 1; }
    // The frame session's display list, and the text field that has its
    // text focus; null without a session (or without such a field).
    EditTextObject* focusedTextObject() override;
    DisplayList* focusDisplayList() override;
    // The usage ping's platform fields: runtime type, os, its text
    // (URL-encoded), architecture and the content language, of the
    // process's device.
    void appendRuntimeQuery(std::string& text) override;
    // The platform alert with the two texts; it does not wait for an answer.
    void showModalAlert(const char* title, const char* message) override;
    using CorePlayer::openURLInSystem;
    // Navigation the player does not load itself: the text below as a URL
    // (SystemURL.h; "openURLInSystem: not a URL: <text>" on standard error
    // when it is none). In a window run the system's opener (xdg-open, no
    // shell in between) is started with it and not waited for; a headless
    // run only writes "openURLInSystem: <url>" to standard error.
    void openURLInSystem(const URLRequest& request) override;
    void setOpensURLsInSystem(bool on) { m_opensURLsInSystem = on; }
    // The text opened: 'url' without its leading tabs, line feeds,
    // carriage returns and blanks, then "?" and the query data unless the
    // URL already ends with exactly that data.
    static std::string systemURLText(const std::string& url, const std::string& query);
    void initBasePath() override { m_basePath = "."; }
    // The identifier's name (the platform's message texts).
    void localizedMessage(std::string& out, int index) override;
    int platformQuery63() override { return 0; }
    CorePlayer* platformPlayer() override { return this; }
    int startTimer(int32_t, int32_t) override { return 1; }   // the loop drives the timer
    void stopTimers() override { }
    int platformQuery68() override { return 1; }
    int setPlatformCursor(int) override { return 0; }
    // A desktop pointer: the Mouse class may choose the cursor.
    int supportsCursorChoice() override { return 1; }
    // The item store serves content made for version 15 and later.
    int supportsEncryptedLocalStore() override { return contentVersion() > 14; }
    // The phone has no window list, auto-exit choice, default applications
    // or login items; it has an exit code only when a host takes it.
    int supportsExitCode() override { return applicationExit ? 1 : 0; }
    void exitApplication(int32_t code) override
    {
        if (applicationExit)
            applicationExit(code);
    }
    int supportsWindowList() override { return 0; }
    int supportsAutoExit() override { return 0; }
    int supportsDefaultApplication() override { return 0; }
    int supportsStartAtLogin() override { return 0; }
    // The device's setting, read when the player is made.
    int touchscreenType() override { return m_touchscreenKind; }
    void promptDebuggerHost() override { }
    int remoteNotificationStyles() override { return 0; }
    int remoteNotificationSettings() override { return 0; }
    void registerForRemoteNotifications() override { }
    void refreshViewAfterDebuggerStop() override { }
    void setContentSize(int width, int height) override;
    void setStageSize(int, int) override { }
    // File browse dialogs are not supported.
    int fileDialog108() override { return 0; }
    int fileDialog109(int& out) override { out = 2; return 0; }
    int fileDialog110(int& out) override { out = 2; return 0; }
    int fileDialog111() override { return 0; }
    int fileDialog112() override { return 1; }
    int fileDialog113() override { return 1; }
    void fileDialog114() override { }
    int fileDialog115() override { return 0; }
    int fileDialog116() override { return 0; }
    int fileDialog117() override { return 0; }

    bool quitRequested() const { return m_quitRequested; }

    // ---- The external interface bridge (ExternalHost.h) ----
    // This platform's hooks until a host sets its own (not owned; null
    // restores the platform's).
    ExternalHost& externalHost() { return m_externalHost ? *m_externalHost : m_platformExternalHost; }
    void setExternalHost(ExternalHost* host) { m_externalHost = host; }
    // Made on first use.
    ExternalCallbackRegistry& externalCallbacks();
    // The registry when one was made, else null.
    ExternalCallbackRegistry* existingExternalCallbacks() const { return m_externalCallbacks.get(); }
    // Set while the host evaluates an expression.
    bool insideExternalCall() const { return m_insideExternalCall; }
    void setInsideExternalCall(bool on) { m_insideExternalCall = on; }

private:
    void servePostedMessages();

    std::unique_ptr<CTPlayerTimerGlue> m_timerGlue;
    platform::RunLoop* m_runLoop = nullptr;
    StageView* m_stageView = nullptr;
    bool m_didLoadSent = false;
    std::shared_ptr<void> m_alive;
    // A posting of the playing player's service is waiting to run.
    std::atomic<bool> m_postingPending { false };
    bool m_quitRequested = false;
    bool m_opensURLsInSystem = false;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    int m_touchscreenKind = 0;
    ExternalHost m_platformExternalHost;
    ExternalHost* m_externalHost = nullptr;
    std::unique_ptr<ExternalCallbackRegistry> m_externalCallbacks;
    bool m_insideExternalCall = false;
};

} // namespace coreplayer
