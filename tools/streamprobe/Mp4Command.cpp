/*
 * Reads an MP4 file held in memory and prints what the demuxer, the sample index and the tag
 * producer make of it as one JSON object. The boxes are parsed first, the index is built from the
 * demuxer's tables, and the producer then draws messages from both. A failed parse skips the index
 * and the messages but still prints their arrays, empty, so the object keeps its shape. An
 * optional seek at the end reuses the producer that has already played through.
 */
#include "tools/streamprobe/Mp4Command.h"

#include "tools/streamprobe/MessageHash.h"

#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"
#include "media/stream/progressive/mp4/Mp4TagProducer.h"

#include <cstdio>
#include <memory>

namespace streamprobe {

namespace {

using namespace media::stream::mp4;

std::string hex(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// A four-character code as a JSON string: printable bytes as they are,
// others as \u00XX.
std::string codeJson(uint32_t code)
{
    std::string out = "\"";
    // Takes the most significant byte first, so 0x61766331 reads avc1.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t c = uint8_t(code >> shift);
        char buffer[8];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            out.push_back(char(c));
        else {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        }
    }
    return out + "\"";
}

void printTracks(const Mp4Demuxer& d)
{
    std::printf("\"tracks\":[");
    for (int i = 0; i < d.trackCount; ++i) {
        const Mp4Track& t = d.tracks[size_t(i)];
        // The comma goes in front of each item but the first, because JSON allows none after the
        // last.
        std::printf("%s\n{\"index\":%d,\"usable\":%s,\"enabled\":%s,\"video\":%s,\"audio\":%s,\"text\":%s,\"timescale\":%u,"
                    "\"duration\":%llu,\"language\":\"%s\",\"displayWidth\":%d,\"displayHeight\":%d,\"samples\":%zu,"
                    "\"chunks\":%zu,\"syncSamples\":%zu,\"descriptions\":[",
            i ? "," : "", i, t.usable() ? "true" : "false", t.enabled ? "true" : "false", t.videoSeen ? "true" : "false",
            t.audioSeen ? "true" : "false", t.textSeen ? "true" : "false", t.timescale, (unsigned long long)t.duration,
            Mp4PayloadWriter::languageString(t.language).c_str(), t.displayWidth, t.displayHeight, t.sampleSizes.size(),
            t.chunkOffsets.size(), t.syncSamples.size());
        for (size_t k = 0; k < t.descriptions.size(); ++k) {
            const Mp4SampleDescription& desc = t.descriptions[k];
            std::printf("%s{\"format\":%s,\"width\":%d,\"height\":%d,\"channels\":%u,\"sampleRate\":%.17g,\"configSize\":%u}",
                k ? "," : "", codeJson(desc.format).c_str(), desc.width, desc.height, desc.channels, desc.sampleRate,
                desc.configSize);
        }
        std::printf("]}");
    }
    std::printf("],\n");
}

void printIndex(const Mp4SampleIndex& index)
{
    std::printf("\"index\":[");
    for (uint32_t i = 0; i < index.count(); ++i) {
        const Mp4IndexEntry& e = index[i];
        std::printf("%s\n{\"time\":%d,\"offset\":%llu,\"size\":%u,\"composition\":%d,\"kind\":%u,\"track\":%u,\"flags\":%u}",
            i ? "," : "", int32_t(e.time), (unsigned long long)e.offset, e.size, e.compositionOffset, e.kind, e.track, e.flags);
    }
    std::printf("],\n");
}

void printMessages(const char* name, const TagList& tags)
{
    std::printf("\"%s\":[", name);
    bool first = true;
    for (const std::unique_ptr<media::stream::KmxTag>& tag : tags) {
        // Messages of these two kinds are shown whole as payload; of others at most the first 5
        // bytes appear, as head. The hash covers the full payload either way, so a 1000-byte video
        // message prints 10 hex digits but a change in its last byte still alters the hash.
        const bool data = tag->kind() == 15 || tag->kind() == 18;
        const uint32_t shown = data ? tag->dataSize() : (tag->dataSize() < 5 ? tag->dataSize() : 5);
        std::printf("%s\n{\"type\":%u,\"time\":%u,\"size\":%u,\"hash\":\"%08x\",\"%s\":\"%s\"}", first ? "" : ",",
            tag->kind(), tag->timestamp(), tag->dataSize(), messageHash(*tag), data ? "payload" : "head", hex(tag->data(), shown).c_str());
        first = false;
    }
    // No newline here: the caller goes on with a comma or a closing brace.
    std::printf("]");
}

}

bool probeMp4(const std::string& bytes, const Mp4ProbeOptions& options, std::string& error)
{
    MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Limits the bytes that count as arrived, while the total passed on below stays the full size,
    // as with a download still under way.
    if (options.available >= 0)
        source.setAvailable(size_t(options.available));
    const int64_t total = int64_t(bytes.size());
    auto demuxer = std::make_unique<Mp4Demuxer>();
    const int parsed = demuxer->parseBoxes(source, nullptr, total);
    XmpScanner xmp;
    // Scans for XMP whether or not the boxes could be parsed.
    xmp.scan(source, nullptr, total);
    std::printf("{\"complete\":%s,\"failed\":%s,\"moovPosition\":%lld,\"totalSamples\":%llu,\"movieTimescale\":%u,"
                "\"xmp\":%s,\n",
        parsed ? "true" : "false", demuxer->failed() ? "true" : "false", (long long)demuxer->moovPosition,
        (unsigned long long)demuxer->totalSamples, demuxer->movieTimescale, xmp.found() ? "true" : "false");
    printTracks(*demuxer);
    Mp4SampleIndex index;
    if (parsed)
        index.build(*demuxer);
    printIndex(index);
    TagList tags;
    // The demuxer, the index and the scanner are declared before the producer, so they outlive it.
    Mp4TagProducer producer(*demuxer, index, &xmp, options.amf3);
    if (parsed) {
        // The call itself appends to the tags, so the body is empty; a result other than kProduced
        // ends the loop.
        while (producer.produceNext(source, total, tags) == Mp4TagProducer::Step::kProduced) {
        }
    }
    printMessages("messages", tags);
    if (parsed && options.seekMs >= 0) {
        // After playing through, as a player seeks back.
        TagList afterSeek;
        const bool seeked = producer.seek(uint32_t(options.seekMs));
        std::printf(",\n\"seek\":{\"done\":%s,\"entry\":%u,", seeked ? "true" : "false", producer.current());
        // A single step, to show what comes first after the seek.
        if (seeked)
            producer.produceNext(source, total, afterSeek);
        printMessages("messages", afterSeek);
        std::printf("}");
    }
    std::printf("}\n");
    // Decided after the JSON is closed, so standard output holds a complete object even when the
    // probe fails.
    if (!parsed)
        error = demuxer->failed() ? "the file's structure is invalid" : "the movie box is not whole";
    return parsed != 0;
}

}
