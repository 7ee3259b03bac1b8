#include "media/sound/microphone/CoreMicrophone.h"

#include "base/Clock.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/microphone/MicrophoneManager.h"
#include "media/sound/speech/SpeechCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// The integer noise hash of the comfort noise (32-bit wrapping arithmetic,
// arithmetic shifts).
int32_t noiseHash(int32_t t)
{
    uint32_t x = uint32_t(t);
    x = uint32_t((int32_t(x ^ (x << 13))) - (int32_t(x) >> 21));
    x = x + ((x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7fffffffu);
    return int32_t(x ^ (x << 13)) - (int32_t(x) >> 21);
}

float gainFactorOf(double gain)
{
    return gain == 0 ? 0.0f : float(std::pow(10.0, gain / 50.0 - 1.0));
}

} // namespace

CoreMicrophone::CoreMicrophone(MicrophoneManager& manager, int32_t index, double gain, bool echoSuppression)
    : m_manager(manager)
    , m_index(index)
    , m_name(manager.nameUtf8(index))
    , m_thread(platform::ThreadType::MicrophoneCapture, platform::TSafeThread::HeapGuard::None)
{
    for (int16_t& value : m_comfortNoise)
        value = int16_t(noiseHash(int32_t(timerNow())) % 3);
    if (gain > 100)
        gain = 100;
    if (!(gain >= 1))
        gain = 0;
    m_gain.store(gain);
    m_gainFactor.store(gainFactorOf(gain));
    m_useEchoSuppression.store(echoSuppression);
    setRate(11);
    m_fallbackFormat = m_pendingFormat;
    setRate(8);
    initFormat(uint8_t(m_pendingFormat));
}

CoreMicrophone::~CoreMicrophone()
{
    if (!stopCaptureThread())
        m_thread.join();
    closeInput();
    std::lock_guard<std::mutex> hold(m_encoderLock);
    if (m_nellymoser)
        SpeechCodec::destroyEncoder(&m_nellymoser);
}

uint32_t CoreMicrophone::timerNow() const
{
    return uint32_t(m_manager.clock().nowMillis());
}

// ---- Settings ----

void CoreMicrophone::setRate(int32_t kHz)
{
    const int32_t mapped = MicrophoneFormat::mapRate(kHz);
    {
        std::lock_guard<std::mutex> hold(m_encoderLock);
        if (m_nellymoser)
            SpeechCodec::destroyEncoder(&m_nellymoser);
    }
    int32_t rate = mapped;
    if (m_codec == MicrophoneCodec::Speex)
        rate = 16;
    else if (m_codec == MicrophoneCodec::Pcma || m_codec == MicrophoneCodec::Pcmu)
        rate = 8;
    m_rate.store(rate);
    std::lock_guard<std::mutex> hold(m_configLock);
    m_pendingFormat = MicrophoneFormat::formatByte(m_codec, rate);
}

bool CoreMicrophone::setCodec(std::string_view name)
{
    MicrophoneCodec codec;
    if (!MicrophoneFormat::parseCodec(name, codec))
        return true;
    if (codec != m_codec) {
        m_codec = codec;
        setRate(rate());
    }
    return false;
}

void CoreMicrophone::setFramesPerPacket(int32_t frames)
{
    if (m_codec == MicrophoneCodec::Nellymoser)
        return;
    std::lock_guard<std::mutex> hold(m_configLock);
    m_framesPerPacket = std::clamp(frames, 1, 8);
    m_pendingFormat = MicrophoneFormat::formatByte(m_codec, rate());
}

void CoreMicrophone::setEncodeQuality(int32_t quality)
{
    if (m_codec != MicrophoneCodec::Speex)
        return;
    std::lock_guard<std::mutex> hold(m_configLock);
    m_encodeQuality = std::clamp(quality, 0, 10);
}

void CoreMicrophone::setNoiseSuppressionLevel(int32_t level)
{
    if (m_codec != MicrophoneCodec::Speex)
        return;
    std::lock_guard<std::mutex> hold(m_configLock);
    m_noiseSuppression = level > 0 ? 0 : level;
}

void CoreMicrophone::setEnableVAD(int32_t vad)
{
    if (m_codec != MicrophoneCodec::Speex)
        return;
    std::lock_guard<std::mutex> hold(m_configLock);
    m_enableVAD = vad;
}

