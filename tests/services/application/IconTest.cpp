// The application icons as script code sees them: what a peer-less icon
// answers (all this device has), and what reaches a peer a host attaches
// (a recording test peer): bitmap lists, their checks, sizes, tooltips,
// menus and the dock's bounce.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/BitmapIds.h"
#include "scriptblocks/player/ids/DockIconIds.h"
#include "scriptblocks/player/ids/NativeMenuIds.h"
#include "scriptblocks/player/ids/NativeWindowIconIds.h"
#include "scriptblocks/player/ids/NotificationTypeIds.h"
#include "scriptblocks/player/ids/SystemTrayIconIds.h"
#include "services/application/IconObjects.h"
#include "player/menus/MenuPeers.h"
#include "player/menus/NativeMenuObjects.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;
using Kind = qorex::tvxrun::Outcome::Kind;

// Exercises the icon classes first through one-line script expressions, then through an assembled
// program whose late-bound get, set and call methods act on icons made in a bound player. IconRun
// holds that player and a PeerLog, and withPeer attaches a recording peer which writes to the log.
// A test writes a property as script would, then compares the log with what script reads back. The
// program has to be loaded inside bound.enter before an icon is made or touched, because make, get
// and set are methods of that program.
TEST(Icons, PeerlessAnswers)
{
    // InteractiveIcon itself raises for the three getters read here, while the tray and dock icons
    // answer 0 and an empty Array. The window icon differs again: its bitmaps are null until an
    // Array is set. bounce(null) passes quietly here, but raises once a peer is attached.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.desktop.InteractiveIcon().width", Kind::Raised, "IllegalOperationError #2071"},
        {"new zolvo.desktop.InteractiveIcon().height", Kind::Raised, "IllegalOperationError #2071"},
        {"new zolvo.desktop.InteractiveIcon().bitmaps", Kind::Raised, "IllegalOperationError #2071"},
        {"new zolvo.desktop.SystemTrayIcon().width", Kind::Returned, "0"},
        {"new zolvo.desktop.SystemTrayIcon().bitmaps.length", Kind::Returned, "0"},
        {"new zolvo.desktop.SystemTrayIcon().tooltip", Kind::Returned, "null"},
        {"new zolvo.desktop.SystemTrayIcon().menu", Kind::Returned, "null"},
        {"new zolvo.desktop.DockIcon().height", Kind::Returned, "0"},
        {"new zolvo.desktop.DockIcon().bitmaps.length", Kind::Returned, "0"},
        {"new zolvo.desktop.DockIcon().bounce(null)", Kind::Returned, "undefined"},
        {"new zolvo.desktop.DockIcon().bounce()", Kind::Returned, "undefined"},
        {"new zolvo.desktop.NativeWindowIcon().bitmaps", Kind::Returned, "null"},
        {"new zolvo.desktop.NativeWindowIcon().width", Kind::Returned, "0"},
        {"zolvo.desktop.SystemTrayIcon.MAX_TIP_LENGTH", Kind::Returned, "63"},
        {"zolvo.desktop.NotificationType.CRITICAL", Kind::Returned, "critical"},
        {"zolvo.desktop.NotificationType.INFORMATIONAL", Kind::Returned, "informational"},
    });
}

// make(C) constructs a C; get, set and call1 reach a member by name.
const std::string kProgram = R"(
.method make
    .param *
.method get
    .param *
    .param *
.method set
    .param *
    .param *
    .param *
)" + lateCallMethod(1) + lateCallMethod(0) + R"(.method init
.body make max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    construct 0
    returnvalue
)" + lateGetBody() + lateSetBody("set") + lateCallBody(1) + lateCallBody(0) + std::string(kPlainScriptInit)
    + R"(    .trait method "make" make
    .trait method "get" get
    .trait method "set" set
    .trait method "call1" call1
    .trait method "call0" call0
)";

// What the test peers were handed.
struct PeerLog {
    // One entry for each non-null list handed over, an empty one included. The references on the
    // bitmaps belong to the peer's m_kept and not to this log, so an older entry is good for its
    // size rather than for its pointers.
    std::vector<IconBitmapList> lists;
    // Counts null lists, which are kept apart from an empty list: that one lands in lists with
    // size 0.
    int drops = 0;
    // A null tooltip is recorded as "(null)", which keeps it distinct from an empty string.
    std::vector<std::string> tooltips;
    // A null entry records that the menu was taken away.
    std::vector<MenuPeer*> menus;
    std::vector<bool> bounces;
};

