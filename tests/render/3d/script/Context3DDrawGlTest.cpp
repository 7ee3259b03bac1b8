// Script code drawing through a Context3D whose core is the GL back end's
// context on Mesa's software rasteriser: buffers uploaded from vectors and
// byte arrays, a program, constants, a depth test and alpha blending, the
// frame read back; the same frame from buffers in client memory on a driver
// that wants them, and the bytes those buffers hold.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapDataFor3D.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/gl/GLBuffers3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GlInfo.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "render/3d/script/Context3DObject.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/render/3d/gl/LiveGlTest.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::kFalseAtom;
using qorex::kNullObjectAtom;
using qorex::kTrueAtom;

constexpr int kSize = 32;

// Three quads of clip-space float4 corners (depth runs from 0 to 1): the
// left half at z 0.2, the whole target at z 0.6 and at z 0.1.
std::vector<double> quadCorners()
{
    std::vector<double> out;
    const double quads[3][3] = { { -1, 0, 0.2 }, { -1, 1, 0.6 }, { -1, 1, 0.1 } };
    for (const auto& q : quads)
        for (double y : { -1.0, 1.0 })
            for (double x : { q[0], q[1] })
                out.insert(out.end(), { x, y, q[2], 1 });
    // Corner order per quad: (x0,-1) (x1,-1) (x0,1) (x1,1).
    return out;
}

const std::vector<uint32_t> kQuadIndices = { 0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11 };

bool driverWantsClientArrays(render::GLRenderContext3D& core)
{
    render::GlInfo info = render::readCurrentGlInfo(3);
    info.vendor = "Qualcomm";
    info.renderer = "Adreno (TM) 330";
    return core.initializeFrom(info) && !core.capabilities().useBufferObjects;
}

// A Context3D whose core is the GL back end's context, driven by script calls.
struct GlDrawRig {
    GlDrawRig(DisplayWorld& world, render::test::TestStage3DHost& host, bool clientArrays) : w(world)
    {
        object = Context3DObject::create(*w.top);
        context = w.keep(object->atom());
        auto made = std::make_unique<render::GLRenderContext3D>(host, -1);
        core = made.get();
        ready = clientArrays ? driverWantsClientArrays(*core) : core->initialize();
        core->setProfile(*render::contextProfileCode("standard"));
        object->attach(nullptr, nullptr, std::move(made), Context3DRig::kAllFlags);
        host.frameWidth = kSize;
        host.frameHeight = kSize;
    }
    Atom call(const char* method, std::initializer_list<Atom> args) { return w.call(context, method, args); }
    std::string raised(const std::function<void()>& f) { return w.raised(f); }

    // The scene: blue cleared; the left half red at z 0.2; green where a
    // quad at z 0.6 passes the depth test; then white at half alpha (z 0.1)
    // blended over all of it.
    std::string drawScene()
    {
        return w.raised([&] {
            call("configureBackBuffer", { w.num(kSize), w.num(kSize), w.num(0), kTrueAtom });
            const Atom program = call("createProgram", {});
            w.call(program, "upload", { byteArray(w, render::test::assembled("vertex 1\nmov vo, va0\n")),
                                        byteArray(w, render::test::assembled("fragment 1\nmov oc, fc0\n")) });
            vertices = call("createVertexBuffer", { w.num(12), w.num(4) });
            w.call(vertices, "uploadFromVector", { numberVector(w, quadCorners()), w.num(0), w.num(12) });
            indices = call("createIndexBuffer", { w.num(18) });
            w.call(indices, "uploadFromVector", { uintVector(w, kQuadIndices), w.num(0), w.num(18) });
            w.set(context, "enableErrorChecking", kTrueAtom);
            call("setProgram", { program });
            call("setVertexBufferAt", { w.num(0), vertices, w.num(0), w.str("float4") });
            call("setDepthTest", { kTrueAtom, w.str("less") });
            call("clear", { w.num(0), w.num(0), w.num(1), w.num(1) });
            const struct {
                std::vector<double> colour;
                int first;
            } draws[] = { { { 1, 0, 0, 1 }, 0 }, { { 0, 1, 0, 1 }, 6 }, { { 1, 1, 1, 0.5 }, 12 } };
            for (const auto& d : draws) {
                if (d.first == 12)
                    call("setBlendFactors", { w.str("sourceAlpha"), w.str("oneMinusSourceAlpha") });
                call("setProgramConstantsFromVector", { w.str("fragment"), w.num(0), numberVector(w, d.colour) });
                call("drawTriangles", { indices, w.num(d.first), w.num(2) });
            }
        });
    }
    std::vector<uint8_t> frame(render::test::TestStage3DHost& host)
    {
        base::SpinLock lock;
        render::CpuPixelStore store(lock, kSize, kSize, render::kStoreArgb);
        return core->readBack(&store) ? host.frame : std::vector<uint8_t> {};
    }

    DisplayWorld& w;
    Context3DObject* object = nullptr;
    render::GLRenderContext3D* core = nullptr;
    Atom context = kNullObjectAtom;
    Atom vertices = kNullObjectAtom;
    Atom indices = kNullObjectAtom;
    bool ready = false;
};

