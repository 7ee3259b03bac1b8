#pragma once
// How a playing stream comes to decode: whether enough is queued
// (readyToDecode), which formats the queued tags have (detectFormats), and
// the making and configuring of the one media component they go through
// (setUpDecoding): the decoder host on the software path, or a host asked
// for its platform decoder when the stream's platform-decoding option is
// set. A set-up that fails leaves no component and posts Play.Failed, then
// Play.Stop; a stream with neither audio nor video posts Play.Stop.
//
// Player thread; set-up holds the tag queue's lock while it reads the
// queues and posts nothing under it.

#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/DirectTagQueue.h"
#include "media/stream/buffer/StreamPlayState.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/sound/decoders/SoundDecoder.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/play/SideAudioDecoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media::stream {

// What set-up asks of the stream it serves.
class DecodingHost {
public:
    // A data tag at the stream's start, for the script.
    virtual void dispatchDataTag(std::unique_ptr<KmxTag> tag) = 0;
    // An audio or video tag the component took (the decode-input meters).
    virtual void recordDecodeInput(const KmxTag& tag) { (void)tag; }
    // A picture of that size went to the display (the frame counters).
    virtual void pictureShown(int32_t width, int32_t height)
    {
        (void)width;
        (void)height;
    }
    // A new decoder host (one reference, the caller's), or null.
    virtual MediaComponent* makeDecoderHost() = 0;
    // An audio decoder component of the stream's own, for a component
    // that takes raw PCM but not the stream's sound format (one
    // reference, the caller's), or null. By default the sound decoders'.
    virtual MediaComponent* makeAudioDecoder();
    // A status notice of level "status".
    virtual void postStatus(const std::string& code) = 0;
    // The stream stops playing after a failure.
    virtual void stopPlaying() { }
    // What the component's description carries.
    virtual MediaEventSink* eventSink() { return nullptr; }
    virtual FrameAllocator* frameAllocator() { return nullptr; }
    virtual PlatformDecoderProvider* decoderProvider() { return nullptr; }
    // Deterministic runs: the component's own passes (a decoder host's
    // loops) on the calling thread; nothing when its threads run them.
    virtual void runPasses(MediaComponent* component) { (void)component; }
    // The component is about to be rebuilt: a feeder thread delivering to
    // it stops (it starts again once set-up made the new one).
    virtual void stopDelivery() { }
    // The player's clock in ms (when tags entered the direct queue).
    virtual uint32_t playerTime() const { return 0; }
    // The decoders of codes the sound engine has none of (AAC) for the
    // direct audio player; empty when there are none. Called on the
    // player thread, the result on any.
    virtual std::function<std::unique_ptr<SoundDecoder>(uint32_t code)> soundDecoders() { return {}; }

protected:
    ~DecodingHost() = default;
};

class DecoderSetUp {
public:
    // Stream option bits.
    static constexpr uint32_t kPlatformDecoding = 1;
    // Buffered even at a buffer time of 0 (never direct mode).
    static constexpr uint32_t kKeepBufferedAtZero = 1u << 5;
    // Decode modes.
    static constexpr int kNotDecoding = 0;
    static constexpr int kPlatformRequested = 1;
    static constexpr int kHostDecoding = 2;
    static constexpr int kHostWithPlatform = 4;
    // The host capability bit that makes a platform set-up mode 4.
    static constexpr uint8_t kPlatformCapability = 4;
    // Audio flags when the audio head is empty and lies before the video.
    static constexpr int32_t kDefaultAudioFlags = 0x2F;
    // Audio this far behind the video's start counts as none yet.
    static constexpr int32_t kAudioGapLimit = 300;
    // Data tags up to this time are dispatched before detection.
    static constexpr uint32_t kLeadingDataTime = 9;

    DecoderSetUp(KmxTagQueue& queue, StreamPlayState& state, DecodingHost& host);
    ~DecoderSetUp();
    DecoderSetUp(const DecoderSetUp&) = delete;
    DecoderSetUp& operator=(const DecoderSetUp&) = delete;

    void setStreamOptions(uint32_t options) { m_options = options; }
    uint32_t streamOptions() const { return m_options; }
    // Whether the stream has a display, and whether its first display
    // takes pictures from the platform's decoders (its hardware-plane
    // flag); read at the next set-up.
    void setDisplay(bool attached, bool hardwarePlane)
    {
        m_displayAttached = attached;
        m_displayHardware = attached && hardwarePlane;
    }
    // The platform path is chosen: the platform-decoding option, or a
    // display that takes the platform's pictures.
    bool hardwareChoice() const { return (m_options & kPlatformDecoding) || m_displayHardware; }
    // The hardware choice the installed component was set up with.
    bool componentHardwareChoice() const { return m_componentHardware; }

