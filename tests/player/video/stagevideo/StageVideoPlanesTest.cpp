// Stage-video planes of a window: how many there are, where their viewports
// land on the device, and the order they are offered to the context in.
#include "player/video/plane/VideoPlane.h"
#include "player/video/stagevideo/StageVideoPlanes.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer {
namespace {

// A display context that takes planes at positions below 'takes' and
// records every offer and detach.
struct RecordingTarget final : VideoPlaneTarget {
    int32_t max = 0;
    int32_t takes = 0;
    std::vector<std::pair<int32_t, VideoPlane*>> offers;
    std::vector<int32_t> detached;
    int32_t maxVideoPlanes() override { return max; }
    bool attachPlane(int32_t position, VideoPlane* plane) override
    {
        offers.push_back({ position, plane });
        return position < takes;
    }
    void detachPlane(int32_t position) override { detached.push_back(position); }
};

TEST(StageVideoPlanes, PlaneCount)
{
    RecordingTarget four;
    four.max = 4;
    RecordingTarget negative;
    negative.max = -3;
    struct Case {
        bool allowed;
        VideoPlaneTarget* context;
        bool disabled;
        int32_t version;
        int32_t want;
    };
    const Case cases[] = {
        { false, &four, false, 30, 0 },
        { true, &four, false, 10, 4 },
        { true, &four, true, 10, 1 },
        { true, &negative, false, 26, 1 },
        { true, &negative, false, 25, 0 },
        { true, nullptr, false, 10, 0 },
        { true, nullptr, true, 10, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(stageVideoPlaneCount(c.allowed, c.context, c.disabled, c.version), c.want)
            << c.allowed << " " << c.disabled << " " << c.version;
}

TEST(StageVideoPlanes, ViewportMapping)
{
    MatrixD device;   // twips to device sub-samples at one sub-sample a twip, shifted
    device.tx = 7;
    device.ty = -3;
    const double plain[4] = { 10, 20, 330.4, 260.6 };
    EXPECT_EQ(mapStageVideoViewport(plain, true, device), (render::SRECT { 207, 6615, 397, 5209 }));
    const double zeroWidth[4] = { 10, 20, 10, 260 };
    EXPECT_EQ(mapStageVideoViewport(zeroWidth, true, device), (render::SRECT { 0, 0, 0, 0 }));
    EXPECT_EQ(mapStageVideoViewport(plain, false, device), (render::SRECT { 0, 0, 0, 0 }));

    MatrixD turned { 0, 1, -1, 0, 0, 0 };   // a quarter turn: the bounding box of the corners
    const double box[4] = { 1, 2, 4, 3 };
    EXPECT_EQ(mapStageVideoViewport(box, true, turned), (render::SRECT { -60, -40, 20, 80 }));

    MatrixD::Rect empty { MatrixD::kEmpty, 0, 5, 5 };
    MatrixD::Rect out = turned.transformRect(empty);
    EXPECT_EQ(out.xmin, MatrixD::kEmpty);
    EXPECT_EQ(out.ymax, MatrixD::kEmpty);
}

struct ThreeVideos {
    VideoPlane planes[3];
    std::vector<StageVideoEntry> entries { 3 };
    ThreeVideos(int32_t d0, int32_t d1, int32_t d2)
    {
        const int32_t depths[3] = { d0, d1, d2 };
        for (int i = 0; i < 3; ++i) {
            entries[i].depth = depths[i];
            entries[i].plane = &planes[i];
            entries[i].viewport[2] = 320;
            entries[i].viewport[3] = 240;
        }
    }
};

TEST(StageVideoPlanes, PlanesAttachInDepthOrderAndEqualDepthsKeepListOrder)
{
    ThreeVideos v(3, 1, 2);
    RecordingTarget context;
    context.takes = 3;
    StageVideoPlanes planes;
    planes.update(v.entries, &context, false, MatrixD {});
    ASSERT_EQ(context.offers.size(), 3u);
    EXPECT_EQ(context.offers[0], std::make_pair(0, &v.planes[1]));
    EXPECT_EQ(context.offers[1], std::make_pair(1, &v.planes[2]));
    EXPECT_EQ(context.offers[2], std::make_pair(2, &v.planes[0]));
    EXPECT_EQ(v.planes[0].zOrder(), 2);
    EXPECT_EQ(planes.compositedPlane(), nullptr);
    EXPECT_EQ(planes.attachedCount(), 3);
    for (const VideoPlane& p : v.planes) {
        EXPECT_EQ(p.geometryUpdates(), 1);
        EXPECT_EQ(p.destination(), (render::SRECT { 0, 6400, 0, 4800 }));
        EXPECT_EQ(p.viewport(), (render::SRECT { 0, 320, 0, 240 }));
    }

    ThreeVideos same(5, 5, 1);
    RecordingTarget second;
    second.takes = 3;
    StageVideoPlanes ordered;
    ordered.update(same.entries, &second, false, MatrixD {});
    EXPECT_EQ(second.offers[1].second, &same.planes[0]);
    EXPECT_EQ(second.offers[2].second, &same.planes[1]);
}

TEST(StageVideoPlanes, TheFirstPlaneIsCompositedWhenTheContextDoesNotTakeIt)
{
    ThreeVideos v(3, 1, 2);
    RecordingTarget refusing;
    StageVideoPlanes planes;
    planes.update(v.entries, &refusing, false, MatrixD {});
    EXPECT_EQ(refusing.offers.size(), 3u);
    EXPECT_EQ(planes.compositedPlane(), &v.planes[1]);

    RecordingTarget untouched;
    untouched.takes = 3;
    StageVideoPlanes disabled;
    disabled.update(v.entries, &untouched, true, MatrixD {});
    EXPECT_TRUE(untouched.offers.empty()) << "disabled hardware planes are never offered";
    EXPECT_EQ(disabled.compositedPlane(), &v.planes[1]);

    v.entries.resize(1);
    disabled.update(v.entries, &untouched, true, MatrixD {});
    EXPECT_EQ(untouched.detached, (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ(disabled.attachedCount(), 1);
    EXPECT_EQ(disabled.compositedPlane(), &v.planes[0]);
    disabled.clear(&untouched);
    EXPECT_EQ(disabled.compositedPlane(), nullptr);
    EXPECT_EQ(disabled.attachedCount(), 0);
}

// A plane that hands its pictures to another offers that one in its place.
struct ForwardingPlane final : VideoPlane {
    VideoPlane output;
    const VideoPlane* contextPlane() const override { return &output; }
};

TEST(StageVideoPlanes, APlaneOfferedInAnothersPlaceIsTakenAndForgottenWithIt)
{
    ThreeVideos v(1, 2, 3);
    ForwardingPlane forwarding;
    v.entries[1].plane = &forwarding;
    RecordingTarget context;
    context.takes = 3;
    StageVideoPlanes planes;
    planes.update(v.entries, &context, false, MatrixD {});
    ASSERT_EQ(context.offers.size(), 3u);
    EXPECT_EQ(context.offers[1], std::make_pair(1, &forwarding.output));
    EXPECT_EQ(planes.takenPlanes(), (std::vector<VideoPlane*> { &v.planes[0], &forwarding.output, &v.planes[2] }));
    // The forwarding plane's own placement still comes from the list.
    EXPECT_EQ(forwarding.zOrder(), 1);
    EXPECT_EQ(forwarding.geometryUpdates(), 1);

    // The context lets go of the plane at once, not at the next update
    // (the plane goes after this).
    ASSERT_TRUE(context.detached.empty());
    planes.forget(&forwarding, &context);
    EXPECT_EQ(planes.takenPlanes(), (std::vector<VideoPlane*> { &v.planes[0], nullptr, &v.planes[2] }));
    EXPECT_EQ(context.detached, std::vector<int32_t> { 1 });
    // A plane taken as itself goes the same way.
    planes.forget(&v.planes[2], &context);
    EXPECT_EQ(context.detached, (std::vector<int32_t> { 1, 2 }));

    // Refused at position 0, the forwarding plane itself is composited;
    // forgetting it detaches nothing.
    std::swap(v.entries[0].depth, v.entries[1].depth);
    RecordingTarget refusing;
    StageVideoPlanes composited;
    composited.update(v.entries, &refusing, false, MatrixD {});
    EXPECT_EQ(refusing.offers[0], std::make_pair(0, &forwarding.output));
    EXPECT_EQ(composited.compositedPlane(), &forwarding);
    composited.forget(&forwarding, &refusing);
    EXPECT_EQ(composited.compositedPlane(), nullptr);
    EXPECT_TRUE(refusing.detached.empty());
}

} // namespace
} // namespace coreplayer
