// Samples in and out of a Sound through ByteArrays: extract decodes the
// sound with a decoder of its own into 44100 Hz stereo floats; the two
// loaders fill the sound's own data, with MP3 bytes as they are or with
// raw samples converted to 44100 Hz 16-bit stereo.

#include "media/sound/SoundVersionRules.h"
#include "vm/core/strings/String.h"   // before the natives, whose counted fields need it
#include "media/sound/script/SoundNatives.h"

#include "gc/heap/Sampler.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/id3/Id3Reader.h"
#include "media/sound/pcm/PcmImport.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "media/sound/mixer/SoundChannelLinks.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kBadArgumentSize = 2084;
constexpr int32_t kTooManySamples = 3767;
// Frames per decode call in extract; its buffer holds twice as many shorts, enough for stereo.
constexpr int32_t kExtractFrames = 2048;
constexpr int32_t kAppendPiece = 4096;
// Bytes that must arrive after a starve before appendCompressedData may clear it.
constexpr int32_t kBufferWindowBytes = 2304;
// Codec 2, 44100 Hz, 16-bit, stereo: what the MP3 decoder produces.
constexpr uint32_t kMp3Format = 0x2F;
// Codec 0, 44100 Hz, 16-bit, stereo.
constexpr uint32_t kPcm44Stereo = 0x0F;

CorePlayer* playerOf(OxmObject* object) { return corePlayerOf(object->core()); }

// Checks neither null nor type, so callers must pass a real ByteArray.
ByteArrayBuffer& bufferOf(OxmObject* bytes) { return static_cast<ByteArrayObject*>(bytes)->array()->buffer(); }

// The sound lock while the mixer may read the definition; none before the
// process has a mixer (its lock is made with it, and nothing else reads).
struct SoundLockScope {
    // Takes the lock on construction and holds it until the scope ends. Scopes nest:
    // loadPCMFromByteArray holds one while replaceData opens another on the same thread, so the
    // sound lock has to be re-entrant.
    explicit SoundLockScope(OxmObject* object)
    {
        if (CorePlayer* player = playerOf(object))
            if (globalsOf(*player).soundMixIfMade())
                hold.emplace(globalsOf(*player).soundLock());
    }
    std::optional<KKgc::PlatformCriticalSectionLock> hold;
};

// Frames of a ByteArray's floats (× 32767) or shorts, in its byte order.
class ByteArraySource final : public media::PcmFrameSource {
public:
    // The frame count must already be checked against the bytes available, as loadPCMFromByteArray
    // does; next only counts down. Each read also moves the ByteArray's own position.
    ByteArraySource(ByteArrayBuffer& in, bool isFloat, bool stereo, uint32_t frames)
        : m_in(in), m_isFloat(isFloat), m_stereo(stereo), m_left(frames) { }
    bool next(float& left, float& right) override
    {
        if (m_left == 0)
            return false;
        --m_left;
        left = sample();
        // Mono input repeats its one sample on both sides, so a mono frame consumes half the bytes
        // of a stereo one.
        right = m_stereo ? sample() : left;
        return true;
    }

private:
    float sample() { return m_isFloat ? float(m_in.readFloat()) * 32767.0f : float(m_in.readShort()); }

    ByteArrayBuffer& m_in;
    bool m_isFloat;
    bool m_stereo;
    uint32_t m_left;
};

} // namespace

void SoundObject::dispatchBytesTotal()
{
    // m_bytesTotal is a signed field holding an unsigned count. Going through uint32_t first stops
    // sign extension: 3000000000 is stored as -1294967296 and is still reported as 3000000000.
    dispatchProgressEvent(this, CoreStrings::of(core()).internStringLatin1("progress"), false, false, m_bytesLoaded,
                          uint64_t(uint32_t(m_bytesTotal)));
}

void SoundObject::dispatchId3() { dispatchSimpleEvent(this, CoreStrings::of(core()).internStringLatin1("id3"), false, false); }

