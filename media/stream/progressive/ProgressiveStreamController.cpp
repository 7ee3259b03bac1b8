/*
 * Turns play, seek and pause into work for a progressive source, data generation or the platform
 * player. A play with a URL drops the previous source, picks the path from the URL and the
 * stream's surface, and requests a download only for a network URL outside the platform path.
 * Later calls consult the state this leaves in m_source and m_usePlatformPlayer. The controller
 * holds one reference to its source and gives it up in releaseSource.
 */
#include "media/stream/progressive/ProgressiveStreamController.h"

#include <cctype>
#include <cmath>

namespace media::stream {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    std::string_view tail = text.substr(text.size() - end.size());
    // Only 'text' is lowered, so 'end' has to be passed in lower case.
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != end[i])
            return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

} // namespace

bool isPlatformPlayerURL(std::string_view url)
{
    url = url.substr(0, url.find('?'));
    if (url.size() > 5 && endsWithNoCase(url, ".m3u8"))
        return true;
    if (url.size() < 5)
        return false;
    constexpr std::string_view kTable = ".mov.m4v.mp4.k4x.3gp.3g2.m4a";
    // Entries are four characters wide, so at = 8 compares with ".mp4"; an entry of another length
    // would shift those after it.
    for (size_t at = 0; at < kTable.size(); at += 4)
        if (endsWithNoCase(url, kTable.substr(at, 4)))
            return true;
    return false;
}

bool isLocalURL(std::string_view url)
{
    if (startsWithNoCase(url, "file:") || startsWithNoCase(url, "app:/") || startsWithNoCase(url, "app-storage:/"))
        return true;
    // A plain path: no scheme before the first "/".
    size_t colon = url.find(':');
    size_t slash = url.find('/');
    return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

ProgressiveStreamController::ProgressiveStreamController(ProgressiveControllerHost& stream)
    : m_stream(stream)
{
}

ProgressiveStreamController::~ProgressiveStreamController() { releaseSource(); }

void ProgressiveStreamController::releaseSource()
{
    if (m_source) {
        ProgressivePlaybackSource* source = m_source;
        // Cleared before the release, so the member never points at a source whose reference is
        // already given up.
        m_source = nullptr;
        source->release();
    }
}

ProgressiveStreamController::PlayResult ProgressiveStreamController::play(const std::optional<std::string>& url,
    std::optional<double> start)
{
    const int version = m_stream.contentVersion();
    // Returns ahead of releaseSource, so the current source stays in place here.
    if (!url && version < 10)
        return PlayResult::NotPlayed;
    // False only for an explicit start of 0; no start, or 5, gives true.
    const bool requestMode = !start || *start != 0;
    releaseSource();
    m_usePlatformPlayer = false;
    if (url && (m_stream.platformVideoSurface() || m_stream.videoTexture()))
        m_usePlatformPlayer = isPlatformPlayerURL(*url);
    if (url && !m_usePlatformPlayer)
        m_source = new ProgressivePlaybackSource(m_stream.sourceHost(), version, m_threading);
    if (!url && m_stream.newerLanguage())
        m_stream.enterDataGeneration();
    // Raises short buffer times only: 500 becomes 2000, 5000 stays.
    m_stream.applyBufferTime(std::max(m_stream.bufferTime(), kMinimumBufferMs));
    if (m_source)
        m_source->clearRing();
    if (!url)
        return PlayResult::NotPlayed;
    const std::string resolved = m_stream.resolveURL(*url);
    if (startsWithNoCase(resolved, "vavezizuru:") || m_stream.navigationRefused(resolved)) {
        releaseSource();
        return PlayResult::Refused;
    }
    m_stream.nameStream(resolved);
    // Network URLs pass through here too: the source has to be waiting before requestDownload
    // below brings it bytes.
    if (m_source)
        m_source->requestLocalFile(resolved);
    m_paused = false;
    if (isLocalURL(resolved)) {
        if (m_usePlatformPlayer)
            playWithPlatformPlayer(resolved, false);
        return PlayResult::Started;
    }
    if (m_usePlatformPlayer)
        playWithPlatformPlayer(resolved, false);
    else
        m_stream.requestDownload(resolved, requestMode);
    return PlayResult::Started;
}

int ProgressiveStreamController::playWithPlatformPlayer(const std::string& url, bool releaseSource)
{
    if (!m_stream.platformVideoSurface())
        return 0;
    m_usePlatformPlayer = true;
    if (releaseSource)
        this->releaseSource();
    return m_stream.platformPlay(url) ? 1 : 0;
}

void ProgressiveStreamController::seek(double offsetMs)
{
    const double f = std::nearbyint(offsetMs);
    if (m_source) {
        // With a source, the eleventh seek since the last flush() fails like a negative target,
        // leaving the ring and position untouched.
        if (f < 0 || m_seekCount >= kMaxSeeksBetweenFlushes) {
            m_stream.dispatchControllerStatus("NetStream.Seek.Failed", "status", "");
            return;
        }
        ++m_seekCount;
        m_stream.resetForSeek(uint32_t(f));
        m_source->clearRing();
        m_source->requestSeek(uint32_t(f));
    } else if (m_stream.dataGeneration()) {
        m_stream.dataGenerationSeek(f);
    }
    if (m_usePlatformPlayer && f >= 0)
        m_stream.platformSeek(uint32_t(f));
    if (f >= 0)
        m_stream.notifySeekStart(uint32_t(f));
}

void ProgressiveStreamController::pause(std::optional<bool> pause)
{
    // No value toggles; a value equal to the current state changes nothing, yet the status below
    // can still be raised for it.
    if (!pause || *pause != m_paused) {
        m_paused = !m_paused;
        m_stream.setPaused(m_paused);
        if (m_usePlatformPlayer)
            m_stream.platformPause(m_paused);
    }
    if (m_stream.contentVersion() > 11 || m_usePlatformPlayer || m_stream.dataGeneration()) {
        if (m_paused)
            m_stream.dispatchControllerStatus("NetStream.Pause.Notify", "status", "Pausing");
        else
            m_stream.dispatchControllerStatus("NetStream.Unpause.Notify", "status", "Unpausing");
    }
}

} // namespace media::stream
