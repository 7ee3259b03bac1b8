// ExtensionContext as script code uses it, over the extensions compiled
// into this test: the vibration extension and the probe.

#include "tests/services/extensions/ExtensionWorld.h"

#include "services/extensions/ExtensionContextNatives.h"
#include "vm/core/atoms/AtomNumbers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

extern "C" void ExtInitializer(void**, ZREContextInitializer*, ZREContextFinalizer*);

namespace services::test {
namespace {

using coreplayer::test::DisplayWorld;
using qorex::Atom;

TEST(ExtensionContext, VibrationIsSupportedAndVibratesOncePerCall)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        LogRecorder log;
        const uint64_t before = platform::systemSoundCount(platform::kVibrateSystemSound);
        Atom context = x.create(kVibrationId);
        ASSERT_TRUE(qorex::isObjectAtom(context));
        EXPECT_EQ(x.call(context, "initNativeCode"), qorex::kNullObjectAtom);
        EXPECT_EQ(x.call(context, "isSupported"), qorex::kTrueAtom);
        // The argument is ignored: any number gives one vibration and null.
        EXPECT_EQ(x.call(context, "vibrateDevice", {w.num(250)}), qorex::kNullObjectAtom);
        EXPECT_EQ(x.call(context, "vibrateDevice", {w.num(-1.5)}), qorex::kNullObjectAtom);
        EXPECT_EQ(platform::systemSoundCount(platform::kVibrateSystemSound), before + 2);
        // A second context: the extension initializer does not run again.
        Atom second = x.create(kVibrationId);
        EXPECT_EQ(x.call(second, "isSupported"), qorex::kTrueAtom);
        w.call(context, "dispose");
        const std::vector<std::string> expected {
            "Entering ExtInitializer()", "Exiting ExtInitializer()",
            "Entering ContextInitializer()", "Exiting ContextInitializer()",
            "Entering InitNativeCode()", "Exiting InitNativeCode()",
            "Entering IsSupported()", "Exiting IsSupported()",
            "Entering VibrateDevice()", "System sound 4095 played", "Exiting VibrateDevice()",
            "Entering VibrateDevice()", "System sound 4095 played", "Exiting VibrateDevice()",
            "Entering ContextInitializer()", "Exiting ContextInitializer()",
            "Entering IsSupported()", "Exiting IsSupported()",
            "Entering ContextFinalizer()", "Exiting ContextFinalizer()",
        };
        EXPECT_EQ(log.lines(), expected);
    });
}

// Each context initializer run hands out an array of its own.
TEST(ExtensionContext, VibrationGivesEachContextItsOwnEntries)
{
    LogRecorder log;
    void* data = reinterpret_cast<void*>(1);
    ZREContextInitializer contextInit = nullptr;
    ZREContextFinalizer contextFini = nullptr;
    ExtInitializer(&data, &contextInit, &contextFini);
    EXPECT_EQ(data, nullptr);
    ASSERT_NE(contextInit, nullptr);
    ASSERT_NE(contextFini, nullptr);
    uint32_t counts[2] = {};
    const ZREFunctionEntry* entries[2] = {};
    for (int i = 0; i < 2; ++i)
        contextInit(nullptr, reinterpret_cast<const uint8_t*>(""), nullptr, &counts[i], &entries[i]);
    EXPECT_NE(entries[0], entries[1]);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(counts[i], 3u);
        EXPECT_STREQ(reinterpret_cast<const char*>(entries[i][0].name), "isSupported");
        EXPECT_STREQ(reinterpret_cast<const char*>(entries[i][1].name), "vibrateDevice");
        EXPECT_STREQ(reinterpret_cast<const char*>(entries[i][2].name), "initNativeCode");
    }
}

TEST(ExtensionContext, ScriptErrorsOfTheClass)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        Atom constructed = w.make("zolvo.external.ExtensionContext");
        const struct {
            const char* what;
            std::function<void()> action;
            const char* error;
        } cases[] = {
            { "a null id", [&] { x.create(nullptr); }, "ArgumentError #2004" },
            { "an unknown function", [&] { x.call(context, "missing"); }, "ArgumentError #3500" },
            { "a context made with new", [&] { x.call(constructed, "run"); }, "ArgumentError #3500" },
            { "the directory of a null id", [&] { w.call(x.cls, "getExtensionDirectory", {qorex::kNullStringAtom}); }, "TypeError #2007" },
            { "the directory of an unknown id", [&] { w.call(x.cls, "getExtensionDirectory", {w.str("no.such")}); }, "ArgumentError #1508" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(w.raised(c.action), c.error) << c.what;

        // An id nobody registered gives null, silently.
        EXPECT_EQ(x.create("no.such.extension"), qorex::kNullObjectAtom);
        // dispose of a constructed context only marks it.
        EXPECT_EQ(w.raised([&] { w.call(constructed, "dispose"); }), "");
        EXPECT_EQ(w.raised([&] { w.get(constructed, "tavolaData"); }), "IllegalOperationError #3501");
        EXPECT_EQ(probe().contextFinalizations, 0);
    });
}

