// streamprobe: runs the streaming and video engines over test files.
//
//   streamprobe decode h263 PACKETS OUT.y4m [--rgb OUT.pam]
//       the H.263-style decoder over a packet file (tools/streamprobe/
//       PacketFile.h): every decoded picture as a YUV4MPEG2 frame and, with
//       --rgb, converted to 32-bit pixels as one PAM image each.
//       Prints one line: the pictures decoded and dropped, and the last
//       failure.
//
//   streamprobe decode screen|screen2 PACKETS OUT.pam
//       the screen-video decoder (version 1 or 2) over a packet file of
//       stream payloads: every decoded picture as one PAM image. Prints the
//       same line as h263.
//
//   streamprobe encode h263 IN.y4m OUT [--quality Q] [--bandwidth B] [--fps F] [--key-interval N]
//       the H.263-style encoder over a YUV4MPEG2 file (4:2:0) into a packet
//       file: at quality Q, or within B bytes a second at F frames a second.
//       Prints one line: the pictures coded by kind, and the last failure.
//
//   streamprobe queue SCRIPT
//       a stream's tag queue driven by a script of tags and actions on a
//       manual clock (tools/streamprobe/QueueScript.h); prints the notices
//       posted, the queues and the back buffer.
//
//   streamprobe mp4 FILE [--amf3] [--seek MS] [--available N]
//       an MP4 file's tracks, its sample index and every message its
//       playback makes (data messages whole, media messages by their first
//       bytes) as one JSON object; with --seek, also the messages made at
//       the entry a seek to MS plays from, after playing through; with
//       --available, only the first N bytes count as arrived.
//   streamprobe play URL [--messages N] [--seek MS@N] [--content-version V] [--sandbox DIR]
//       a progressive source over the URL (http:, https:, file:, app:/)
//       without a player: prints "status CODE LEVEL" for each status event
//       and "message KIND TIME SIZE HASH" for each message moved into the
//       stream (HASH: FNV-1a of the payload); with --seek, after N messages
//       a seek to MS ms. Exit 0 once Play.Stop was raised.

#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/screenvideo/ScreenVideoDecoder.h"
#include "media/video/codecs/sorenson/SorensonStream.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "tools/streamprobe/DecodeScreen.h"
#include "tools/streamprobe/EncodeCommand.h"
#include "tools/streamprobe/Mp4Command.h"
#include "tools/streamprobe/PacketFile.h"
#include "tools/streamprobe/PictureFiles.h"
#include "tools/streamprobe/PlayCommand.h"
#include "tools/streamprobe/QueueScript.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace media::video;
using streamprobe::Packet;

constexpr qorex::tools::OptionSpec kOptions[] = {
    { "rgb", "OUT.pam", "decode: also each picture converted to 32-bit pixels, as PAM images" },
    { "quality", "Q", "encode: 0..100 (default 80), when no bandwidth is given" },
    { "bandwidth", "B", "encode: bytes a second the rate control aims at (default 0: the quality decides)" },
    { "fps", "F", "encode: frames a second (default: the file's)" },
    { "key-interval", "N", "encode: a key frame every N pictures (default 15)" },
    { "amf3", "", "mp4: data messages in the AMF3 form (type 15, byte arrays)" },
    { "seek", "MS|MS@N", "mp4: after playing through, seek to MS and print the messages made there; play: after N messages, seek to MS milliseconds" },
    { "available", "N", "mp4: only the first N bytes of the file count as arrived" },
    { "messages", "N", "play: stop after N messages (default: play to the end)" },
    { "content-version", "V", "play: the content version whose rules apply (default 11)" },
    { "sandbox", "DIR", "play: the folder app:/ URLs lie in (as DIR/bundle; default /)" },
};

