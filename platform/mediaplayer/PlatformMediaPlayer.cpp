/*
 * Plays one item on a background thread: open() starts run(), which sets up demuxer and decoders
 * in openItem() and then stays in decodeLoop() until close() stops and joins it. Decoded pictures
 * and audio go into two queues guarded by m_lock, from which the owner's calls (videoFrameAt,
 * takeAudio) take them. m_changed is signalled when either side changes something the other may
 * wait for. No picture or sample is scheduled here: the position is computed from the owner's
 * clock on demand, and roomAhead() compares the queues with it to decide whether to decode more. A
 * seek clears the queues at once and leaves the demuxer's part to the thread.
 */
#include "platform/mediaplayer/PlatformMediaPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

// Audio this close behind the position is kept, so an owner that takes its samples slightly late
// still finds them.
constexpr double kAudioKeptBehindMs = 100;
constexpr double kAudioAheadMs = 1000;
// Audio decoded ahead while pictures are still wanted, at most.
constexpr double kAudioLimitMs = 30000;

std::string errorWords(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Packs a plane without padding: decoders align their rows, so fromStride may be larger than
// width. A 6-pixel row stored every 32 bytes becomes 6 bytes, and stride becomes 6.
void copyPlane(std::vector<uint8_t>& to, int32_t& stride, const uint8_t* from, int fromStride, int width, int height)
{
    stride = width;
    to.resize(size_t(width) * size_t(height));
    // The source offset is computed as ptrdiff_t so that a negative stride, which libavutil allows
    // for bottom-up pictures, steps backwards correctly.
    for (int y = 0; y < height; ++y)
        std::memcpy(to.data() + size_t(y) * size_t(width), from + ptrdiff_t(y) * fromStride, size_t(width));
}

} // namespace

// Holds the libav objects of one item. It lives on run()'s stack and is touched by the player's
// thread alone, so it needs no lock. Because the destructor releases whatever was set, openItem()
// can return early at most steps without cleaning up.
struct PlatformMediaPlayer::Demux {
    AVFormatContext* format = nullptr;
    AVIOContext* input = nullptr;
    // Indices into format->streams; -1 means the item has no such track.
    int video = -1;
    int audio = -1;
    AVCodecContext* videoDecoder = nullptr;
    AVCodecContext* audioDecoder = nullptr;
    SwrContext* resampler = nullptr;
    SwsContext* scaler = nullptr;
    // Reused as the target of the pixel format conversion, and reallocated when the picture size
    // changes.
    AVFrame* scaled = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int64_t startTime = 0;   // microseconds
    // The m_seekGeneration this thread has caught up with; decoded output is queued only while the
    // two are equal.
    uint64_t generation = 0;

    ~Demux()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&scaled);
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&videoDecoder);
        avcodec_free_context(&audioDecoder);
        // Closed before the input below, since the context still points at it through pb.
        avformat_close_input(&format);
        // The movie's own input is the player's (libavformat frees only
        // what it opened through io_open).
        MediaIoBridge::close(input);
    }

    // Milliseconds from the start of the item, or -1 for a frame without a timestamp. With a time
    // base of 1/90000, pts 90000 is 1000000 microseconds; with a startTime of 500000 the answer is
    // 500.0.
    double timeOf(const AVFrame* f, int stream) const
    {
        int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = f->pts;
        if (pts == AV_NOPTS_VALUE)
            return -1;
        const AVRational base = format->streams[stream]->time_base;
        return double(av_rescale_q(pts, base, AVRational { 1, 1000000 }) - startTime) / 1000.0;
    }
};

