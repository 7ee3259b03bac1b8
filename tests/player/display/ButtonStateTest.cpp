// The button state machine over second-format button definitions whose
// condition records each queue one action byte naming their transition, so
// the action queue shows the transitions in the order they ran; sounds
// through a recording sink; frame labels of a TV3 sprite in button mode.

#include "player/display/hooks/ButtonSounds.h"
#include "player/display/list/DisplayList.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// Keeps the ids in the order of the calls. The id comes from the resolved character, so a sound
// number with no character behind it leaves no entry.
struct RecordingSounds final : ButtonSounds {
    void play(SObject*, SCharacter* sound, const uint8_t*, int32_t) override { played.push_back(sound->id); }
    std::vector<int32_t> played;
};

// A scene with a movie on its root timeline, into which tests place buttons built from raw bytes.
// A test moves the pointer with pointer(), then reads with ran() which transitions queued their
// byte.
struct ButtonScene : TreeFixture {
    explicit ButtonScene(int32_t version = 10) : TreeFixture({}, version, false)
    {
        player->displayTree().buttonSounds = &sounds;
        root()->setTimeline(&movie, false);
    }
    // The tree holds a plain pointer to a member of this class. Members are destroyed before the
    // base fixture, so the pointer is cleared first.
    ~ButtonScene() { player->displayTree().buttonSounds = nullptr; }

    // A tag-34 button at 'depth' whose condition record for transition t
    // queues the byte base + t; 'trackFlags' 1 makes a menu button.
    SObject* button(int32_t depth, uint8_t base, uint8_t trackFlags = 0, std::vector<uint8_t> sounds = {})
    {
        // Characters keep raw pointers into these buffers. Growth of the outer vector moves the
        // inner ones, which keep their heap storage, so the pointers stay valid. This reference
        // does not survive such growth, which is why it is not used after the sound bytes are
        // appended below.
        std::vector<uint8_t>& bytes = m_bytes.emplace_back();
        // The action offset, one hit-test record (no matrix terms, an empty
        // colour transform), the end of the records.
        bytes = { 0, 0, 0x0f, 1, 0, 1, 0, 0x00, 0x00, 0x00 };
        // The records start right after the 10 bytes above, so the offset's low byte becomes 10
        // and its high byte stays 0.
        bytes[0] = uint8_t(bytes.size());
        for (int t = 0; t < DisplayList::kButtonTransitions; ++t) {
            const bool last = t == DisplayList::kButtonTransitions - 1;
            const uint16_t conditions = uint16_t(1u << t);
            // Each record is five bytes: its size, the condition bits, both low byte first, and
            // one action byte. With base 20 and t = 1 that is 5, 0, 2, 0, 21. A size of 0 marks
            // the last record. The high condition byte is needed from t = 8, whose bit is 0x100.
            bytes.insert(bytes.end(), { uint8_t(last ? 0 : 5), 0, uint8_t(conditions), uint8_t(conditions >> 8), uint8_t(base + t) });
        }
        characters.push_back(std::make_unique<SCharacter>(&movie, uint16_t(100 + depth), kCharButton, 34));
        SCharacter* c = characters.back().get();
        c->data = bytes.data();
        c->dataLength = int32_t(bytes.size());
        c->button().trackFlags = trackFlags;
        if (!sounds.empty()) {
            m_bytes.push_back(std::move(sounds));
            c->button().sounds = m_bytes.back().data();
            c->button().soundsLength = int32_t(m_bytes.back().size());
        }
        // The dictionary holds a bare pointer; the characters list owns the object.
        movie.dictionary.push_back(c);
        return place(root(), c, depth, "button");
    }
    // The action bytes queued since the last call.
    std::vector<int32_t> ran()
    {
        ActionList& queue = registry.queues[TimelineRegistry::kActionQueue];
        std::vector<int32_t> out;
        for (size_t i = 0; i < queue.size(); ++i) {
            if (queue.at(i).actionData)
                out.push_back(queue.at(i).actionData[0]);
        }
        // Without the clear, the next call would report the same transitions again.
        queue.clear();
        return out;
    }
    // The last argument picks the tracking record: 1 is the pointer's, while the keyboard focus
    // test passes 2.
    int32_t pointer(SObject* node, bool down) { return list->updateButtonState(node, down, 1); }

    RecordingSounds sounds;

private:
    std::vector<std::vector<uint8_t>> m_bytes;
};

using Steps = std::vector<std::pair<int, bool>>;   // 0 none, 1 the button; pointer down

TEST(ButtonState, TransitionsOfPressDragAndRelease)
{
    struct Case {
        const char* name;
        Steps steps;
        std::vector<int32_t> transitions;
        int32_t finalState;
    };
    // Reading the first case: rolling over queues 0, pressing 2, dragging out 4, releasing outside
    // 6, and the button ends up in state 1. In the second, dragging back queues 5 and the release
    // over the button 3, so it ends in state 2, still rolled over.
    const Case cases[] = {
        { "press, drag out, release outside", { { 1, false }, { 1, true }, { 0, true }, { 0, false } }, { 0, 2, 4, 6 }, 1 },
        { "dragging back over before releasing", { { 1, false }, { 1, true }, { 0, true }, { 1, true }, { 1, false } },
          { 0, 2, 4, 5, 3 }, 2 },
        { "a press from outside does not reach an ordinary button", { { 1, true }, { 0, false } }, {}, 1 },
        { "roll over and out", { { 1, false }, { 1, false }, { 0, false } }, { 0, 1 }, 1 },
    };
    for (const Case& c : cases) {
        // A new scene for each case starts with an empty queue and no tracked button.
        ButtonScene t;
        SObject* b = t.button(1, 0);
        for (auto [which, down] : c.steps)
            t.pointer(which ? b : nullptr, down);
        EXPECT_EQ(t.ran(), c.transitions) << c.name;
        EXPECT_EQ(t.list->pointerButton().state, c.finalState) << c.name;
    }
}