constexpr std::string_view kExamples[] = {
    "streamprobe decode h263 tests/media/video/codecs/fixtures/gradient-qcif.packets out.y4m --rgb out.pam",
    "streamprobe encode h263 tests/media/video/codecs/fixtures/bars-32x24.y4m out.packets --bandwidth 4000 --fps 10",
    "streamprobe decode screen2 tests/media/video/codecs/fixtures/screen2-33x17.packets out.pam",
    "streamprobe queue tests/media/stream/buffer/scripts/seek-back.txt",
    "streamprobe play app:/clip.kmx --sandbox tests/media/stream/progressive/fixtures",
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "streamprobe",
    .arguments = "decode h263 PACKETS OUT.y4m | decode screen|screen2 PACKETS OUT.pam | encode h263 IN.y4m OUT | queue SCRIPT | mp4 FILE | play URL",
    .about = "decode: runs the video decoders over a packet file (the magic QXPK, then 32-bit big-endian lengths and\n"
             "bytes) and prints one line saying what was decoded.\n"
             "encode: runs the encoder over a YUV4MPEG2 file into a packet file and prints one line saying what was coded.\n"
             "queue: drives a stream's tag queue with a script of tags and actions on a manual clock and prints the\n"
             "notices posted, the queues and the back buffer.\n"
             "mp4: reads an MP4 file's movie box and prints its tracks, sample index and messages as JSON.\n"
             "play: plays a URL through a progressive source without a player and prints its status events and\n"
             "messages.",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 2,
    .maxArguments = 4,
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openOutput(const std::string& path)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        qorex::tools::fail(kSpec.name, path + ": cannot be written");
    return file;
}

int decodeH263(const std::vector<Packet>& packets, const std::string& y4mPath, const std::string& pamPath)
{
    const File y4m = openOutput(y4mPath);
    const File pam = pamPath.empty() ? nullptr : openOutput(pamPath);
    if (!y4m || (!pamPath.empty() && !pam))
        return qorex::tools::kExitFailure;
    SorensonStream stream;
    std::vector<uint32_t> pixels;
    int decoded = 0, dropped = 0, lastError = 0, width = 0, height = 0;
    for (const Packet& packet : packets) {
        // The converted picture needs the size first: probe it with a decode.
        int32_t result = stream.decode(packet.data(), uint32_t(packet.size()));
        if (result != kSorensonOk) {
            ++dropped;
            lastError = result;
            continue;
        }
        const SorensonVideoDecoder& d = *stream.decoder();
        if (decoded == 0) {
            width = d.width;
            height = d.height;
            streamprobe::writeY4mHeader(y4m.get(), width, height);
        } else if (d.width != width || d.height != height) {
            return qorex::tools::fail(kSpec.name, "the picture size changes at packet " + std::to_string(decoded + dropped) +
                                                      "; a YUV4MPEG2 file holds one size");
        }
        ++decoded;
        streamprobe::writeY4mFrame(y4m.get(), width, height, d.planes, d.yStride, d.uvStride);
        if (pam) {
            pixels.assign(size_t(width) * size_t(height), 0);
            PixelImage target { kPixelFormat32, width, height, 0, width * 4, reinterpret_cast<uint8_t*>(pixels.data()) };
            yuvConvertPicture(d, target);
            streamprobe::writePamImage(pam.get(), width, height, pixels.data());
        }
    }
    std::printf("pictures %d size %dx%d dropped %d last-error %d\n", decoded, width, height, dropped, lastError);
    return decoded > 0 ? 0 : qorex::tools::kExitFailure;
}

int decodeScreen(const std::vector<Packet>& packets, int codecId, const std::string& pamPath)
{
    const File pam = openOutput(pamPath);
    if (!pam)
        return qorex::tools::kExitFailure;
    streamprobe::ScreenDecodeCounts counts;
    std::string error;
    if (!streamprobe::decodeScreenVideo(packets, codecId, pam.get(), counts, error))
        return qorex::tools::fail(kSpec.name, error);
    std::printf("pictures %d size %dx%d dropped %d last-error %d\n", counts.pictures, counts.width, counts.height, counts.dropped,
                counts.lastError);
    return counts.pictures > 0 ? 0 : qorex::tools::kExitFailure;
}

int runQueue(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return qorex::tools::usageError(kSpec.name, "queue takes one SCRIPT");
    const std::optional<std::string> script = qorex::tools::readInputFile(kSpec.name, args[1]);
    if (!script)
        return qorex::tools::kExitFailure;
    std::string error;
    if (!streamprobe::runQueueScript(*script, error))
        return qorex::tools::fail(kSpec.name, args[1] + ": " + error);
    return 0;
}

