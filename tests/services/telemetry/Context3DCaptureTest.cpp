// The 3D script API's records and the 3D contexts' metrics on a player's
// telemetry connection kept in memory: script calls on a Context3D of a
// display world whose player reports to the capture, read back as the tool
// reads the stream.

#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/Context3DCapture.h"
#include "render/3d/script/PlayerContext3DTelemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/services/telemetry/TelemetryTestLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace services::telemetry::test {
namespace {

using coreplayer::test::Context3DRig;
using coreplayer::test::DisplayWorld;

// Given to the player as its memory source, so records in these tests rest on no real memory
// figures: each call returns a value-initialised reading.
MemoryReading noReading() { return {}; }

// A connection whose player captures the "3D" category when 'capture',
// and a capture attached to both.
struct CaptureConnection : Connection {
    // Order matters: the config carries the capture switch before the player is built from it, the
    // connection is started before the player joins it, and the capture is attached last because
    // it takes the address of the finished player.
    explicit CaptureConnection(bool capture)
    {
        TelemetryConfig config;
        config.stage3DCapture = capture;
        telemetry.start(true);
        player.emplace(telemetry, config, PlayerDescription {}, nullptr, &noReading);
        player->enableDetailedMetrics(nullptr);
        // The result is dropped on purpose: whatever the start and the detailed metrics sent is
        // consumed here, so a test's first expected list holds only what the test caused.
        newRecords();
        capture3D.attach(&telemetry, &*player);
    }
    // The records whose name begins with 'prefix', since the last call.
    std::vector<std::string> named(const std::string& prefix)
    {
        // Records of other names are consumed too and cannot be asked for afterwards. Asking for
        // ".platform.3d.driverinfo", for example, also discards every ".3d.as." record sent up to
        // then.
        std::vector<std::string> out;
        for (const std::string& line : newRecords())
            if (line.rfind("{.value name=" + prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    // Optional because it can only be built in the constructor's body, after the config is filled
    // and the connection started. Being declared before capture3D, it is destroyed after it, so
    // the capture's pointer to it stays good.
    std::optional<PlayerTelemetry> player;
    Context3DCapture capture3D;
};

// The bytes of member 'member' of the last record named 'label' in 'sent'.
std::vector<uint8_t> recordBytes(const Bytes& sent, const std::string& label, const std::string& member)
{
    // One context reads the stream from its very first byte, since AMF3 strings and traits may be
    // references to earlier records. 'sent' must therefore be everything sent, not a tail of it.
    Amf3OwnedContext context;
    BytesSource source(&context, sent);
    std::vector<uint8_t> found;
    while (source->available()) {
        Amf3Value value;
        // An unreadable value ends the scan, and the result is what was found before it; empty
        // means no match.
        if (!source->readValue(value))
            break;
        auto* outer = value.kind() == amf3::kObject ? dynamic_cast<Amf3AnonymousObject*>(value.asObject()) : nullptr;
        // A record is an object whose first sealed member is the name and whose second is the
        // payload. The count is checked first so that both indexes exist.
        if (outer && outer->traits()->memberCount() >= 2 && describe(outer->sealedValue(0)) == label) {
            auto* record = dynamic_cast<Amf3AnonymousObject*>(outer->sealedValue(1).asObject());
            // 'record' is null when the payload is some other kind of value, such as the number of
            // a metric; the loop then does not run.
            for (uint32_t i = 0; record && i < record->traits()->memberCount(); ++i) {
                if (*record->traits()->memberName(i) == member && record->sealedValue(i).kind() == amf3::kByteArray) {
                    const Amf3ByteArray* bytes = record->sealedValue(i).asByteArray();
                    // Assigning replaces an earlier match, which is what makes the last record
                    // win. The bytes are copied because the byte array belongs to the value being
                    // read.
                    found.assign(bytes->data(), bytes->data() + bytes->size());
                }
            }
        }
        // Each record starts with an empty object table, so its object references count from its
        // own first object.
        context.readerTables->clearObjects();
    }
    return found;
}

// One world and one connection serve the whole test, so the steps depend on each other: an added
// create call would shift every later handle in the expected lists.
TEST(Context3DCapture, ScriptCallsGiveTheirRecordsInCallOrderWithHandlesForIds)
{
    CaptureConnection c(true);
    DisplayWorld::run([&](DisplayWorld& w) {
        coreplayer::setPlayerContext3DTelemetry(*w.player, { &c.capture3D, &c.capture3D });
        {
            Context3DRig rig(w, 4);
            const std::vector<std::string> attached = c.named(".platform.3d.driverinfo");
            ASSERT_EQ(attached.size(), 1u) << "the attach tells the driver once";

            rig.create("setRenderToBackBuffer", {});
            // Returning to the back buffer has no record of its own here. It shows as four
            // setRenderToTexture records, slots 0 to 3, each with the null texture's handle 0.
            std::vector<std::string> want;
            for (int slot = 0; slot < 4; ++slot)
                want.push_back("{.value name=.3d.as.Context3D.setRenderToTexture value={Context3D_setRenderToTexture textureId=0 "
                               "enableDepthAndStencil=false surfaceSelector=0 antiAlias=0 coloroutputindex="
                               + std::to_string(slot) + "}}");
            EXPECT_EQ(c.named(".3d.as."), want);

            const qorex::Atom vertices = rig.create("createVertexBuffer", { w.num(3), w.num(2) });
            const std::vector<uint8_t> source = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                                  21, 22, 23, 24 };
            // Two vertices of two floats from offset 4 of the array.
            std::vector<uint8_t> padded = { 0xEE, 0xEE, 0xEE, 0xEE };
            padded.insert(padded.end(), source.begin(), source.end());
            // The call skips the 4 padding bytes and writes 2 vertices from vertex 1, which just
            // fills the 3-vertex buffer. At 2 floats a vertex that is 2 * 8 = 16 bytes; were the
            // offset ignored, the record would begin with 0xEE.
            w.call(vertices, "uploadFromByteArray", { rig.byteArray(padded), w.num(4), w.num(1), w.num(2) });
            rig.create("setVertexBufferAt", { w.num(2), vertices, w.num(1), w.str("float2") });
            // Clearing a stream drops the given offset: 5 goes in, but the record says
            // bufferOffset=0 and format=0.
            rig.create("setVertexBufferAt", { w.num(3), qorex::kNullObjectAtom, w.num(5) });
            EXPECT_EQ(c.named(".3d.as."),
                      (std::vector<std::string> {
                          "{.value name=.3d.as.Context3D.createVertexBuffer value={Context3D_createVertexBuffer count=3 "
                          "dwordsPerVertex=2 resultId=1}}",
                          "{.value name=.3d.as.VertexBuffer.upload value={VertexBuffer3D_upload vertexBufferId=1 src=bytes:16 "
                          "bytesPerVertex=8 startVertex=1 numVertices=2}}",
                          "{.value name=.3d.as.Context3D.setVertexBufferAt value={Context3D_setVertexBufferAt index=2 "
                          "vertexBufferId=1 bufferOffset=1 format=32}}",
                          "{.value name=.3d.as.Context3D.setVertexBufferAt value={Context3D_setVertexBufferAt index=3 "
                          "vertexBufferId=0 bufferOffset=0 format=0}}",
                      }));
            // The upload record carries the bytes the core received, from the array's offset.
            EXPECT_EQ(recordBytes(c.transport.sent, ".3d.as.VertexBuffer.upload", "src"),
                      std::vector<uint8_t>(source.begin(), source.begin() + 16));

            // A program's dispose goes out under the vertex buffer's dispose label.
            const qorex::Atom program = rig.create("createProgram", {});
            // The program has handle 2 because one counter numbers all kinds of object: the vertex
            // buffer took 1. Disposing does not give the number back, so the texture and the cube
            // below get 3 and 4.
            w.call(program, "dispose", {});
            EXPECT_EQ(c.named(".3d.as."),
                      (std::vector<std::string> {
                          "{.value name=.3d.as.Context3D.createProgram value={Context3D_createProgram resultId=2}}",
                          "{.value name=.3d.as.VertexBuffer.dispose value={Program3D_dispose programId=2 disposedByGC=false}}",
                      }));

            // The records with the most fields: a texture's and a cube's uploads.
            const qorex::Atom texture = rig.create("createTexture", { w.num(2), w.num(2), w.str("bgra"), qorex::kFalseAtom });
            // A 2x2 bgra level takes 2 * 2 * 4 = 16 bytes, the size of the array given; the same
            // holds for one cube side below.
            w.call(texture, "uploadFromByteArray", { rig.byteArray(std::vector<uint8_t>(16, 7)), w.num(0), w.num(0) });
            const qorex::Atom cube = rig.create("createCubeTexture", { w.num(2), w.str("bgra"), qorex::kFalseAtom });
            w.call(cube, "uploadFromByteArray", { rig.byteArray(std::vector<uint8_t>(16, 7)), w.num(0), w.num(3), w.num(0) });
            const std::vector<std::string> uploads = c.named(".3d.as.");
            // Two creates and two uploads alternate, so the uploads are at 1 and 3. This must be
            // an ASSERT, as those indexes are used next. Only the start of each record is
            // compared.
            ASSERT_EQ(uploads.size(), 4u);
            EXPECT_EQ(uploads[1].rfind("{.value name=.3d.as.Texture.Upload value={Texture3D_upload textureId=3 ", 0), 0u) << uploads[1];
            EXPECT_EQ(uploads[3].rfind("{.value name=.3d.as.CubeTexture.Upload value={CubeTexture3D_upload textureId=4 ", 0), 0u)
                << uploads[3];

            // Handles past 2^28 go out as doubles; below, as integers.
            c.capture3D.startHandlesAt(268435455);
            // The first buffer takes 268435455, which is 2^28 - 1 and the largest AMF3 integer;
            // the second takes 2^28, which no longer fits the 29-bit signed form.
            rig.create("createIndexBuffer", { w.num(6) });
            rig.create("createIndexBuffer", { w.num(6) });
            EXPECT_EQ(c.named(".3d.as."),
                      (std::vector<std::string> {
                          "{.value name=.3d.as.Context3D.createIndexBuffer value={Context3D_createIndexBuffer count=6 "
                          "resultId=268435455}}",
                          "{.value name=.3d.as.Context3D.createIndexBuffer value={Context3D_createIndexBuffer count=6 "
                          "resultId=268435456}}",
                      }));
            const Bytes sent = c.transport.sent;
            // 0x05: the double marker, then 2^28 as a big-endian double.
            const Bytes asDouble = { 0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0 };
            // The descriptions print both forms alike, so only the bytes tell them apart. In 41 B0
            // the exponent is 0x41B = 1051, and 1051 - 1023 = 28 with a zero fraction gives 2^28.
            EXPECT_NE(std::search(sent.begin(), sent.end(), asDouble.begin(), asDouble.end()), sent.end());
        }
        // Unhooked only after the rig's scope has closed, so anything reported while the rig is
        // torn down still reaches a live capture.
        coreplayer::setPlayerContext3DTelemetry(*w.player, {});
    });
}

TEST(Context3DCapture, NothingIsBuiltWithoutCaptureOrConnection)
{
    // Each row spoils exactly one condition and leaves the others good, so each is shown to stop
    // the records by itself.
    struct Case {
        const char* name;
        bool capture;
        bool lose;
        bool detach;
    } cases[] = {
        { "3D capture off", false, false, false },
        { "connection lost", true, true, false },
        { "capture detached (the link ended)", true, false, true },
    };
    for (const Case& k : cases) {
        CaptureConnection c(k.capture);
        if (k.lose)
            c.transport.lose();
        if (k.detach)
            c.capture3D.attach(nullptr, nullptr);
        DisplayWorld::run([&](DisplayWorld& w) {
            coreplayer::setPlayerContext3DTelemetry(*w.player, { &c.capture3D, &c.capture3D });
            {
                Context3DRig rig(w, 4);
                // Taken after the rig exists and compared as a difference, because the count is
                // static and includes records built by other tests.
                const uint64_t built = Context3DCapture::recordsBuilt();
                const qorex::Atom vertices = rig.create("createVertexBuffer", { w.num(3), w.num(2) });
                w.call(vertices, "uploadFromByteArray", { rig.byteArray(std::vector<uint8_t>(24, 9)), w.num(0), w.num(0), w.num(3) });
                rig.create("setRenderToBackBuffer", {});
                rig.create("setVertexBufferAt", { w.num(0), vertices, w.num(0), w.str("float2") });
                // The count shows that the work itself is skipped. An empty record list alone
                // would not: a lost connection could hide records that were built and then thrown
                // away.
                EXPECT_EQ(Context3DCapture::recordsBuilt(), built) << k.name;
                EXPECT_TRUE(c.named(".3d.as.").empty()) << k.name;
            }
            coreplayer::setPlayerContext3DTelemetry(*w.player, {});
        });
    }
}

TEST(Context3DCapture, AnObjectKeepsItsHandleUntilTheCollectorEndsIt)
{
    using coreplayer::Context3DField;
    CaptureConnection c(true);
    // Only the addresses of these serve, as the identities of two script objects.
    int first = 0, second = 0;
    auto name = [&](const void* object) {
        c.capture3D.write(".3d.as.Context3D.setProgram", "Context3D_setProgram", { Context3DField::id("programId", object) });
    };
    name(&first);
    name(&second);
    name(&first);
    // Without this, the next write would find the old entry and give 1 again. The ended handle is
    // not reused either: the sequence is 1, 2, 1, then 3.
    c.capture3D.forget(&first);
    // A new object at the address of the ended one is another object.
    name(&first);
    // Null is written as 0 and is no object, which is why handles start at 1.
    name(nullptr);
    const std::string prefix = "{.value name=.3d.as.Context3D.setProgram value={Context3D_setProgram programId=";
    EXPECT_EQ(c.named(".3d.as."), (std::vector<std::string> { prefix + "1}}", prefix + "2}}", prefix + "1}}",
                                                              prefix + "3}}", prefix + "0}}" }));
}

TEST(Context3DCapture, MetricsGoOutWhileConnectedEvenWithoutCapture)
{
    CaptureConnection c(false);
    c.capture3D.writeInt(".rend.vesprine.present", 7);
    c.capture3D.writeIntIfChanged(21, ".3d.resource.count.texture", 2);
    // Same key and same value as the call before, so nothing is sent: four calls give three
    // records.
    c.capture3D.writeIntIfChanged(21, ".3d.resource.count.texture", 2);
    c.capture3D.writeString(".platform.3d.driverinfo", "x");
    EXPECT_EQ(c.newRecords(), (std::vector<std::string> {
                                  "{.value name=.rend.vesprine.present value=7}",
                                  "{.value name=.3d.resource.count.texture value=2}",
                                  "{.value name=.platform.3d.driverinfo value=x}",
                              }));
    c.capture3D.attach(nullptr, nullptr);
    EXPECT_FALSE(c.capture3D.connected());
    // The value differs from the 7 sent earlier, and writeInt is not the if-changed form, so the
    // silence comes from the detaching alone.
    c.capture3D.writeInt(".rend.vesprine.present", 8);
    EXPECT_TRUE(c.newRecords().empty());
}

} // namespace
} // namespace services::telemetry::test
