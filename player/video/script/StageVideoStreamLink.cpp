/*
 * Joins a stream's platform playback to a StageVideo's plane, in both directions. Calls from the
 * stream go to the plane while one exists; callbacks from the plane go to m_stream, the stream
 * whose play is current, and are dropped or answered with a default when it is null. The plane
 * reads time from m_nowMs, which playURL and step refresh from the stream's clock. Size and
 * visibility changes go to the owner instead of the stream.
 */
#include "player/video/script/StageVideoStreamLink.h"

#include "player/video/script/ApplicationPaths.h"

#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/video/script/StageVideoObject.h"

namespace coreplayer {

using media::video::platform::CTStageVideoView;

namespace {

// The colour space a platform plane reports: "Unknown".
constexpr int32_t kUnknownColourSpace = 5;
// "renderState" statuses.
constexpr int32_t kAccelerated = 2, kUnavailable = 0;

} // namespace

StageVideoStreamLink::StageVideoStreamLink(StageVideoObject& owner)
    : m_owner(owner)
{
    // The host pointer is handed out before m_plane is set, so a callback made during create finds
    // m_plane null; invalidateView checks for that.
    m_made = CTStageVideoView::create(this, m_inputs, [this] { return m_nowMs.load(); });
    m_plane = m_made.get();
}

// The plane's player stops without waiting on a network read.
StageVideoStreamLink::~StageVideoStreamLink() { m_network.closeAll(); }

// Ownership moves out but m_plane keeps pointing at the plane, so the link goes on driving it; a
// second call returns null.
std::unique_ptr<CTStageVideoView> StageVideoStreamLink::takePlane() { return std::move(m_made); }

void StageVideoStreamLink::playURL(media::stream::PlatformVideoStream& stream, const std::string& url)
{
    if (!m_plane)
        return;
    m_stream = &stream;
    // Clock and wait mode are set before play, so the new item starts on this stream's time and
    // not the previous one's.
    m_nowMs = double(stream.platformClockMs());
    m_plane->setWaitForItems(stream.platformDeterministic());
    // A play in progress ends without waiting on its reads.
    m_network.closeAll();
    m_plane->play(url);
}

void StageVideoStreamLink::stopPlaying(media::stream::PlatformVideoStream& stream, bool quietly)
{
    // A stream whose play was already replaced by another's cannot stop the newer one.
    if (&stream != m_stream)
        return;
    // With m_stream null during the stop below, dispatchStatus returns false and the stream hears
    // nothing; otherwise it is cleared after the stop, so statuses sent meanwhile still arrive.
    if (quietly)
        m_stream = nullptr;
    m_network.closeAll();
    if (m_plane)
        m_plane->stop();
    m_stream = nullptr;
}

void StageVideoStreamLink::pausePlaying(bool paused)
{
    if (m_plane && m_stream)
        m_plane->pause(paused);
}

void StageVideoStreamLink::seekTo(uint32_t milliseconds)
{
    if (m_plane && m_stream)
        m_plane->seek(double(milliseconds));
}

void StageVideoStreamLink::step()
{
    if (!m_plane || !m_stream)
        return;
    // The clock moves first, so that the reads serviced and the refresh work with this frame's
    // time.
    m_nowMs = double(m_stream->platformClockMs());
    m_network.service(m_stream);
    m_plane->refresh();
}

bool StageVideoStreamLink::dispatchStatus(const std::string& code, const std::string& level)
{
    if (!m_stream)
        return false;
    m_stream->platformStatus(code, level);
    return true;
}

void StageVideoStreamLink::playStatusCompleted()
{
    if (m_stream)
        m_stream->platformPlayComplete();
}

int32_t StageVideoStreamLink::contentVersion() { return m_stream ? m_stream->platformContentVersion() : 0; }

void StageVideoStreamLink::renderState(bool available, const std::string& diagnostic)
{
    m_owner.dispatchRenderState(available ? kAccelerated : kUnavailable, kUnknownColourSpace,
                                diagnostic.empty() ? nullptr : diagnostic.c_str());
}

void StageVideoStreamLink::markPlatformSize(int32_t width, int32_t height, double durationSeconds)
{
    if (m_stream)
        m_stream->platformMetadata(width, height, durationSeconds);
}

std::string applicationPathOf(CorePlayer* player, const std::string& url)
{
    std::string path;
    if (!player || !globalsOf(*player).fileManager().applicationURLToPath(url, path))
        return {};
    return path;
}

// Through the player's file layer, in its sandbox.
std::string StageVideoStreamLink::nativePathOf(const std::string& url)
{
    return applicationPathOf(corePlayerOf(m_owner.playerCore()), url);
}

// A new picture is the composited plane's own change (the View redraws a
// dirty plane); a new size or a plane shown or hidden places it again.
void StageVideoStreamLink::invalidateView()
{
    if (!m_plane)
        return;
    const int32_t width = m_plane->width(), height = m_plane->height();
    const bool shown = m_plane->shown();
    // Going from 0x0 hidden to 1280x720 shown notifies the owner once; further pictures of that
    // size return here.
    if (width == m_placedWidth && height == m_placedHeight && shown == m_placedShown)
        return;
    // Recorded before the call, so a nested invalidateView sees no change and does not recurse.
    m_placedWidth = width;
    m_placedHeight = height;
    m_placedShown = shown;
    m_owner.planeChanged();
}

} // namespace coreplayer
