#pragma once
// The picked media as movie code sees them, over FileRun's player and
// sandbox: the file program with one more function, makeCameraUI(), which
// is new CameraUI() as code of the movie; pictures made as pixel stores;
// the encoded bytes a stream delivers, written out for the command-line
// decoders; the names in the camera roll's album; and the player's
// messages served until an event comes.

#include "player/core/globals/CTGlobals.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaNatives.h"
#include "player/video/media/MediaStreamReader.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/storage/files/script/FileStreamRun.h"
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

inline std::string mediaProgram()
{
    std::string program = kProgram;
    program.insert(program.find(".body make "), ".method makeCameraUI\n");
    program.insert(program.find(".script init"), R"(.body makeCameraUI max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.media"), "CameraUI")
    constructprop qname(package("zolvo.media"), "CameraUI"), 0
    returnvalue
)");
    program += "    .trait method \"makeCameraUI\" makeCameraUI\n";
    return program;
}

// One 32-bit premultiplied word from straight colour and alpha.
inline uint32_t premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale(r) << 16 | scale(g) << 8 | scale(b);
}

// A picture of w x h straight RGBA pixels (rgba[4 * (y * w + x)]) as a store.
inline std::unique_ptr<render::LockablePixelStore> pictureStore(CorePlayer& player, int32_t w, int32_t h, bool alpha,
                                                        const std::vector<uint8_t>& rgba)
{
    auto store = std::make_unique<render::CpuPixelStore>(player.globals().pixelStoreLock(), w, h, alpha ? render::kStoreArgb : render::kStoreArgbOpaque);
    if (!store->lock(nullptr, 1))
        return store;
    for (int32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(store->getPixels() + size_t(y) * size_t(store->getRowBytes()));
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[4 * (size_t(y) * size_t(w) + size_t(x))];
            row[x] = premultiplied(p[0], p[1], p[2], alpha ? p[3] : 255);
        }
    }
    store->unlock(true);
    return store;
}

// The "progress" lines of a delivery of 'total' bytes, then "complete".
inline std::vector<std::string> deliveryOf(uint32_t total)
{
    std::vector<std::string> lines;
    for (uint32_t at = MediaStreamReader::kStepBytes; at < total; at += MediaStreamReader::kStepBytes)
        lines.push_back("progress " + std::to_string(at) + "/" + std::to_string(total));
    lines.push_back("progress " + std::to_string(total) + "/" + std::to_string(total));
    lines.push_back("complete");
    return lines;
}

inline std::vector<uint8_t> readBytesOf(const std::string& path)
{
    std::string all = readAll(path);
    return std::vector<uint8_t>(all.begin(), all.end());
}

inline bool runs(const std::string& command) { return qx::test::shell(command.c_str()) == 0; }

// The names in a folder (the camera roll's album), sorted; none when it is missing.
inline std::vector<std::string> albumFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MediaRun : public StreamRun {
public:
    MediaRun(const char* url = "app:/lab.qvx") : StreamRun(url) { }

    bool load() { return bound.load(mediaProgram(), true); }
    CorePlayer& player() { return *bound.player(); }

    // A new InputMediaStream over 'source', with listeners for its four events.
    Atom streamOver(std::unique_ptr<MediaBufferSource> source)
    {
        qorex::InputMediaStreamObject* stream = qorex::InputMediaStreamObject::create(bound.toplevel());
        stream->attachSource(std::move(source));
        Atom atom = stream->atom();
        for (const char* type : {"progress", "complete", "close", "ioError"})
            bound.call("listen", {atom, text(type)});
        return atom;
    }
    // Every byte the stream has announced, through readBytes into a ByteArray.
    std::vector<uint8_t> readDelivered(Atom stream)
    {
        Atom array = bound.call("makeBytes");
        call(stream, "readBytes", {array});
        const uint32_t length = uint32_t(numberOf(get(array, "length")));
        set(array, "position", number(0));
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(uint8_t(numberOf(call(array, "readUnsignedByte"))));
        return out;
    }
    // The picture a "select" event's promise streams (its media type must be
    // "image"), opened and read once the stream completes; empty, with a
    // failure, when it never does. The log is cleared first.
    std::vector<uint8_t> readPickedImage(Atom promise)
    {
        EXPECT_EQ(getText(promise, "mediaType"), "image");
        clearLog();
        bound.call("listen", {promise, text("complete")});
        Atom stream = call(promise, "open");
        if (!serveUntil([&] { return count("complete") == 1; })) {
            ADD_FAILURE() << "the picked picture's stream never completed";
            return {};
        }
        return readDelivered(stream);
    }
    // Each logged event as "type", or for "error" "error ID" and, with
    // 'withText', the event's text after it.
    std::vector<std::string> outcomes(bool withText)
    {
        std::vector<std::string> out;
        OxmObject* array = atomPointer<OxmObject>(bound.globalProperty("log"));
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
            Atom event = array->getUintProperty(i);
            std::string line = getText(event, "type");
            if (line == "error")
                line += " " + getText(event, "errorID") + (withText ? " " + getText(event, "text") : std::string());
            out.push_back(line);
        }
        return out;
    }
    // The events of 'type' in the log.
    size_t count(const std::string& line)
    {
        size_t n = 0;
        for (const std::string& e : events())
            n += e == line;
        return n;
    }
};

} // namespace coreplayer::test