void CoreMicrophone::setSilenceLevel(double level, int32_t timeout)
{
    // NaN counts as 0.
    m_silenceLevel.store(level > 100 ? 100 : (level >= 0 ? level : 0));
    m_silenceTimeout.store(timeout == -1 ? kDefaultSilenceTimeout : std::max(timeout, 0));
}

void CoreMicrophone::setGain(double gain)
{
    if (!(gain >= 0.001))
        gain = 0;
    else if (gain > 100)
        gain = 100;
    m_gain.store(gain);
    m_gainFactor.store(gainFactorOf(gain));
}

int32_t CoreMicrophone::framesPerPacket() const
{
    std::lock_guard<std::mutex> hold(m_configLock);
    return m_framesPerPacket;
}

int32_t CoreMicrophone::encodeQuality() const
{
    std::lock_guard<std::mutex> hold(m_configLock);
    return m_encodeQuality;
}

int32_t CoreMicrophone::noiseSuppressionLevel() const
{
    std::lock_guard<std::mutex> hold(m_configLock);
    return m_noiseSuppression;
}

int32_t CoreMicrophone::enableVAD() const
{
    std::lock_guard<std::mutex> hold(m_configLock);
    return m_enableVAD;
}

int32_t CoreMicrophone::fallbackFormat() const
{
    std::lock_guard<std::mutex> hold(m_configLock);
    return m_fallbackFormat;
}

int32_t CoreMicrophone::pendingFormat() const
{
    std::lock_guard<std::mutex> hold(m_configLock);
    return m_pendingFormat;
}

int32_t CoreMicrophone::activityLevel() const
{
    const float level = m_level.load(std::memory_order_relaxed);
    if (level < 0)
        return -1;
    const float scaled = level * 100.0f / float(platform::PlatformMicrophone::kMaxAmplitude);
    return scaled >= 100.0f ? 100 : int32_t(scaled);
}

// ---- Consumers ----

void CoreMicrophone::addConsumer(MicrophoneConsumer* consumer)
{
    std::lock_guard<std::recursive_mutex> hold(m_listenerLock);
    m_consumers.insert(m_consumers.begin(), consumer);
}

void CoreMicrophone::removeConsumer(MicrophoneConsumer* consumer)
{
    std::lock_guard<std::recursive_mutex> hold(m_listenerLock);
    m_consumers.erase(std::remove(m_consumers.begin(), m_consumers.end(), consumer), m_consumers.end());
}

bool CoreMicrophone::hasConsumers() const
{
    std::lock_guard<std::recursive_mutex> hold(m_listenerLock);
    return !m_consumers.empty();
}

void CoreMicrophone::updateCapture(bool leaving)
{
    int32_t total = 0;
    bool wantSamples = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_listenerLock);
        for (MicrophoneConsumer* consumer : m_consumers) {
            total += consumer->sinkCount();
            if (consumer->wantsSamples()) {
                ++total;
                wantSamples = true;
            }
        }
    }
    if (wantSamples != m_sampleDataWanted.load()) {
        m_sampleDataWanted.store(wantSamples);
        std::lock_guard<std::mutex> hold(m_sampleLock);
        m_sampleLength = 0;
        m_totalSamples = 0;
    }
    if (total < (leaving ? 2 : 1)) {
        // Outside every lock: the loop takes listenerLock to deliver.
        (void)stopCaptureThread();
        return;
    }
    if (!m_thread.isRunning()) {
        // A body that just ended leaves no stop request; a start that
        // fails leaves capture off until the next update.
        (void)m_thread.start([this](platform::TSafeThread&) { runCapture(); }, "microphone capture",
                             platform::TSafeThread::kDefaultStackBytes, nullptr,
                             platform::ThreadPriority::TimeConstraint);
    }
}

bool CoreMicrophone::stopCaptureThread()
{
    return m_thread.stop(kStopWaitMillis);
}

bool CoreMicrophone::takeSamples(std::vector<int16_t>& samples, double& position)
{
    std::lock_guard<std::mutex> hold(m_sampleLock);
    samples.clear();
    if (m_sampleLength == 0)
        return false;
    const size_t count = m_sampleLength / 2;
    samples.resize(count);
    std::memcpy(samples.data(), m_sampleBuffer.data(), count * 2);
    m_sampleLength = 0;
    position = double(m_totalSamples) - double(count);
    return true;
}

