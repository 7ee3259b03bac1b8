// The player's menu state as a debugger hears it, and the window and
// quality controls (messages 0 to 4) it sends, over 127.0.0.1.

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/PlayerDebugger.h"

#include "tests/services/debugger/ConnectedPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using testing::Debugger;
using testing::Host;

// Checks menuStateOf on plain facts, with no connection. The expected values fix the bits: in the
// state, quality 0, 1 and 2 give 0x10, 0x20 and 0x40, playing adds 0x80 and looping 0x100, so the
// busy high-quality row is 0x40 + 0x80 + 0x100 = 0x1C0.
TEST(MenuState, TheItemsAndStateFollowTheMovieWindowAndRootTimeline)
{
    struct Case {
        const char* what;
        // Filled by position in the order listed above the table, so reordering the fields of
        // MenuFacts would silently change what the rows mean wherever the types still convert.
        MenuFacts facts;
        // One ended frame gives 0x107F. Not having ended adds 0x400 (0x147F), and showing the
        // whole stage takes away 0x2 (0x107D).
        uint32_t items;
        // The scale bits are 0x8 for the whole stage and 0x4 for no scale. With both facts present
        // 0x4 wins, hence 0x44 and not 0x4C, and the scale modes 3 and 0x13 give the same bit.
        uint32_t state;
    };
    // ready, zoom, scale mode, quality, frames, current frame, ended, playing, loops
    const Case cases[] = {
        { "no movie ready: nothing", { false, 0, 0, 2, 8, 3, false, true, true }, 0, 0 },
        { "one ended frame, low quality", { true, 0, 0, 0, 1, 0, true, false, false }, 0x107F, 0x10 },
        { "medium, not ended", { true, 0, 0, 1, 1, 0, false, false, false }, 0x147F, 0x20 },
        { "high, several frames, playing and looping past the first", { true, 0, 0, 2, 8, 3, false, true, true }, 0x1FFF, 0x1C0 },
        { "the whole stage shown", { true, 0x7FFFFFF, 0, 2, 1, 0, true, false, false }, 0x107D, 0x48 },
        { "the whole stage at no scale", { true, 0x7FFFFFF, 0x13, 2, 1, 0, true, false, false }, 0x107D, 0x44 },
        { "no scale alone", { true, 0, 3, 2, 1, 0, true, false, false }, 0x107F, 0x44 },
        { "another quality mode sets no quality bit", { true, 0, 0, 3, 1, 0, true, false, false }, 0x107F, 0 },
    };
    for (const Case& c : cases) {
        const MenuState menu = menuStateOf(c.facts);
        // The case's text is the sole hint to the failing row, since the loop sets no trace.
        EXPECT_EQ(menu.items, c.items) << c.what;
        EXPECT_EQ(menu.state, c.state) << c.what;
    }
}

using Connected = testing::ConnectedPlayer;

// The changed properties: "<index>=<text>" each.
std::vector<std::string> propertyReports(const std::vector<Message>& sent, uint32_t focus)
{
    std::vector<std::string> reports;
    for (const Message& m : sent) {
        // These have to be EXPECT and not ASSERT: a fatal assertion returns without a value, which
        // does not compile in a function that returns a vector. A message with too few fields
        // makes at() throw, and that fails the test too.
        EXPECT_EQ(m.type, 1u);
        EXPECT_EQ(m.fields.at(0).number, focus);
        reports.push_back(std::to_string(m.fields.at(1).number) + "=" + m.fields.at(2).text);
    }
    return reports;
}

// Adds nothing to the base class; it is there to supply ensureClipObject, since a focus must be a
// clip's object and a plain heap object is refused.
struct Timeline final : legacy::ScriptTimeline { };

// Message 14 picks the focus clip by the id that legacyReports() gave its object, and the values
// then reported become the baseline that reportProperties() compares with.
TEST(FocusObject, TheFocusClipsPropertiesAreReportedWhenTheyChange)
{
    Connected t;
    Timeline timeline;
    legacy::ScriptObject* clip = timeline.ensureClipObject(t.heap);
    legacy::ScriptObject* plain = t.heap.makeObject();
    const uint32_t id = t.player->legacyReports()->idOf(clip);
    t.host.properties = { { 0, t.heap.number(12.5) }, { 7, legacy::ScriptAtom::boolean(true) }, { 13, t.heap.string("root") },
                          { 14, legacy::ScriptAtom() } };
    // Every readable property goes out (undefined counts as unchanged).
    EXPECT_EQ(propertyReports(t.exchange(14, { Field::of(id) }), id), (std::vector<std::string> { "0=12.5", "7=true", "13=root" }));
    // Nothing changed: nothing; one changed: that one.
    t.player->reportProperties();
    t.host.properties[7] = legacy::ScriptAtom::boolean(false);
    t.player->reportProperties();
    t.player->reportProperties();
    t.player->sendTrace("mark");
    // Three reports were asked for and one property changed, so a single 1 may come before the
    // trace. The trace (type 5) gives the reading a definite end, which is how the two silent
    // calls are shown to have sent nothing.
    EXPECT_EQ(t.debugger.typesUntil(5), (std::vector<uint32_t> { 1, 5 }));
    // 14 again forgets the values: all of them again.
    EXPECT_EQ(propertyReports(t.exchange(14, { Field::of(id) }), id), (std::vector<std::string> { "0=12.5", "7=false", "13=root" }));
    // A plain object, an id never handed out, and none are no focus clip.
    for (const uint64_t other : { uint64_t(t.player->legacyReports()->idOf(plain)), uint64_t(id) + 8, uint64_t(0) })
        EXPECT_TRUE(t.exchange(14, { Field::of(other) }).empty()) << other;
}

