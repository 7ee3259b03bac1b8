// A video texture as script code sees it, made the way the 3D context makes
// one, over a platform texture and frame sources standing for stream cores
// and camera instances: its hidden node, which source feeds it, the sizes it
// reports, dispose, and its two events.

#include "player/display/character/SCharacter.h"
#include "player/video/script/TextureVideo3DObject.h"
#include "player/video/script/VideoFeeds.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::OxmObject;

// A frame source that logs what the texture asks of it. 'decoderWidth'
// (-1: no decoder) is the frame width a decoder learns by its update.
class LoggedFeed final : public VideoFeed {
public:
    LoggedFeed(Kind kind, std::string name, std::vector<std::string>& log, int32_t decoderWidth = -1)
        : VideoFeed(kind), m_name(std::move(name)), m_log(log), m_decoderWidth(decoderWidth)
    { }
    void attachTo(SObject* node, bool replace) override
    {
        m_node = node;
        m_log.push_back(m_name + (replace ? " attach(replace)" : " attach"));
    }
    void detach() override
    {
        m_node = nullptr;
        m_log.push_back(m_name + " detach");
    }
    bool hasDecoder() const override { return m_decoderWidth >= 0; }
    int32_t frameWidth() const override { return m_known ? m_decoderWidth : 0; }
    int32_t frameHeight() const override { return m_known ? m_decoderWidth / 2 : 0; }
    void updateDecoder() override
    {
        m_known = true;
        m_log.push_back(m_name + " update");
    }
    SObject* node() const { return m_node; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    int32_t m_decoderWidth;
    bool m_known = false;
    SObject* m_node = nullptr;
};

// Stream cores and camera instances behind script objects (plain Objects
// standing for NetStream and Camera, which hold no source of their own yet).
class FeedTable final : public VideoFeedDirectory {
public:
    void addStream(OxmObject* object, VideoFeed* feed) { m_streams.push_back({ object, feed }); }
    void addCamera(OxmObject* object, VideoFeed* feed) { m_cameras.push_back({ object, feed }); }
    VideoFeed* streamCoreOf(OxmObject* object) override { return find(m_streams, object); }
    VideoFeed* cameraOf(OxmObject* object) override { return find(m_cameras, object); }

private:
    using Entries = std::vector<std::pair<OxmObject*, VideoFeed*>>;
    static VideoFeed* find(const Entries& entries, OxmObject* object)
    {
        for (const auto& [key, feed] : entries)
            if (key == object)
                return feed;
        return nullptr;
    }
    // The objects themselves are kept by the world.
    Entries m_streams;
    Entries m_cameras;
};

OxmObject* pointer(Atom value) { return qorex::atomPointer<OxmObject>(value); }

// A world with a VideoTexture over a 64 x 32 platform texture, whose class
// finds sources in 'feeds'.
struct TextureWorld {
    DisplayWorld& w;
    FeedTable feeds;
    PlatformVideoTexture* platform = new PlatformVideoTexture(64, 32);
    Atom context = w.make("Object");
    TextureVideo3DObject* texture = nullptr;
    Atom atom = qorex::kNullObjectAtom;

    explicit TextureWorld(DisplayWorld& world) : w(world)
    {
        static_cast<qorex::TextureVideo3DClass*>(w.playerClass("zolvo.display3D.textures.VideoTexture"))->setFeedDirectory(&feeds);
        texture = TextureVideo3DObject::create(*w.top, pointer(context), platform);
        atom = w.keep(texture->atom());
    }
    ~TextureWorld()
    {
        static_cast<qorex::TextureVideo3DClass*>(w.playerClass("zolvo.display3D.textures.VideoTexture"))->setFeedDirectory(nullptr);
        platform->release();
    }
};

TEST(VideoTexture, MadeByTheContextWithItsHiddenVideoNode)
{
    DisplayWorld::run([](DisplayWorld& w) {
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display3D.textures.VideoTexture"); }), "ArgumentError #2012");
        EXPECT_EQ(w.raised([&] { TextureVideo3DObject::create(*w.top, nullptr, nullptr); }), "Error #3684");

        TextureWorld t(w);
        EXPECT_TRUE(w.playerClass("zolvo.events.EventDispatcher")->isType(t.atom));
        EXPECT_EQ(t.texture->context3D(), pointer(t.context));
        EXPECT_EQ(t.platform->references(), 2) << "the texture holds one reference";
        SObject* node = t.texture->videoNode();
        ASSERT_NE(node, nullptr);
        SCharacter* character = node->character();
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->kind, kCharVideo);
        EXPECT_EQ(character->id, uint16_t(-9));
        const render::SRECT pixels320x240 { 0, 6400, 0, 4800 };
        EXPECT_EQ(character->bounds, pixels320x240);
        EXPECT_EQ(character->edgeBounds, pixels320x240);
        EXPECT_EQ(node->depth(), 0xffff);
        EXPECT_TRUE(node->flags() & SObject::kDetached) << "in no display list";
        EXPECT_TRUE(node->flags() & SObject::kOwnsCharacter);
        // Before any frame the sizes are the texture's.
        EXPECT_EQ(w.number(t.atom, "videoWidth"), 64);
        EXPECT_EQ(w.number(t.atom, "videoHeight"), 32);
    });
}