// Returns the number of 44100 Hz frames written to target, which may be less than length when the
// sound ends first. The decoder and m_extractPosition survive between calls, so consecutive calls
// continue without decoding from the beginning again.
double SoundObject::extract(OxmObject* target, double length, double startPosition)
{
    // Security contexts are not modelled yet: every caller may read the sound.
    if (!target || !m_def.data || m_def.dataLength == 0 || m_def.dataLength == INT_MAX || !(length > 0) ||
        m_def.format > 0xFF || !media::isSupportedFormatByte(m_def.format))
        return 0;
    uint64_t start;
    // NaN means the beginning and a negative position means "go on from the last call". Huge
    // values are capped first because converting a double beyond the uint64_t range is undefined.
    if (startPosition >= 0 || std::isnan(startPosition))
        start = std::isnan(startPosition) ? 0 : startPosition >= 1.8e19 ? UINT64_MAX : uint64_t(startPosition);
    else
        start = uint64_t(m_extractPosition);

    const bool made = !m_extractDecoder;
    if (made) {
        // Only the codec bits are passed; rate and channel bits stay zero. The player's host is
        // asked first, and the built-in factory serves when there is no player or the host has no
        // decoder.
        const uint32_t code = uint32_t(media::SoundFormat::codec(m_def.format)) << media::SoundFormat::kCodecShift;
        if (CorePlayer* player = playerOf(this))
            m_extractDecoder = soundHostOf(*player).createSoundDecoder(code);
        if (!m_extractDecoder)
            m_extractDecoder = media::SoundDecoder::create(code);
        if (!m_extractDecoder)
            return 0;
    }
    // A restart is needed only for a new decoder or a jump. After 4096 decoded frames from 0, a
    // call with 4096 or -1 finds the position equal and simply reads on.
    if (made || uint64_t(m_extractPosition) != start) {
        m_extractDecoder->start(&m_def, 1, 0);
        const int32_t skip = start < (uint64_t(1) << 31) ? int32_t(start) : 0;
        // Decoding into a null buffer skips frames. The position takes the count really skipped,
        // which is smaller when the sound ends before start.
        m_extractPosition = skip ? m_extractDecoder->decode(nullptr, skip, 0) : 0;
    }

    // Lower rates are raised to 44100 Hz by repeating frames. With a rate shift of 1, repeat is 2:
    // a length of 4097 asks for 2048 decoded frames, and 4096 is returned if all of them decode.
    const int32_t repeat = 1 << media::SoundFormat::rateShift(m_def.format);
    const int64_t wanted = int64_t(std::min(length, 2147483647.0)) / repeat;
    if (wanted < 1)
        return 0;
    if (!m_extractBuffer)
        m_extractBuffer = std::make_unique<int16_t[]>(kExtractFrames * 2);
    ByteArrayBuffer& out = bufferOf(target);
    int64_t done = 0;
    while (done < wanted) {
        const int32_t got = m_extractDecoder->decode(m_extractBuffer.get(), int32_t(std::min<int64_t>(wanted - done, kExtractFrames)), 0);
        if (got <= 0)
            break;
        // Counts decoded frames, before repetition, the unit the skip above uses too.
        m_extractPosition += got;
        for (int32_t i = 0; i < got; ++i) {
            int16_t left, right;
            media::decodedFrameAsStereo(m_extractBuffer.get(), i, m_def.format, left, right);
            // Maps -32768 to -1.0 and 16384 to 0.5; the positive end stays just below 1.0.
            const double l = left / 32768.0, r = right / 32768.0;
            for (int32_t k = 0; k < repeat; ++k) {
                out.writeFloat(l);
                out.writeFloat(r);
            }
        }
        done += got;
    }
    return double(done * repeat);
}

// The deleter carries the block's size because the sampler must be told it and delete[] cannot
// supply it.
void SoundDataRelease::operator()(uint8_t* data) const
{
    if (!data)
        return;
    KKgc::Sampler::recordDeallocation(data, size);
    delete[] data;
}

// The block is zero-filled. Failure gives a null result instead of an exception, so each caller
// has to test it.
SoundData allocateSoundData(size_t size)
{
    SoundData data(new (std::nothrow) uint8_t[size](), SoundDataRelease {size});
    if (data)
        KKgc::Sampler::recordAllocation(data.get(), size);
    return data;
}

// Takes ownership of data, which may be null. Set m_audioStart before the call, since the
// definition's pointer is derived from it; m_def.dataLength is left for the caller to update.
void SoundObject::replaceData(SoundData data, int32_t length, int32_t capacity)
{
    // Declared outside the lock scope so that the old block is freed on return, when m_def.data no
    // longer points into it.
    SoundData previous;
    {
        SoundLockScope lock(this);
        previous = std::move(m_data);
        m_data = std::move(data);
        m_dataLength = length;
        m_dataCapacity = capacity;
        m_def.data = m_data ? m_data.get() + m_audioStart : nullptr;
        m_def.movie = nullptr;
    }
    // extract's decoder read the old bytes; a new one continues from extractPosition.
    m_extractDecoder.reset();
}

