/*
 * Drives the core player on this platform: a runner calls tick, or a run loop combines the play
 * step with posted message service. Work that may run content goes through the entry guard or the
 * timer glue, and a false result from the play step means the player has been deleted. Requests
 * for message service may come from other threads, so a single atomic flag limits the postings and
 * a weak token tells a late posting that its player is gone. URLs the player does not load itself
 * are turned into text, checked and handed to the system's opener.
 */
#include "player/core/platform/CTPlayer.h"

#include "player/core/platform/SystemURL.h"

#include "net/monitor/ReachabilityNetworkDetector.h"
#include "platform/alert/PlatformAlert.h"
#include "platform/device/DeviceProfile.h"
#include "platform/runloop/RunLoop.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/globals/PlayerFactoryRegistry.h"
#include "player/core/platform/CTPlayerFactory.h"
#include "player/core/platform/CTPlayerTimerGlue.h"
#include "player/core/player/FrameSession.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/services/ConsoleMessages.h"

#include "player/entry/PlayerEntryGuard.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <strings.h>

extern char** environ;

namespace coreplayer {

CTPlayer::CTPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsCollector)
    : CorePlayer(globals, gc, parent, ownsCollector)
    , m_timerGlue(std::make_unique<CTPlayerTimerGlue>(*this))
    , m_alive(std::make_shared<int>(0))
    , m_touchscreenKind(platform::DeviceProfile::touchscreenKindFromEnvironment())
{
    // The call sits in this constructor because a virtual call made during the base constructor
    // would not reach this class's override.
    initBasePath();
}

void CTPlayer::localizedMessage(std::string& out, int index)
{
    out = consoleMessageName(index);
}

CTPlayer::~CTPlayer()
{
    // An explicit teardown may already have run, so it is not repeated for a player that is
    // closing.
    if (!isClosing())
        teardown();
    // The glue holds a reference to this player, so it goes while the core part still exists.
    m_timerGlue.reset();
}

// Timers stop first, then the callback roots go while the collector is still there, then the movie
// is reset under the guard, and the core's own teardown comes last.
void CTPlayer::teardown()
{
    // No timer callback runs from here on.
    if (m_timerGlue)
        m_timerGlue->killTimers();
    // The callback records are roots of the player's collector.
    m_externalCallbacks.reset();
    if (!isClosing()) {
        PlayerEntryGuard::enter(*this, [this] {
            resetPlayer(true);
            stopPlayTimer();
        });
    }
    CorePlayer::teardown();
}

ExternalCallbackRegistry& CTPlayer::externalCallbacks()
{
    if (!m_externalCallbacks)
        m_externalCallbacks = std::make_unique<ExternalCallbackRegistry>();
    return *m_externalCallbacks;
}

EditTextObject* CTPlayer::focusedTextObject() { return frameSession() ? frameSession()->focusedTextObject() : nullptr; }

DisplayList* CTPlayer::focusDisplayList() { return frameSession() ? frameSession()->focusDisplayList() : nullptr; }

bool CTPlayer::tick()
{
    // After false the object no longer exists, so no member may be touched, not even to serve the
    // queue.
    if (!m_timerGlue->doPlay())
        return false;   // the player is gone
    return serviceAsyncMessages(asyncBudgetAfterTick());
}

bool CTPlayer::playNowIfPlaying()
{
    // True here means the player still exists, not that a step ran.
    if (!movieStarted())
        return true;
    return m_timerGlue->doPlay();
}

bool CTPlayer::loadMovieFromURL(const std::string& url)
{
    EntryResult result = PlayerEntryGuard::enter(*this, [&] {
        LoaderContext loader;
        requests().loadMovie(url, true, loader, false, nullptr);
        // The size is whatever the root movie holds when loadMovie returns;
        // updateContentSizeFromMovie copies it again later.
        setContentSize(rootMovie().width, rootMovie().height);
        m_timerGlue->startNetworkTimer();
    });
    return result == EntryResult::Ran;
}

void CTPlayer::updateContentSizeFromMovie()
{
    PlayerEntryGuard::enter(*this, [&] { setContentSize(rootMovie().width, rootMovie().height); });
}

void CTPlayer::stopForUnload()
{
    PlayerEntryGuard::enter(*this, [&] {
        m_timerGlue->stopPlayTimer();
        m_timerGlue->stopNetworkTimer();
        stopSounds();
    });
}

void CTPlayer::setContentSize(int width, int height)
{
    // The size is stored even without a view, but setStageView does not pass it on to a view
    // attached afterwards.
    m_contentWidth = width;
    m_contentHeight = height;
    if (m_stageView)
        m_stageView->setContentSize(width, height);
}

void CTPlayer::reportMetrics(int kind)
{
    // Kind 2 is reported as kind 1; other kinds pass unchanged.
    CorePlayer::reportMetrics(kind == 2 ? 1 : kind);
}