// Keeps a reference of each bitmap it is given; hands them back on request.
template<class Base>
class RecordingPeer : public Base {
public:
    // The log is held by reference and must be alive whenever a setter of the peer runs.
    explicit RecordingPeer(PeerLog& log) : m_log(log) { }
    // Keeping an empty list adds no reference and releases those still held.
    ~RecordingPeer() override { keep({}); }
    // A null list counts as a drop and leaves m_kept as it was; an empty list is logged and
    // replaces m_kept with nothing.
    void setBitmaps(const IconBitmapList* list) override
    {
        if (!list) {
            ++m_log.drops;
            return;
        }
        m_log.lists.push_back(*list);
        keep(*list);
    }
    // Returns a copy of the list without adding references for the caller; the peer's own
    // references keep the bitmaps alive.
    IconBitmapList bitmaps() override { return m_kept; }
    // Height and width differ (32 and 16) so that a getter asking for the wrong one shows up in
    // the test.
    int32_t height() override { return 32; }
    int32_t width() override { return 16; }

protected:
    PeerLog& m_log;

private:
    void keep(const IconBitmapList& list)
    {
        // The new references are taken before the old ones are released, since a bitmap may be in
        // both lists. With {A} kept and {A, B} coming, A goes up and then down again; the other
        // order could free A in between.
        for (BitmapDataImpl* b : list)
            b->addRef(nullptr);
        for (BitmapDataImpl* b : m_kept)
            b->release(nullptr);
        m_kept = list;
    }
    // Holds one reference per element between calls of keep(), so a bitmap listed twice is held
    // twice.
    IconBitmapList m_kept;
};

// Adds the tray's two own calls to the recording: tooltip and menu.
class TrayPeer final : public RecordingPeer<TrayIconPeer> {
public:
    using RecordingPeer::RecordingPeer;
    // The temporary UTF-8 copy lives until the end of the whole expression, so push_back has made
    // its own std::string before the buffer goes.
    void setTooltip(String* tooltip) override { m_log.tooltips.push_back(tooltip ? StringUtf8Copy(tooltip).data() : "(null)"); }
    void setMenu(MenuPeer* menu) override { m_log.menus.push_back(menu); }
};

// The dock's peer is handed a bool for a bounce: the icon has already turned the script's priority
// string into critical or not.
class DockPeer final : public RecordingPeer<DockIconPeer> {
public:
    using RecordingPeer::RecordingPeer;
    void setMenu(MenuPeer* menu) override { m_log.menus.push_back(menu); }
    void bounce(bool critical) override { m_log.bounces.push_back(critical); }
};

using WindowPeer = RecordingPeer<WindowIconPeer>;

// Wraps the loaded program in C++ helpers. Values pass as Atoms made by this run's core, so they
// must not be carried over to another run.
class IconRun {
public:
    explicit IconRun(PlayerFixture& fixture) : bound(fixture) { }
    // ASSERT_TRUE returns from load() alone, so after a failed load the calling test still goes on
    // to its next line.
    void load() { ASSERT_TRUE(bound.load(kProgram, true)); }
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    ClassClosure* cls(uint32_t id) { return bound.toplevel()->playerClass(id); }
    // The result is taken as an object without a check, so id must name a class that script can
    // construct without arguments.
    OxmObject* make(uint32_t id) { return atomPointer<OxmObject>(bound.call("make", {cls(id)->atom()})); }
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    void set(Atom object, const char* name, Atom value) { bound.call("set", {object, text(name), value}); }
    // Like set(), but hands the error back as a Thrown, for writes where the test wants to see
    // whether and what the setter raised.
    Thrown setRaising(Atom object, const char* name, Atom value)
    {
        return bound.callRaising("set", {object, text(name), value});
    }
    // Passes exactly one argument through call1. A bounce without arguments has to go through
    // call0 instead, as null and a missing argument are answered differently.
    Thrown bounce(Atom icon, Atom priority) { return bound.callRaising("call1", {icon, text("bounce"), priority}); }
    BitmapDataObject* bitmapData()
    {
        ClassClosure* c = cls(classes::BitmapData::id);
        // Slot 0 is the receiver and is not counted: three atoms, but an argument count of 2, for
        // a bitmap 2 by 2 pixels in size.
        Atom argv[3] = {c->atom(), bound.core()->intToAtom(2), bound.core()->intToAtom(2)};
        return BitmapDataObject::cast(atomPointer<OxmObject>(c->construct(2, argv)));
    }
    // A display object around data, to show that the bitmaps setter takes a Bitmap where a
    // BitmapData would do.
    OxmObject* bitmapShowing(BitmapDataObject* data)
    {
        ClassClosure* c = cls(classes::Bitmap::id);
        Atom argv[2] = {c->atom(), data->atom()};
        return atomPointer<OxmObject>(c->construct(1, argv));
    }
    // An empty vector may give a null data pointer; the count of 0 goes with it.
    OxmObject* array(std::vector<Atom> values) { return bound.toplevel()->newArray(values.data(), uint32_t(values.size())); }
    // The atom must hold an object, so this does not suit a window icon's bitmaps before they are
    // set: those are null.
    uint32_t lengthOf(Atom array) { return atomPointer<OxmObject>(array)->getLengthProperty(); }
    // A new icon of player class 'id' with a recording peer attached.
    template<class Object, class Peer>
    Object* withPeer(uint32_t id)
    {
        // The cast is unchecked: Object has to be the native class behind id.
        auto* icon = static_cast<Object*>(make(id));
        // The icon owns the peer from here on, while the peer's log stays a member of this run.
        icon->attachPeer(std::make_unique<Peer>(log));
        return icon;
    }