class Context3DDrawGl : public render::test::LiveGlTest {
protected:
    render::test::TestStage3DHost host;
};

// The BGRA pixel at (x, y) of a frame.
std::vector<int> pixel(const std::vector<uint8_t>& frame, int x, int y)
{
    const uint8_t* p = frame.data() + (size_t(y) * kSize + size_t(x)) * 4;
    return { p[2], p[1], p[0], p[3] };
}

void expectNear(const std::vector<int>& got, const std::vector<int>& want, const char* where)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1) << where << " channel " << i;
}

TEST_F(Context3DDrawGl, AScriptDrawsWithADepthTestAndBlending)
{
    for (bool clientArrays : { false, true }) {
        SCOPED_TRACE(clientArrays ? "client arrays" : "buffer objects");
        DisplayWorld::run([&](DisplayWorld& w) {
            GlDrawRig rig(w, host, clientArrays);
            ASSERT_TRUE(rig.ready);
            ASSERT_EQ(rig.drawScene(), "");
            const std::vector<uint8_t> frame = rig.frame(host);
            ASSERT_EQ(frame.size(), size_t(kSize * kSize * 4));
            for (int y : { 2, 16, 29 }) {
                // Left: red kept by the depth test, then white at half alpha
                // over it (alpha blends too: 0.5 x 0.5 + 1 x 0.5).
                expectNear(pixel(frame, 8, y), { 255, 128, 128, 191 }, "left half");
                // Right: green over the cleared blue, then the white.
                expectNear(pixel(frame, 24, y), { 128, 255, 128, 191 }, "right half");
            }
            EXPECT_EQ(rig.core->drawCalls(), 3u) << "each script draw counts once against the budget";
            EXPECT_EQ(rig.raised([&] { rig.call("present", {}); }), "");
            EXPECT_EQ(rig.core->presentCount(), 1u);
            EXPECT_EQ(rig.core->drawCalls(), 0u) << "present fills the budget again";
            EXPECT_EQ(rig.raised([&] { rig.call("present", {}); }), "Error #3692") << "no clear since the last present";
            w.call(rig.context, "dispose", { kFalseAtom });
        }, 32, true);
    }
}

TEST_F(Context3DDrawGl, ClientArraysFramesEqualBufferObjectFrames)
{
    std::vector<uint8_t> frames[2];
    for (int clientArrays = 0; clientArrays < 2; ++clientArrays) {
        DisplayWorld::run([&](DisplayWorld& w) {
            GlDrawRig rig(w, host, clientArrays == 1);
            ASSERT_TRUE(rig.ready);
            ASSERT_EQ(rig.drawScene(), "");
            auto* buffer = static_cast<render::GLVertexBuffer3D*>(
                static_cast<VertexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(rig.vertices))->buffer());
            EXPECT_EQ(buffer->streamSource().clientData != nullptr, clientArrays == 1);
            EXPECT_EQ(buffer->streamSource().bufferObject != 0, clientArrays == 0);
            frames[clientArrays] = rig.frame(host);
            w.call(rig.context, "dispose", { kFalseAtom });
        }, 32, true);
    }
    ASSERT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[0], frames[1]);
}

// What the buffers hold in client memory after script uploads: byte arrays
// in the device's order whatever their endian, a shared array's bytes (which
// the upload copies first) unchanged, indices cut to their low 16 bits.
TEST_F(Context3DDrawGl, UploadedBytesInClientMemory)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        GlDrawRig rig(w, host, true);
        ASSERT_TRUE(rig.ready);
        const std::vector<uint8_t> bytes = { 0xAA, 0, 0, 0x80, 0x3f, 1, 2, 3, 4, 5, 6, 7, 8 };
        const struct {
            const char* what;
            bool bigEndian;
            bool shared;
        } rows[] = { { "little-endian", false, false }, { "big-endian", true, false }, { "shared", false, true } };
        for (const auto& row : rows) {
            const Atom vertices = rig.call("createVertexBuffer", { w.num(3), w.num(1) });
            const Atom array = byteArray(w, bytes, !row.bigEndian);
            auto& buffer = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(array))->array()->buffer();
            std::unique_ptr<qorex::ByteArrayBuffer> sharer;
            if (row.shared) {
                w.set(array, "shareable", kTrueAtom);
                sharer = std::make_unique<qorex::ByteArrayBuffer>(&w.core, buffer);
                ASSERT_GT(buffer.storage()->refCount(), 1) << "the storage is shared";
            }
            EXPECT_EQ(rig.raised([&] { w.call(vertices, "uploadFromByteArray", { array, w.num(1), w.num(0), w.num(3) }); }), "")
                << row.what;
            auto* core = static_cast<render::GLVertexBuffer3D*>(
                static_cast<VertexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(vertices))->buffer());
            ASSERT_NE(core->streamSource().clientData, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(core->streamSource().clientData, core->streamSource().clientData + 12),
                      std::vector<uint8_t>(bytes.begin() + 1, bytes.end()))
                << row.what;
            float first = 0;
            std::memcpy(&first, core->streamSource().clientData, 4);
            EXPECT_EQ(first, 1.0f) << row.what;
        }

        const Atom indices = rig.call("createIndexBuffer", { w.num(3) });
        EXPECT_EQ(rig.raised([&] { w.call(indices, "uploadFromVector", { uintVector(w, { 65536 + 7, 0x12345, 3 }), w.num(0), w.num(3) }); }), "");
        EXPECT_EQ(rig.raised([&] { w.call(indices, "uploadFromByteArray", { byteArray(w, { 9, 0x34, 0x12 }, false), w.num(1), w.num(2), w.num(1) }); }), "");
        auto* core = static_cast<render::GLIndexBuffer3D*>(
            static_cast<IndexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(indices))->buffer());
        ASSERT_NE(core->clientData(), nullptr);
        EXPECT_EQ(std::vector<uint16_t>(core->clientData(), core->clientData() + 3), (std::vector<uint16_t> { 7, 0x2345, 0x1234 }));
        EXPECT_EQ(core->largestIndex(), 0x2345);
        w.call(rig.context, "dispose", { kFalseAtom });
    }, 32, true);
}

