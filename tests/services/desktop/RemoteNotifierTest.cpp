// Remote notifications as content sees them: what subscribing registers
// (read from the system log line), the options' styles vector, and the
// notifier registry that listeners of the three notification types join.

#include "services/notifications/RemoteNotifierObjects.h"
#include "tests/platform/systemsound/SystemLogRecorder.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;
using qorex::Atom;

using ::platform::test::LogRecorder;

// The log expected from one registration, as a vector of one line so that it compares directly
// with what the recorder took. For 5 it holds "remote notifications: register types 5".
std::vector<std::string> registered(uint32_t types) { return {"remote notifications: register types " + std::to_string(types)}; }

// The supported styles are checked as joined text, so their order counts. unsubscribe is called on
// a notifier that never subscribed and must still return normally.
TEST(RemoteNotifierScript, ClassesAndConstants)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.notifications.NotificationStyle.ALERT", Kind::Returned, "alert"},
        {"zolvo.notifications.NotificationStyle.BADGE", Kind::Returned, "badge"},
        {"new zolvo.notifications.RemoteNotifierSubscribeOptions().notificationStyles.length", Kind::Returned, "0"},
        {"zolvo.notifications.RemoteNotifier.supportedNotificationStyles", Kind::Returned, "alert,sound,badge"},
        {"new zolvo.notifications.RemoteNotifier().unsubscribe()", Kind::Returned, "undefined"},
    });
}

// Each case subscribes once; the styles either ask for types (the line
// written) or hold a text that is no style (nothing registered).
TEST(RemoteNotifierScript, SubscribeRegistersTheTypesOfTheStyles)
{
    // Made outside the world so that it is already recording when the first subscribe runs.
    LogRecorder log;
    DisplayWorld::run([&](DisplayWorld& w) {
        Atom notifier = w.make("zolvo.notifications.RemoteNotifier");
        // What a string literal of content is: the interned text.
        auto literal = [&](const char* text) { return w.core.strings().internStringLatin1(text)->toAtom(); };
        // Pushes onto the vector the getter returns, which goes around the setter and its filter.
        // This is how a text that is no style can reach subscribe at all.
        auto options = [&](std::initializer_list<Atom> styles) {
            Atom made = w.make("zolvo.notifications.RemoteNotifierSubscribeOptions");
            Atom vector = w.get(made, "notificationStyles");
            for (Atom style : styles)
                w.call(vector, "push", {style});
            return made;
        };
        // A text of the same characters assembled at run time is not the
        // interned style name.
        Atom builtSound = w.core.strings().concatStrings(w.core.strings().newStringUTF8("sou"),
            w.core.strings().newStringUTF8("nd"))->toAtom();
        Atom set = w.make("zolvo.notifications.RemoteNotifierSubscribeOptions");
        Atom given = w.make("Vector.<String>");
        for (Atom style : {literal("sound"), literal("x"), builtSound, literal("sound")})
            w.call(given, "push", {style});
        // Through the setter: only the interned names stay, duplicates too.
        w.set(set, "notificationStyles", given);
        // Four texts went in. "x" is no style and the assembled "sound" is not the interned one,
        // so both are dropped; the two literals stay.
        EXPECT_EQ(w.text(w.get(set, "notificationStyles")), "sound,sound");
        // The setter keeps a filtered vector of its own, so the caller's vector is not the one
        // read back.
        EXPECT_NE(w.get(set, "notificationStyles"), given);
        // Setting null gives an empty vector rather than null, so its length can still be read.
        // The next write fills the options again for their row in the table below.
        w.set(set, "notificationStyles", qorex::kNullObjectAtom);
        EXPECT_EQ(w.number(w.get(set, "notificationStyles"), "length"), 0);
        w.set(set, "notificationStyles", given);

        struct Case {
            const char* what;
            std::vector<Atom> args;
            std::vector<std::string> lines;
        };
        // The number is a sum of bits: badge is 1, sound 2 and alert 4. Alert with badge gives 5,
        // and badge twice stays 1 because a bit is set, not added. With no styles to go by,
        // whether options are absent, null or empty, all three are asked for, giving 7.
        const Case cases[] = {
            {"no options", {}, registered(7)},
            {"null options", {qorex::kNullObjectAtom}, registered(7)},
            {"new options", {options({})}, registered(7)},
            {"sound, x, sound through the setter", {set}, registered(2)},
            {"alert and badge pushed", {options({literal("alert"), literal("badge")})}, registered(5)},
            {"badge twice", {options({literal("badge"), literal("badge")})}, registered(1)},
            // The getter's vector is the options' own: a foreign text pushed
            // onto it stops the registration.
            {"a foreign text pushed", {options({literal("alert"), literal("ring")})}, {}},
            {"a built text pushed is compared as text", {options({builtSound})}, registered(2)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Drops whatever was logged earlier, so the comparison below sees only the lines of
            // this one subscribe.
            log.take();
            // Calling with no argument and calling with null are separate cases, so the empty row
            // must not pass anything.
            if (c.args.empty())
                w.call(notifier, "subscribe");
            else
                w.call(notifier, "subscribe", {c.args[0]});
            // The whole log is compared: a row with no lines requires that nothing was registered,
            // not even type 0.
            EXPECT_EQ(log.take(), c.lines);
        }
        // Unsubscribing is logged as a registration for no types, hence 0.
        w.call(notifier, "unsubscribe");
        EXPECT_EQ(log.take(), registered(0));
    });
}

// The property belongs to the class and gives the same vector at every read, so what content
// pushes onto it is seen by later readers.
TEST(RemoteNotifierScript, TheSupportedStylesAreOneVector)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom notifierClass = w.playerClass("zolvo.notifications.RemoteNotifier")->atom();
        Atom first = w.get(notifierClass, "supportedNotificationStyles");
        EXPECT_EQ(w.get(notifierClass, "supportedNotificationStyles"), first);
        w.call(first, "push", {w.str("vibrate")});
        EXPECT_EQ(w.text(w.get(notifierClass, "supportedNotificationStyles")), "alert,sound,badge,vibrate");
    });
}