    BoundPlayer bound;
    // Declared after bound and so destroyed before it. A peer that lives until the player's
    // teardown must not touch the log in its destructor, and RecordingPeer's touches m_kept alone.
    PeerLog log;
};

// Writes to icons with no peer attached. Bitmaps and menus are accepted and forgotten, the tooltip
// is stored in the icon itself, and a window icon holds on to its Array.
TEST(Icons, APeerlessTrayIconKeepsOnlyItsTooltip)
{
    PlayerFixture fixture;
    IconRun run(fixture);
    run.bound.enter([&] {
        run.load();
        Atom tray = run.make(classes::SystemTrayIcon::id)->atom();
        run.set(tray, "bitmaps", run.array({run.bitmapData()->atom()})->atom());
        // The list written above held a valid BitmapData, so the length of 0 comes from the
        // missing peer and not from a refused element.
        EXPECT_EQ(run.lengthOf(run.get(tray, "bitmaps")), 0u);
        EXPECT_NE(run.get(tray, "bitmaps"), run.get(tray, "bitmaps")) << "a new Array per read";
        EXPECT_FALSE(run.setRaising(tray, "bitmaps", kNullObjectAtom).raised) << "no peer, no check";

        // 100 characters are more than MAX_TIP_LENGTH (63), yet the text reads back whole: the
        // setter does not cut it.
        const std::string longTip(100, 't');
        run.set(tray, "tooltip", run.text(longTip.c_str()));
        EXPECT_EQ(StringUtf8Copy(run.bound.core()->atomToString(run.get(tray, "tooltip"))).data(), longTip);

        run.set(tray, "menu", run.make(classes::NativeMenu::id)->atom());
        EXPECT_EQ(run.get(tray, "menu"), kNullObjectAtom);

        Atom dock = run.make(classes::DockIcon::id)->atom();
        run.set(dock, "menu", run.make(classes::NativeMenu::id)->atom());
        EXPECT_EQ(run.get(dock, "menu"), kNullObjectAtom);
        // The same call raises kNullParameter once a dock peer is attached.
        EXPECT_FALSE(run.bounce(dock, kNullObjectAtom).raised);

        Atom window = run.make(classes::NativeWindowIcon::id)->atom();
        // A String is no bitmap, but the window icon does not look at the elements. Comparing the
        // atoms shows that the very same Array comes back.
        OxmObject* bitmaps = run.array({run.text("not checked")});
        run.set(window, "bitmaps", bitmaps->atom());
        EXPECT_EQ(run.get(window, "bitmaps"), bitmaps->atom());
    });
}

// What setting a tray or dock icon's bitmaps raises, and whether the peer
// got a list.
struct BitmapsCase {
    const char* name;
    // Compared with thrown.id directly, so 0 stands for no error.
    int32_t raised;
    size_t handed;   // list length, or kNone
};
// A value no real list can have as its length. 0 would not do, because an empty Array does reach
// the peer, as a list of length 0.
constexpr size_t kNone = size_t(-1);

