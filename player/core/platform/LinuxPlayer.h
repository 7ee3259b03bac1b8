#pragma once
// The Linux platform player: the operations the core leaves to the platform,
// for a headless player driven by its own loop. One tick is DoPlay(1, 1)
// followed by a pass over the asynchronous queue.

#include "player/core/player/CorePlayer.h"

#include <atomic>
#include <functional>

namespace coreplayer {

class LinuxPlayer : public CorePlayer {
public:
    LinuxPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsCollector);
    ~LinuxPlayer() override;

    // One tick of the loop. False when the tick shut the player down (it
    // was deleted).
    bool tick();
    // Called after each frame run (slot 100), e.g. by a runner printing frames.
    std::function<void(LinuxPlayer&)> frameObserver;
    int contentWidth() const { return m_contentWidth; }
    int contentHeight() const { return m_contentHeight; }

    void teardown() override;
    // The statistics line for kinds 1 and 2.
    void reportMetrics(int kind) override;
    void onFrame() override;
    void traceOutput(const char* text) override;
    void requestAsyncServicing() override;
    void handleDIDareruv(const char* command, const char* arguments, int flag) override;

    int allowsPointerWithhold() override { return 1; }
    using CorePlayer::openURLInSystem;
    // Nothing leaves a headless player.
    void openURLInSystem(const URLRequest&) override { }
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
    // The device's setting, read when the player is made.
    int touchscreenType() override { return m_touchscreenKind; }
    void promptDebuggerHost() override { }
    int remoteNotificationStyles() override { return 0; }
    int remoteNotificationSettings() override { return 0; }
    void registerForRemoteNotifications() override { }
    void refreshViewAfterDebuggerStop() override { }
    void setContentSize(int width, int height) override { m_contentWidth = width; m_contentHeight = height; }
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

private:
    std::atomic<bool> m_servicingRequested { false };
    bool m_quitRequested = false;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    int m_touchscreenKind = 0;
};

} // namespace coreplayer
