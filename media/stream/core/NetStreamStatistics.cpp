// A stream's meters: what the transport's threads record of every message
// sent or received and of the server's buffer events, what the decoding
// path records of its input, the figures NetStreamInfo reads, and the
// playback report a close writes to the statistics log.

#include "media/stream/core/NetStreamCore.h"

#include "media/stream/core/StreamConnectionLink.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace media::stream {

// Each message counts twice, once in the meter of its kind and once in the all-messages meter,
// which is therefore never the place to add a kind of its own. Types other than audio and video
// count as data.
void NetStreamCore::recordSentBytes(uint32_t bytes, uint8_t messageType)
{
    std::lock_guard hold(m_statsLock);
    if (messageType == KmxTag::kAudio) {
        m_meters[kAudioMeter].add(bytes, KmxTag::kAudio);
    } else if (messageType == KmxTag::kVideo) {
        m_meters[kVideoMeter].add(bytes, KmxTag::kVideo);
        // A fixed 100 goes in for each video message whatever its size, so this meter follows
        // messages instead of bytes: three video messages of 500 bytes add 1500 to the video meter
        // and 300 here.
        m_meters[kVideoCountMeter].add(100, 51);
    } else {
        m_meters[kDataMeter].add(bytes, kAmf0Data);
    }
    m_meters[kAllMeter].add(bytes, 0);
}

void NetStreamCore::recordMarker(uint16_t kind)
{
    std::lock_guard hold(m_statsLock);
    m_meters[kAllMeter].mark(kind);
}

namespace {

// The reading side of the choice recordSentBytes makes, with type 0 for the total. The -1 for an
// unknown type must be tested before it is used as an index, as both callers do.
int meterOfType(uint8_t messageType)
{
    switch (messageType) {
    case 0: return NetStreamCore::kAllMeter;
    case KmxTag::kAudio: return NetStreamCore::kAudioMeter;
    case KmxTag::kVideo: return NetStreamCore::kVideoMeter;
    case NetStreamCore::kAmf0Data: return NetStreamCore::kDataMeter;
    case 51: return NetStreamCore::kVideoCountMeter;
    default: return -1;
    }
}

} // namespace

double NetStreamCore::byteMeterRate(uint8_t messageType) const
{
    const int meter = meterOfType(messageType);
    std::lock_guard hold(m_statsLock);
    // An unknown type reads as 0 and never reaches the array.
    return meter < 0 ? 0 : m_meters[size_t(meter)].currentRate();
}

double NetStreamCore::byteMeterCount(uint8_t messageType) const
{
    const int meter = meterOfType(messageType);
    std::lock_guard hold(m_statsLock);
    return meter < 0 ? 0 : m_meters[size_t(meter)].totalBytes();
}

double NetStreamCore::maxBytesPerSecond() const
{
    std::lock_guard hold(m_statsLock);
    return m_meters[kAllMeter].maxRate();
}

double NetStreamCore::playbackBytesPerSecond() const
{
    std::lock_guard hold(m_statsLock);
    return m_meters[kDecodeMeter].playbackRate();
}

// The same bytes can go into two meters, one stamped with the stream's own time and one with the
// player's clock. The report sets them side by side: the first gives the rate the media was
// encoded at, the second the rate it was really consumed at.
void NetStreamCore::recordDecodeInput(uint32_t bytes, uint32_t time, uint8_t messageType, bool clockToo)
{
    std::lock_guard hold(m_statsLock);
    m_meters[kDecodeMeter].addPlayback(bytes, time, messageType);
    if (clockToo)
        m_meters[kDecodeClockMeter].addPlayback(bytes, playerTime(), messageType);
}

double NetStreamCore::lossRate(uint8_t messageType) const
{
    std::lock_guard hold(m_statsLock);
    // Only audio and video have a loss rate. Other types read as 0 here and are ignored by
    // setLossRate.
    return messageType == KmxTag::kAudio ? m_audioLossRate : messageType == KmxTag::kVideo ? m_videoLossRate : 0;
}

double NetStreamCore::droppedFrames() const
{
    std::lock_guard hold(m_statsLock);
    return m_droppedFrames;
}

void NetStreamCore::setLossRate(uint8_t messageType, double value)
{
    std::lock_guard hold(m_statsLock);
    if (messageType == KmxTag::kAudio)
        m_audioLossRate = value;
    else if (messageType == KmxTag::kVideo)
        m_videoLossRate = value;
}