// Runs the seven inputs against both icon classes. Each of the 14 runs has its own fixture and
// log, so a list found in the log can only come from that run's single write.
TEST(Icons, BitmapsReachThePeerOnlyWhenEveryElementIsAValidBitmap)
{
    enum class Input { TwoGood, Empty, Null, Disposed, GoodThenText, Holes, TooLong };
    using enum Input;
    const struct {
        Input input;
        BitmapsCase expect;
    } cases[] = {
        {TwoGood, {"a BitmapData and a Bitmap", 0, 2}},
        {Empty, {"an empty Array", 0, 0}},
        {Null, {"null", kNullParameter, kNone}},
        {Disposed, {"a disposed BitmapData", kIncorrectType, kNone}},
        {GoodThenText, {"a BitmapData, then a String", kIncorrectType, kNone}},
        {Holes, {"length 2^30 - 2 of holes", kIncorrectType, kNone}},
        {TooLong, {"length 2^30 - 1", kBufferTooBig, kNone}},
    };
    for (uint32_t iconClass : {classes::SystemTrayIcon::id, classes::DockIcon::id}) {
        for (const auto& c : cases) {
            // The checks sit in a lambda shared by the runs, so the trace is what names the
            // failing input and icon.
            SCOPED_TRACE(std::string(c.expect.name) + (iconClass == classes::DockIcon::id ? " (dock)" : " (tray)"));
            PlayerFixture fixture;
            IconRun run(fixture);
            const PeerLog& log = run.log;
            run.bound.enter([&] {
                run.load();
                // The two branches give pointers to different classes; casting one to OxmObject
                // lets the conditional convert the other.
                OxmObject* icon = iconClass == classes::DockIcon::id
                    ? static_cast<OxmObject*>(run.withPeer<DockIconObject, DockPeer>(iconClass))
                    : run.withPeer<SystemTrayIconObject, TrayPeer>(iconClass);
                BitmapDataObject* first = run.bitmapData();
                BitmapDataObject* second = run.bitmapData();
                // Already the value of the Null input, whose branch below does nothing.
                Atom value = kNullObjectAtom;
                switch (c.input) {
                case TwoGood: value = run.array({first->atom(), run.bitmapShowing(second)->atom()})->atom(); break;
                case Empty: value = run.array({})->atom(); break;
                case Null: break;
                case Disposed:
                    first->dispose();
                    // The good bitmap comes first and the disposed one second, so the case fails
                    // if elements were passed on as they are checked: the peer must get nothing at
                    // all.
                    value = run.array({second->atom(), first->atom()})->atom();
                    break;
                case GoodThenText: value = run.array({first->atom(), run.text("x")})->atom(); break;
                case Holes:
                case TooLong: {
                    OxmObject* sparse = run.array({});
                    // The two lengths sit on either side of the limit. 1073741822 passes the
                    // length check and fails on its holes, which are no bitmaps; 1073741823 is
                    // refused for its length.
                    const double length = c.input == TooLong ? 1073741823.0 : 1073741822.0;
                    run.set(sparse->atom(), "length", run.bound.core()->doubleToAtom(length));
                    value = sparse->atom();
                    break;
                }
                }
                Thrown thrown = run.setRaising(icon->atom(), "bitmaps", value);
                EXPECT_EQ(thrown.id, c.expect.raised);
                // A refused write leaves the icon's readable list empty too. The return leaves the
                // lambda, and the loop goes on with the next input.
                if (c.expect.handed == kNone) {
                    EXPECT_TRUE(log.lists.empty());
                    EXPECT_EQ(run.lengthOf(run.get(icon->atom(), "bitmaps")), 0u);
                    return;
                }
                ASSERT_EQ(log.lists.size(), 1u);
                ASSERT_EQ(log.lists[0].size(), c.expect.handed);
                // Read back: new BitmapData objects around the same bitmaps, in order.
                Atom back = run.get(icon->atom(), "bitmaps");
                ASSERT_EQ(run.lengthOf(back), c.expect.handed);
                // For the empty Array handed is 0, and the loop has nothing to compare.
                for (uint32_t i = 0; i < c.expect.handed; ++i) {
                    BitmapDataObject* wrapped = BitmapDataObject::cast(atomPointer<OxmObject>(atomPointer<OxmObject>(back)->getUintProperty(i)));
                    ASSERT_NE(wrapped, nullptr);
                    EXPECT_EQ(wrapped->bitmap(), (i == 0 ? first : second)->bitmap());
                    EXPECT_NE(wrapped, i == 0 ? first : second);
                }
                // The sizes now come from the peer, 16 and 32, where an icon without one answers
                // 0.
                EXPECT_EQ(run.get(icon->atom(), "width"), run.bound.core()->intToAtom(16));
                EXPECT_EQ(run.get(icon->atom(), "height"), run.bound.core()->intToAtom(32));
            });
        }
    }
}