PlatformMediaPlayer::PlatformMediaPlayer(MediaInputOpener& opener, Clock clockMs)
    : m_opener(opener), m_clock(std::move(clockMs))
{
    // What goes wrong reaches the owner as the item's status and error
    // text; libavutil's own reports stay quiet.
    static std::once_flag quiet;
    // The log level belongs to the whole process, not to one player, so it is set once however
    // many players are made.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The thread uses this object's members, so it must be joined before they are destroyed.
PlatformMediaPlayer::~PlatformMediaPlayer() { close(); }

void PlatformMediaPlayer::open(const std::string& url)
{
    close();
    // The bridge and m_running must be in place before the thread starts: openItem() uses m_io at
    // once, and a false m_running would make the interrupt callback abort the opening.
    m_io = std::make_unique<MediaIoBridge>(m_opener);
    m_running.store(true);
    m_thread = std::thread([this, url] { run(url); });
}

void PlatformMediaPlayer::close()
{
    // The flag stops the loop, the interrupt ends a read in progress and the notification wakes a
    // waiting thread. m_lock must not be held across the join, because the thread takes it on its
    // way out.
    if (m_thread.joinable()) {
        m_running.store(false);
        m_io->interrupt();
        m_changed.notify_all();
        m_thread.join();
    }
    // With the thread gone, nothing can queue pictures or events after this reset, so the next
    // item does not inherit them.
    std::lock_guard<std::mutex> hold(m_lock);
    m_status = Status::Unknown;
    m_error.clear();
    m_duration = 0;
    m_width = m_height = 0;
    m_hasVideo = m_hasAudio = false;
    m_indexedBytes = m_demuxedBytes = 0;
    m_indexed = false;
    m_pictures.clear();
    m_audio.clear();
    m_audioTime = -1;
    m_ended = m_bufferReported = m_emptyReported = m_endReported = false;
    m_playing = false;
    m_base = m_startedAt = 0;
    m_seekTo = -1;
    m_events.clear();
}

PlatformMediaPlayer::Status PlatformMediaPlayer::status() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_status;
}

PlatformMediaPlayer::Status PlatformMediaPlayer::waitUntilSettled(int32_t waitMs) const
{
    // A stopped player also ends the wait, so calling this without an item returns at once. A
    // negative waitMs counts as 0.
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(std::max(waitMs, 0)), [this] {
        return m_status == Status::Failed || (m_status == Status::ReadyToPlay && (m_bufferReported || m_ended)) || !m_running.load();
    });
    return m_status;
}

bool PlatformMediaPlayer::firstPicture(VideoPicture& out, int32_t waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(std::max(waitMs, 0)), [this] {
        return !m_pictures.empty() || m_ended || m_status == Status::Failed || (m_status == Status::ReadyToPlay && !m_hasVideo)
            || !m_running.load();
    });
    if (m_pictures.empty())
        return false;
    // Copied, not removed: the picture stays at the front of the queue for videoFrameAt().
    out = m_pictures.front();
    return true;
}

std::string PlatformMediaPlayer::errorText() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_error;
}

double PlatformMediaPlayer::durationMs() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_duration;
}

int32_t PlatformMediaPlayer::width() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_width;
}

int32_t PlatformMediaPlayer::height() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_height;
}

bool PlatformMediaPlayer::hasVideo() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_hasVideo;
}

bool PlatformMediaPlayer::hasAudio() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_hasAudio;
}

int64_t PlatformMediaPlayer::totalSampleBytes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The index sum counts only if each chosen track had an index; otherwise the running total of
    // demuxed packets is given.
    return m_indexed ? m_indexedBytes : m_demuxedBytes;
}

void PlatformMediaPlayer::play()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A second play() must not move m_startedAt, or the time elapsed since the first one would be
    // lost from the position.
    if (m_playing)
        return;
    m_playing = true;
    m_startedAt = m_clock();
}

void PlatformMediaPlayer::pause()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_playing)
        return;
    // Taken while m_playing is still true, because positionLocked() adds the elapsed time only
    // then.
    m_base = positionLocked();
    m_playing = false;
}

float PlatformMediaPlayer::rate() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_playing ? 1.0f : 0.0f;
}