// Appends MP3 bytes, growing the block as needed, updates the buffering state, and looks for the
// first frame until one is found. A null m_def.data means that no frame has been found yet.
void SoundObject::appendCompressedData(const uint8_t* bytes, int32_t n)
{
    if (n < 1)
        return;
    if (!m_data) {
        SoundData first = allocateSoundData(1024);
        if (!first)
            toplevel()->throwError(kOutOfMemory);
        replaceData(std::move(first), 0, 1024);
        // replaceData has just pointed the definition at the empty block; null puts it back to "no
        // frame found", which keeps the search below active.
        m_def.data = nullptr;
    }
    // Doubles in 64 bits so the product cannot overflow before the INT_MAX test. A first append of
    // 4096 bytes takes 1024 to 4096, and a second one takes it to 8192.
    int64_t capacity = m_dataCapacity;
    while (capacity < int64_t(m_dataLength) + n)
        capacity *= 2;
    if (capacity > INT_MAX)
        toplevel()->throwError(kOutOfMemory);
    bool noteId3 = false;
    {
        SoundLockScope lock(this);
        if (capacity != m_dataCapacity) {
            SoundData grown = allocateSoundData(size_t(capacity));
            if (!grown)
                toplevel()->throwError(kOutOfMemory);
            std::memcpy(grown.get(), m_data.get(), size_t(m_dataLength));
            // Remembers whether playback data was already published: only then is the pointer
            // moved to the new block, at the same offset. Otherwise it must stay null for the
            // search.
            const bool started = m_def.data != nullptr;
            m_data = std::move(grown);
            m_dataCapacity = int32_t(capacity);
            if (started)
                m_def.data = m_data.get() + m_audioStart;
            m_extractDecoder.reset();
        }
        std::memcpy(m_data.get() + m_dataLength, bytes, size_t(n));
        m_dataLength += n;
        m_bufferCountdown -= n;
        if (m_def.data)
            m_def.dataLength = m_dataLength - m_audioStart;
        // While not starved, each append renews the window and the target length. Once starved,
        // both stand still as goals: enough bytes must arrive and get_length() must reach
        // m_bufferedUntil. With 1000-byte pieces the countdown goes 2304, 1304, 304, -696, so the
        // third piece is the earliest that can end it.
        if (!m_def.starved) {
            m_bufferCountdown = kBufferWindowBytes;
            m_bufferedUntil = get_length() + m_bufferTime;
        } else if (m_bufferCountdown <= 0 && m_bufferedUntil <= get_length()) {
            m_def.starved = false;
            m_bufferCountdown = kBufferWindowBytes;
            m_bufferedUntil = get_length() + m_bufferTime;
        }
        if (!m_def.data) {
            int32_t from = 0;
            bool search = true;
            if (m_dataLength >= 13) {
                media::Id3Reader reader;
                const int64_t tag = reader.parseHeader(m_data.get(), size_t(m_dataLength));
                // Zero postpones the frame search to the next append. A positive result is where
                // the audio starts, capped to the bytes held; a negative one leaves the search
                // starting at 0.
                if (tag == 0) {
                    search = false;
                } else if (tag > 0) {
                    m_audioStart = m_scanPosition = from = int32_t(std::min<int64_t>(tag, m_dataLength));
                    m_scannedSamples = 0;
                    noteId3 = reader.majorVersion() > 2;
                }
            }
            // A header takes four bytes, hence the bound, which is negative for shorter data and
            // skips the loop.
            for (int32_t p = from; search && p <= m_dataLength - 4; ++p) {
                media::Mp3FrameInfo info;
                if (!media::Mp3FrameHeader::parse(m_data.get() + p, info))
                    continue;
                m_mp3SampleRate = info.sampleRate;
                m_def.format = kMp3Format;
                // The definition starts at m_audioStart, not at p, so bytes between the tag and
                // the first frame stay part of it.
                m_def.data = m_data.get() + m_audioStart;
                m_def.dataLength = m_dataLength - m_audioStart;
                m_def.movie = nullptr;
                break;
            }
        }
    }
    // Sent after the lock is released, so that listeners do not run while the mixer is kept
    // waiting.
    if (noteId3)
        dispatchId3();
}

// Resumes where the last call stopped, so only new bytes are walked. The position may run past the
// data when the last frame is incomplete; that frame is counted already, and scanning continues
// behind it once more bytes arrive.
int64_t SoundObject::countMp3Samples()
{
    if (!m_data)
        return 0;
    while (m_scanPosition <= m_dataLength - 4) {
        media::Mp3FrameInfo info;
        if (media::Mp3FrameHeader::parse(m_data.get() + m_scanPosition, info) && info.frameBytes() > 0) {
            m_scannedSamples += info.samplesPerFrame;
            m_scanPosition += info.frameBytes();
        } else {
            // No frame here: move one byte on until a header parses again.
            m_scanPosition += 1;
        }
    }
    if (m_mp3SampleRate == 44100 || m_mp3SampleRate == 0)
        return m_scannedSamples;
    // Converts to 44100 Hz samples, rounding up: 1152 samples at 48000 Hz are 1058.4, which gives
    // 1059. The first frame's rate stands for the whole sound.
    return int64_t(std::ceil(double(m_scannedSamples) * 44100.0 / m_mp3SampleRate));
}