TEST(ExtensionContext, DisposeRunsTheFinalizerOnceThenRefusesCalls)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId, w.str("kind"));
        Atom data = w.make("Object");
        w.set(context, "tavolaData", data);
        EXPECT_EQ(w.get(context, "tavolaData"), data);
        w.call(context, "dispose");
        w.call(context, "dispose");
        EXPECT_EQ(probe().contextFinalizations, 1);
        // Inside dispose the finalizer runs in a call frame: the C interface works.
        ASSERT_EQ(probe().finalizerResults.size(), 1u);
        EXPECT_EQ(probe().finalizerResults[0], ZRE_OK);
        EXPECT_EQ(w.raised([&] { x.call(context, "first"); }), "IllegalOperationError #3501");
        EXPECT_EQ(w.raised([&] { w.get(context, "tavolaData"); }), "IllegalOperationError #3501");
        EXPECT_EQ(w.raised([&] { w.set(context, "tavolaData", data); }), "IllegalOperationError #3501");
    });
}

TEST(ExtensionContext, InitializersRunOncePerExtensionAndOncePerContext)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom a = x.create(kProbeId);
        Atom b = x.create(kProbeId);
        EXPECT_NE(a, b);
        EXPECT_EQ(probe().extensionInitializations, 1);
        EXPECT_EQ(probe().contextInitializations, 2);
        ASSERT_EQ(probe().contexts.size(), 2u);
        EXPECT_NE(probe().contexts[0], probe().contexts[1]);
        // Two entries named "first": the first one offered answers.
        EXPECT_EQ(x.call(a, "first"), qorex::makeIntegerAtom(1));
        // The directory as registered: a file: URL for an application-deployed package.
        Atom directory = w.call(x.cls, "getExtensionDirectory", {w.str(kProbeId)});
        EXPECT_EQ(w.text(w.get(directory, "url")), "file:///bundle/META-INF/QRI/extensions/qx.test.Probe");
    });
}

TEST(ExtensionContext, ArgumentsAndResultHandles)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);

        // No arguments: count 0 and no array.
        uint32_t seenCount = 99;
        bool sawArray = true;
        x.run(context, [&](ZREContext, uint32_t argc, ZREObject* argv) -> ZREObject {
            seenCount = argc;
            sawArray = argv != nullptr;
            return 0;
        });
        EXPECT_EQ(seenCount, 0u);
        EXPECT_FALSE(sawArray);

        // An argument of the current call comes back as itself; null values are handle 0.
        Atom object = w.make("Object");
        Atom text = w.str("text");
        Atom number = w.num(2.5);
        std::vector<ZREObject> seen;
        EXPECT_EQ(x.run(context, [&](ZREContext, uint32_t argc, ZREObject* argv) -> ZREObject {
            seen.assign(argv, argv + argc);
            return argv[0];
        }, {object, qorex::kNullObjectAtom, text, number, qorex::kUndefinedAtom}), object);
        ASSERT_EQ(seen.size(), 5u);
        EXPECT_EQ(seen[1], 0u);
        EXPECT_EQ(seen[4], qorex::kUndefinedAtom);

        // Handles kept past the outermost frame: non-immediates are stale
        // (3502), immediates stay valid.
        const struct {
            const char* what;
            Atom value;
            const char* error;
        } kept[] = {
            { "an object", object, "IllegalOperationError #3502" },
            { "a string", text, "IllegalOperationError #3502" },
            { "a double", number, "IllegalOperationError #3502" },
            { "an integer", qorex::makeIntegerAtom(7), "" },
            { "a boolean", qorex::kTrueAtom, "" },
            { "undefined", qorex::kUndefinedAtom, "" },
        };
        for (const auto& c : kept) {
            ZREObject keptHandle = 0;
            x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
                keptHandle = argv[0];
                return 0;
            }, {c.value});
            EXPECT_EQ(w.raised([&] {
                x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject { return keptHandle; });
            }), c.error) << c.what;
            // Handed back to the C interface in a later call: a stale handle is
            // refused (2) before its type is looked at.
            ZREResult readBack = ZRE_OK;
            x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject {
                double value = 0;
                readBack = ZREObjectToDouble(keptHandle, &value);
                return 0;
            });
            if (*c.error)
                EXPECT_EQ(readBack, ZRE_BAD_HANDLE) << c.what;
            else
                EXPECT_NE(readBack, ZRE_BAD_HANDLE) << c.what;
        }
        // A handle made up by the extension is not valid either.
        EXPECT_EQ(w.raised([&] {
            x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject { return object + 8; });
        }), "IllegalOperationError #3502");
        // The handle of a value the C interface made in this call is valid.
        Atom made = x.run(context, [&](ZREContext, uint32_t, ZREObject*) -> ZREObject {
            ZREObject result = 0;
            EXPECT_EQ(ZRENewDouble(0.25, &result), ZRE_OK);
            return result;
        });
        EXPECT_EQ(w.core.atomToNumber(made), 0.25);
    });
}