// Does its visible part at once: the position moves and both queues empty before it returns. The
// thread finds m_seekTo later and moves the demuxer; if several seeks come before that, it makes
// just the last.
bool PlatformMediaPlayer::seek(double ms)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Written as a negated comparison so that NaN is refused along with negative times.
        if (m_status != Status::ReadyToPlay || !(ms >= 0))
            return false;
        if (m_duration > 0)
            ms = std::min(ms, m_duration);
        m_base = ms;
        m_startedAt = m_clock();
        m_seekTo = ms;
        // Makes a frame being decoded right now stale: the thread compares generations before
        // queueing it.
        ++m_seekGeneration;
        m_pictures.clear();
        m_audio.clear();
        m_audioTime = -1;
        // The report flags are cleared so that buffer and end events can be posted again for the
        // new position.
        m_ended = false;
        m_endReported = false;
        m_bufferReported = false;
        m_emptyReported = false;
    }
    m_changed.notify_all();
    return true;
}

// The caller holds m_lock. With m_base 2000, m_startedAt 10000 and the clock at 10500 the answer
// is 2500, kept between 0 and a known duration.
double PlatformMediaPlayer::positionLocked() const
{
    double at = m_playing ? m_base + (m_clock() - m_startedAt) : m_base;
    if (m_duration > 0)
        at = std::min(at, m_duration);
    return std::max(at, 0.0);
}

double PlatformMediaPlayer::currentTimeMs() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return positionLocked();
}

bool PlatformMediaPlayer::roomAhead()
{
    const double at = positionLocked();
    // The front picture goes only when its successor is due too, so the one to show now remains.
    while (m_pictures.size() >= 2 && m_pictures[1].timeMs <= at)
        m_pictures.pop_front();
    // With the position at 5000 and m_audioTime at 4000, 900 ms lie beyond the kept 100: 39690
    // frames are dropped and m_audioTime becomes 4900. The queue holds two values per frame, hence
    // the halving and doubling.
    if (m_audioTime >= 0) {
        const double behind = at - kAudioKeptBehindMs - m_audioTime;
        if (behind > 0) {
            const size_t frames = std::min(m_audio.size() / 2, size_t(behind * kAudioRate / 1000.0));
            m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(frames * 2));
            m_audioTime += double(frames) * 1000.0 / kAudioRate;
        }
    }
    // Either track that wants more keeps the thread reading (the other's
    // packets come interleaved with it), up to the audio's hard limit.
    const double audioEnd = m_audioTime < 0 ? -1 : m_audioTime + double(m_audio.size() / 2) * 1000.0 / kAudioRate;
    if (audioEnd > at + kAudioLimitMs)
        return false;
    const bool videoWants = m_hasVideo && m_pictures.size() < kPicturesAhead;
    const bool audioWants = m_hasAudio && double(m_audio.size() / 2) * 1000.0 / kAudioRate < kAudioAheadMs;
    return videoWants || audioWants;
}

bool PlatformMediaPlayer::endReachedLocked() const
{
    if (!m_ended || !m_playing)
        return false;
    // Without a known duration, the time of the last picture held stands in for the end.
    double end = m_duration;
    if (end <= 0)
        end = m_pictures.empty() ? 0 : m_pictures.back().timeMs;
    return positionLocked() >= end;
}

// The caller holds m_lock, which guards m_events.
void PlatformMediaPlayer::post(Event event) { m_events.push_back(event); }

// Takes m_lock itself, so it must not be called with the lock held; the mutex is not recursive.
void PlatformMediaPlayer::fail(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_status = Status::Failed;
    m_error = text;
    post(Event::StatusChanged);
    m_changed.notify_all();
}

std::vector<PlatformMediaPlayer::Event> PlatformMediaPlayer::takeEvents()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // No thread watches the clock for the end, so it is noticed here, when the owner asks for
    // events. The position is stored before m_playing is cleared, which freezes it at the end.
    if (!m_endReported && endReachedLocked()) {
        m_endReported = true;
        m_base = positionLocked();
        m_playing = false;
        post(Event::PlayedToEnd);
    }
    std::vector<Event> events;
    events.swap(m_events);
    return events;
}