// One source feeds the node at a time: attaching the one that feeds it does
// nothing, another one takes its place, null detaches it; an object without
// a source changes only attachedSource.
TEST(VideoTexture, AttachKeepsOneSource)
{
    DisplayWorld::run([](DisplayWorld& w) {
        TextureWorld t(w);
        std::vector<std::string> log;
        LoggedFeed first(VideoFeed::Kind::Stream, "first", log);
        LoggedFeed second(VideoFeed::Kind::Stream, "second", log);
        LoggedFeed camera(VideoFeed::Kind::Camera, "camera", log);
        Atom firstStream = w.make("Object");
        Atom secondStream = w.make("Object");
        Atom theCamera = w.make("Object");
        Atom bare = w.make("Object");
        t.feeds.addStream(pointer(firstStream), &first);
        t.feeds.addStream(pointer(secondStream), &second);
        t.feeds.addCamera(pointer(theCamera), &camera);
        SObject* node = t.texture->videoNode();

        struct Step {
            const char* method;
            Atom argument;
            std::vector<std::string> log;   // what the step adds
            VideoFeed* nodeSource;
            VideoFeed* streamSource;
        };
        const Step steps[] = {
            { "attachNetStream", firstStream, { "first attach(replace)" }, &first, &first },
            { "attachNetStream", firstStream, {}, &first, &first },
            { "attachNetStream", bare, {}, &first, &first },
            { "attachNetStream", secondStream, { "first detach", "second attach(replace)" }, &second, &second },
            { "attachCamera", theCamera, { "second detach", "camera attach(replace)" }, &camera, nullptr },
            { "attachCamera", theCamera, {}, &camera, nullptr },
            { "attachNetStream", qorex::kNullObjectAtom, { "camera detach" }, nullptr, nullptr },
            { "attachCamera", theCamera, { "camera attach(replace)" }, &camera, nullptr },
            { "attachCamera", qorex::kNullObjectAtom, { "camera detach" }, nullptr, nullptr },
        };
        size_t logged = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.method) + " step " + std::to_string(&s - steps));
            t.platform->setHasVideo(true);
            w.call(t.atom, s.method, { s.argument });
            EXPECT_EQ(std::vector<std::string>(log.begin() + long(logged), log.end()), s.log);
            logged = log.size();
            EXPECT_EQ(t.texture->nodeSource(), s.nodeSource);
            EXPECT_EQ(t.texture->streamSource(), s.streamSource);
            EXPECT_EQ(t.texture->attachedSource(), s.argument == qorex::kNullObjectAtom ? nullptr : pointer(s.argument));
            if (s.nodeSource) {
                EXPECT_EQ(static_cast<LoggedFeed*>(s.nodeSource)->node(), node);
                EXPECT_EQ(s.nodeSource->textureOwner(), t.texture);
            }
            // Only null clears the texture's video flag.
            EXPECT_EQ(t.platform->hasVideo(), s.argument != qorex::kNullObjectAtom);
        }
        EXPECT_TRUE(camera.textureMode());
        EXPECT_FALSE(first.markedDetached()) << "only a texture that goes marks its stream core";
    });
}

// dispose detaches the source, clears its owner mark (a stream core is
// marked detached) and drops the platform texture; both attach operations
// then raise 3694 and the sizes are 0.
TEST(VideoTexture, DisposedTexturesRefuseSources)
{
    DisplayWorld::run([](DisplayWorld& w) {
        TextureWorld t(w);
        std::vector<std::string> log;
        LoggedFeed stream(VideoFeed::Kind::Stream, "stream", log);
        Atom netStream = w.make("Object");
        t.feeds.addStream(pointer(netStream), &stream);
        w.call(t.atom, "attachNetStream", { netStream });
        w.call(t.atom, "dispose");
        EXPECT_EQ(log, (std::vector<std::string> { "stream attach(replace)", "stream detach" }));
        EXPECT_EQ(stream.textureOwner(), nullptr);
        EXPECT_TRUE(stream.markedDetached());
        EXPECT_EQ(t.platform->references(), 1);
        EXPECT_EQ(t.texture->gpuTexture(), nullptr);
        for (const char* method : { "attachNetStream", "attachCamera" }) {
            for (Atom argument : { netStream, qorex::kNullObjectAtom })
                EXPECT_EQ(w.raised([&] { w.call(t.atom, method, { argument }); }), "Error #3694") << method;
        }
        EXPECT_EQ(w.number(t.atom, "videoWidth"), 0);
        EXPECT_EQ(w.number(t.atom, "videoHeight"), 0);
        EXPECT_EQ(w.raised([&] { w.call(t.atom, "dispose"); }), "") << "a second dispose does nothing";
    });
}

