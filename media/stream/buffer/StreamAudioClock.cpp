/*
 * Turns counts of audio units into a stream time in milliseconds, with m_offset as the term that
 * drift, wrap and catch-up all adjust. handed() advances the handed count, while now() picks the
 * played audio, the player clock or the stream's own time. restart() has to come before either
 * clock is used, since a negative m_start means stopped.
 */
#include "media/stream/buffer/StreamAudioClock.h"

#include <algorithm>
#include <cmath>

namespace media::stream {

uint32_t StreamAudioClock::rateFactor(uint32_t channelFormat)
{
    return 8u >> (channelFormat >> 2 & 3);
}

int32_t StreamAudioClock::catchUpInterval(const Buffering& b)
{
    if ((b.recorded || b.progressiveDownload) && !b.appendedBytes)
        return 0;
    const int32_t limit = b.keepBufferedAtZero && b.bufferTimeMs == 0 ? 300 : b.maxBufferMs;
    if (limit <= 0 || b.bufferLengthMs < limit)
        return 0;
    const int32_t spare = std::max(0, limit - b.bufferTimeMs);
    const int32_t excess = b.bufferLengthMs - limit;
    // With a limit of 1000, a buffer time of 800 and 1300 buffered, spare is 200 and excess 300,
    // which gives a step every 32 ms.
    if (2 * spare < excess)
        return 16;
    if (spare < excess)
        return 32;
    return 64;
}

void StreamAudioClock::stop()
{
    m_start = -1;
    m_handed = 0;
    m_base = 0;
    m_offset = 0;
}

void StreamAudioClock::restart(int64_t nowMs, int64_t offsetMs, uint32_t handedUnits)
{
    m_start = nowMs;
    m_offset = offsetMs;
    m_handed = handedUnits;
    m_lastCatchUpAt = nowMs;
}

void StreamAudioClock::handed(int32_t frames, uint32_t channelFormat, int64_t newestDecodedMs, uint32_t& channelPlayed)
{
    if (frames <= 0)
        return;
    const int64_t clock = m_offset + int64_t(m_handed) * 10 / 441;
    // A clock of 1080 against a newest timestamp of 1000 lowers the offset by 80, while a clock of
    // 1050 is left alone.
    if (newestDecodedMs != 0 && std::llabs(clock - newestDecodedMs) > kDriftMs)
        m_offset -= clock - newestDecodedMs;
    m_handed += uint32_t(frames) * rateFactor(channelFormat);
    if (m_handed > kWrapUnits) {
        m_handed -= kWrapUnits;
        channelPlayed -= std::min(channelPlayed, kWrapUnits);
        m_offset += kWrapMs;
    }
}

int64_t StreamAudioClock::audioClock(uint32_t channelPlayed, double sinceMixMs) const
{
    const double value = double(channelPlayed) * 1000.0 / 44100.0 + double(m_offset) - m_base + sinceMixMs;
    return std::llround(value);
}

int64_t StreamAudioClock::videoOnlyClock(int64_t nowMs) const
{
    return std::max<int64_t>(0, nowMs - m_start) + m_offset;
}

int64_t StreamAudioClock::now(const Reading& r)
{
    if (!r.hasAudio && !r.hasChannel && running() && r.maxBufferMs > 0 && r.maxBufferMs < r.bufferLengthMs)
        catchUp(r.nowMs, r.catchUpInterval);
    if (running() && !r.hasAudio)
        return videoOnlyClock(r.nowMs);
    if (running() && !r.resyncPending && r.hasChannel) {
        double since = 0;
        if ((!r.paused || !r.progressiveDownload) && r.lastMixAt != r.lastPositionAt)
            since = double(r.nowMs - r.lastMixAt);
        int64_t value = audioClock(r.channelPlayed, since);
        // The played count stands still once the channel has played out, so time runs on from the
        // last reading by the player clock.
        if (r.playedOut)
            return std::max(value, m_lastClock + (r.nowMs - m_lastClockAt));
        m_lastClock = value;
        m_lastClockAt = r.nowMs;
        return value;
    }
    return std::llround(r.streamTime * 1000.0);
}

bool StreamAudioClock::catchUp(int64_t nowMs, int32_t interval)
{
    if (interval <= 0 || nowMs - m_lastCatchUpAt < interval)
        return false;
    ++m_offset;
    // Counting from now rather than from the moment the step fell due gives one step per call,
    // however late the call comes.
    m_lastCatchUpAt = nowMs;
    return true;
}

}