bool PlatformMediaPlayer::videoFrameAt(double ms, VideoPicture& out, int32_t waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // One deadline covers all the rounds of the loop, so repeated wake-ups do not lengthen the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        if (m_status == Status::Failed || (m_status == Status::ReadyToPlay && !m_hasVideo))
            return false;
        while (m_pictures.size() >= 2 && m_pictures[1].timeMs <= ms)
            m_pictures.pop_front();
        // Dropping pictures may have made room, so the decoding thread is woken; it gets the lock
        // once this call waits or returns.
        m_changed.notify_all();
        // A due picture is final only when a later one is known or decoding has ended. With
        // pictures at 0, 40 and 80 and ms 50, the one at 0 is dropped and 40 is the answer; with
        // 40 alone the call waits, as a picture at 45 might follow.
        const bool due = !m_pictures.empty() && m_pictures.front().timeMs <= ms;
        const bool decodedPast = m_ended || m_pictures.size() >= 2 || (!m_pictures.empty() && m_pictures.front().timeMs > ms);
        // While a seek is pending the queue says nothing about the new position, so no answer is
        // given yet.
        if (m_seekTo < 0 && m_status == Status::ReadyToPlay && decodedPast) {
            if (due)
                out = m_pictures.front();
            return due;
        }
        if (m_changed.wait_until(hold, deadline) == std::cv_status::timeout) {
            // Running out of time before decoding got there counts as an empty buffer, reported
            // once. Clearing m_bufferReported lets the thread announce the buffer full again after
            // it refills.
            if (m_status == Status::ReadyToPlay && !m_ended && !m_emptyReported) {
                m_emptyReported = true;
                m_bufferReported = false;
                post(Event::BufferEmpty);
            }
            if (due)
                out = m_pictures.front();
            return due;
        }
    }
}

// 'out' must have room for two values per frame asked for. An empty queue gives 0.
size_t PlatformMediaPlayer::takeAudio(int16_t* out, size_t frames)
{
    std::lock_guard<std::mutex> hold(m_lock);
    frames = std::min(frames, m_audio.size() / 2);
    std::copy_n(m_audio.begin(), frames * 2, out);
    m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(frames * 2));
    // The time moves with the samples removed: taking 441 frames advances it by 10 ms.
    if (m_audioTime >= 0)
        m_audioTime += double(frames) * 1000.0 / kAudioRate;
    m_changed.notify_all();
    return frames;
}

double PlatformMediaPlayer::audioTimeMs() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_hasAudio ? m_audioTime : -1;
}