    // The unbuffered queue the stream reads in direct mode (null: none).
    void setDirectQueue(DirectTagQueue* direct) { m_direct = direct; }
    DirectTagQueue* directQueue() const { return m_direct; }
    // Direct mode: tags come from the direct queue. The caller holds its
    // lock when the answer must stay true.
    bool directMode() const;
    // The direct queue's lock (none without one): taken before the tag
    // queue's.
    std::unique_lock<std::recursive_mutex> lockDirect() const;
    // The head of 'track' in the queue the stream reads now.
    const KmxTag* headOf(int track) const;

    // Enough is queued to choose the formats (no display).
    bool readyToDecode() const;
    // Reads the formats from the queued heads; false when a data tag it
    // dispatched left the stream not ready.
    bool detectFormats();
    // Runs while setupPending(); a stream not ready stays pending.
    void setUpDecoding();
    // The component goes, the stream stops, Play.Failed then Play.Stop.
    void failDecoding();
    // Releases the component and what waited for it.
    void stopDecoding();

    bool setupPending() const { return m_setupPending; }
    // Set-up runs again at the next step (after a stop or a failure too).
    void requestSetUp()
    {
        m_setupPending = true;
        m_ended = false;
    }
    bool ended() const { return m_ended; }
    int decodeMode() const { return m_decodeMode; }
    MediaComponent* component() const { return m_component; }
    int32_t videoCodec() const { return m_videoCodec; }
    int32_t audioFlags() const { return m_audioFlags; }
    int32_t audioFormat() const { return m_audioFormat; }
    const MediaFormat& videoFormat() const { return m_videoRecord; }
    const MediaFormat& audioRecord() const { return m_audioRecord; }
    // The PCM the configured component hands out (its rate, channels and
    // bytes a sample).
    const MediaFormat& audioOutput() const { return m_audioOutput; }
    // An audio format change the component adopted in place: the flags
    // byte of the tags from now on (the format and its record follow).
    void commitAudioFlags(int32_t flags);
    // The PCM the component hands out after such a change.
    void setAudioOutput(uint32_t rate, uint8_t channels, uint8_t bytesPerSample);
    // The rate a KMX audio flags byte names (5512, 11025, 22050, 44100).
    static uint32_t sampleRateOf(int32_t flags);
    uint32_t latencyTarget() const { return m_latencyTarget; }
    // The component takes raw PCM, which the stream's own audio decoder
    // makes of its audio tags.
    bool decodeOwnAudio() const { return m_decodeOwnAudio; }
    SideAudioDecoder& sideAudio() { return m_side; }
    // The PCM of one audio tag, decoded by the stream's own decoder, joins
    // the pending samples; false when that decoder refused it.
    bool decodeSideAudio(const KmxTag& tag) { return m_side.decode(tag, m_pending); }
    void endSideAudio() { m_side.endOfStream(m_pending); }
    bool outputHeld() const { return m_outputHeld; }
    // What must reach the component before any further tag; each sample
    // holds one reference, the list's.
    const std::vector<MediaSample*>& pendingSamples() const { return m_pending; }
    // Queues 'sample' (its reference moves to the list).
    void addPending(MediaSample* sample) { m_pending.push_back(sample); }
    // The pending samples to 'component': those that are not video first,
    // then the video ones, each round in list order until one is refused.
    // True when none is left.
    bool submitPending(MediaComponent& component);

private:
    bool formatsListed(const FormatLists& lists);
    void clearFormats();
    void clearPending();
    void releaseComponent();

    KmxTagQueue& m_queue;
    DirectTagQueue* m_direct = nullptr;
    StreamPlayState& m_state;
    DecodingHost& m_host;
    uint32_t m_options = 0;
    bool m_displayAttached = false;
    bool m_displayHardware = false;
    bool m_componentHardware = false;
    MediaComponent* m_component = nullptr;
    int m_decodeMode = kNotDecoding;
    MediaFormat m_videoRecord;
    MediaFormat m_audioRecord;
    MediaFormat m_audioOutput;
    int32_t m_videoCodec = kNoVideo;
    // The feeder's thread changes them when a change is adopted in place.
    std::atomic<int32_t> m_audioFlags {kNoAudio};
    std::atomic<int32_t> m_audioFormat {kNoAudio};
    uint32_t m_latencyTarget = 0;
    std::vector<MediaSample*> m_pending;
    bool m_setupPending = true;
    bool m_ended = false;
    bool m_decodeOwnAudio = false;
    SideAudioDecoder m_side;
    bool m_outputHeld = false;
};

}