// A stream whose decoder does not know its size yet is asked to update once
// per read; a camera has no decoder, so the texture's size stands.
TEST(VideoTexture, SizesComeFromTheDecoderWhenThereIsOne)
{
    DisplayWorld::run([](DisplayWorld& w) {
        TextureWorld t(w);
        std::vector<std::string> log;
        LoggedFeed decoded(VideoFeed::Kind::Stream, "decoded", log, 640);
        LoggedFeed camera(VideoFeed::Kind::Camera, "camera", log);
        Atom netStream = w.make("Object");
        Atom theCamera = w.make("Object");
        t.feeds.addStream(pointer(netStream), &decoded);
        t.feeds.addCamera(pointer(theCamera), &camera);
        w.call(t.atom, "attachNetStream", { netStream });
        EXPECT_EQ(w.number(t.atom, "videoWidth"), 640);
        EXPECT_EQ(w.number(t.atom, "videoHeight"), 320);
        EXPECT_EQ(std::count(log.begin(), log.end(), "decoded update"), 1) << "a known size asks no update";
        w.call(t.atom, "attachCamera", { theCamera });
        EXPECT_EQ(w.number(t.atom, "videoWidth"), 64);
        EXPECT_EQ(w.number(t.atom, "videoHeight"), 32);
    });
}

// A source replaced by another loses its owner mark; a source that goes
// while it feeds the texture leaves the texture without one, so the sizes
// are the platform texture's again and going later touches nothing.
TEST(VideoTexture, ASourceThatGoesLeavesTheTextureWithoutOne)
{
    DisplayWorld::run([](DisplayWorld& w) {
        TextureWorld t(w);
        std::vector<std::string> log;
        LoggedFeed replaced(VideoFeed::Kind::Stream, "replaced", log);
        auto decoded = std::make_unique<LoggedFeed>(VideoFeed::Kind::Stream, "decoded", log, 640);
        Atom first = w.make("Object");
        Atom second = w.make("Object");
        t.feeds.addStream(pointer(first), &replaced);
        t.feeds.addStream(pointer(second), decoded.get());
        w.call(t.atom, "attachNetStream", { first });
        w.call(t.atom, "attachNetStream", { second });
        EXPECT_EQ(replaced.textureOwner(), nullptr);
        EXPECT_EQ(decoded->textureOwner(), t.texture);
        EXPECT_EQ(w.number(t.atom, "videoWidth"), 640);
        decoded.reset();
        EXPECT_EQ(t.texture->nodeSource(), nullptr);
        EXPECT_EQ(t.texture->streamSource(), nullptr);
        EXPECT_EQ(w.number(t.atom, "videoWidth"), 64);
        EXPECT_EQ(w.number(t.atom, "videoHeight"), 32);
        EXPECT_EQ(w.raised([&] { w.call(t.atom, "dispose"); }), "");
        EXPECT_EQ(log, (std::vector<std::string> { "replaced attach(replace)", "replaced detach", "decoded attach(replace)", "decoded update" }));
    });
}

// "renderState" carries the status of the render kind and the colour
// space's name; the codec text only for a root movie of the vendor's host
// (none here). "textureReady" goes out only when the texture holds a frame.
TEST(VideoTexture, RenderStateAndTextureReadyEvents)
{
    DisplayWorld::run([](DisplayWorld& w) {
        TextureWorld t(w);
        std::vector<std::string> seen;
        Atom record = w.listener([&](EventObject* e) {
            Atom event = e->atom();
            std::string line = w.text(w.get(event, "type"));
            if (line == "renderState")
                line += " " + w.text(w.get(event, "status")) + " " + w.text(w.get(event, "colorSpace")) + " "
                        + w.text(w.get(event, "codecInfo"));
            line += w.get(event, "bubbles") == qorex::kTrueAtom ? " bubbles" : "";
            line += w.get(event, "cancelable") == qorex::kTrueAtom ? " cancelable" : "";
            seen.push_back(line);
        });
        w.call(t.atom, "addEventListener", { w.str("renderState"), record });
        w.call(t.atom, "addEventListener", { w.str("textureReady"), record });
        struct Case {
            int32_t kind;
            uint32_t colourSpace;
            const char* line;
        };
        const Case cases[] = {
            { 1, 2, "renderState software BT.601 null" },
            { 2, 18, "renderState accelerated BT.601 full range null" },
            { 0, 22, "renderState unavailable Custom full range null" },
            { 3, 23, "renderState unavailable Unknown null" },
            { -1, 7, "renderState unavailable Unknown null" },
        };
        for (const Case& c : cases) {
            seen.clear();
            t.texture->renderStateChanged(c.kind, c.colourSpace, "codec text");
            EXPECT_EQ(seen, std::vector<std::string> { c.line }) << c.kind << " " << c.colourSpace;
        }
        seen.clear();
        t.texture->textureReady();
        EXPECT_TRUE(seen.empty()) << "no frame yet";
        t.platform->setReady(true);
        t.texture->textureReady();
        EXPECT_EQ(seen, std::vector<std::string> { "textureReady" });
    });
}

} // namespace
} // namespace coreplayer::test