int runMp4(const qorex::tools::ToolOptions& options, int& status)
{
    const std::vector<std::string>& args = options.arguments();
    if (args.size() != 2)
        return qorex::tools::usageError(kSpec.name, "mp4 takes one FILE");
    streamprobe::Mp4ProbeOptions probe;
    probe.amf3 = options.has("amf3");
    if (!options.integer("seek", 0, INT32_MAX, probe.seekMs, status) || !options.integer("available", 0, INT64_MAX, probe.available, status))
        return status;
    const std::optional<std::string> bytes = qorex::tools::readInputFile(kSpec.name, args[1]);
    if (!bytes)
        return qorex::tools::kExitFailure;
    std::string error;
    if (!streamprobe::probeMp4(*bytes, probe, error))
        return qorex::tools::fail(kSpec.name, args[1] + ": " + error);
    return 0;
}

int runPlay(const qorex::tools::ToolOptions& options)
{
    const std::vector<std::string>& args = options.arguments();
    if (args.size() != 2)
        return qorex::tools::usageError(kSpec.name, "play takes one URL");
    int status = 0;
    streamprobe::PlayOptions play;
    int64_t version = 11;
    if (!options.integer("messages", 0, 100000000, play.messages, status)
        || !options.integer("content-version", 6, 60, version, status))
        return status;
    play.contentVersion = int(version);
    play.sandboxRoot = std::filesystem::absolute(options.value("sandbox").value_or("/")).lexically_normal().string();
    if (std::optional<std::string> seek = options.value("seek")) {
        size_t at = seek->find('@');
        char* end = nullptr;
        play.seekMs = at == std::string::npos ? -1 : std::strtoll(seek->c_str(), &end, 10);
        if (at == std::string::npos || end != seek->c_str() + at || play.seekMs < 0)
            return options.badValue("seek", *seek, "MS@N");
        play.seekAfter = std::strtoll(seek->c_str() + at + 1, &end, 10);
        if (*end != '\0' || play.seekAfter < 0)
            return options.badValue("seek", *seek, "MS@N");
    }
    return streamprobe::playURL(args[1], play);
}

int runTool(int argc, char** argv)
{
    int status = 0;
    const std::optional<qorex::tools::ToolOptions> options = qorex::tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::vector<std::string>& args = options->arguments();
    if (args[0] == "queue")
        return runQueue(args);
    if (args[0] == "mp4")
        return runMp4(*options, status);
    if (args[0] == "play")
        return runPlay(*options);
    if (args[0] != "decode" && args[0] != "encode")
        return qorex::tools::usageError(kSpec.name, "the first argument is decode, encode, queue, mp4 or play, not '" + args[0] + "'");
    if (args.size() != 4)
        return qorex::tools::usageError(kSpec.name, (args[0] == "decode" ? std::string("decode takes a codec, PACKETS and an output file") : std::string("encode takes h263, IN.y4m and OUT")));
    if (args[0] == "encode" && args[1] != "h263")
        return options->badValue("encode", args[1], "h263");
    if (args[0] == "decode" && args[1] != "h263" && args[1] != "screen" && args[1] != "screen2")
        return options->badValue("decode", args[1], "h263, screen or screen2");
    if (args[0] == "encode") {
        int64_t quality = 80, bandwidth = 0, keys = 15;
        double fps = 0;
        if (!options->integer("quality", 0, 100, quality, status) || !options->integer("bandwidth", 0, 100000000, bandwidth, status) ||
            !options->number("fps", 0.5, 240, fps, status) || !options->integer("key-interval", 1, 100000, keys, status))
            return status;
        const std::optional<std::string> y4m = qorex::tools::readInputFile(kSpec.name, args[2]);
        if (!y4m)
            return qorex::tools::kExitFailure;
        return streamprobe::encodeY4m(std::string(kSpec.name), *y4m, args[2], args[3], { int(quality), int(bandwidth), fps, int(keys) });
    }
    const std::optional<std::string> bytes = qorex::tools::readInputFile(kSpec.name, args[2]);
    if (!bytes)
        return qorex::tools::kExitFailure;
    std::string error;
    const std::optional<std::vector<Packet>> packets = streamprobe::parsePacketFile(*bytes, error);
    if (!packets)
        return qorex::tools::fail(kSpec.name, args[2] + ": " + error);
    if (args[1] != "h263")
        return decodeScreen(*packets, args[1] == "screen" ? media::video::kScreenVideoCodec : media::video::kScreenVideo2Codec, args[3]);
    return decodeH263(*packets, args[3], options->value("rgb").value_or(""));
}

}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
