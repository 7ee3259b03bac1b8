// The render registrations of a display list's event lists, on a collector
// that collects at every allocation.

#include "player/display/list/DisplayEventLists.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace coreplayer::test {
namespace {

TEST(DisplayEventLists, RenderRegistrationsSurviveCollectionsFromTheListsBirth)
{
    KKgc::GCConfig greedy;
    greedy.mode = KKgc::GCConfig::kModeGreedy;
    KKgc::test::TestCollector gc(greedy);
    // On the malloc heap, as a display list keeps them: reached only through their root.
    auto lists = std::make_unique<DisplayEventLists>(gc.get());
    KKgc::test::Node* dispatcher = KKgc::test::newNode(gc.get(), 1);
    KKgc::test::Node* context = KKgc::test::newNode(gc.get(), 2);
    KKgc::test::Node* other = KKgc::test::newNode(gc.get(), 3);
    lists->registerRender(dispatcher, context, true);
    lists->registerRender(dispatcher, context, true);
    lists->registerRender(other, context, false);
    gc->collect();
    EXPECT_EQ(lists->renderRegistrations(), 2u);
    EXPECT_EQ(lists->renderUses(dispatcher, context), 2);
    EXPECT_EQ(lists->renderUses(other, context), 1);
    lists->releaseRender(dispatcher, context, true);
    EXPECT_EQ(lists->renderUses(dispatcher, context), 1);
    lists->releaseRender(other, context, false);
    EXPECT_EQ(lists->renderUses(other, context), 0);
    EXPECT_EQ(lists->renderRegistrations(), 1u);
}

} // namespace
} // namespace coreplayer::test
