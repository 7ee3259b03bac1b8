#include "media/video/platform/CTVideoViewController.h"

namespace media::video::platform {

using ::platform::PlatformMediaPlayer;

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

void CTVideoViewController::service()
{
    PlaybackController::service();
    // The readiness wait: ticks with the owner's frames.
    if (m_timer && m_stageView && m_stageView->readyForDisplay()) {
        m_timer = false;
        startPlaying();
    }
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
    if (metadataStep() && m_stageView) {
        m_stageView->setSourceSize(m_player->width(), m_player->height());
        m_stageView->metadataReady();
    }
    if (videoTrack() && m_stageView && !m_stageView->readyForDisplay()) {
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
    m_player->play();
    observeKeepUp();
}

void CTVideoViewController::playerItemDidReachEnd()
{
    if (m_stageView)
        m_stageView->notifyStopped();
    m_playState = PlayState::Stopped;
}

void CTVideoViewController::pause(bool paused)
{
    if (!haveItem())
        return;
    m_playState = paused ? PlayState::Paused : PlayState::Playing;
    if (paused)
        m_player->pause();
    else
        m_player->play();
}

bool CTVideoViewController::seek(double seconds)
{
    const double ms = seconds * 1000.0;
    if (!seekable(ms) || !m_player->seek(ms))
        return false;
    if (m_playState != PlayState::Paused)
        m_player->play();
    return true;
}

void CTVideoViewController::stop()
{
    m_timer = false;
    stopItem();
    if (m_stageView)
        m_stageView->setSourceSize(0, 0);
}

} // namespace media::video::platform
