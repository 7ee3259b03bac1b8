// The older content's side of the external-interface registry on two
// loaded movies of two remote security contexts: registration, the
// replacement that retires the first record, the refusal of a context
// without access, a call from the host through the player's call path,
// and the timeline that takes its callbacks with it when it goes.

#include "tests/player/display/actions/LegacyActionsFixture.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/ExternalHost.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/actions/LegacyExternalBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace coreplayer::test::actions {
namespace {

// A movie of one empty frame.
qvx::QvxWriter emptyMovie()
{
    qvx::QvxWriter w(8, { 0, 4000, 0, 3000 }, 12 << 8);
    w.showFrame().end();
    return w;
}

// A record of the script VM's content, as its ExternalInterface makes them.
class VmRecord final : public ExternalCallbackRecord {
public:
    VmRecord(std::string name, SecurityContext* context, bool nullClosure)
        : m_name(std::move(name)), m_context(context), m_nullClosure(nullClosure) { }
    const std::string& name() const override { return m_name; }
    SecurityContext* securityContext() const override { return m_context; }
    bool nullClosure() const override { return m_nullClosure; }
    std::optional<std::string> invoke(const std::string*) override { return std::nullopt; }
    int kind() const override { return 1; }

private:
    std::string m_name;
    SecurityContext* m_context;
    bool m_nullClosure;
};

TEST(LegacyExternalBridge, RegistrationReplacementRefusalAndTheTimelinesCallbacks)
{
    RunnerFixture f;
    LegacyActions runtime(*f.tree.player, f.tree.player->legacyHeap(), f.registry());
    f.tree.player->displayTree().legacyActions = &runtime;
    ScriptPlayer* a = f.load(emptyMovie());
    ScriptPlayer* b = f.load(emptyMovie());
    ASSERT_TRUE(a && b);
    auto* player = dynamic_cast<CTPlayer*>(f.tree.player);
    ASSERT_NE(player, nullptr);
    SecurityContextTable& contexts = player->security().securityContexts();
    auto contextOf = [&](const char* url) {
        return contexts.getContextForContent(UrlResolution(url), 8, false, 1, nullptr, false, nullptr, true);
    };
    SecurityContext* siteA = contextOf("http://a.example/a.qvx");
    SecurityContext* siteB = contextOf("http://b.example/b.qvx");
    ASSERT_TRUE(siteA && siteB);
    ASSERT_FALSE(siteB->allowsAccess(siteA, false));

    // The callbacks' functions: the XML escape of class 100 and a plain object.
    legacy::ScriptHeap& heap = player->legacyHeap();
    legacy::NativeClassTable table;
    legacy::DirectCallPath direct;
    legacy::TextNatives text(100, direct);
    table.bind(100, text);
    legacy::ScriptAtom escape;
    ASSERT_TRUE(legacy::makeNativeFunction(heap, table, 100, 5, false, escape));
    legacy::ScriptObjectRoot escapeRoot(escape.objectValue());
    legacy::ScriptObjectRoot plain(heap.makeObject());

    LegacyExternalBridge bridge(*player);
    auto registerAs = [&](SecurityContext* context, ScriptPlayer* movie, const char* name, legacy::ScriptObject* function) {
        SecurityContextScope scope(player->security(), context);
        CurrentMovieScope current(runtime);
        current.enter(movie);
        return bridge.addCallback(name, function);
    };
    EXPECT_TRUE(registerAs(siteA, a, "f", plain.get()));
    EXPECT_TRUE(registerAs(siteA, a, "f", escapeRoot.get()));
    EXPECT_TRUE(registerAs(siteA, a, "g", plain.get()));
    EXPECT_FALSE(registerAs(siteA, a, "", plain.get()));
    EXPECT_FALSE(registerAs(nullptr, a, "k", plain.get())) << "no running context";
    // B may not replace A's "f"; a name of its own it may add.
    EXPECT_FALSE(registerAs(siteB, b, "f", plain.get()));
    EXPECT_TRUE(registerAs(siteB, b, "h", plain.get()));

    ExternalCallbackRegistry& registry = player->externalCallbacks();
    ASSERT_EQ(registry.activeCount(), 3u);
    ASSERT_EQ(registry.replacedCount(), 1u);
    EXPECT_EQ(registry.replaced(0)->name(), "f");
    EXPECT_EQ(registry.replaced(0)->kind(), 0);
    ExternalCallbackRecord* f0 = registry.find("f");
    ASSERT_NE(f0, nullptr);
    EXPECT_EQ(f0->securityContext(), siteA);
    EXPECT_EQ(f0->owningTimeline(), static_cast<const ScriptThread*>(a));
    EXPECT_EQ(registry.find("h")->owningTimeline(), static_cast<const ScriptThread*>(b));

    // The host's call reaches the function that replaced the first.
    const std::string request = "<a & 'b'>";
    std::optional<std::string> answer = f0->invoke(&request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "&lt;a &amp; &apos;b&apos;&gt;");
    EXPECT_FALSE(f0->invoke(nullptr));
    // It runs in the context of the timeline that registered it.
    legacy::ScriptObject* seenThis = nullptr;
    ScriptedNatives natives;
    natives.body = [&](legacy::NativeCall& call) {
        seenThis = call.thisObject;
        call.result = heap.number(7);
    };
    legacy::ScriptObjectRoot recorder(heap.makeNativeFunction(&natives, 1));
    EXPECT_TRUE(registerAs(siteA, a, "k", recorder.get()));
    answer = registry.find("k")->invoke(&request);
    EXPECT_EQ(answer, std::optional<std::string>("7"));
    ASSERT_NE(a->clipObject(), nullptr);
    EXPECT_EQ(seenThis, a->clipObject());

    // Records of the script VM's content: one given a null closure.
    registry.add(std::make_unique<VmRecord>("vm", siteA, false));
    registry.add(std::make_unique<VmRecord>("vmNull", siteA, true));
    // B's movie goes: its callback goes with it, nothing else.
    for (auto& movie : f.movies)
        if (movie.get() == b)
            movie.reset();
    EXPECT_EQ(registry.find("h"), nullptr);
    EXPECT_NE(registry.find("f"), nullptr);
    EXPECT_NE(registry.find("vmNull"), nullptr);
    EXPECT_EQ(registry.replacedCount(), 1u) << "the retired record stays alive without a purge";
    // With the purge flag the null-closure record and the retired ones go.
    registry.removeFor(nullptr, true);
    EXPECT_EQ(registry.find("vmNull"), nullptr);
    EXPECT_NE(registry.find("vm"), nullptr);
    EXPECT_NE(registry.find("f"), nullptr);
    EXPECT_EQ(registry.replacedCount(), 0u);
    f.tree.player->displayTree().legacyActions = nullptr;
}

TEST(LegacyExternalBridge, TheBridgeScriptGoesOnceAndEmptyRequestsAskNothing)
{
    RunnerFixture f;
    auto* player = dynamic_cast<CTPlayer*>(f.tree.player);
    ASSERT_NE(player, nullptr);
    struct CountingHost final : ExternalHost {
        std::optional<std::string> evaluate(const std::string& text) override
        {
            evaluated.push_back(text);
            return std::string("answer");
        }
        std::optional<std::string> callOut(const std::string& text) override
        {
            calledOut.push_back(text);
            return std::nullopt;
        }
        std::vector<std::string> evaluated, calledOut;
    } host;
    player->setExternalHost(&host);
    SecurityContext* site = player->security().securityContexts().getContextForContent(
        UrlResolution("http://a.example/a.qvx"), 8, false, 1, nullptr, false, nullptr, true);
    LegacyExternalBridge bridge(*player);
    {
        SecurityContextScope scope(player->security(), site);
        bridge.installBridgeScript();
        bridge.installBridgeScript();
        EXPECT_EQ(bridge.evaluate(""), std::nullopt);
        EXPECT_EQ(bridge.callOut(""), std::nullopt);
        EXPECT_EQ(bridge.evaluate("1"), std::optional<std::string>("answer"));
        EXPECT_EQ(bridge.callOut("<invoke/>"), std::nullopt);
    }
    ASSERT_EQ(host.evaluated.size(), 2u);
    EXPECT_EQ(host.evaluated[0], std::string(kExternalBridgeScript));
    EXPECT_EQ(host.evaluated[1], "1");
    EXPECT_EQ(host.calledOut, std::vector<std::string>{"<invoke/>"});
    EXPECT_TRUE(player->externalCallbacks().bridgeScriptInstalled);
    // Without a running context nothing reaches the host.
    EXPECT_EQ(bridge.evaluate("2"), std::nullopt);
    EXPECT_EQ(host.evaluated.size(), 2u);
    EXPECT_FALSE(bridge.interfaceAvailable());
    player->setExternalHost(nullptr);
}

} // namespace
} // namespace coreplayer::test::actions