// Message 12 carries a type name and a text, and the value made from them is written to the focus
// clip. Type names match in any case, "TRUE" is true while "yes" is false, and a number that can't
// be read becomes NaN.
TEST(FocusObject, APropertyWriteTakesTheTypedValueAndReportsTheChange)
{
    struct Case {
        const char* type;
        const char* text;
        const char* reported;   // its text afterwards ("-": no report)
    };
    // The last row writes the 12.5 that is already there: the host still gets the write, but no
    // report follows. Undefined is reported here because it replaces a number that was sent
    // before.
    const Case cases[] = {
        { "number", "xyz", "NaN" }, { "Number", "-Infinity", "-Infinity" }, { "number", "2.5", "2.5" },
        { "Boolean", "TRUE", "true" }, { "boolean", "yes", "false" }, { "string", "7", "7" },
        { "null", "", "null" }, { "undefined", "", "undefined" }, { "number", "12.5", "-" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        // A new connection and host for each row, so the count of writes starts at zero and no
        // value reported for an earlier row serves as the baseline.
        Connected t;
        Timeline timeline;
        legacy::ScriptObject* clip = timeline.ensureClipObject(t.heap);
        const uint32_t id = t.player->legacyReports()->idOf(clip);
        t.host.properties = { { 0, t.heap.number(12.5) } };
        // Has to come before the write: it makes the clip the focus, without which message 12 is
        // dropped, and it sends 12.5 as the value to compare with. Its own report is not looked
        // at.
        t.exchange(14, { Field::of(id) });
        const std::vector<Message> sent = t.exchange(12, { Field::of(0), Field::of(0), Field::ofText(c.type), Field::ofText(c.text) });
        ASSERT_EQ(t.host.propertyWrites.size(), 1u);
        EXPECT_EQ(t.host.propertyWrites[0].first, 0);
        // Compared as a std::string because == on two char pointers would compare addresses, not
        // text.
        if (std::string(c.reported) == "-") {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(propertyReports(sent, id), (std::vector<std::string> { std::string("0=") + c.reported }));
        }
    }
    // No focus clip: nothing is written.
    Connected t;
    t.exchange(12, { Field::of(0), Field::of(0), Field::ofText("number"), Field::ofText("1") });
    EXPECT_TRUE(t.host.propertyWrites.empty());
}

// sendMenuState() compares with the state last sent on this connection, so callers may call it as
// often as they like.
TEST(MenuState, AStateIsSentOnlyWhenItChanges)
{
    Connected t;
    // Nothing ready: the same as the state a connection starts from.
    t.player->sendMenuState();
    EXPECT_TRUE(t.sentUntilMark().empty());
    // One ended frame at high quality: items 0x107F and state 0x40. Two calls follow and one
    // message is expected.
    t.host.facts = { true, 0, 0, 2, 1, 0, true, false, false };
    t.player->sendMenuState();
    t.player->sendMenuState();
    std::vector<Message> sent = t.sentUntilMark();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 0u);
    EXPECT_EQ(sent[0].fields.at(0).number, 0x107Fu);
    EXPECT_EQ(sent[0].fields.at(1).number, 0x40u);
    t.host.facts.playing = true;
    t.player->sendMenuState();
    sent = t.sentUntilMark();
    ASSERT_EQ(sent.size(), 1u);
    // Playing adds 0x80 to the 0x40 of high quality.
    EXPECT_EQ(sent[0].fields.at(1).number, 0xC0u);
}

// The state handed over before there is a connection must not suppress the first one sent after
// it, or the debugger would start with a stale menu.
TEST(MenuState, AStateChangedWhileDisconnectedIsRememberedNotSent)
{
    Debugger debugger;
    Host host;
    host.settings.localhost = false;
    host.settings.machine = "127.0.0.1";
    PlayerDebugger player(host, std::make_shared<coreplayer::PlayerDebuggerAgent>(), true, debugger.port(), "127.0.0.1");
    host.facts = { true, 0, 0, 2, 1, 0, true, false, false };
    // Not connected: nothing can go out, and nothing breaks.
    player.sendMenuState();
    EXPECT_FALSE(player.isConnected());
    // A connection starts over: the same state goes out once.
    player.allowHostConnect();
    player.setPassword("pw");
    ASSERT_TRUE(debugger.accept());
    // Reads the greeting up to its last message, 15, so that the final check sees just what the
    // menu calls and the trace sent.
    ASSERT_EQ(debugger.typesUntil(15).back(), 15u);
    player.sendMenuState();
    player.sendMenuState();
    player.sendTrace("mark");
    EXPECT_EQ(debugger.typesUntil(5), (std::vector<uint32_t> { 0, 5 }));
}

// Messages 0 to 3 map in order to zoom in, zoom out, zoom to 100 and home; message 4 hands its
// text to the host as the quality.
TEST(PlayerControl, ZoomAndQualityMessagesReachTheHost)
{
    Connected t;
    t.debugger.send(0, {});
    t.debugger.send(1, {});
    t.debugger.send(2, {});
    t.debugger.send(3, {});
    t.debugger.send(4, { Field::ofText("LOW") });
    // The last message goes through exchange, and TCP keeps the order, so once this one has been
    // handled the five before it have been too. Having no field, it also shows that such a 4 still
    // reaches the host.
    t.exchange(4, {});
    EXPECT_EQ(t.host.views, (std::vector<ViewControl> { ViewControl::ZoomIn, ViewControl::ZoomOut, ViewControl::Zoom100, ViewControl::Home }));
    EXPECT_EQ(t.host.qualities, (std::vector<std::string> { "LOW", "" }));
}

} // namespace
} // namespace services::debugger
