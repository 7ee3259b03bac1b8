#pragma once
// A GL back end's 3D context on the test's current GL ES context, detected
// on the driver through a test plane; it goes before the GL context does.

#include "render/3d/gl/GLRenderContext3D.h"
#include "render/bitmaps/core/FloatTriple.h"
#include "tests/render/3d/gl/LiveGlTest.h"
#include "tests/render/3d/gl/TestStage3DHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace render::test {

class LiveContext3DTest : public LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        if (HasFatalFailure())
            return;
        context = std::make_unique<GLRenderContext3D>(host, -1);
        ASSERT_TRUE(context->initialize());
    }
    void TearDown() override { context.reset(); }

    // The back buffer's scale of a device without best resolution.
    static FloatTriple unitScale()
    {
        FloatTriple scale;
        scale.set(1, 1);
        return scale;
    }

    TestStage3DHost host;
    std::unique_ptr<GLRenderContext3D> context;
};

} // namespace render::test
