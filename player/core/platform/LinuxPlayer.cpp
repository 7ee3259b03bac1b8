/*
 * Drives a headless player from an outside loop: each tick runs one DoPlay between two shutdown
 * checks, then serves the asynchronous queue within the budget the core gives. The other overrides
 * are small answers to the core, such as trace text on stderr, a renamed metrics kind or a quit
 * flag the loop can read. Teardown does its platform part inside a PlayerEntryGuard before handing
 * over to CorePlayer.
 */
#include "player/core/platform/LinuxPlayer.h"

#include "platform/device/DeviceProfile.h"
#include "player/core/services/ConsoleMessages.h"

#include "player/host/PlayerEntryGuard.h"

#include <cstdio>
#include <cstring>

namespace coreplayer {

LinuxPlayer::LinuxPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsCollector)
    : CorePlayer(globals, gc, parent, ownsCollector), m_touchscreenKind(platform::DeviceProfile::touchscreenKindFromEnvironment())
{
    // Called from the constructor, this reaches LinuxPlayer's own version even when the object is
    // of a derived class.
    initBasePath();
}

void LinuxPlayer::localizedMessage(std::string& out, int index)
{
    out = consoleMessageName(index);
}

LinuxPlayer::~LinuxPlayer()
{
    if (!isClosing())
        teardown();
}

void LinuxPlayer::teardown()
{
    if (!isClosing()) {
        PlayerEntryGuard::enter(*this, [this] {
            resetPlayer(true);
            stopPlayTimer();
        });
    }
    CorePlayer::teardown();
}

bool LinuxPlayer::tick()
{
    // DoPlay would shut the player down itself; checking here first keeps
    // this function from touching a deleted player.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 checks before DoPlay and pass 1 after it; once shutdown() has run, no member may
        // be touched, hence the immediate return.
        if (mustShutdown()) {
            shutdown();
            return false;
        }
        if (pass == 0)
            DoPlay(this, 1, 1);
    }
    m_servicingRequested = false;
    return serviceAsyncMessages(asyncBudgetAfterTick());
}

void LinuxPlayer::reportMetrics(int kind)
{
    // Kind 2 is passed on as 1; other kinds go through unchanged.
    CorePlayer::reportMetrics(kind == 2 ? 1 : kind);
}

void LinuxPlayer::onFrame()
{
    if (frameObserver)
        frameObserver(*this);
}

void LinuxPlayer::traceOutput(const char* text)
{
    fprintf(stderr, "%s\n", text);
}

void LinuxPlayer::requestAsyncServicing()
{
    // The loop's next pass serves the queue.
    m_servicingRequested = true;
}

void LinuxPlayer::handleDIDareruv(const char* command, const char* arguments, int flag)
{
    // The whole string must match, case included; a null command is ignored.
    if (command && strcmp(command, "DIDareruv:quit") == 0)
        m_quitRequested = true;
}

} // namespace coreplayer