TEST(ExtensionContext, TheInterfaceNeedsACurrentContext)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        ZREObject out = 0;
        // Outside any call.
        EXPECT_EQ(ZRENewInt32(1, &out), ZRE_NO_CONTEXT);
        // From a worker thread of the extension, while a call is open on the main thread.
        ZREResult fromWorker = ZRE_OK;
        ZREResult onMain = ZRE_NO_CONTEXT;
        x.run(context, [&](ZREContext, uint32_t, ZREObject* argv) -> ZREObject {
            std::thread worker([&] {
                ZREObject value = 0;
                fromWorker = ZRENewInt32(1, &value);
            });
            worker.join();
            ZREObject value = 0;
            onMain = ZRENewInt32(1, &value);
            return 0;
        });
        EXPECT_EQ(fromWorker, ZRE_NO_CONTEXT);
        EXPECT_EQ(onMain, ZRE_OK);
        EXPECT_EQ(ExtensionContextObject::currentContext(), nullptr);
    });
}

TEST(ExtensionContext, StatusEventsArriveOnTheMainThreadUntilDispose)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        Atom context = x.create(kProbeId);
        ASSERT_EQ(probe().contexts.size(), 1u);
        ZREContext native = probe().contexts[0];
        std::vector<std::string> heard;
        // Read without keeping: the events of the bulk phase outnumber the world's kept values.
        auto field = [&](coreplayer::EventObject* event, const char* name) {
            return w.text(qorex::getPropertyByBinding(event, w.name(name)));
        };
        w.call(context, "addEventListener", {w.str("status"), w.listener([&](coreplayer::EventObject* event) {
            heard.push_back(field(event, "type") + " " + field(event, "code") + " " + field(event, "level"));
        })});

        // One event from a worker: queued at once, delivered by the next service.
        ZREResult posted = ZRE_BAD_ARGUMENT;
        std::thread([&] { posted = ZREDispatchStatusEvent(native, reinterpret_cast<const uint8_t*>("ready"),
                                                          reinterpret_cast<const uint8_t*>("info")); }).join();
        EXPECT_EQ(posted, ZRE_OK);
        EXPECT_TRUE(heard.empty());
        x.deliverStatusEvents();
        EXPECT_EQ(heard, (std::vector<std::string> {"status ready info"}));
        EXPECT_EQ(ZREDispatchStatusEvent(nullptr, reinterpret_cast<const uint8_t*>("a"), reinterpret_cast<const uint8_t*>("b")), ZRE_BAD_ARGUMENT);
        EXPECT_EQ(ZREDispatchStatusEvent(native, nullptr, reinterpret_cast<const uint8_t*>("b")), ZRE_BAD_ARGUMENT);

        // Eight threads post while the main thread disposes: every post that
        // was queued arrives, later ones are refused.
        heard.clear();
        constexpr int kThreads = 8;
        constexpr int kPosts = 200;
        std::atomic<int> queued {0};
        std::atomic<int> started {0};
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                ++started;
                const std::string code = "t" + std::to_string(t);
                for (int i = 0; i < kPosts; ++i) {
                    if (ZREDispatchStatusEvent(native, reinterpret_cast<const uint8_t*>(code.c_str()),
                                               reinterpret_cast<const uint8_t*>("status")) == ZRE_OK)
                        ++queued;
                }
            });
        }
        while (started.load() < kThreads)
            std::this_thread::yield();
        w.call(context, "dispose");
        for (std::thread& poster : posters)
            poster.join();
        EXPECT_EQ(ZREDispatchStatusEvent(native, reinterpret_cast<const uint8_t*>("late"), reinterpret_cast<const uint8_t*>("x")),
                  ZRE_BAD_ARGUMENT);
        x.deliverStatusEvents();
        EXPECT_EQ(int(heard.size()), queued.load());
        for (const std::string& line : heard)
            EXPECT_EQ(line.substr(0, 8), "status t") << line;
    });
}

// Contexts that script code abandons run their finalizer when they are
// collected, with no call frame open: the C interface refuses it (7) instead
// of running script code during a collection.
__attribute__((noinline)) void abandonContexts(ExtensionWorld& x, int count)
{
    for (int i = 0; i < count; ++i) {
        Atom argv[3] = {x.cls, x.w.str(kProbeId), qorex::kNullStringAtom};
        qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(x.cls), x.w.name("createExtensionContext"), 2, argv);
    }
}

TEST(ExtensionContext, ACollectedContextIsFinalizedWithoutAFrame)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ExtensionWorld x(w);
        constexpr int kAbandoned = 40;
        abandonContexts(x, kAbandoned);
        w.player->gc()->collect();
        w.player->gc()->collect();
        EXPECT_GT(probe().contextFinalizations, 0);
        for (ZREResult result : probe().finalizerResults)
            EXPECT_EQ(result, ZRE_NO_CONTEXT);
    });
}

} // namespace
} // namespace services::test