// ---- The capture loop ----

void CoreMicrophone::runCapture()
{
    if (beginCapture())
        while (captureStep() != Step::End) { }
    endCapture();
}

void CoreMicrophone::initFormat(uint8_t formatByte)
{
    m_format.store(formatByte);
    m_frameSamples.store(MicrophoneFormat::frameSamples(formatByte, m_framesPerPacket, m_rate.load()));
}

bool CoreMicrophone::openInput()
{
    if (m_pendingFormat != -1)
        initFormat(uint8_t(m_pendingFormat));
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_input)
            m_input = m_manager.createInput([this] { return m_thread.stopRequested(); });
        const uint8_t format = m_format.load();
        const int32_t samples = m_frameSamples.load();
        m_frame.assign(size_t(std::max(samples, 0)), 0);
        platform::MicrophoneFormat described;
        described.sampleRate = MicrophoneFormat::sampleRate(format);
        described.channels = (format & SoundFormat::kStereo) ? 2 : 1;
        described.bitsPerSample = (format & SoundFormat::k16Bit) ? 16 : 8;
        if (samples > 0 && m_input->open(described, uint32_t(samples) * 2)) {
            m_rate.store(MicrophoneFormat::openedRate(format, m_rate.load()));
            m_fallbackFormat = format;
            m_pendingFormat = -1;
            return true;
        }
        closeInput();
        initFormat(uint8_t(m_fallbackFormat));
    }
    m_pendingFormat = -1;
    return false;
}

void CoreMicrophone::closeInput()
{
    if (m_input) {
        m_input->close();
        m_input.reset();
    }
    m_frame.clear();
    m_clockTime = 0;
    m_inRun = false;
    m_runSamples = 0;
    std::lock_guard<std::mutex> hold(m_sampleLock);
    m_sampleLength = 0;
    m_totalSamples = 0;
}

bool CoreMicrophone::beginCapture()
{
    m_silent.store(true);
    m_silenceTiming = false;
    std::lock_guard<std::mutex> hold(m_configLock);
    if (!openInput())
        return false;
    m_level.store(0);
    return true;
}

void CoreMicrophone::endCapture()
{
    closeInput();
    m_level.store(-1);
}

CoreMicrophone::Step CoreMicrophone::captureStep()
{
    if (!m_input || m_frame.empty())
        return Step::End;
    bool gotFrame = false;
    if (!m_input->read(m_frame.data(), gotFrame))
        return Step::End;
    if (!gotFrame)
        return Step::NoFrame;
    {
        std::lock_guard<std::mutex> hold(m_configLock);
        if (m_pendingFormat != -1) {
            closeInput();
            return openInput() ? Step::Frame : Step::End;
        }
    }
    processFrame();
    m_framesCaptured.fetch_add(1, std::memory_order_acq_rel);
    return Step::Frame;
}

void CoreMicrophone::processFrame()
{
    const int32_t n = int32_t(m_frame.size());
    // Echo factor and gain.
    double echo = 1.0;
    if (m_useEchoSuppression.load(std::memory_order_relaxed) && m_manager.soundPlaying())
        echo = 0.5;
    const double factor = echo * double(m_gainFactor.load(std::memory_order_relaxed));
    float sum = 0;
    for (int16_t& s : m_frame) {
        double v = std::trunc(factor * double(s));
        v = std::clamp(v, -32768.0, 32767.0);
        s = int16_t(v);
        sum += float(std::fabs(v));
    }
    const float mean = sum / float(n);
    m_frameMean = mean;
    m_level.store(float(mean / echo));

    // The packet clock.
    const uint32_t now = timerNow();
    m_clockTime = std::max(m_clockTime, now);
    const uint32_t sampleRate = uint32_t(MicrophoneFormat::sampleRate(m_format.load()));
    if (m_inRun) {
        const uint32_t t = m_runStart + uint32_t(uint64_t(m_runSamples) * 1000u / sampleRate);
        if (t > m_clockTime) {
            m_clockTime = t;
        } else {
            m_runStart = m_clockTime;
            m_runSamples = 0;
        }
    } else {
        m_inRun = true;
        m_runStart = m_clockTime;
        m_runSamples = 0;
    }
    m_runSamples += uint32_t(n);
    const uint32_t timestamp = m_clockTime;

    // The silence gate.
    const double threshold = m_silenceLevel.load(std::memory_order_relaxed) * double(m_input->maxAmplitude()) / 100.0;
    if (double(mean) >= threshold) {
        if (m_silent.load()) {
            m_silent.store(false);
            markActivity();
        }
        m_silenceTiming = false;
    } else if (!m_silent.load()) {
        const uint32_t now2 = timerNow();
        if (!m_silenceTiming) {
            m_silenceTiming = true;
            m_silenceStart = now2;
        } else if (now2 - m_silenceStart >= uint32_t(m_silenceTimeout.load(std::memory_order_relaxed))) {
            m_silent.store(true);
            markActivity();
            deliver(VoicePacket(), timestamp);
        }
    }

    if (m_sampleDataWanted.load())
        keepSamples();

    if (m_silent.load()) {
        m_inRun = false;
        return;
    }
    encodeAndSend(timestamp);
}