// Runs on the player's thread and takes m_lock only to publish the result at the end, so the
// owner's calls are not blocked by slow input. Each failure goes through fail() before false is
// returned.
bool PlatformMediaPlayer::openItem(Demux& d, const std::string& url)
{
    d.format = avformat_alloc_context();
    if (!d.format) {
        fail("out of memory");
        return false;
    }
    m_io->install(d.format);
    // libavformat polls this during blocking work; a nonzero answer makes it give up, which lets
    // close() join soon.
    d.format->interrupt_callback.callback = [](void* self) {
        return static_cast<PlatformMediaPlayer*>(self)->m_running.load() ? 0 : 1;
    };
    d.format->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    // A playlist's segments are opened through io_open one by one: no
    // reuse of a connection libavformat would own.
    av_dict_set(&options, "http_persistent", "0", 0);
    av_dict_set(&options, "http_multiple", "0", 0);
    av_dict_set(&options, "allowed_extensions", "ALL", 0);
    d.input = m_io->open(url);
    if (!d.input) {
        av_dict_free(&options);
        avformat_free_context(d.format);
        d.format = nullptr;
        fail("cannot open " + url);
        return false;
    }
    // With pb already set, libavformat reads the movie from it and does not open the URL itself;
    // the presented URL still serves to resolve a playlist's references.
    d.format->pb = d.input;
    const std::string presented = presentedMediaURL(url);
    // On failure libavformat frees the context and sets d.format to null, so the destructor does
    // not free it again.
    int result = avformat_open_input(&d.format, presented.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        fail("cannot open " + url + ": " + errorWords(result));
        return false;
    }
    result = avformat_find_stream_info(d.format, nullptr);
    if (result < 0) {
        fail("cannot read the streams of " + url + ": " + errorWords(result));
        return false;
    }
    // Subtracted from each timestamp and added back when seeking, so an item whose timestamps
    // begin at 10 seconds still plays from 0.
    d.startTime = d.format->start_time == AV_NOPTS_VALUE ? 0 : d.format->start_time;
    // Takes the first H.264 and the first AAC or MP3 stream. The rest are marked discarded, so the
    // demuxer can skip their packets.
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVCodecParameters* p = d.format->streams[i]->codecpar;
        if (d.video < 0 && p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id == AV_CODEC_ID_H264)
            d.video = int(i);
        else if (d.audio < 0 && p->codec_type == AVMEDIA_TYPE_AUDIO && (p->codec_id == AV_CODEC_ID_AAC || p->codec_id == AV_CODEC_ID_MP3))
            d.audio = int(i);
        else
            d.format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (d.video < 0 && d.audio < 0) {
        fail(url + " has no H.264, AAC or MP3 track");
        return false;
    }
    for (int stream : { d.video, d.audio }) {
        if (stream < 0)
            continue;
        const AVCodecParameters* p = d.format->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        // Stored in the Demux before it is checked, so the destructor frees it on the failure
        // paths below.
        AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        (stream == d.video ? d.videoDecoder : d.audioDecoder) = decoder;
        if (!decoder || avcodec_parameters_to_context(decoder, p) < 0) {
            fail("no decoder for " + url);
            return false;
        }
        // One thread: libavcodec's frame threads would hand pictures across
        // threads it synchronises outside what the player can check.
        decoder->thread_count = 1;
        if ((result = avcodec_open2(decoder, codec, nullptr)) < 0) {
            fail("cannot open the decoder of " + url + ": " + errorWords(result));
            return false;
        }
    }
    if (d.audioDecoder) {
        // Whatever the decoder gives is turned into interleaved 16-bit stereo at kAudioRate, the
        // one layout m_audio and its frame arithmetic expect.
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, int(kAudioRate), &d.audioDecoder->ch_layout,
                d.audioDecoder->sample_fmt, d.audioDecoder->sample_rate, 0, nullptr) < 0 || swr_init(d.resampler) < 0) {
            fail("cannot convert the audio of " + url);
            return false;
        }
    }
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) {
        fail("out of memory");
        return false;
    }
    int64_t indexed = 0;
    // One chosen track without index entries makes the sum partial, so complete turns false and
    // totalSampleBytes() uses the demuxed count.
    bool complete = true;
    for (int stream : { d.video, d.audio }) {
        if (stream < 0)
            continue;
        AVStream* s = d.format->streams[stream];
        const int count = avformat_index_get_entries_count(s);
        complete = complete && count > 0;
        for (int i = 0; i < count; ++i)
            indexed += avformat_index_get_entry(s, i)->size;
    }
    // Published under a single lock, so an owner that sees ReadyToPlay also sees the tracks, size
    // and duration that go with it.
    std::lock_guard<std::mutex> hold(m_lock);
    m_hasVideo = d.video >= 0;
    m_hasAudio = d.audio >= 0;
    if (m_hasVideo) {
        m_width = d.format->streams[d.video]->codecpar->width;
        m_height = d.format->streams[d.video]->codecpar->height;
    }
    // libavformat counts microseconds: 12500000 becomes 12500.0 ms. An unknown duration becomes 0,
    // which the position code takes as no upper limit.
    m_duration = d.format->duration == AV_NOPTS_VALUE || d.format->duration <= 0 ? 0 : double(d.format->duration) / 1000.0;
    m_indexed = complete;
    m_indexedBytes = indexed;
    m_status = Status::ReadyToPlay;
    post(Event::StatusChanged);
    m_changed.notify_all();
    return true;
}

