/*
 * Runs one item at a time on the platform player and turns its events into NetStream codes.
 * initializePlayer installs the item, service hands each event to a subclass hook or a code, and
 * stopItem clears the way for the next item. The subclass calls metadataStep and then, after its
 * start, observeKeepUp; the flags these set decide when a stalled player may resume.
 */
#include "media/video/platform/PlaybackController.h"

namespace media::video::platform {

using ::platform::PlatformMediaPlayer;

PlaybackController::PlaybackController(::platform::MediaInputOpener& opener, PlatformMediaPlayer::Clock clock)
    : m_player(std::make_unique<PlatformMediaPlayer>(opener, std::move(clock)))
{
}

PlaybackController::~PlaybackController() = default;

void PlaybackController::initializePlayer(const std::string& url)
{
    if (m_haveItem)
        return;
    // Playing from the install on, though the player has not started: it records the intent that
    // the status handlers and resumeStalled check.
    m_playState = PlayState::Playing;
    m_haveItem = true;
    m_itemURL = url;
    ++m_initializedItems;
    m_player->open(url);
}

void PlaybackController::service()
{
    if (!m_haveItem)
        return;
    for (PlatformMediaPlayer::Event event : m_player->takeEvents()) {
        // A handler may have stopped the item, as a failed status does; the events left in the
        // batch are then dropped.
        if (!m_haveItem)
            return;
        switch (event) {
        case PlatformMediaPlayer::Event::StatusChanged:
            playerStatusChange();
            break;
        case PlatformMediaPlayer::Event::BufferFull:
            resumeStalled();
            if (!keepUpCompatibility())
                deliver("NetStream.Buffer.Full", "status");
            break;
        case PlatformMediaPlayer::Event::LikelyToKeepUp:
            if (!m_playbackObserver)
                m_keepUpPending = true;
            else
                likelyToKeepUp();
            break;
        case PlatformMediaPlayer::Event::BufferEmpty:
            deliver("NetStream.Buffer.Empty", "status");
            break;
        case PlatformMediaPlayer::Event::PlayedToEnd:
            playerItemDidReachEnd();
            break;
        }
    }
}

void PlaybackController::resumeStalled()
{
    // Before the start the state is already Playing and the rate 0, which looks like a stall. The
    // metadata and pending tests keep a filling buffer from starting the player ahead of the
    // subclass's own start.
    if (m_playState == PlayState::Playing && m_player->rate() == 0 && m_sentMetaData && !startPending()) {
        m_player->play();
        resumed();
    }
}

void PlaybackController::likelyToKeepUp()
{
    resumeStalled();
    if (keepUpCompatibility())
        deliver("NetStream.Buffer.Full", "status");
}

bool PlaybackController::metadataStep()
{
    if (m_sentMetaData)
        return false;
    m_sentMetaData = true;
    m_duration = m_player->durationMs();
    m_videoTrack = m_player->hasVideo();
    return true;
}

void PlaybackController::observeKeepUp()
{
    m_playbackObserver = true;
    if (m_keepUpPending) {
        // Cleared before the call, so one early report counts once.
        m_keepUpPending = false;
        likelyToKeepUp();
    }
}

bool PlaybackController::seekable(double ms) const
{
    // Asks the player for its duration, not m_duration, so it works before the metadata step. In a
    // 10000 ms item 9999 passes and 10000 does not.
    return m_haveItem && ms >= 0 && m_player->durationMs() > ms;
}

double PlaybackController::getTime() const { return m_haveItem ? m_player->currentTimeMs() / 1000.0 : 0; }

int64_t PlaybackController::getBytesTotal() const { return m_haveItem ? m_player->totalSampleBytes() : 0; }

void PlaybackController::stopItem()
{
    if (m_haveItem) {
        // Until this is false initializePlayer ignores a new URL. A repeated stop skips the player
        // and only resets the states.
        m_haveItem = false;
        m_player->pause();
        m_player->close();
        m_playbackObserver = false;
        m_keepUpPending = false;
    }
    m_playState = PlayState::Stopped;
    m_sentMetaData = false;
    m_videoTrack = false;
}

} // namespace media::video::platform
