/*
 * Runs one progressive play for a stream: the controller picks a source or the platform surface,
 * and this class answers their calls with the stream's own buffer, clock state and connection. A
 * play first clears what the previous one left, then restarts the stream's local playback, then
 * hands the URL to the controller. Each frame step moves download events into the source, runs its
 * passes when there are no decoding threads, and lets it deliver tags and statuses. Those come
 * back through the host overrides into the stream. Most connection queries have a fallback for a
 * stream without a connection.
 */
#include "media/stream/core/NetStreamProgressive.h"

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/StreamConnectionLink.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"
#include "platform/urlloading/UrlLoader.h"

#include <vector>

namespace media::stream {

NetStreamProgressive::NetStreamProgressive(NetStreamCore& stream)
    : m_stream(stream)
{
}

NetStreamProgressive::~NetStreamProgressive()
{
    m_controller.releaseSource();
    stopPlatformPlay(true);
}

ProgressiveStreamController::PlayResult NetStreamProgressive::play(const std::string& url)
{
    // A close asked for by the previous play would otherwise end this one at its first step.
    m_closeRequested = false;
    // The feed holds a reference to the current source, so it goes before the controller can
    // replace that source.
    m_feed.reset();
    m_controller.setSourceThreading(m_stream.decodingThreads() ? ProgressivePlaybackSource::Threading::Worker
                                                               : ProgressivePlaybackSource::Threading::Inline);
    stopPlatformPlay(false);
    // Empties the playing stream and sets its time to 0 before the controller starts, because the
    // controller may call back into the stream while it plays the URL.
    m_stream.startLocalPlayback(true);
    return m_controller.play(url, std::nullopt);
}

void NetStreamProgressive::step()
{
    // The surface is held weakly, so one that has gone away is simply skipped. The local pointer
    // keeps it alive through the call.
    if (std::shared_ptr<PlatformVideoSurface> surface = m_platformPlay.lock())
        surface->step();
    // A play on the platform surface can have no source, and then the rest of the step has nothing
    // to do.
    ProgressivePlaybackSource* source = m_controller.source();
    if (!source)
        return;
    // Events are pumped before the passes, so bytes that arrived since the last frame can be used
    // in this one.
    if (m_feed)
        m_feed->pump();
    // Stops at the first pass that returns false or clears the flag, and after 16 passes at the
    // latest. With decoding threads the source's worker does this instead.
    if (!m_stream.decodingThreads()) {
        bool again = true;
        for (int n = 0; again && n < kInlinePassesPerStep; ++n)
            if (!source->runPass(again))
                break;
    }
    // A metadata-only load takes the file's data messages alone, and no
    // status, until the stream reaches the end of the file's leading data.
    if (m_stream.preloading())
        source->deliverDataOnly();
    else
        source->processStatus();
    // Seeks are counted between two frame steps.
    m_controller.flush();
    // The source's request to close only sets the flag, so the close happens here, after the
    // source's calls have returned. The flag is cleared first so that the request is acted on
    // once.
    if (m_closeRequested) {
        m_closeRequested = false;
        m_stream.close(false);
    }
}

void NetStreamProgressive::stop()
{
    // Same order as at a new play: the feed refers to the source and must not outlive it.
    m_feed.reset();
    m_controller.releaseSource();
    stopPlatformPlay(false);
}

void NetStreamProgressive::stopPlatformPlay(bool quietly)
{
    std::shared_ptr<PlatformVideoSurface> surface = m_platformPlay.lock();
    // Forgotten before the surface is told to stop, so a seek or pause arriving during that call
    // finds no platform play and does nothing.
    m_platformPlay.reset();
    if (surface)
        surface->stopPlaying(*this, quietly);
}

bool NetStreamProgressive::platformVideoSurface() { return m_stream.hasPlatformVideoSurface(); }

bool NetStreamProgressive::platformPlay(const std::string& url)
{
    stopPlatformPlay(false);
    std::shared_ptr<PlatformVideoSurface> surface = m_stream.platformVideoSurface();
    if (!surface)
        return false;
    // Stored before the URL is played, so calls made back into this object during the start
    // already reach the surface.
    m_platformPlay = surface;
    surface->playURL(*this, url);
    return true;
}

void NetStreamProgressive::platformSeek(uint32_t ms)
{
    if (std::shared_ptr<PlatformVideoSurface> surface = m_platformPlay.lock())
        surface->seekTo(ms);
}

void NetStreamProgressive::platformPause(bool paused)
{
    if (std::shared_ptr<PlatformVideoSurface> surface = m_platformPlay.lock())
        surface->pausePlaying(paused);
}

// Through the data path, as an onMetaData message of the stream would come:
// the client's handler, the data event and the kept metadata.
void NetStreamProgressive::platformMetadata(int32_t width, int32_t height, double durationSeconds)
{
    mp4::Mp4PayloadWriter payload(false);
    payload.begin("onMetaData");
    payload.numberProperty("duration", durationSeconds);
    payload.numberProperty("width", double(width));
    payload.numberProperty("height", double(height));
    payload.end();
    const std::vector<uint8_t>& bytes = payload.bytes();
    m_stream.dispatchDataMessage(bytes.data(), bytes.size(), 0);
}

void NetStreamProgressive::platformPlayComplete()
{
    m_stream.callPlayComplete();
}

std::string NetStreamProgressive::resolveURL(const std::string& url)
{
    StreamConnectionLink* connection = m_stream.connection();
    return connection ? connection->resolveURL(m_stream, url) : url;
}

bool NetStreamProgressive::navigationRefused(const std::string& url)
{
    StreamConnectionLink* connection = m_stream.connection();
    return connection && connection->navigationRefused(m_stream, url);
}

void NetStreamProgressive::nameStream(const std::string& url) { m_stream.m_streamName = url; }

uint32_t NetStreamProgressive::platformClockMs() { return m_stream.playerTime(); }

bool NetStreamProgressive::platformDeterministic() { return !m_stream.decodingThreads(); }

void NetStreamProgressive::platformRequestPermission(const std::string& url, std::function<void(bool allowed)> answer)
{
    // Without a connection nobody can ask the player, so the answer is no, given before this
    // returns.
    if (StreamConnectionLink* connection = m_stream.connection())
        connection->requestPermission(m_stream, url, std::move(answer));
    else
        answer(false);
}

int NetStreamProgressive::contentVersion() { return m_stream.contentVersion(); }

uint32_t NetStreamProgressive::bufferTime() { return m_stream.bufferTime(); }

// The play's buffer time: the buffer is empty already (the play restarted
// the playing stream), and its flush would hold it paused.
void NetStreamProgressive::applyBufferTime(uint32_t ms) { m_stream.applyBufferTime(ms, false); }

void NetStreamProgressive::enterDataGeneration() { m_stream.setDataGeneration(true); }

bool NetStreamProgressive::dataGeneration() { return m_stream.dataGeneration(); }

void NetStreamProgressive::dataGenerationSeek(double offsetMs) { m_stream.seekAppended(offsetMs); }

void NetStreamProgressive::notifySeekStart(uint32_t ms) { m_stream.notifySeekStart(ms); }

// The download's end reaches the source however it ends: a connection
// that starts none, a refused request and a failed transfer all leave it
// without data, which it reports as a stream not found.
void NetStreamProgressive::requestDownload(const std::string& url, bool requestMode)
{
    (void)requestMode;
    ProgressivePlaybackSource* source = m_controller.source();
    if (!source)
        return;
    // The feed is stored before the download starts, since the connection is handed a reference to
    // it.
    m_feed = std::make_unique<LoaderFeed>(*source);
    StreamConnectionLink* connection = m_stream.connection();
    std::unique_ptr<FeedTransfer> transfer = connection ? connection->startDownload(m_stream, url, *m_feed) : nullptr;
    if (transfer) {
        // The feed takes ownership of the transfer, so dropping the feed drops the transfer too.
        m_feed->keep(std::move(transfer));
        return;
    }
    // No transfer came back, so a failure event is posted to the feed, taking the same way as one
    // from a real download.
    platform::UrlLoadEvent failure;
    failure.kind = platform::UrlLoadEvent::Kind::Failure;
    m_feed->post(std::move(failure));
}

void NetStreamProgressive::dispatchControllerStatus(const std::string& code, const std::string& level,
    const std::string& description)
{
    StreamStatus status;
    status.code = code;
    status.level = level;
    // An empty text leaves the field unset rather than set to an empty string.
    if (!description.empty())
        status.description = description;
    m_stream.dispatchStatus(status);
}

void NetStreamProgressive::dispatchStatus(const std::string& code, const std::string& level, const std::string& details)
{
    StreamStatus status;
    status.code = code;
    status.level = level;
    if (!details.empty())
        status.details = details;
    m_stream.dispatchStatus(status);
}

// The buffer and the decoder's output empty and the clock waits for the
// target: the source sends from the keyframe at or after it, and the first
// picture shown at or after the target completes the seek.
void NetStreamProgressive::resetForSeek(uint32_t ms)
{
    m_stream.playbackBuffer().flush(false, false);
    // There may be no component yet, for instance when no decoder has been set up.
    if (MediaComponent* component = m_stream.playing().setUp().component())
        component->resetOutput(int32_t(ms));
    StreamPlayState& state = m_stream.playState();
    // Stream time is in seconds and the seek target in milliseconds: a seek to 2500 sets 2.5 here
    // and 2500 below.
    state.streamTime = double(ms) / 1000.0;
    state.requestClockResync(ms);
    state.seeking = true;
    state.seekTarget = ms;
}

// Only records the state. The stream's next clock step reads it, stops the clock and passes the
// pause on to the sound channel.
void NetStreamProgressive::setPaused(bool paused) { m_stream.playState().paused = paused; }

std::recursive_mutex& NetStreamProgressive::playbackLock() { return m_stream.playbackBuffer().lock(); }

uint32_t NetStreamProgressive::bufferTargetMs() { return m_stream.bufferTime(); }

uint32_t NetStreamProgressive::bufferedMs(bool) { return m_stream.bufferLength(); }

bool NetStreamProgressive::noDecoder() { return !m_stream.playing().setUp().component(); }

// Seconds to whole milliseconds, rounded down: 0.0125 s gives 12.
uint32_t NetStreamProgressive::audioSpanMs() { return uint32_t(m_stream.trackBufferLength(KmxTag::kAudioTrack) * 1000.0); }

bool NetStreamProgressive::audioQueued() { return m_stream.trackBufferBytes(KmxTag::kAudioTrack) != 0; }

void NetStreamProgressive::receiveTag(std::unique_ptr<KmxTag> tag) { m_stream.deliverTag(std::move(tag)); }

// Takes the same entry as media tags, because the stream sorts data messages from media by the
// tag's kind.
void NetStreamProgressive::receiveDataTag(std::unique_ptr<KmxTag> tag) { m_stream.deliverTag(std::move(tag)); }

// Not final: a tag delivered later clears the end-of-input mark again.
void NetStreamProgressive::markEndOfStream() { m_stream.endOfDeliveredTags(); }

std::string NetStreamProgressive::sandboxRoot()
{
    StreamConnectionLink* connection = m_stream.connection();
    return connection ? connection->sandboxRoot() : std::string();
}

} // namespace media::stream