void PlatformMediaPlayer::run(std::string url)
{
    Demux demux;
    if (openItem(demux, url))
        decodeLoop(demux);
    // Wakes waiters when the thread is done. The lock is released before demux is destroyed, so
    // the libav objects are freed on this thread without blocking the owner.
    std::lock_guard<std::mutex> hold(m_lock);
    m_changed.notify_all();
}

// Each round waits while there is enough decoded, then makes a pending seek or reads and decodes
// one packet. The lock is released during reading, decoding and conversion.
void PlatformMediaPlayer::decodeLoop(Demux& d)
{
    // The input has given its last packet and the decoders are emptied; only a seek makes reading
    // worthwhile again.
    bool drained = false;
    auto pushPicture = [&](const AVFrame* f) {
        const double time = d.timeOf(f, d.video);
        const AVFrame* planar = f;
        // These two formats share the same three-plane layout and differ in value range, so both
        // are copied directly; other formats are converted first.
        if (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P) {
            d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!d.scaler)
                return;
            if (!d.scaled || d.scaled->width != f->width || d.scaled->height != f->height) {
                av_frame_free(&d.scaled);
                d.scaled = av_frame_alloc();
                d.scaled->format = AV_PIX_FMT_YUV420P;
                d.scaled->width = f->width;
                d.scaled->height = f->height;
                if (av_frame_get_buffer(d.scaled, 0) < 0)
                    return;
            }
            sws_scale(d.scaler, f->data, f->linesize, 0, f->height, d.scaled->data, d.scaled->linesize);
            planar = d.scaled;
        }
        VideoPicture picture;
        picture.timeMs = time;
        picture.width = f->width;
        picture.height = f->height;
        for (int p = 0; p < 3; ++p) {
            // The chroma planes have half the size, rounded up: a picture 853 wide has chroma rows
            // of 427.
            const int w = p == 0 ? f->width : (f->width + 1) / 2;
            const int h = p == 0 ? f->height : (f->height + 1) / 2;
            copyPlane(picture.planes[p], picture.strides[p], planar->data[p], planar->linesize[p], w, h);
        }
        picture.colourSpace = f->colorspace == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_UNSPECIFIED : int32_t(f->colorspace);
        picture.fullRange = f->color_range == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P;
        std::lock_guard<std::mutex> hold(m_lock);
        // A seek() during decoding or copying has already cleared the queue; this picture belongs
        // to the old place and must not enter it.
        if (d.generation != m_seekGeneration)
            return;
        // Out of order times (a stream without reordering delay) go in place.
        auto at = std::upper_bound(m_pictures.begin(), m_pictures.end(), time,
            [](double t, const VideoPicture& p) { return t < p.timeMs; });
        m_pictures.insert(at, std::move(picture));
        m_changed.notify_all();
    };
    auto pushAudio = [&](const AVFrame* f) {
        const double time = d.timeOf(f, d.audio);
        // An upper bound that includes samples the resampler holds back; swr_convert tells how
        // many frames were really written.
        const int room = swr_get_out_samples(d.resampler, f->nb_samples);
        if (room <= 0)
            return;
        std::vector<int16_t> samples(size_t(room) * 2);
        uint8_t* outPlanes[1] = { reinterpret_cast<uint8_t*>(samples.data()) };
        const int got = swr_convert(d.resampler, outPlanes, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got <= 0)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (d.generation != m_seekGeneration)
            return;
        // Only the first block after opening or a seek sets the time. Later blocks are taken to
        // follow on without a gap, and the time then moves as frames leave the queue.
        if (m_audioTime < 0)
            m_audioTime = std::max(time, 0.0);
        m_audio.insert(m_audio.end(), samples.begin(), samples.begin() + ptrdiff_t(got) * 2);
    };
    auto receive = [&](AVCodecContext* decoder, bool video) {
        // One packet may give no frame or several, so this goes on until the decoder has none
        // left. That also leaves it able to accept the next packet.
        while (avcodec_receive_frame(decoder, d.frame) == 0) {
            if (video)
                pushPicture(d.frame);
            else
                pushAudio(d.frame);
            av_frame_unref(d.frame);
        }
    };
    while (m_running.load()) {
        double seekTo = -1;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // roomAhead() also drops what is behind the position, so each round of this wait trims
            // the queues. A pending seek ends the wait even when everything is drained.
            while (m_running.load() && m_seekTo < 0 && (drained || !roomAhead())) {
                if (drained && !m_ended) {
                    m_ended = true;
                    m_changed.notify_all();
                }
                // Posted once per filling; videoFrameAt() running dry or a seek arms it again.
                if (!m_bufferReported && (drained || !roomAhead())) {
                    m_bufferReported = true;
                    m_emptyReported = false;
                    post(Event::BufferFull);
                    post(Event::LikelyToKeepUp);
                    m_changed.notify_all();
                }
                // The position advances with the clock and nobody signals that, so the thread
                // looks again every 50 ms.
                m_changed.wait_for(hold, std::chrono::milliseconds(50));
            }
            if (!m_running.load())
                break;
            // The request and its generation are taken under one lock, so frames decoded from here
            // on match this seek unless a newer one arrives.
            if (m_seekTo >= 0) {
                seekTo = m_seekTo;
                m_seekTo = -1;
                d.generation = m_seekGeneration;
            }
        }
        if (seekTo >= 0) {
            // Milliseconds to microseconds on the demuxer's own timeline: 1500 becomes startTime +
            // 1500000. The target is also the upper bound, so the demuxer is asked for a point at
            // or before it.
            const int64_t target = d.startTime + int64_t(seekTo * 1000.0);
            avformat_seek_file(d.format, -1, INT64_MIN, target, target, 0);
            // Decoders and resampler still hold data from the old place, which would otherwise
            // come out mixed with the new.
            for (AVCodecContext* decoder : { d.videoDecoder, d.audioDecoder })
                if (decoder)
                    avcodec_flush_buffers(decoder);
            if (d.resampler)
                swr_init(d.resampler);
            drained = false;
            continue;
        }
        const int result = av_read_frame(d.format, d.packet);
        if (result < 0) {
            // The end, or an input that broke: what the decoders hold comes out.
            for (AVCodecContext* decoder : { d.videoDecoder, d.audioDecoder }) {
                if (!decoder)
                    continue;
                // A null packet tells the decoder that no more input comes, so it releases the
                // frames it was holding for reordering. The flush afterwards takes it out of that
                // state.
                avcodec_send_packet(decoder, nullptr);
                receive(decoder, decoder == d.videoDecoder);
                avcodec_flush_buffers(decoder);
            }
            drained = true;
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_demuxedBytes += d.packet->size;
        }
        AVCodecContext* decoder = d.packet->stream_index == d.video ? d.videoDecoder
            : d.packet->stream_index == d.audio ? d.audioDecoder : nullptr;
        // A packet the decoder rejects is skipped and reading goes on, so one damaged packet does
        // not end the item.
        if (decoder && avcodec_send_packet(decoder, d.packet) >= 0)
            receive(decoder, decoder == d.videoDecoder);
        // Done for each packet read, whether or not it was decoded, since the same AVPacket is
        // filled again in the next round.
        av_packet_unref(d.packet);
    }
}

} // namespace platform