// A GL context the player may not use now (the application in the
// background) fails the core's clear although its state is valid: with
// error checking on that is Error 3710, with it off nothing.
TEST_F(Context3DDrawGl, AFailedCoreCallWithAValidStateRaises3710)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        GlDrawRig rig(w, host, false);
        ASSERT_TRUE(rig.ready);
        ASSERT_EQ(rig.raised([&] { rig.call("configureBackBuffer", { w.num(kSize), w.num(kSize), w.num(0), kTrueAtom }); }), "");
        host.applicationActivity.active = false;
        EXPECT_EQ(rig.raised([&] { rig.call("clear", {}); }), "");
        w.set(rig.context, "enableErrorChecking", kTrueAtom);
        EXPECT_EQ(rig.raised([&] { rig.call("clear", {}); }), "Error #3710");
        host.applicationActivity.active = true;
        EXPECT_EQ(rig.raised([&] { rig.call("clear", {}); }), "");
        w.call(rig.context, "dispose", { kFalseAtom });
    }, 32, true);
}

// The store word (blue, green, red, alpha from the low byte) at (x, y) of a
// script BitmapData.
uint32_t storeWord(Atom bitmapData, int x, int y)
{
    auto* object = static_cast<BitmapDataObject*>(qorex::atomPointer<qorex::OxmObject>(bitmapData));
    render::LockablePixelStore* store = object->bitmap()->store();
    uint32_t word = 0;
    std::memcpy(&word, store->getPixels() + size_t(y) * size_t(store->getRowBytes()) + size_t(x) * 4, 4);
    return word;
}

TEST_F(Context3DDrawGl, DrawToBitmapDataFillsTheCommonCornerAndRepairsItsAlpha)
{
    // Cleared to colour bytes (200, 10, 10) with alpha 0: read back with
    // alpha raised to 200.
    constexpr uint32_t kRepaired = 0xC8C80A0Au;
    constexpr uint32_t kFill = 0xFF00FF00u;
    const struct {
        int width, height;
    } sizes[] = { { 48, 40 }, { 16, 8 } };
    host.readsIntoStore = true;
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        DisplayWorld::run([&](DisplayWorld& w) {
            GlDrawRig rig(w, host, false);
            ASSERT_TRUE(rig.ready);
            auto* cls = static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D"));
            cls->setBitmaps(&BitmapDataFor3D::instance());
            const Atom bitmap = w.make("zolvo.display.BitmapData", { w.num(size.width), w.num(size.height), kTrueAtom, w.num(double(kFill)) });
            ASSERT_EQ(rig.raised([&] {
                rig.call("configureBackBuffer", { w.num(kSize), w.num(kSize), w.num(0), kTrueAtom });
                rig.call("clear", { w.num(200.0 / 255), w.num(10.0 / 255), w.num(10.0 / 255), w.num(0) });
                rig.core->countDrawCall();
                rig.call("drawToBitmapData", { bitmap });
            }), "");
            EXPECT_EQ(rig.core->drawCalls(), 0u) << "the budget is full again";
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const bool copied = x < kSize && y < kSize;
                    ASSERT_EQ(storeWord(bitmap, x, y), copied ? kRepaired : kFill) << x << ", " << y;
                }
            w.call(bitmap, "dispose");
            EXPECT_EQ(rig.raised([&] { rig.call("drawToBitmapData", { bitmap }); }), "ArgumentError #2015");
            EXPECT_EQ(rig.raised([&] { rig.call("drawToBitmapData", { kNullObjectAtom }); }), "TypeError #2007");
            w.call(rig.context, "dispose", { kFalseAtom });
            EXPECT_EQ(rig.raised([&] { rig.call("drawToBitmapData", { kNullObjectAtom }); }), "Error #3694")
                << "whatever the error checking";
            cls->setBitmaps(nullptr);
        }, 32, true);
    }
}

} // namespace
} // namespace coreplayer::test