// Writes a value and then null to both properties, because clearing has to reach the peer as well.
// In contrast to an icon without a peer, the menu now reads back.
TEST(Icons, TooltipsAndMenusReachATrayPeer)
{
    PlayerFixture fixture;
    IconRun run(fixture);
    const PeerLog& log = run.log;
    run.bound.enter([&] {
        run.load();
        auto* tray = run.withPeer<SystemTrayIconObject, TrayPeer>(classes::SystemTrayIcon::id);
        run.set(tray->atom(), "tooltip", run.text("Lab"));
        run.set(tray->atom(), "tooltip", kNullObjectAtom);
        EXPECT_EQ(log.tooltips, (std::vector<std::string> {"Lab", "(null)"}));

        auto* menu = static_cast<MenuObject*>(run.make(classes::NativeMenu::id));
        run.set(tray->atom(), "menu", menu->atom());
        EXPECT_EQ(run.get(tray->atom(), "menu"), menu->atom());
        run.set(tray->atom(), "menu", kNullObjectAtom);
        EXPECT_EQ(run.get(tray->atom(), "menu"), kNullObjectAtom);
        // Two writes, two entries: the reads in between do not call the peer.
        ASSERT_EQ(log.menus.size(), 2u);
        EXPECT_EQ(log.menus[0], menu->peer()) << "the menu's peer, made on demand";
        EXPECT_NE(log.menus[0], nullptr);
        EXPECT_EQ(log.menus[1], nullptr);
    });
}

// The priority is compared as a string object and not by its text. A critical bounce therefore
// takes the constant or its interned equal.
TEST(Icons, BounceIsCriticalOnlyForTheCriticalConstantItself)
{
    PlayerFixture fixture;
    IconRun run(fixture);
    const PeerLog& log = run.log;
    run.bound.enter([&] {
        run.load();
        auto* dock = run.withPeer<DockIconObject, DockPeer>(classes::DockIcon::id);
        Atom critical = run.get(run.cls(classes::NotificationType::id)->atom(), "CRITICAL");
        CoreStrings& strings = run.bound.core()->strings();
        // Interning "critical" gives the same string object that the constant holds, so the first
        // two bounce critically. The run-time copy has equal text but is another object and counts
        // as not critical, as does the unknown "urgent", which raises nothing.
        const Atom priorities[] = {
            critical,
            strings.internConstantString("critical")->toAtom(),
            strings.internConstantString("informational")->toAtom(),
            strings.newStringUTF8("critical")->toAtom(),   // equal text, built at run time
            strings.internConstantString("urgent")->toAtom(),
        };
        for (Atom p : priorities)
            EXPECT_FALSE(run.bounce(dock->atom(), p).raised);
        EXPECT_EQ(log.bounces, (std::vector<bool> {true, true, false, false, false}));
        EXPECT_FALSE(run.bound.callRaising("call0", {dock->atom(), run.text("bounce")}).raised);
        EXPECT_EQ(log.bounces.back(), false) << "the default is informational";
        // Null raises before the peer is called, so the count stays at 6: five priorities and the
        // call without an argument.
        EXPECT_EQ(run.bounce(dock->atom(), kNullObjectAtom).id, kNullParameter);
        EXPECT_EQ(log.bounces.size(), 6u);
    });
}

// A window icon stores the Array as it is and hands its peer a null list instead of the bitmaps.
// The size is still asked of the peer.
TEST(Icons, AWindowIconKeepsItsArrayAndAsksThePeerToDropItsBitmaps)
{
    PlayerFixture fixture;
    IconRun run(fixture);
    const PeerLog& log = run.log;
    run.bound.enter([&] {
        run.load();
        auto* window = run.withPeer<WindowIconObject, WindowPeer>(classes::NativeWindowIcon::id);
        OxmObject* bitmaps = run.array({run.bitmapData()->atom()});
        run.set(window->atom(), "bitmaps", bitmaps->atom());
        EXPECT_EQ(run.get(window->atom(), "bitmaps"), bitmaps->atom());
        // One write makes one drop, even though the Array held a valid bitmap.
        EXPECT_EQ(log.drops, 1);
        EXPECT_TRUE(log.lists.empty());
        EXPECT_EQ(run.get(window->atom(), "width"), run.bound.core()->intToAtom(16));
    });
}

} // namespace
} // namespace coreplayer::test
