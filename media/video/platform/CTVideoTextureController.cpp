/*
 * Plays a movie into a pixel buffer that a texture can fetch. tick() services the player and,
 * while the display link runs, copies the due picture as 32-bit pixels; getPixelBufferRef() then
 * hands that buffer out once. The link is a pair of flags: a copied picture pauses it, and
 * starting, unpausing or seeking resumes it. Statuses go to the texture when there is one.
 */
#include "media/video/platform/CTVideoTextureController.h"

#include "media/video/platform/PictureConversion.h"

namespace media::video::platform {

using ::platform::PlatformMediaPlayer;

void CTVideoTextureController::deliver(const char* code, const char* level)
{
    if (m_texture)
        m_texture->dispatchStatus(code, level);
}

void CTVideoTextureController::initAndPlayMovie(const std::string& url)
{
    // The previous item ends even when initialization is not allowed and nothing new is opened.
    stop();
    if (!m_startInitialization)
        return;
    m_hasLink = true;
    // The link stays paused until startPlaying() resumes it, so ticks copy nothing while the item
    // is opening.
    m_linkPaused = true;
    m_videoEnabled = true;
    initializePlayer(url);
}

void CTVideoTextureController::playerStatusChange()
{
    const PlatformMediaPlayer::Status status = m_player->status();
    if (status == PlatformMediaPlayer::Status::Failed) {
        deliver("NetStream.Play.Failed", "error");
        stop();
        return;
    }
    if (status != PlatformMediaPlayer::Status::ReadyToPlay || m_playState != PlayState::Playing)
        return;
    if (metadataStep()) {
        m_width = float(m_player->width());
        m_height = float(m_player->height());
        if (m_texture && m_texture->hasStream())
            m_texture->markPlatformSize(m_player->width(), m_player->height());
    }
    startPlaying();
}

void CTVideoTextureController::startPlaying()
{
    // A non-zero rate means the player already runs, so a repeated ready status does not send
    // Play.Start again.
    if (m_player->rate() != 0)
        return;
    m_player->play();
    observeKeepUp();
    resumeDisplayLink();
    if (m_texture && m_texture->hasStream()) {
        m_texture->markPlatformStarted();
        deliver("NetStream.Play.Start", "status");
    }
    m_isTexValid = true;
}

void CTVideoTextureController::playerItemDidReachEnd()
{
    m_linkPaused = true;
    playComplete();
}

void CTVideoTextureController::playComplete()
{
    {
        std::lock_guard<std::mutex> hold(m_completion);
        // The lock covers only the state change. The status goes out after it is released, so a
        // handler that re-enters this method does not block on a mutex its own thread holds.
        if (m_playState == PlayState::Playing || m_playState == PlayState::Paused) {
            m_videoEnabled = false;
            m_playState = PlayState::Stopped;
        }
    }
    deliver("NetStream.Play.Stop", "status");
}

void CTVideoTextureController::pause(bool paused)
{
    if (!haveItem())
        return;
    m_playState = paused ? PlayState::Paused : PlayState::Playing;
    if (paused) {
        m_player->pause();
        m_linkPaused = true;
    } else {
        m_player->play();
        resumeDisplayLink();
    }
}

bool CTVideoTextureController::seek(double seconds)
{
    const double ms = seconds * 1000.0;
    if (!seekable(ms)) {
        deliver("NetStream.Seek.InvalidTime", "error");
        return false;
    }
    // Reaching the end switched video off. Seeking back has to turn it on again, or
    // displayLinkCallback() would find no picture due.
    if (m_playState == PlayState::Stopped) {
        m_videoEnabled = true;
        m_playState = PlayState::Playing;
    }
    m_player->seek(ms);
    // A paused movie moves to the new position but stays paused.
    if (m_playState != PlayState::Paused) {
        m_player->play();
        resumeDisplayLink();
    }
    deliver("NetStream.Seek.Notify", "status");
    return true;
}

void CTVideoTextureController::stop()
{
    m_linkPaused = true;
    m_hasLink = false;
    stopItem();
}

// Unlike stop(), this also drops the last picture's pixels.
void CTVideoTextureController::cleanup()
{
    stop();
    m_pixels.clear();
    m_isTexValid = false;
}

void CTVideoTextureController::urlError()
{
    deliver("NetStream.Play.Failed", "error");
    stop();
}

void CTVideoTextureController::tick()
{
    service();
    if (displayLinkRunning())
        displayLinkCallback();
}

void CTVideoTextureController::displayLinkCallback()
{
    ::platform::VideoPicture picture;
    const double at = m_player->currentTimeMs();
    const bool due = m_videoEnabled && haveItem()
        && (m_player->videoFrameAt(at, picture, 2000) || (m_copiedTime < 0 && m_player->firstPicture(picture, 2000)));
    // When nothing new is due the link keeps running, so the next tick tries again.
    if (!due || picture.timeMs == m_copiedTime) {
        m_isTexValid = false;
        return;
    }
    // Rows are packed at four bytes a pixel: 640 by 360 takes 921600 bytes. Widening to size_t
    // first keeps the product out of 32-bit arithmetic.
    m_pixels.resize(size_t(picture.width) * size_t(picture.height) * 4);
    convertPicture(picture, m_pixels.data(), picture.width * 4);
    m_copiedTime = picture.timeMs;
    ++m_copiedFrames;
    m_isTexValid = true;
    if (m_texture && m_texture->hasStream())
        m_texture->markPlatformTick();
    // One picture per resume.
    m_linkPaused = true;
}

const std::vector<uint8_t>* CTVideoTextureController::getPixelBufferRef()
{
    // The empty test matters because startPlaying() marks the texture valid before any picture is
    // copied.
    if (!m_isTexValid || m_pixels.empty())
        return nullptr;
    // A second call before the next copy gives null. The buffer still belongs to the controller,
    // and a later copy overwrites it.
    m_isTexValid = false;
    return &m_pixels;
}

} // namespace media::video::platform
