// The microphone provider over a manager whose answers are values of the
// older engine (in the player's legacy heap): the name list stops at the first
// element that is not a string, an index without a microphone gives null,
// a found one a new object that its instance takes as owner, and the
// manager is always asked as the calling code.

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/vm/caller/CallerContext.h"
#include "media/capture/script/microphone/MicrophoneProvider.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "vm/core/arrays/ArrayObject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using qorex::OxmObject;
using legacy::ScriptAtom;

struct Instance final : MicrophoneScriptLink {
    OxmObject* owner = nullptr;
    std::vector<int32_t> activations;
    void setScriptOwner(OxmObject* made) override { owner = made; }
    void activate(int32_t level) override { activations.push_back(level); }
};

// A manager with microphones by index, a name list, and instances by the
// microphone object they belong to. It notes the current security context
// of every question.
struct Devices final : MicrophoneDevices {
    explicit Devices(CorePlayer& p) : player(p) { }
    CorePlayer& player;
    std::map<int32_t, ScriptAtom> microphones;
    std::map<LegacyObject*, Instance*> instances;
    ScriptAtom list;
    std::vector<std::pair<OxmObject*, LegacyObject*>> bound;
    std::vector<SecurityContext*> askedAs;

    ScriptAtom microphoneAt(int32_t index) override
    {
        askedAs.push_back(player.security().currentSecurityContext());
        auto found = microphones.find(index);
        return found == microphones.end() ? ScriptAtom() : found->second;
    }
    ScriptAtom names() override
    {
        askedAs.push_back(player.security().currentSecurityContext());
        return list;
    }
    MicrophoneScriptLink* findMicrophone(const ScriptAtom& microphone) override
    {
        EXPECT_TRUE(microphone.isObject()) << "asked only for a value microphoneAt answered as an object";
        auto found = instances.find(microphone.objectValue());
        return found == instances.end() ? nullptr : found->second;
    }
    void setNativeMicrophone(OxmObject* made, LegacyObject* native) override { bound.push_back({ made, native }); }
};

// The class the provider makes its objects of: one of the player's block, as
// the microphone class is, so that its Toplevel is the player's.
constexpr const char* kMadeClass = "zolvo.events.EventDispatcher";

ScriptAtom arrayOf(legacy::ScriptHeap& heap, const std::vector<ScriptAtom>& elements)
{
    LegacyObject* array = heap.makeArray();
    for (size_t i = 0; i < elements.size(); ++i)
        array->setMemberByName(std::to_string(i), elements[i]);
    array->setNumberMemberByName("length", double(elements.size()));
    return ScriptAtom::object(array);
}

TEST(MicrophoneProvider, NamesStopAtTheFirstElementThatIsNoString)
{
    DisplayWorld::run([](DisplayWorld& w) {
        CorePlayer& player = *w.player;
        legacy::ScriptHeap& heap = player.legacyHeap();
        auto text = [&](const char* s) { return heap.string(s); };
        Devices devices(player);
        MicrophoneProvider provider(w.playerClass(kMadeClass), devices);
        EXPECT_TRUE(provider.isSupported());
        EXPECT_EQ(provider.getEnhancedMicrophone(0), nullptr);
        struct Case {
            ScriptAtom list;
            bool answers;
            std::vector<std::string> names;
        };
        const Case cases[] = {
            { arrayOf(heap, { text("Built-in"), text("USB"), heap.number(7), text("Late") }), true, { "Built-in", "USB" } },
            { arrayOf(heap, { text("Only") }), true, { "Only" } },
            { arrayOf(heap, { ScriptAtom::boolean(true), text("After") }), true, {} },
            { arrayOf(heap, { text("Ünïcode") }), true, { "Ünïcode" } },
            { arrayOf(heap, {}), true, {} },
            { ScriptAtom(), false, {} },
            { text("not a list"), false, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(&c - cases);
            devices.list = c.list;
            qorex::ArrayObject* names = provider.names();
            ASSERT_EQ(names != nullptr, c.answers);
            if (!names)
                continue;
            std::vector<std::string> got;
            for (uint32_t i = 0; i < names->getLength(); ++i)
                got.push_back(w.text(names->getUintProperty(i)));
            EXPECT_EQ(got, c.names);
        }
    });
}

TEST(MicrophoneProvider, GetMicrophoneMakesOwnersOfFoundMicrophones)
{
    DisplayWorld::run([](DisplayWorld& w) {
        CorePlayer& player = *w.player;
        legacy::ScriptHeap& heap = player.legacyHeap();
        Devices devices(player);
        MicrophoneProvider provider(w.playerClass(kMadeClass), devices);
        // Held across the provider's calls, which make collected objects.
        const legacy::ScriptObjectRoot withInstance = heap.makeObject();
        const legacy::ScriptObjectRoot withoutInstance = heap.makeObject();
        Instance instance;
        devices.microphones = { { 0, ScriptAtom::object(withInstance) }, { 1, ScriptAtom::object(withoutInstance) },
                                { 2, heap.number(5) }, { 3, heap.string("mic") } };
        devices.instances = { { withInstance, &instance } };

        for (int32_t index : { 2, 3, 4, -1 })
            EXPECT_EQ(provider.getMicrophone(index), nullptr) << index;
        EXPECT_TRUE(devices.bound.empty());

        OxmObject* first = provider.getMicrophone(0);
        ASSERT_NE(first, nullptr);
        w.keep(first->atom());
        EXPECT_TRUE(w.playerClass(kMadeClass)->isType(first->atom()));
        EXPECT_EQ(instance.owner, first);
        EXPECT_EQ(instance.activations, std::vector<int32_t> { 0 });
        OxmObject* second = provider.getMicrophone(0);
        w.keep(second->atom());
        EXPECT_NE(second, first) << "a new object each time";
        EXPECT_EQ(instance.owner, second) << "the instance's owner is replaced";
        OxmObject* unowned = provider.getMicrophone(1);
        ASSERT_NE(unowned, nullptr);
        w.keep(unowned->atom());
        EXPECT_EQ(instance.activations, (std::vector<int32_t> { 0, 0 }));
        EXPECT_EQ(devices.bound, (std::vector<std::pair<OxmObject*, LegacyObject*>> {
                                     { first, withInstance }, { second, withInstance }, { unowned, withoutInstance } }));
    });
}

// The manager is asked with the caller's security context current, and
// the one current before comes back after.
TEST(MicrophoneProvider, TheManagerIsAskedAsTheCallingCode)
{
    DisplayWorld::run([](DisplayWorld& w) {
        CorePlayer& player = *w.player;
        Devices devices(player);
        devices.list = arrayOf(player.legacyHeap(), { player.legacyHeap().string("a") });
        MicrophoneProvider provider(w.playerClass(kMadeClass), devices);
        SecurityContext* caller = callerSecurityContext(w.top);
        ASSERT_NE(caller, nullptr);
        SecurityContext* before = player.security().currentSecurityContext();
        ASSERT_NE(before, caller) << "the check needs the scope to change the current context";
        provider.names();
        provider.getMicrophone(0);
        EXPECT_EQ(devices.askedAs, (std::vector<SecurityContext*> { caller, caller }));
        EXPECT_EQ(player.security().currentSecurityContext(), before);
    });
}

} // namespace
} // namespace coreplayer::test
