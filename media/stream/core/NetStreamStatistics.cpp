// A stream's meters: what the transport's threads record of every message
// sent or received and of the server's buffer events, what the decoding
// path records of its input, and the figures NetStreamInfo reads.

#include "media/stream/core/NetStreamCore.h"

namespace media::stream {

void NetStreamCore::recordSentBytes(uint32_t bytes, uint8_t messageType)
{
    std::lock_guard hold(m_statsLock);
    if (messageType == KmxTag::kAudio) {
        m_meters[kAudioMeter].add(bytes, KmxTag::kAudio);
    } else if (messageType == KmxTag::kVideo) {
        m_meters[kVideoMeter].add(bytes, KmxTag::kVideo);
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
    return messageType == KmxTag::kAudio ? m_audioLossRate : messageType == KmxTag::kVideo ? m_videoLossRate : 0;
}

void NetStreamCore::setLossRate(uint8_t messageType, double value)
{
    std::lock_guard hold(m_statsLock);
    if (messageType == KmxTag::kAudio)
        m_audioLossRate = value;
    else if (messageType == KmxTag::kVideo)
        m_videoLossRate = value;
}

void NetStreamCore::resetMeters()
{
    std::lock_guard hold(m_statsLock);
    for (ByteRateMeter& meter : m_meters)
        meter.reset();
}

} // namespace media::stream