TEST(ButtonState, AMenuButtonEnteredWithThePointerDownGoesStraightToOverDown)
{
    ButtonScene t;
    SObject* menu = t.button(1, 0, 0x1);
    // There is no roll-over or press before this: entering queues 7 alone, and leaving with the
    // pointer still down queues 8 where an ordinary button would queue 4.
    t.pointer(menu, true);
    EXPECT_EQ(t.list->pointerButton().state, 3);
    t.pointer(nullptr, true);
    EXPECT_EQ(t.ran(), (std::vector<int32_t> { 7, 8 }));
}

TEST(ButtonState, MovingStraightOntoAnotherButtonRollsOutAndOverInOneCall)
{
    ButtonScene t;
    SObject* a = t.button(1, 0);
    // The base of 20 tells the two buttons apart in one queue: 0 and 1 come from the first, 20 is
    // the second's roll-over.
    SObject* b = t.button(2, 20);
    t.pointer(a, false);
    EXPECT_EQ(t.pointer(b, false), 1);
    EXPECT_EQ(t.ran(), (std::vector<int32_t> { 0, 1, 20 }));
    EXPECT_EQ(t.list->pointerButton().trackedNode(), b);
}

TEST(ButtonState, ADisabledButtonShowsItsUpStateAndRunsNothing)
{
    ButtonScene t;
    SObject* b = t.button(1, 0);
    t.pointer(b, false);
    EXPECT_EQ(b->buttonState(), 2);
    // Reading the queue here also empties it, so the checks below see only what runs once the
    // button is disabled.
    EXPECT_EQ(t.ran(), std::vector<int32_t> { 0 });
    LegacyObject* clip = t.player->legacyHeap().makeObject();
    clip->setBooleanMemberByName("enabled", false);
    TreeFixture::timelineOf(b)->clipObject = clip;
    // The button falls back from state 2 to 1 without queueing a press or a roll-out.
    t.pointer(b, true);
    EXPECT_EQ(b->buttonState(), 1) << "the up state";
    EXPECT_TRUE(t.ran().empty());
    EXPECT_EQ(t.list->pointerButton().state, 1);
    EXPECT_EQ(t.pointer(b, false), 1) << "still answering to the pointer";
    EXPECT_TRUE(t.ran().empty());
    TreeFixture::timelineOf(b)->clipObject = nullptr;
}

TEST(ButtonState, SoundsOfTheTransitionsEntries)
{
    ButtonScene t;
    // The sound must be in the movie's dictionary to be found by its id; 99 is deliberately not
    // added.
    t.characters.push_back(std::make_unique<SCharacter>(&t.movie, uint16_t(7), kCharSound, 14));
    t.movie.dictionary.push_back(t.characters.back().get());
    // Roll out: sound 7; roll over: none; press: sound 7; release: 99, no such sound.
    SObject* b = t.button(1, 0, 0, { 7, 0, 0x00, 0, 0, 7, 0, 0x00, 99, 0, 0x00 });
    // The list's entries vary in length: a sound number takes two bytes and is followed by an
    // information byte only when it is not 0, which makes 3 + 2 + 3 + 3 = 11 bytes.
    for (auto [which, down] : Steps { { 1, false }, { 1, true }, { 0, true }, { 1, true }, { 1, false }, { 0, false } })
        t.pointer(which ? b : nullptr, down);
    EXPECT_EQ(t.ran(), (std::vector<int32_t> { 0, 2, 4, 5, 3, 1 }));
    // 0: none; 2: press; 4, 5: never; 3: 99 plays nothing; 1: roll out.
    EXPECT_EQ(t.sounds.played, (std::vector<int32_t> { 7, 7 }));
}

TEST(ButtonState, AButtonTrackedByBothRecordsRunsARollOverOnce)
{
    ButtonScene t;
    SObject* b = t.button(1, 0);
    // The keyboard focus rolls over first; the pointer's roll-over runs nothing more.
    t.list->updateButtonState(b, false, 2);
    // The pointer's own record still moves to state 2, although the roll-over is not queued a
    // second time.
    t.pointer(b, false);
    EXPECT_EQ(t.ran(), std::vector<int32_t> { 0 });
    EXPECT_EQ(t.list->pointerButton().state, 2);
    t.pointer(b, true);
    EXPECT_EQ(t.ran(), std::vector<int32_t> { 2 }) << "a press runs";
}

TEST(ButtonState, ASpriteInButtonModeGoesToItsFrameLabels)
{
    TreeFixture tv3({}, 10, true);
    SCharacter* c = tv3.character(kCharSprite);
    SObject* sprite = tv3.place(tv3.root(), c, 1, "sprite");
    tv3.hooks->attach(sprite).buttonModeSprite = true;
    TestTimeline* timeline = TreeFixture::timelineOf(sprite);
    // The state names resolve to frames 0, 4 and 9, distinct numbers, so the recorded seeks show
    // which label was used.
    timeline->labels = { { "_up", 0 }, { "_over", 4 }, { "_down", 9 } };
    for (auto [which, down] : Steps { { 1, false }, { 1, true }, { 0, true }, { 0, false } })
        tv3.list->updateButtonState(which ? sprite : nullptr, down, 1);
    EXPECT_EQ(timeline->seeks, (std::vector<int32_t> { 4, 9, 4, 0 })) << "over, down, over (drag out), up";
}

} // namespace