TEST(RemoteNotifierScript, ListenersOfTheThreeTypesListTheNotifier)
{
    DisplayWorld::run([](DisplayWorld& w) {
        qorex::RemoteNotifierRegistry& registry = qorex::RemoteNotifierRegistry::instance();
        // The registry is a single shared instance, so counts are taken relative to what it held
        // before.
        const size_t before = registry.count();
        Atom notifier = w.make("zolvo.notifications.RemoteNotifier");
        auto* object = qorex::atomPointer<qorex::RemoteNotifierObject>(notifier);
        Atom token = w.listener([](EventObject*) { });
        Atom status = w.listener([](EventObject*) { });
        Atom other = w.listener([](EventObject*) { });

        // "complete" is not a notification type; an ordinary listener must not list the notifier.
        w.call(notifier, "addEventListener", {w.str("complete"), other});
        EXPECT_FALSE(registry.contains(object));
        w.call(notifier, "addEventListener", {w.str("token"), token});
        EXPECT_TRUE(registry.contains(object));
        EXPECT_EQ(registry.count(), before + 1);
        // A second type and the same listener again change nothing in the list.
        w.call(notifier, "addEventListener", {w.str("status"), status});
        w.call(notifier, "addEventListener", {w.str("token"), token});
        EXPECT_EQ(registry.count(), before + 1);
        // The token listener was added twice but one removal is enough, since adding the same one
        // again made no second entry. The notifier stays listed because the status listener
        // remains.
        w.call(notifier, "removeEventListener", {w.str("token"), token});
        EXPECT_TRUE(registry.contains(object));
        w.call(notifier, "removeEventListener", {w.str("status"), status});
        EXPECT_FALSE(registry.contains(object));
        // Removing what is not there unlists nothing twice.
        w.call(notifier, "removeEventListener", {w.str("status"), status});
        w.call(notifier, "removeEventListener", {w.str("complete"), other});
        // The count and the object's own flag must agree that it is off the list.
        EXPECT_EQ(registry.count(), before);
        EXPECT_FALSE(object->isListed());
    });
}

TEST(RemoteNotifierScript, TheRegistryGrowsByHalfAndEmpties)
{
    DisplayWorld::run([](DisplayWorld& w) {
        qorex::RemoteNotifierRegistry& registry = qorex::RemoteNotifierRegistry::instance();
        // The capacities below are worked out from an empty list, so the test stops here if
        // anything is still registered.
        ASSERT_EQ(registry.count(), 0u);
        Atom listener = w.listener([](EventObject*) { });
        qorex::ClassClosure* notifierClass = w.playerClass("zolvo.notifications.RemoteNotifier");
        // The notifiers live in an array, not in the world's few kept values.
        qorex::OxmObject* list = qorex::atomPointer<qorex::OxmObject>(w.make("Array"));
        // The index picks the event type, odd for "notification" and even for "token", so adding
        // and removing must pass the same index. The receiver sits in argv[0] and is not part of
        // the count of 2.
        auto listen = [&](Atom notifier, uint32_t i, const char* method) {
            Atom argv[3] = {notifier, w.str(i % 2 ? "notification" : "token"), listener};
            qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(notifier), w.name(method), 2, argv);
        };
        for (uint32_t i = 0; i < 200; ++i) {
            Atom argv[1] = {notifierClass->atom()};
            Atom notifier = notifierClass->construct(0, argv);
            list->setUintProperty(i, notifier);
            listen(notifier, i, "addEventListener");
            // Index 127 is the 128th notifier: the first block is exactly full and must not have
            // grown yet.
            if (i == 127) {
                EXPECT_EQ(registry.capacity(), qorex::RemoteNotifierRegistry::kFirstCapacity);
            }
        }
        EXPECT_EQ(registry.count(), 200u);
        // 128, then 192, then 288.
        EXPECT_EQ(registry.capacity(), 288u);
        for (uint32_t i = 0; i < 200; ++i)
            listen(list->getUintProperty(i), i, "removeEventListener");
        EXPECT_EQ(registry.count(), 0u);
    });
}

} // namespace
} // namespace coreplayer::test
