/*
 * Reads the tags of a stream file and decodes the H.264 ones with libavcodec alone, which gives
 * tests reference pictures. The same tags can be wrapped as media samples for the code under test.
 * Tags stay in file order throughout, because the decoder opens on the configuration tag and
 * pictures before it are skipped.
 */
#include "tests/platform/mediadecode/AvcReference.h"

#include "media/stream/decode/MediaSample.h"
#include "media/stream/tags/KmxTag.h"
#include "tests/media/stream/decode/HostSetUp.h"

#include <algorithm>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace platform::test {

namespace {
// Reads n bytes, at most four, with the highest first: 00 01 02 gives 258. The caller makes sure
// they exist.
uint32_t be(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}
}

// Copies width bytes from each row and leaves out the padding up to stride, so planes with
// different strides compare equal.
std::vector<uint8_t> rows(const uint8_t* plane, int stride, int width, int height)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        out.insert(out.end(), plane + size_t(y) * size_t(stride), plane + size_t(y) * size_t(stride) + width);
    return out;
}

std::vector<VideoTag> readVideoTags(const std::string& path)
{
    return readTags(path, media::stream::KmxTag::kVideo);
}

std::vector<VideoTag> readTags(const std::string& path, uint8_t kind)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<VideoTag> tags;
    if (file.size() < 9)
        return tags;
    // The header names where the tags start; each tag is preceded by the size of the one before.
    size_t at = be(&file[5], 4) + 4;
    // A header offset of 9 puts the first tag at 13, past the four-byte size field. A file that
    // can't be opened reads as empty and has already returned no tags.
    while (at + 11 <= file.size()) {
        const uint8_t* h = &file[at];
        const uint32_t size = be(h + 1, 3);
        // The eighth byte holds the top bits of the time: 00 00 10 followed by 01 gives
        // 0x01000010.
        const uint32_t time = be(h + 4, 3) | uint32_t(h[7]) << 24;
        // A tag cut off by the end of the file is dropped, and those before it are kept.
        if (at + 11 + size > file.size())
            break;
        if ((h[0] & 0x1F) == kind)
            tags.push_back({ time, std::vector<uint8_t>(h + 11, h + 11 + size) });
        at += 11 + size + 4;
    }
    return tags;
}

std::vector<Picture> decodeDirectly(const std::vector<VideoTag>& tags, bool keepPlanes)
{
    std::vector<Picture> pictures;
    // Nothing without a configuration the decoder opens.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no picture or several, since pictures can be held back for reordering,
    // so this drains whatever is ready.
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            Picture picture;
            picture.time = int32_t(frame->best_effort_timestamp);
            picture.width = frame->width;
            picture.height = frame->height;
            for (int p = 0; p < 3 && keepPlanes; ++p) {
                // Chroma sizes round up, so a width of 35 gives 18. This fits 8-bit 4:2:0 pictures
                // only.
                const int w = p == 0 ? frame->width : (frame->width + 1) / 2;
                const int h = p == 0 ? frame->height : (frame->height + 1) / 2;
                picture.planes[p] = rows(frame->data[p], frame->linesize[p], w, h);
            }
            pictures.push_back(std::move(picture));
            av_frame_unref(frame);
        }
    };
    bool opened = false;
    for (const VideoTag& tag : tags) {
        // Skips tags with nothing after the five header bytes, which also makes the header reads
        // below valid.
        if (tag.payload.size() <= 5)
            continue;
        const uint8_t* data = tag.payload.data() + 5;
        const int size = int(tag.payload.size() - 5);
        if (tag.payload[1] == 0) {
            // libavcodec requires zeroed padding after the data; the context owns the buffer and
            // frees it.
            context->extradata = static_cast<uint8_t*>(av_mallocz(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE));
            std::copy(data, data + size, context->extradata);
            context->extradata_size = size;
            context->thread_count = 1;
            opened = avcodec_open2(context, codec, nullptr) == 0;
            continue;
        }
        if (!opened || tag.payload[1] != 1)
            continue;
        // The offset is a signed 24-bit number: 0xFFFFD8 becomes -40.
        int32_t offset = int32_t(be(&tag.payload[2], 3));
        if (offset & 0x800000)
            offset -= 0x1000000;
        av_new_packet(packet, size);
        std::copy(data, data + size, packet->data);
        packet->dts = tag.time;
        packet->pts = int64_t(tag.time) + offset;
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        receive();
    }
    if (opened) {
        // A null packet flushes the decoder, which then releases the pictures it still holds;
        // without it the last ones would be missing.
        avcodec_send_packet(context, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

media::stream::MediaSample* sampleOf(const VideoTag& tag)
{
    using media::stream::MediaSample;
    // Tested before the keyframe bit pattern, because a configuration tag starting with 0x17 would
    // also pass as a keyframe.
    const bool configuration = tag.payload.size() > 1 && tag.payload[1] == 0;
    const bool key = !tag.payload.empty() && tag.payload[0] >> 4 == 1;
    const uint32_t sampleClass = configuration ? MediaSample::kConfiguration : key ? MediaSample::kKeyframe : MediaSample::kInterFrame;
    return media::stream::test::sampleOverTag(media::stream::KmxTag::kVideo, tag.time, sampleClass, tag.payload, 5);
}

}
