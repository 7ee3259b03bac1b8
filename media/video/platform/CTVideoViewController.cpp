#include "media/video/platform/CTVideoViewController.h"

#include <cctype>

namespace media::video::platform {

using ::platform::PlatformMediaPlayer;

bool isPlaylistURL(const std::string& url)
{
    std::string path = url.substr(0, url.find('?'));
    if (path.size() < 5)
        return false;
    path = path.substr(path.size() - 5);
    for (char& c : path)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return path == ".m3u8";
}

CTVideoViewController::CTVideoViewController(::platform::MediaInputOpener& opener, PlatformMediaPlayer::Clock clock)
    : m_player(std::make_unique<PlatformMediaPlayer>(opener, std::move(clock)))
{
}

CTVideoViewController::~CTVideoViewController() { cleanup(); }

void CTVideoViewController::deliver(const char* code, const char* level)
{
    if (m_stageView)
        m_stageView->deliverStatus(code, level);
}

void CTVideoViewController::initAndPlayMovie(const std::string& url)
{
    stop();
    // The platform player loads an asset's tracks as it opens the item, and
    // a playlist is an item of its URL in any case: either way the item is
    // made from the URL, and the natural size comes with the metadata step.
    initializePlayer(url);
}

void CTVideoViewController::initializePlayer(const std::string& url)
{
    if (m_haveItem)
        return;
    m_playState = PlayState::Playing;
    m_haveItem = true;
    m_itemURL = url;
    ++m_initializedItems;
    m_player->open(url);
}

void CTVideoViewController::service()
{
    if (!m_haveItem)
        return;
    for (PlatformMediaPlayer::Event event : m_player->takeEvents()) {
        if (!m_haveItem)
            return;
        const bool compatibility = m_stageView && m_stageView->keepUpCompatibility();
        switch (event) {
        case PlatformMediaPlayer::Event::StatusChanged:
            playerStatusChange();
            break;
        case PlatformMediaPlayer::Event::BufferFull:
            resumeStalled();
            if (!compatibility)
                deliver("NetStream.Buffer.Full", "status");
            break;
        case PlatformMediaPlayer::Event::LikelyToKeepUp:
            // Heard before the start observes it: handled at the start.
            if (!m_playbackObserver) {
                m_keepUpPending = true;
                break;
            }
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
    // The readiness wait: ticks with the owner's frames.
    if (m_timer && m_stageView && m_stageView->readyForDisplay()) {
        m_timer = false;
        startPlaying();
    }
}

void CTVideoViewController::resumeStalled()
{
    // Not while the start waits for the view: the start plays.
    if (m_playState == PlayState::Playing && m_player->rate() == 0 && m_sentMetaData && !m_timer)
        m_player->play();
}

void CTVideoViewController::likelyToKeepUp()
{
    resumeStalled();
    if (m_stageView && m_stageView->keepUpCompatibility())
        deliver("NetStream.Buffer.Full", "status");
}

void CTVideoViewController::playerStatusChange()
{
    const PlatformMediaPlayer::Status status = m_player->status();
    if (status == PlatformMediaPlayer::Status::Failed) {
        if (m_stageView)
            m_stageView->renderStateChanged(false);
        deliver("NetStream.Play.Failed", "error");
        stop();
        return;
    }
    if (status != PlatformMediaPlayer::Status::ReadyToPlay || m_playState != PlayState::Playing)
        return;
    if (!m_sentMetaData) {
        m_sentMetaData = true;
        m_duration = m_player->durationMs();
        m_videoTrack = m_player->hasVideo();
        if (m_stageView) {
            m_stageView->setSourceSize(m_player->width(), m_player->height());
            m_stageView->metadataReady();
        }
    }
    if (m_videoTrack && m_stageView && !m_stageView->readyForDisplay()) {
        m_timer = true;
        return;
    }
    startPlaying();
}

void CTVideoViewController::startPlaying()
{
    if (m_player->rate() != 0)
        return;
    if (m_stageView)
        m_stageView->startedPlaying();
    m_playbackObserver = true;
    m_player->play();
    if (m_keepUpPending) {
        m_keepUpPending = false;
        likelyToKeepUp();
    }
}

void CTVideoViewController::playerItemDidReachEnd()
{
    if (m_stageView)
        m_stageView->notifyStopped();
    m_playState = PlayState::Stopped;
}

void CTVideoViewController::pause(bool paused)
{
    if (!m_haveItem)
        return;
    m_playState = paused ? PlayState::Paused : PlayState::Playing;
    if (paused)
        m_player->pause();
    else
        m_player->play();
}

bool CTVideoViewController::seek(double seconds)
{
    if (!m_haveItem)
        return false;
    const double duration = m_player->durationMs();
    const double ms = seconds * 1000.0;
    if (!(duration > ms) || !(ms >= 0) || !m_player->seek(ms))
        return false;
    if (m_playState != PlayState::Paused)
        m_player->play();
    return true;
}

double CTVideoViewController::getTime() const
{
    return m_haveItem ? m_player->currentTimeMs() / 1000.0 : 0;
}

int64_t CTVideoViewController::getBytesTotal() const { return m_haveItem ? m_player->totalSampleBytes() : 0; }

void CTVideoViewController::stop()
{
    m_timer = false;
    if (m_haveItem) {
        m_haveItem = false;
        m_player->pause();
        m_player->close();
        m_playbackObserver = false;
        m_keepUpPending = false;
    }
    if (m_stageView)
        m_stageView->setSourceSize(0, 0);
    m_playState = PlayState::Stopped;
    m_sentMetaData = false;
    m_videoTrack = false;
}

} // namespace media::video::platform
