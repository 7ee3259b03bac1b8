#include "player/core/platform/LinuxPlayer.h"

#include "player/host/PlayerEntryGuard.h"

#include <cstdio>
#include <cstring>

namespace coreplayer {

LinuxPlayer::LinuxPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsCollector)
    : CorePlayer(globals, gc, parent, ownsCollector)
{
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

void LinuxPlayer::tick()
{
    DoPlay(this, 1, 1);
    m_servicingRequested = false;
    serviceAsyncMessages(asyncBudgetAfterTick());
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
    if (command && strcmp(command, "DIDareruv:quit") == 0)
        m_quitRequested = true;
}

} // namespace coreplayer
