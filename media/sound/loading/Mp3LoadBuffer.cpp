#include "media/sound/loading/Mp3LoadBuffer.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundVersionRules.h"
#include "media/sound/id3/Id3Reader.h"

#include <cmath>
#include <cstring>

namespace media {

Mp3LoadBuffer::Mp3LoadBuffer(SoundDef& def, KKgc::PlatformCriticalSection& soundLock, int32_t contentVersion)
    : m_def(def)
    , m_lock(soundLock)
    , m_contentVersion(contentVersion)
{
    m_def.sampleCount = INT_MAX;
    m_def.loadedCompletely = false;
    m_def.starved = true;
    m_bufferedUntil = bufferTime;
}

bool Mp3LoadBuffer::append(const uint8_t* bytes, int32_t n)
{
    if (n < 1 || !bytes)
        return false;
    // Room for the whole append, or nothing is taken.
    const int64_t wanted = int64_t(m_length) + n;
    if (wanted > INT32_MAX / 2)
        return false;
    int32_t capacity = m_capacity ? m_capacity : kFirstCapacity;
    while (capacity < wanted)
        capacity *= 2;
    std::unique_ptr<uint8_t[]> grown;
    if (capacity != m_capacity || !m_data)
        grown = std::make_unique<uint8_t[]>(size_t(capacity));

    bool id3 = false;
    {
        KKgc::PlatformCriticalSectionLock hold(m_lock);
        if (grown) {
            if (m_length)
                std::memcpy(grown.get(), m_data.get(), size_t(m_length));
            m_data = std::move(grown);
            m_capacity = capacity;
            if (m_def.data)
                m_def.data = m_data.get() + m_audioStart;
        }
        std::memcpy(m_data.get() + m_length, bytes, size_t(n));
        m_length += n;
        m_bufferCountdown -= n;
        m_def.dataLength = m_length - m_audioStart;
        if (!m_def.starved) {
            restartBufferWindow();
        } else if (m_bufferCountdown <= 0 && m_bufferedUntil <= lengthMs()) {
            m_def.starved = false;
            restartBufferWindow();
        }
        if (m_def.format != 0)
            return false;

        int32_t from = 0;
        if (m_length >= 13) {
            Id3Reader reader;
            const int64_t tag = reader.parseHeader(m_data.get(), size_t(m_length));
            // An incomplete tag holds the search back.
            if (tag == 0)
                return false;
            if (tag > 0) {
                m_audioStart = m_scanPosition = int32_t(tag);
                m_scannedSamples = 0;
                from = m_audioStart;
                id3 = reader.majorVersion() > 2;
            }
        }
        for (int32_t p = from; p <= m_length - 4; ++p) {
            Mp3FrameInfo info;
            if (!Mp3FrameHeader::parse(m_data.get() + p, info))
                continue;
            m_mp3SampleRate = info.sampleRate;
            m_def.format = kMp3Format;
            m_def.data = m_data.get() + m_audioStart;
            m_def.dataLength = m_length - m_audioStart;
            break;
        }
    }
    return id3;
}

int64_t Mp3LoadBuffer::countMp3Samples()
{
    if (!m_data)
        return 0;
    while (m_scanPosition <= m_length - 4) {
        Mp3FrameInfo info;
        if (Mp3FrameHeader::parse(m_data.get() + m_scanPosition, info) && info.frameBytes() > 0) {
            m_scannedSamples += uint32_t(info.samplesPerFrame);
            m_scanPosition += info.frameBytes();
        } else {
            ++m_scanPosition;
        }
    }
    if (m_mp3SampleRate == 44100 || m_mp3SampleRate == 0)
        return m_scannedSamples;
    return int64_t(std::ceil(double(m_scannedSamples) * 44100.0 / m_mp3SampleRate));
}

double loadingMp3LengthMs(double frames44k, int32_t mp3SampleRate, int32_t contentVersion)
{
    if (versions::mp3LengthAt44kHz(contentVersion))
        return frames44k / 44.1;
    return mp3SampleRate ? frames44k * 1000.0 / mp3SampleRate : 0;
}

double Mp3LoadBuffer::lengthMs()
{
    if (m_def.sampleCount == INT_MAX) {
        if (m_def.format == 0 || m_def.loadedCompletely)
            return 0;
        return loadingMp3LengthMs(double(countMp3Samples()), m_mp3SampleRate, m_contentVersion);
    }
    if (m_mp3SampleRate != 0)
        return double(m_def.sampleCount) * 1000.0 / 44100.0;
    return double(int64_t(m_def.sampleCount) << SoundFormat::rateShift(m_def.format)) / 44.1;
}

void Mp3LoadBuffer::restartBufferWindow()
{
    m_bufferCountdown = kBufferCheckBytes;
    m_bufferedUntil = lengthMs() + bufferTime;
}

void Mp3LoadBuffer::finish()
{
    KKgc::PlatformCriticalSectionLock hold(m_lock);
    m_def.loadedCompletely = true;
    if (const int64_t n = countMp3Samples(); n != 0)
        m_def.sampleCount = int32_t(std::min<int64_t>(n, INT32_MAX - 1));
}

} // namespace media
