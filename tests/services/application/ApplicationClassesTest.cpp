// The device's inert classes as script code sees them (icons keep their
// bitmaps, no game controller is ever reported, ThrottleEvent's names), and
// the application object's "networkChange" listeners starting one network
// detector per player, and a change it reads reaching the application and
// then the player's real-time connections.

#include "net/monitor/ReachabilityNetworkDetector.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "player/core/intervals/IntervalMgr.h"
#include "platform/runloop/RunLoop.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;

TEST(InertClasses, NoGameControllerIsEverReported)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.ui.GameInput.isSupported", Kind::Returned, "false"},
        {"zolvo.ui.GameInput.numDevices", Kind::Returned, "0"},
        {"zolvo.ui.GameInput.getDeviceAt(0)", Kind::Returned, "null"},
        {"zolvo.ui.GameInput.getDeviceAt(-1)", Kind::Returned, "null"},
        {"new zolvo.ui.GameInput().hasEventListener(\"deviceAdded\")", Kind::Returned, "false"},
        {"zolvo.ui.GameInputDevice.MAX_BUFFER_SIZE", Kind::Returned, "32000"},
        {"new zolvo.ui.GameInputDevice().getControlAt(3)", Kind::Returned, "null"},
        {"new zolvo.ui.GameInputDevice().numControls", Kind::Returned, "0"},
        {"new zolvo.ui.GameInputDevice().getCachedSamples(new zolvo.utils.ByteArray(), true)", Kind::Returned, "0"},
        {"new zolvo.ui.GameInputDevice().id", Kind::Returned, "null"},
        {"new zolvo.ui.GameInputDevice().name", Kind::Returned, "null"},
        {"new zolvo.ui.GameInputControl().value", Kind::Returned, "0"},
        {"new zolvo.ui.GameInputControl().maxValue", Kind::Returned, "0"},
        {"new zolvo.ui.GameInputControl().device", Kind::Returned, "null"},
        {"new zolvo.ui.GameInputControl().id", Kind::Returned, "null"},
        {"new zolvo.events.ThrottleEvent(\"throttle\").type", Kind::Returned, "throttle"},
        {"zolvo.events.ThrottleEvent.THROTTLE", Kind::Returned, "throttle"},
        {"new zolvo.desktop.Icon().bitmaps", Kind::Returned, "null"},
    });
}

// makeIcon() and makeDevice() construct an Icon and a GameInputDevice;
// get and set reach a property by name; app() is the application object;
// listen(o, type) adds a listener that appends each event's type to the
// global "log".
const std::string kProgram = R"(
.method makeIcon
.method makeDevice
.method get
    .param *
    .param *
.method set
    .param *
    .param *
    .param *
.method app
.method listen
    .param *
    .param *
.method record
    .param *
.method init
.body makeIcon max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "Icon")
    constructprop qname(package("zolvo.desktop"), "Icon"), 0
    returnvalue
.body makeDevice max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.ui"), "GameInputDevice")
    constructprop qname(package("zolvo.ui"), "GameInputDevice"), 0
    returnvalue
)" + applicationBody() + listenBody() + R"(.body record max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    getproperty "type"
    callpropvoid "push", 1
    returnvoid
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findproperty "log"
    newarray 0
    setproperty "log"
    returnvoid
)" + lateGetBody() + lateSetBody("set") + R"(.script init
    .trait slot "log"
    .trait method "makeIcon" makeIcon
    .trait method "makeDevice" makeDevice
    .trait method "get" get
    .trait method "set" set
    .trait method "app" app
    .trait method "listen" listen
    .trait method "record" record
)";

class ClassesRun {
public:
    explicit ClassesRun(PlayerFixture& fixture) : bound(fixture) { }
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    void set(Atom object, const char* name, Atom value) { bound.call("set", {object, text(name), value}); }
    std::vector<std::string> log()
    {
        std::vector<std::string> out;
        OxmObject* array = atomPointer<OxmObject>(bound.globalProperty("log"));
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
            out.push_back(StringUtf8Copy(bound.core()->atomToString(array->getUintProperty(i))).data());
        return out;
    }
    BoundPlayer bound;
};

TEST(InertClasses, SettersKeepNothingButAnIconsBitmaps)
{
    PlayerFixture fixture;
    ClassesRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom device = run.bound.call("makeDevice");
        run.set(device, "enabled", kTrueAtom);
        EXPECT_EQ(run.get(device, "enabled"), kFalseAtom);
        run.set(device, "sampleInterval", run.bound.core()->intToAtom(40));
        EXPECT_EQ(run.get(device, "sampleInterval"), run.bound.core()->intToAtom(0));

        Atom icon = run.bound.call("makeIcon");
        Atom item = run.text("16x16");
        OxmObject* bitmaps = run.bound.toplevel()->newArray(&item, 1);
        run.set(icon, "bitmaps", bitmaps->atom());
        EXPECT_EQ(run.get(icon, "bitmaps"), bitmaps->atom());
        run.set(icon, "bitmaps", kNullObjectAtom);
        EXPECT_EQ(run.get(icon, "bitmaps"), kNullObjectAtom);
    });
}

