// Button definition bytes in either record format, read by content of a
// version before and after records gained effects: placing the button and
// stepping it through its states places and removes what each state shows,
// and its bounds over every state read the records again, never reading
// past the bytes or crashing. The first byte picks the
// format, the version and the order of the states.

#include "tests/player/display/DisplayTreeTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace coreplayer;

namespace {

// A fixture and two movies with shapes and a sprite (ids 1 to 4 in the
// first, 5 to 8 in the second); made again after an input aborted the
// content.
struct World {
    World()
        : older(7, false)
        , newer(8, false)
        , fixture(std::make_unique<test::TreeFixture>())
    {
        for (test::TestTimeline* movie : { &older, &newer }) {
            for (int32_t kind : { kCharShape, kCharShape, kCharSprite, kCharShape })
                fixture->character(kind, movie);
        }
    }
    test::TestTimeline older;
    test::TestTimeline newer;
    std::unique_ptr<test::TreeFixture> fixture;
};

World* g_world;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (!g_world || g_world->fixture->player->contentAborted()) {
        delete g_world;
        g_world = new World;
    }
    test::TreeFixture& t = *g_world->fixture;
    const uint8_t mode = data[0];
    test::TestTimeline& movie = mode & 1 ? g_world->newer : g_world->older;
    // An exact-size copy, so reading past the end is caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    SCharacter button(&movie, 900, kCharButton, mode & 2 ? 34 : 7);
    button.data = bytes.data();
    button.dataLength = int32_t(bytes.size());
    if (mode & 4) {
        button.button().colorTransform = bytes.data();
        button.button().colorTransformLength = int32_t(bytes.size());
    }
    SObject* node = t.place(t.root(), &button, 1);
    if (node) {
        for (int32_t i = 0; i < 6; ++i)
            DisplayList::setButtonState(t.player, node, ((mode >> 3) + i) % 5, (mode & 0x80) != 0);
        // The bounds of every state read the same records again.
        if (node->character() == &button)
            (void)node->getGlobalBounds((mode & 0x40) != 0);
    }
    DisplayList::removeObject(t.player, t.root(), 1);
    return 0;
}