// Feeds the bytes through the same append path as a URL load. The code after each check relies on
// the throw not returning.
void SoundObject::loadCompressedDataFromByteArray(OxmObject* bytes, uint32_t bytesLength)
{
    Toplevel* top = toplevel();
    if (!bytes)
        top->throwTypeError(kNullParameter, CoreStrings::of(core()).newStringUTF8("byteArray"));
    ByteArrayBuffer& in = bufferOf(bytes);
    ByteArrayLock lock(in, true);
    // The sum is made in 64 bits: position 4000000000 plus 500000000 would wrap to 205032704 and
    // pass the test.
    if (bytesLength == 0 || uint64_t(in.getLength()) < uint64_t(in.getPosition()) + bytesLength)
        top->throwArgumentError(kBadArgumentSize);
    m_streaming = false;
    m_bytesLoaded = bytesLength;
    m_bytesTotal = int32_t(bytesLength);
    dispatchBytesTotal();
    uint8_t piece[kAppendPiece];
    for (uint32_t left = bytesLength; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, kAppendPiece);
        in.read(piece, n);
        appendCompressedData(piece, int32_t(n));
        left -= n;
    }
    m_def.loadedCompletely = true;
    // A count of zero leaves the previous sampleCount alone.
    if (const int64_t n = countMp3Samples())
        m_def.sampleCount = int32_t(std::min<int64_t>(n, INT_MAX - 1));
    // An ID3v1 tag is the last 128 bytes of the data and begins with "TAG".
    if (m_dataLength >= 128 && std::memcmp(m_data.get() + m_dataLength - 128, "TAG", 3) == 0)
        dispatchId3();
}

void SoundObject::loadPCMFromByteArray(OxmObject* bytes, uint32_t samples, String* format, bool stereo, double sampleRate)
{
    Toplevel* top = toplevel();
    CoreStrings& strings = CoreStrings::of(core());
    if (!bytes)
        top->throwTypeError(kNullParameter, strings.newStringUTF8("byteArray"));
    if (!format)
        top->throwTypeError(kNullParameter, strings.newStringUTF8("format"));
    bool isFloat = false;
    if (String::equalsLatin1(format, "float", 5))
        isFloat = true;
    else if (String::equalsLatin1(format, "short", 5))
        isFloat = false;
    else
        top->throwArgumentError(kIncorrectType);
    // Written as a negated range so that NaN is refused too.
    if (!(sampleRate > 1 && sampleRate <= 96000))
        top->throwArgumentError(kBadArgumentSize);

    CorePlayer* player = playerOf(this);
    const int32_t version = player ? contentVersionOf(*player) : 0;
    const int64_t out = media::pcmOutputFrames(samples, sampleRate);
    // Decided before anything is changed: where the version rules do not throw, the call returns
    // and the sound keeps its old data.
    if (!media::pcmOutputWithinLimit(out, media::notePcmImportCaller(version))) {
        if (media::versions::tooManySamplesThrows(version))
            top->throwArgumentError(kTooManySamples);
        return;
    }
    // In 64 bits: stereo floats near the limit need more than 2^31 bytes.
    ByteArrayBuffer& in = bufferOf(bytes);
    const uint64_t need = media::pcmInputBytes(samples, stereo, isFloat);
    if (samples == 0 || uint64_t(in.getLength()) < uint64_t(in.getPosition()) + need)
        top->throwArgumentError(kBadArgumentSize);

    m_streaming = false;
    m_bytesLoaded = uint32_t(need);
    m_bytesTotal = int32_t(std::min<uint64_t>(need, INT_MAX));
    SoundData data;
    // A few samples at a high rate may yield no output frame; data then stays null and the sound
    // becomes empty. Each output frame takes 4 bytes, two channels of 16 bits.
    if (out >= 1) {
        data = allocateSoundData(size_t(out) * 4);
        if (!data)
            top->throwArgumentError(kOutOfMemory);
        ByteArraySource source(in, isFloat, stereo, samples);
        // Converted into a private block before the lock is taken, so the mixer does not wait for
        // the resampling.
        media::resamplePcm(source, sampleRate, reinterpret_cast<int16_t*>(data.get()), out);
    }
    // The definition changes with its data, under the lock the mixer reads it in.
    {
        SoundLockScope lock(this);
        // Must precede replaceData, which adds this offset to the new block; an offset left from
        // an earlier MP3 would point past the first samples.
        m_audioStart = 0;
        m_mp3SampleRate = 0;
        m_def.format = kPcm44Stereo;
        m_def.sampleCount = int32_t(out);
        m_def.dataLength = int32_t(out * 4);
        m_def.latencySeek = 0;
        replaceData(std::move(data), int32_t(out * 4), int32_t(out * 4));
    }
    m_def.loadedCompletely = true;
}

} // namespace coreplayer