TEST(NetworkChange, TheFirstListenerStartsTheOnlyDetectorOfThePlayer)
{
    PlayerFixture fixture;
    platform::RunLoop loop;
    ClassesRun run(fixture);
    run.bound.player()->setRunLoop(&loop);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom application = run.bound.call("app");
        ASSERT_TRUE(isObjectAtom(application));
        EXPECT_EQ(run.bound.player()->networkDetector(), nullptr);
        run.bound.call("listen", {application, run.text("activate")});
        EXPECT_EQ(run.bound.player()->networkDetector(), nullptr);
        run.bound.call("listen", {application, run.text("networkChange")});
        qnet::NetworkMonitor* detector = run.bound.player()->networkDetector();
        ASSERT_NE(detector, nullptr);
        auto* reachability = dynamic_cast<qnet::ReachabilityNetworkDetector*>(detector);
        ASSERT_NE(reachability, nullptr);
        EXPECT_TRUE(reachability->isScheduled());
        // A second listener makes no second detector.
        run.bound.call("listen", {application, run.text("networkChange")});
        EXPECT_EQ(run.bound.player()->networkDetector(), detector);
    });
    // A reported change reaches the listeners once, after the application's
    // two-second delay (frame passes of the interval manager on the clock).
    run.bound.player()->networkChanged();
    run.bound.enter([&] {
        for (double ms : {1000.0, 1990.0}) {
            fixture.setMs(ms);
            run.bound.player()->intervals()->framePass();
        }
        EXPECT_TRUE(run.log().empty());
        fixture.setMs(2010);
        run.bound.player()->intervals()->framePass();
        EXPECT_EQ(run.log(), (std::vector<std::string> {"networkChange"}));
    });
}

// What the kernel sends the route-netlink groups when an address is added.
std::vector<uint8_t> newAddressDatagram()
{
    std::vector<uint8_t> datagram(NLMSG_SPACE(sizeof(ifaddrmsg)), 0);
    auto* header = reinterpret_cast<nlmsghdr*>(datagram.data());
    header->nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    header->nlmsg_type = RTM_NEWADDR;
    reinterpret_cast<ifaddrmsg*>(NLMSG_DATA(header))->ifa_family = AF_INET;
    return datagram;
}

TEST(NetworkChange, ADetectedChangeReachesTheApplicationAndThenEachRealTimeConnection)
{
    PlayerFixture fixture;
    platform::RunLoop loop;
    ClassesRun run(fixture);
    CorePlayer* player = run.bound.player();
    run.bound.player()->setRunLoop(&loop);
    std::vector<std::string> order;
    // Registered after the application object: told after it.
    struct Recorder final : NetworkChangeTarget {
        explicit Recorder(std::vector<std::string>& log) : order(log) { }
        void dispatchNetworkChange() override { order.push_back("application told"); }
        std::vector<std::string>& order;
    } afterTheApplication(order);
    struct Owner final : qnet::RtmpConnectionOwner {
        explicit Owner(std::vector<std::string>& log) : order(log) { }
        void postStatus(const char* code, const char* level) override { order.push_back(std::string(code) + " " + level); }
        std::vector<std::string>& order;
    } owner(order);
    // Not routed yet, so open with no local address (the transport's own
    // tests cover routed channels against a loopback listener).
    qnet::RtmpConnection connection(&owner);
    ASSERT_TRUE(connection.isOpen());
    qnet::ReachabilityNetworkDetector* detector = nullptr;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom application = run.bound.call("app");
        run.bound.call("listen", {application, run.text("networkChange")});
        detector = dynamic_cast<qnet::ReachabilityNetworkDetector*>(player->networkDetector());
    });
    ASSERT_NE(detector, nullptr);
    player->addNetworkChangeTarget(&afterTheApplication);
    player->rtmpConnections().add(&connection);
    // The detector reads a datagram off its socket on the run loop, outside
    // the player; the change is handled inside the player's entry guard.
    const std::vector<uint8_t> datagram = newAddressDatagram();
    ASSERT_TRUE(detector->handleDatagram(datagram.data(), datagram.size()));
    EXPECT_EQ(order, (std::vector<std::string> {"application told", "NetConnection.Connect.NetworkChange status"}));
    EXPECT_FALSE(connection.isOpen()) << "a connection with no local address ends";
    // A connection that has left the list hears no more changes.
    player->rtmpConnections().remove(&connection);
    player->removeNetworkChangeTarget(&afterTheApplication);
    ASSERT_TRUE(detector->handleDatagram(datagram.data(), datagram.size()));
    EXPECT_EQ(order.size(), 2u);
    run.bound.enter([&] {
        fixture.setMs(2010);
        run.bound.player()->intervals()->framePass();
        EXPECT_EQ(run.log(), (std::vector<std::string> {"networkChange"})) << "both reports within the delay: one event";
    });
}

} // namespace
} // namespace coreplayer::test