void CTPlayer::onFrame()
{
    if (frameObserver)
        frameObserver(*this);
}

void CTPlayer::showModalAlert(const char* title, const char* message)
{
    platform::showAlert(title ? title : "", message ? message : "", " OK ? ");
}

void CTPlayer::appendRuntimeQuery(std::string& text)
{
    platform::DeviceProfile device = platform::DeviceProfile::fromEnvironment();
    text += "&runtimeType=c&os=i&osVer="
        + platform::DeviceProfile::osDescription(device.systemName, device.systemVersion, device.machine, true)
        + "&arch=" + device.cpuArchitecture + "&lang=" + device.languageCode();
}

std::string CTPlayer::systemURLText(const std::string& url, const std::string& query)
{
    size_t start = url.find_first_not_of("\t\n\r ");
    std::string text = start == std::string::npos ? std::string() : url.substr(start);
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the query. With query "a=1", " page" becomes "page?a=1", while "page?a=1" stays
    // as it is.
    bool endsWithQuery = text.size() >= query.size() && text.compare(text.size() - query.size(), query.size(), query) == 0;
    if (!query.empty() && !endsWithQuery)
        text += "?" + query;
    return text;
}

void CTPlayer::openURLInSystem(const URLRequest& request)
{
    std::string query;
    // The opener takes nothing but a URL, so the post data travels as its query.
    if (request.hasPostData())
        query.assign(request.postData().begin(), request.postData().end());
    const std::string text = systemURLText(request.url, query);
    if (text.empty())
        return;
    std::optional<std::string> url = systemURL(text, contentVersion());
    if (!url) {
        fprintf(stderr, "openURLInSystem: not a URL: %s\n", text.c_str());
        return;
    }
    if (!m_opensURLsInSystem) {
        fprintf(stderr, "openURLInSystem: %s\n", url->c_str());
        return;
    }
    // The argument vector needs writable strings, hence the local array and url->data(). The URL
    // is one argument of its own, so no shell splits or expands it.
    char program[] = "xdg-open";
    char* argv[] = { program, url->data(), nullptr };
    pid_t child = 0;
    // Success means only that the process was started; its exit status is never looked at.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) {
        fprintf(stderr, "openURLInSystem: xdg-open could not be started for %s\n", url->c_str());
        return;
    }
    // Not waited for here; reaped when it ends.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

void CTPlayer::traceOutput(const char* text)
{
    fprintf(stderr, "%s\n", text);
}

void CTPlayer::requestAsyncServicing()
{
    if (!m_runLoop)
        return;   // the runner's next tick serves the queue
    if (!movieStarted()) {
        ServiceASyncOnMainThread::service(ServiceASyncOnMainThread::initWithCorePlayer(this));
        // This path neither reads nor sets the pending flag, which belongs to the postings below.
        return;
    }
    // At most one posting waits; the flag drops before the service runs,
    // so a run that stops early can post the next one.
    if (m_postingPending.exchange(true))
        return;
    // The loop can outlive the player, so the posting carries a weak token and tests it before it
    // uses 'this'.
    std::weak_ptr<void> alive = m_alive;
    m_runLoop->post([this, alive] {
        if (alive.expired())
            return;
        m_postingPending = false;
        servePostedMessages();
    });
}

void CTPlayer::servePostedMessages()
{
    serviceAsyncMessages(asyncBudgetAfterTick());
}

void CTPlayer::handleDIDareruv(const char* command, const char* arguments, int flag)
{
    // The command only sets a flag; whoever drives the player has to read quitRequested() and end
    // the run.
    if (command && strcmp(command, "DIDareruv:quit") == 0)
        m_quitRequested = true;
}

int CTPlayer::handleDIDareruv(const char* command, const char*)
{
    // sizeof counts the terminating zero, so 11 - 1 = 10 characters are compared and the name
    // begins at command[10]. "didareruv:QUIT" yields 0 and "DIDareruv:other" yields 1.
    static constexpr char kPrefix[] = "DIDareruv:";
    if (!command || strncasecmp(command, kPrefix, sizeof kPrefix - 1) != 0)
        return 0;
    const char* name = command + sizeof kPrefix - 1;
    if (strcasecmp(name, "quit") == 0 || strcasecmp(name, "exec") == 0)
        return 0;
    return 1;
}

std::unique_ptr<qnet::NetworkMonitor> CTPlayer::createNetworkDetector(qnet::ReachabilityListener* owner)
{
    // The detector receives the loop set at this moment, so setRunLoop must come earlier for it to
    // be scheduled.
    return std::make_unique<qnet::ReachabilityNetworkDetector>(owner, m_runLoop);
}

// Players made by this factory start without a run loop or stage view; until setRunLoop is called,
// their queue is served only by tick.
void installCTPlayerFactory()
{
    setDefaultPlayerFactory([](CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC) -> ListedPlayer* {
        return new CTPlayer(globals, gc, parent, ownsGC);
    });
}

} // namespace coreplayer