namespace {

// The rounding of the report's rates: two decimals, half up.
double hundredths(double value) { return std::floor((value + 0.005) * 100) / 100; }

const char* codecName(uint32_t codec)
{
    switch (codec) {
    case 2: return "sorenson";
    case 3: return "homebrew";
    case 4: return "vp6";
    case 7: return "h264";
    default: return "???";
    }
}

void append(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text past 255 characters is cut off without notice, so each call must stay short. The stream's
// name and URI can be longer and are joined to the line directly instead.
void append(std::string& line, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    line += text;
}

// Bytes a second, in units of 128, of a meter whose times span more than
// a second; 0 otherwise.
int32_t kiloRate(const ByteRateMeter& meter)
{
    // The subtraction is unsigned and wraps when the lowest time is above the highest. The test
    // below rejects that case before the span is used, and with it a span of zero.
    const uint32_t span = meter.highestTime() - meter.lowestTime();
    if (meter.entryCount() == 0 || meter.highestTime() < meter.lowestTime() || span <= 1000)
        return 0;
    // For example, 256000 bytes over 2000 ms are 128000 bytes a second, and the shift by 7 makes
    // that 1000, the same as multiplying by 8 and dividing by 1024.
    return int32_t(int64_t(meter.totalBytes() * 1000 / span) >> 7);
}

} // namespace

// Builds the report in one piece and returns an empty string when no frame rate was sampled, which
// logVideoStatistics takes as nothing to write.
std::string NetStreamCore::videoStatisticsLine() const
{
    double renderingFps = 0;
    {
        // This lock is released before m_statsLock is taken, so the two are not held together and
        // no order between them arises.
        std::lock_guard hold(m_frameRateLock);
        if (m_frameRateSamples == 0)
            return std::string();
        renderingFps = hundredths(m_frameRateSum / m_frameRateSamples);
    }
    std::string line;
    std::lock_guard hold(m_statsLock);
    const ByteRateMeter& decoded = m_meters[kDecodeMeter];
    const ByteRateMeter& clocked = m_meters[kDecodeClockMeter];
    if (m_playing.setUp().component()) {
        append(line, "videoStartTime=%d", int32_t(clocked.firstTime()));
        const uint32_t span = decoded.highestTime() - decoded.lowestTime();
        // The same conditions as in kiloRate, so a short or empty recording reports 0. With 300
        // entries over 10000 ms the rate is 30.
        const bool spans = decoded.entryCount() > 0 && decoded.highestTime() >= decoded.lowestTime() && span > 1000;
        const double encodedFps = spans ? hundredths(decoded.entryCount() * 1000.0 / span) : 0;
        append(line, ",encodedFPS=%f,renderingFPS=%f,droppedFrames=%d,", encodedFps, renderingFps, int32_t(m_droppedFrames));
        // The codec the playing stream set its decoding up for, unless a
        // decode path of the core's own named one.
        append(line, "codec=%s", codecName(m_videoCodec != kNoCodec ? m_videoCodec : uint32_t(m_playing.setUp().videoCodec())));
        // A rate of 0 means it could not be measured, and the field is left out of the line.
        if (const int32_t rate = kiloRate(decoded))
            append(line, ",encodedVideoBitrate=%dk", rate);
        if (const int32_t rate = kiloRate(clocked))
            append(line, ",renderingVideoBitrate=%dk", rate);
        // The sample count is tested first because it is the divisor. An average of 0 is left out
        // as well.
        if (clocked.sampleCount() && clocked.cpuSum() / clocked.sampleCount() > 0)
            append(line, ",averageCPUUsage=%f", clocked.cpuSum() / clocked.sampleCount());
        if (clocked.sampleCount() && clocked.memorySum() / clocked.sampleCount() > 0)
            append(line, ",averageMemoryUsage=%f", clocked.memorySum() / clocked.sampleCount());
        append(line, ",width=%d,height=%d", m_videoWidth, m_videoHeight);
    } else {
        append(line, "encodedFPS=%f,droppedFrames=%d", 0.0, int32_t(m_droppedFrames));
    }
    // No decoding here is the hardware's.
    line += ",hardwareDecode=no";
    line += hasPlatformVideoSurface() ? ",render=StageVideo" : ",render=Video";
    // A stream without a name is reported by its connection's URI.
    line += ",url=" + (m_streamName.empty() ? m_connectionUri : m_streamName) + "\r\n";
    return line;
}

void NetStreamCore::logVideoStatistics()
{
    if (!m_connection || !m_connection->statisticsLogOn())
        return;
    // The line is complete and the meters' lock released before the connection is asked to write.
    const std::string line = videoStatisticsLine();
    if (!line.empty())
        m_connection->writeStatisticsLine(line);
}

// Tags that are neither audio nor video are not metered. The clock meter fills only while the
// statistics log is on, so its figures start from the moment the log was switched on.
void NetStreamCore::recordDecodeInput(const KmxTag& tag)
{
    if (tag.kind() != KmxTag::kAudio && tag.kind() != KmxTag::kVideo)
        return;
    recordDecodeInput(tag.dataSize(), tag.timestamp(), tag.kind(), m_connection && m_connection->statisticsLogOn());
}

void NetStreamCore::pictureShown(int32_t width, int32_t height)
{
    // A picture without a usable size leaves the last known size in place but still counts as a
    // frame.
    if (width > 0 && height > 0) {
        m_videoWidth = width;
        m_videoHeight = height;
    }
    countFrame(true);
}

// Clears the meters alone. Loss rates, dropped frames and the picture size keep their values.
void NetStreamCore::resetMeters()
{
    std::lock_guard hold(m_statsLock);
    for (ByteRateMeter& meter : m_meters)
        meter.reset();
}

} // namespace media::stream