void CoreMicrophone::keepSamples()
{
    std::lock_guard<std::mutex> hold(m_sampleLock);
    m_totalSamples += m_frame.size();
    if (m_silent.load())
        return;
    const size_t bytes = m_frame.size() * 2;
    size_t capacity = m_sampleBuffer.size();
    if (capacity == 0)
        capacity = 4 * bytes;
    while (m_sampleLength + bytes > capacity) {
        if (capacity > kMaxSampleCapacity)
            return;   // the frame is dropped
        capacity *= 2;
    }
    if (capacity != m_sampleBuffer.size())
        m_sampleBuffer.resize(capacity);
    std::memcpy(m_sampleBuffer.data() + m_sampleLength, m_frame.data(), bytes);
    m_sampleLength += bytes;
}

void CoreMicrophone::markActivity()
{
    std::lock_guard<std::recursive_mutex> hold(m_listenerLock);
    for (MicrophoneConsumer* consumer : m_consumers)
        consumer->markActivity();
}

void CoreMicrophone::encodeAndSend(uint32_t timestamp)
{
    const uint8_t format = m_format.load();
    const int32_t n = int32_t(m_frame.size());
    VoicePacket packet;
    switch (SoundCodec(MicrophoneFormat::codecOf(format))) {
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Nellymoser8k:
    case SoundCodec::Nellymoser: {
        std::lock_guard<std::mutex> hold(m_encoderLock);
        if (!m_nellymoser && SpeechCodec::createEncoder(&m_nellymoser) != SpeechCodec::kOk)
            return;
        if (!encodeNellymoserPacket(m_nellymoser, m_frame.data(), n, format, packet))
            return;
        break;
    }
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw: {
        {
            std::lock_guard<std::mutex> hold(m_configLock);
            if (m_pendingFormat != -1)
                return;
        }
        encodeG711Packet(SoundCodec(MicrophoneFormat::codecOf(format)) == SoundCodec::G711ALaw, m_frame.data(), n,
                         format, packet);
        break;
    }
    case SoundCodec::Speex: {
        int32_t framesPerPacket;
        int32_t noiseSuppression;
        {
            std::lock_guard<std::mutex> hold(m_configLock);
            if (m_pendingFormat != -1)
                return;
            m_speex.configure(m_rate.load(), m_encodeQuality, m_enableVAD, m_noiseSuppression);
            framesPerPacket = m_framesPerPacket;
            noiseSuppression = m_noiseSuppression;
        }
        if (!m_speex.ready() || m_speex.frameSize() * framesPerPacket > n)
            return;
        m_speex.encode(m_frame.data(), framesPerPacket, noiseSuppression, m_comfortNoise, format, packet);
        break;
    }
    default:
        return;
    }
    deliver(std::move(packet), timestamp);
}

void CoreMicrophone::deliver(VoicePacket packet, uint32_t timestamp)
{
    std::lock_guard<std::recursive_mutex> hold(m_listenerLock);
    MicrophoneConsumer* last = nullptr;
    for (MicrophoneConsumer* consumer : m_consumers) {
        if (consumer->sinkCount() <= 0)
            continue;
        if (last)
            last->deliver(packet, timestamp);
        last = consumer;
    }
    if (last)
        last->deliver(std::move(packet), timestamp);
}

} // namespace media
